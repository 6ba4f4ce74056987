#pragma once
// Glue between the drawing types and Cairo, for this layer's own sources (includes cairo.h).

#include <cairo.h>

#include <memory>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGPath.h"

namespace platform::cairo {

// The affine map as a Cairo matrix (same x' = a x + c y + tx convention).
cairo_matrix_t toMatrix(const CGAffineTransform& t);
CGAffineTransform fromMatrix(const cairo_matrix_t& m);

// Appends the path to the context's current path (quadratic curves raised to cubic ones).
// continueSubpath: the path's leading move repeats Cairo's current point and is not emitted,
// so the path continues the current subpath.
void appendPath(cairo_t* cr, const CGPath& path, bool continueSubpath = false);
// The context's current path in its current user space.
CGMutablePathRef copyPath(cairo_t* cr);

struct PathDeleter {
    void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};
using PathPtr = std::unique_ptr<cairo_path_t, PathDeleter>;

struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// A context on a tiny surface, for geometry questions (hit tests, flattening).
class GeometryContext {
public:
    GeometryContext();
    cairo_t* get() const { return cr_.get(); }

private:
    SurfacePtr surface_;
    ContextPtr cr_;
};

// True when every number is finite (Cairo must never see NaN or infinity).
inline bool finite(double v) { return v - v == 0; }
template <class... T>
bool finite(double v, T... rest) {
    return finite(v) && finite(rest...);
}

}  // namespace platform::cairo
