// Drawing images, plain and tiled, and the cache of images drawn scaled.
#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <mutex>

#include "platform/graphics/CGContextImpl.h"
#include "platform/graphics/CGImage.h"

using platform::PaintSource;
using platform::detail::PathAfter;
using platform::detail::PathHolder;
using platform::detail::pathOf;
using platform::detail::rectPath;
using platform::detail::replay;
using platform::detail::usable;
namespace pc = platform::cairo;

namespace {

cairo_filter_t filterFor(CGInterpolationQuality q) {
    switch (q) {
        case kCGInterpolationNone:
            return CAIRO_FILTER_NEAREST;
        case kCGInterpolationLow:
            return CAIRO_FILTER_BILINEAR;
        case kCGInterpolationHigh:
            return CAIRO_FILTER_BEST;
        default:
            return CAIRO_FILTER_GOOD;
    }
}

// The image in user space: its top row at the rectangle's maximum y.
cairo_matrix_t imageMatrix(const CGRect& r, int w, int h) {
    cairo_matrix_t pm;
    double sx = w / r.size.width, sy = h / r.size.height;
    cairo_matrix_init(&pm, sx, 0, 0, -sy, -r.origin.x * sx, (r.origin.y + r.size.height) * sy);
    return pm;
}

bool drawableRect(const CGRect& r) {
    return !CGRectIsNull(r) && pc::finite(r.origin.x, r.origin.y, r.size.width, r.size.height) && r.size.width != 0 &&
           r.size.height != 0;
}

// The image's pixels to device pixels when the image is drawn into `rect`.
CGAffineTransform imageToDevice(const CGContextRef& c, const CGRect& r, int w, int h) {
    const CGAffineTransform toUser{r.size.width / w, 0, 0, -r.size.height / h, r.origin.x, r.origin.y + r.size.height};
    return CGAffineTransformConcat(toUser, c->impl().st.ctm);
}

bool nearInteger(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// A drawn image that has no pixels yet is painted into the context itself when that gives the
// very pixels its bitmap would: drawn 1:1 on whole device pixels, as one plain layer (full
// alpha, normal blending, no shadow).
bool paintsDrawnImageInPlace(const CGContextRef& c, const CGRect& rect, const CGImage& image) {
    const auto& st = c->impl().st;
    if (st.alpha != 1 || st.blend != kCGBlendModeNormal || st.shadowOn) return false;
    const CGAffineTransform t = imageToDevice(c, rect, image.width(), image.height());
    // Image rows run down, device rows up: one pixel across, one pixel down.
    return std::abs(t.a - 1) < 1e-9 && std::abs(t.b) < 1e-9 && std::abs(t.c) < 1e-9 && std::abs(t.d + 1) < 1e-9 &&
           nearInteger(t.tx) && nearInteger(t.ty);
}

void paintDrawnImage(const CGContextRef& c, const CGRect& rect, const CGImage& image, const CGImage::Drawing& drawing) {
    // Drawing an image leaves the caller's path and text matrix as they were (neither is part
    // of the graphics state).
    const CGPathRef path = CGContextIsPathEmpty(c) ? nullptr : CGContextCopyPath(c);
    const CGAffineTransform textMatrix = CGContextGetTextMatrix(c);
    CGContextBeginPath(c);
    CGContextSaveGState(c);
    CGContextClipToRect(c, rect);
    // The drawing's points (y down) onto the image's place: a point is `scale` image pixels.
    const double sx = image.width() / rect.size.width, sy = image.height() / rect.size.height;
    CGContextConcatCTM(c, CGAffineTransform{drawing.scale / sx, 0, 0, -drawing.scale / sy, rect.origin.x,
                                            rect.origin.y + rect.size.height});
    drawing.painter(c);
    CGContextRestoreGState(c);
    CGContextBeginPath(c);
    if (path) CGContextAddPath(c, path);
    CGContextSetTextMatrix(c, textMatrix);
}

// Images drawn scaled, kept as drawn: a list draws the same avatars and icons at the same sizes
// every frame, and sampling a scaled image is most of what drawing it costs. An entry is found
// by the image itself (while it lives), its scale, where it falls within a pixel and the filter,
// so what it holds are the very pixels the drawing would give; it is made the second time the
// same drawing is asked for (an image drawn once, a new map tile, costs nothing more). Bounded
// in bytes, the least recently used going first.
class ScaledImages {
public:
    struct Key {
        const CGImage* image = nullptr;
        double sx = 0, sy = 0, phaseX = 0, phaseY = 0;
        cairo_filter_t filter = CAIRO_FILTER_GOOD;
        int width = 0, height = 0;
        bool operator==(const Key&) const = default;
    };
    static constexpr std::size_t kLimitBytes = 16u << 20;
    static constexpr std::size_t kLargestBytes = 1u << 20;

    // The kept drawing; on a first sighting notes it and answers nothing.
    std::shared_ptr<cairo_surface_t> find(const CGImageRef& image, const Key& key, bool& seenBefore) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->image.expired()) {
                bytes_ -= it->bytes;
                it = entries_.erase(it);
                continue;
            }
            if (it->key == key && !it->image.owner_before(image) && !image.owner_before(it->image)) {
                entries_.splice(entries_.begin(), entries_, it);
                seenBefore = true;
                return entries_.front().surface;
            }
            ++it;
        }
        seenBefore = false;
        entries_.push_front({image, key, nullptr, 0});
        trim();
        return nullptr;
    }
    void keep(const CGImageRef& image, const Key& key, std::shared_ptr<cairo_surface_t> surface) {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) {
            if (e.key == key && !e.image.owner_before(image) && !image.owner_before(e.image)) {
                bytes_ -= e.bytes;
                e.bytes = static_cast<std::size_t>(key.width) * key.height * 4;
                e.surface = std::move(surface);
                bytes_ += e.bytes;
                break;
            }
        }
        trim();
    }

    platform::ScaledImageCacheStats stats() {
        std::lock_guard lock(mutex_);
        return {entries_.size(), bytes_};
    }
    void clear() {
        std::list<Entry> gone;
        {
            std::lock_guard lock(mutex_);
            gone.swap(entries_);
            bytes_ = 0;
        }
    }

