/*
 * Finds which pixels differ between two frames and hands only those rects to a sink. For each
 * frame canvas() must come before present(): it gives the surface that is not shown, and present()
 * compares that with the shown one, uploads the differences and swaps the two roles. A new size or
 * showWhole() skips the comparison for one frame.
 */
#include "platform/host/FramePresenter.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace platform {

std::vector<PixelRect> changedRects(const std::uint32_t* before, const std::uint32_t* after, int width, int height,
                                    std::size_t stride) {
    std::vector<PixelRect> rects;
    if (!before || !after || width <= 0 || height <= 0) return rects;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    // top is -1 until a changed row opens a rect; right and bottom are inclusive, hence the + 1
    // when a rect is closed.
    int top = -1, bottom = -1, left = 0, right = 0;
    auto close = [&] {
        if (top >= 0) rects.push_back({left, top, right - left + 1, bottom - top + 1});
    };
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* a = before + static_cast<std::size_t>(y) * stride;
        const std::uint32_t* b = after + static_cast<std::size_t>(y) * stride;
        // Most rows are equal: memcmp compares them in vector steps.
        if (std::memcmp(a, b, rowBytes) == 0) continue;
        // Neither loop needs a bound, since memcmp has just found a difference in this row.
        int first = 0, last = width - 1;
        while (a[first] == b[first]) ++first;
        while (a[last] == b[last]) --last;
        // With bottom at 10, row 27 leaves 16 unchanged rows between and joins the rect; row 28
        // leaves 17 and starts a new one.
        if (top >= 0 && y - bottom - 1 <= kDamageGapRows) {
            bottom = y;
            left = std::min(left, first);
            right = std::max(right, last);
            continue;
        }
        close();
        top = bottom = y;
        left = first;
        right = last;
    }
    close();
    if (rects.size() > kDamageRects) {
        PixelRect all = rects.front();
        int allRight = all.x + all.width;
        for (const auto& r : rects) {
            all.x = std::min(all.x, r.x);
            allRight = std::max(allRight, r.x + r.width);
        }
        all.width = allRight - all.x;
        // Rects run top to bottom without sharing rows, so the last one holds the lowest edge.
        all.height = rects.back().y + rects.back().height - all.y;
        rects.assign(1, all);
    }
    return rects;
}

FramePresenter::~FramePresenter() {
    for (auto* surface : surfaces_) {
        if (surface) cairo_surface_destroy(surface);
    }
}

cairo_surface_t* FramePresenter::canvas(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    if (width != width_ || height != height_ || !surfaces_[0]) {
        for (auto*& surface : surfaces_) {
            if (surface) cairo_surface_destroy(surface);
            // Opaque, as the screen's pictures are (Renderer::screenImage): the same surface kind
            // draws the same pixels, so the window shows what a headless screenshot holds.
            surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        }
        width_ = width;
        height_ = height;
        // Both old pictures are gone, so there is nothing to compare with, and shown() gives
        // nullptr until the next present.
        presented_ = false;
        whole_ = true;
    }
    for (auto* surface : surfaces_) {
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    }
    return surfaces_[1 - shown_];
}

const std::vector<PixelRect>& FramePresenter::present(FrameSink& sink) {
    sent_.clear();
    cairo_surface_t* drawn = surfaces_[1 - shown_];
    // Leaving here keeps whole_ as it was, so a frame owed whole is still owed.
    if (!drawn || cairo_surface_status(drawn) != CAIRO_STATUS_SUCCESS) return sent_;
    cairo_surface_flush(drawn);
    const int stride = cairo_image_surface_get_stride(drawn);
    const unsigned char* pixels = cairo_image_surface_get_data(drawn);
    if (whole_ || !presented_) {
        sent_.push_back({0, 0, width_, height_});
    } else {
        const unsigned char* before = cairo_image_surface_get_data(surfaces_[shown_]);
        // Cairo gives the stride in bytes while changedRects steps in words: 1500 bytes become
        // 375.
        sent_ = changedRects(reinterpret_cast<const std::uint32_t*>(before), reinterpret_cast<const std::uint32_t*>(pixels),
                             width_, height_, static_cast<std::size_t>(stride) / sizeof(std::uint32_t));
    }
    for (const auto& rect : sent_) sink.upload(pixels, stride, rect);
    if (!sent_.empty()) sink.present(sent_);
    shown_ = 1 - shown_;
    presented_ = true;
    whole_ = false;
    return sent_;
}

}  // namespace platform
