#pragma once
// What a window shows, sent as the rects that changed. Each frame is drawn whole into a canvas;
// the canvas is compared row by row with the frame shown before it, and only the rects that
// differ go to the window (upload), which then shows those rects (present). A frame equal to
// the one shown sends nothing at all. Where the window lost what it showed (exposed, resized,
// restored) the next frame goes whole (showWhole), as does a frame of a new size.
//
// Two canvases take turns: a frame is drawn into the one not shown, so comparing needs no copy.
// Every frame must paint every pixel of its canvas (the renderer does: black, then the windows).

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// Device pixels: from the frame's top left, y down.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Changed rows this close (unchanged rows between) go in one rect: fewer, larger uploads.
inline constexpr int kDamageGapRows = 16;
// Past this many rects, one that holds them all.
inline constexpr std::size_t kDamageRects = 8;

// Rects, top to bottom, covering every word that differs between two frames of `width` x
// `height` words whose rows lie `stride` words apart: each run of changed rows (gaps up to
// kDamageGapRows) as wide as its changes reach.
std::vector<PixelRect> changedRects(const std::uint32_t* before, const std::uint32_t* after, int width, int height,
                                    std::size_t stride);

// The window's side.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Copies `rect` of the frame (XRGB words in native order, rows `stride` bytes apart, from
    // its top left) to what the window will show.
    virtual void upload(const unsigned char* frame, int stride, const PixelRect& rect) = 0;
    // Shows the rects uploaded since the last present.
    virtual void present(const std::vector<PixelRect>& rects) = 0;
};

class FramePresenter {
public:
    FramePresenter() = default;
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // The canvas to draw the next frame into: opaque (CAIRO_FORMAT_RGB24), width x height.
    // nullptr when no such surface can be made.
    cairo_surface_t* canvas(int width, int height);
    // The next frame goes to the window whole.
    void showWhole() { whole_ = true; }
    // Sends what the frame drawn into canvas() changed and shows it; the rects sent (none: no
    // upload and no present).
    const std::vector<PixelRect>& present(FrameSink& sink);
    // What the last present sent.
    const std::vector<PixelRect>& lastSent() const { return sent_; }
    // The frame shown last; nullptr before the first.
    cairo_surface_t* shown() const { return presented_ ? surfaces_[shown_] : nullptr; }

private:
    cairo_surface_t* surfaces_[2] = {nullptr, nullptr};
    int shown_ = 0;  // the other one is drawn into
    int width_ = 0;
    int height_ = 0;
    bool presented_ = false;
    bool whole_ = true;
    std::vector<PixelRect> sent_;
};

}  // namespace platform