private:
    struct Entry {
        std::weak_ptr<CGImage> image;
        Key key;
        std::shared_ptr<cairo_surface_t> surface;
        std::size_t bytes = 0;
    };
    void trim() {
        while ((bytes_ > kLimitBytes || entries_.size() > 4096) && !entries_.empty()) {
            bytes_ -= entries_.back().bytes;
            entries_.pop_back();
        }
    }
    std::mutex mutex_;
    std::list<Entry> entries_;
    std::size_t bytes_ = 0;
};

ScaledImages& scaledImages() {
    static ScaledImages cache;
    return cache;
}

}  // namespace

platform::ScaledImageCacheStats platform::scaledImageCacheStats() { return scaledImages().stats(); }

void platform::clearScaledImageCache() { scaledImages().clear(); }

namespace {

// Draws the image through the cache of scaled drawings when it is drawn plainly (full alpha,
// normal blending, no shadow), scaled or off the pixel grid, on an axis-aligned matrix.
bool drawScaledFromCache(const CGContextRef& c, const CGImageRef& image, const cairo_matrix_t& pm,
                         const std::function<void(cairo_t*)>& paint) {
    auto& i = c->impl();
    // Nearest sampling picks its pixels by rounding that the surface's own offset shifts: kept
    // elsewhere, an edge could fall on the other pixel.
    if (i.st.alpha != 1 || i.st.blend != kCGBlendModeNormal || i.st.shadowOn || !(i.st.antialias && i.st.allowsAntialias) ||
        i.st.interpolation == kCGInterpolationNone) {
        return false;
    }
    cairo_matrix_t m, toDevice = pm;
    cairo_get_matrix(i.cr.get(), &m);
    if (cairo_matrix_invert(&toDevice) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_multiply(&toDevice, &toDevice, &m);  // image pixels -> user space -> device pixels
    if (toDevice.xy != 0 || toDevice.yx != 0 || toDevice.xx == 0 || toDevice.yy == 0) return false;
    // The image's corners on the device (drawn upside down, its first row is the lower).
    const double ax = toDevice.x0, ay = toDevice.y0;
    const double bx = ax + toDevice.xx * image->width(), by = ay + toDevice.yy * image->height();
    if (!pc::finite(ax, ay, bx, by)) return false;
    const double x0 = std::min(ax, bx), y0 = std::min(ay, by), x1 = std::max(ax, bx), y1 = std::max(ay, by);
    const double ox = std::floor(x0), oy = std::floor(y0);
    if (toDevice.xx == 1 && toDevice.yy == 1 && ox == x0 && oy == y0) return false;  // a plain copy already
    const double w = std::ceil(x1) - ox, h = std::ceil(y1) - oy;
    if (!(w >= 1 && h >= 1) || w * h * 4 > static_cast<double>(ScaledImages::kLargestBytes)) return false;
    const ScaledImages::Key key{image.get(), toDevice.xx, toDevice.yy, x0 - ox, y0 - oy,
                                filterFor(i.st.interpolation),
                                static_cast<int>(w), static_cast<int>(h)};
    bool seenBefore = false;
    std::shared_ptr<cairo_surface_t> drawn = scaledImages().find(image, key, seenBefore);
    if (!drawn) {
        if (!seenBefore) return false;
        drawn.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.width, key.height), cairo_surface_destroy);
        cairo_surface_set_device_offset(drawn.get(), -ox, -oy);
        {
            pc::ContextPtr cr(cairo_create(drawn.get()));
            cairo_set_matrix(cr.get(), &m);
            paint(cr.get());
        }
        cairo_surface_flush(drawn.get());
        if (cairo_surface_status(drawn.get()) != CAIRO_STATUS_SUCCESS) return false;
        cairo_surface_set_device_offset(drawn.get(), 0, 0);
        scaledImages().keep(image, key, drawn);
    }
    auto place = [drawn, ox, oy, key](cairo_t* cr) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, drawn.get(), ox, oy);
        cairo_rectangle(cr, ox, oy, key.width, key.height);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    i.render(PaintSource::Own, place, place, PathAfter::Keep);
    return true;
}

}  // namespace

void CGContextDrawImage(const CGContextRef& c, const CGRect& rect, const CGImageRef& image) {
    if (!usable(c) || !image || !drawableRect(rect)) return;
    if (const CGImage::Drawing* drawing = image->pendingDrawing();
        drawing && paintsDrawnImageInPlace(c, rect, *image)) {
        paintDrawnImage(c, rect, *image, *drawing);
        return;
    }
    cairo_matrix_t pm = imageMatrix(rect, image->width(), image->height());
    cairo_filter_t filter = filterFor(c->impl().st.interpolation);
    PathHolder area = pathOf(c, *rectPath(rect));
    auto setSource = [image, pm, filter](cairo_t* cr) {
        cairo_set_source_surface(cr, image->cairoSurface(), 0, 0);
        cairo_pattern_t* p = cairo_get_source(cr);
        cairo_pattern_set_matrix(p, &pm);
        cairo_pattern_set_filter(p, filter);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    };
    auto fillArea = [setSource, area](cairo_t* cr) {
        setSource(cr);
        replay(cr, area);
        cairo_fill(cr);
    };
    if (drawScaledFromCache(c, image, pm, fillArea)) return;
    c->impl().render(
        PaintSource::Own,
        [setSource, area](cairo_t* cr) {
            setSource(cr);
            replay(cr, area);
            cairo_fill(cr);
        },
        [area](cairo_t* cr) {
            replay(cr, area);
            cairo_fill(cr);
        },
        PathAfter::Keep);
}

void CGContextDrawTiledImage(const CGContextRef& c, const CGRect& rect, const CGImageRef& image) {
    if (!usable(c) || !image || !drawableRect(rect)) return;
    cairo_matrix_t pm = imageMatrix(rect, image->width(), image->height());
    cairo_filter_t filter = filterFor(c->impl().st.interpolation);
    c->impl().render(
        PaintSource::Own,
        [image, pm, filter](cairo_t* cr) {
            cairo_set_source_surface(cr, image->cairoSurface(), 0, 0);
            cairo_pattern_t* p = cairo_get_source(cr);
            cairo_pattern_set_matrix(p, &pm);
            cairo_pattern_set_filter(p, filter);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_paint(cr);
        },
        [](cairo_t* cr) { cairo_paint(cr); }, PathAfter::Keep);
}
