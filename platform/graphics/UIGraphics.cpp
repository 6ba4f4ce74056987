/*
 * Keeps a stack of graphics contexts for each thread and offers drawing helpers that act on the
 * top one. Entries come from an explicit push, from beginning an image context, or from a
 * DeferredContext that creates its context when first asked. Each kind is removed only by its own
 * counterpart, so an unmatched pop or end leaves the other kinds in place.
 */
#include "platform/graphics/UIGraphics.h"

#include <iterator>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"

namespace {

// deferred does not own its target; the DeferredContext removes the entry in its destructor.
struct Entry {
    CGContextRef context;  // null for an image context that could not be made
    bool image;
    platform::DeferredContext* deferred = nullptr;
};

std::vector<Entry>& stack() {
    // Being per thread, the stack needs no lock, and a context pushed on one thread is not current
    // on another.
    thread_local std::vector<Entry> s;
    return s;
}

}  // namespace

CGContextRef UIGraphicsGetCurrentContext() {
    auto& s = stack();
    if (s.empty()) return nullptr;
    if (auto* deferred = s.back().deferred) return deferred->context();
    return s.back().context;
}

void UIGraphicsPushContext(const CGContextRef& context) {
    // A null context adds no entry, so it must not be paired with a pop.
    if (context) stack().push_back({context, false});
}

void UIGraphicsPopContext() {
    auto& s = stack();
    if (!s.empty() && !s.back().image && !s.back().deferred) s.pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    // The entry is pushed even when no context could be made, so that the matching end call
    // removes this one and not an outer image context.
    stack().push_back({platform::makeImageContext(size, opaque, scale), true});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    auto& s = stack();
    // Only the top entry counts: a context pushed above the image context makes this return null.
    if (s.empty() || !s.back().image || !s.back().context) return nullptr;
    const CGContextRef& c = s.back().context;
    return UIImage::imageWithCGImage(platform::contextImage(c), c->scale(), UIImageOrientationUp);
}

void UIGraphicsEndImageContext() {
    auto& s = stack();
    if (!s.empty() && s.back().image) s.pop_back();
}

void UIRectFillUsingBlendMode(const CGRect& rect, CGBlendMode mode) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    CGContextFillRect(c, rect);
    CGContextRestoreGState(c);
}

// Copy mode replaces the pixels, so a translucent colour overwrites what was there instead of
// blending with it.
void UIRectFill(const CGRect& rect) { UIRectFillUsingBlendMode(rect, kCGBlendModeCopy); }

void UIRectFrameUsingBlendMode(const CGRect& rect, CGBlendMode mode) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || CGRectIsNull(rect)) return;
    CGRect r = CGRectStandardize(rect);
    CGFloat w = r.size.width, h = r.size.height;
    if (w <= 0 || h <= 0) return;
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    // Four edges of one point inside the rectangle, not overlapping at the corners.
    CGRect edges[4] = {
        CGRectMake(r.origin.x, r.origin.y, w, std::min<CGFloat>(1, h)),
        CGRectMake(r.origin.x, r.origin.y + h - 1, w, h > 1 ? 1 : 0),
        CGRectMake(r.origin.x, r.origin.y + 1, std::min<CGFloat>(1, w), h > 2 ? h - 2 : 0),
        CGRectMake(r.origin.x + w - 1, r.origin.y + 1, w > 1 ? 1 : 0, h > 2 ? h - 2 : 0),
    };
    // A 10 by 10 rectangle at the origin gets 10 by 1 strips at y 0 and 9, and 1 by 8 sides
    // starting at y 1. At height 1 only the top strip has any area, and the rest are skipped.
    for (const CGRect& e : edges) {
        if (e.size.width > 0 && e.size.height > 0) CGContextFillRect(c, e);
    }
    CGContextRestoreGState(c);
}

void UIRectFrame(const CGRect& rect) { UIRectFrameUsingBlendMode(rect, kCGBlendModeCopy); }

void UIRectClip(const CGRect& rect) { CGContextClipToRect(UIGraphicsGetCurrentContext(), rect); }

namespace platform {
void resetGraphicsContextStack() { stack().clear(); }

DeferredContext::DeferredContext(std::function<CGContextRef()> make) : make_(std::move(make)) {
    // The stack holds this object's address, so it must stay in place and be destroyed on the
    // thread that made it.
    stack().push_back({nullptr, false, this});
}

DeferredContext::~DeferredContext() {
    auto& s = stack();
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        if (it->deferred == this) {
            // base() points one past the reverse iterator's element, hence the step back. The
            // entry need not be on top, and may be gone after a reset. Erasing invalidates the
            // iterators, so the loop must stop here.
            s.erase(std::prev(it.base()));
            break;
        }
    }
}

const CGContextRef& DeferredContext::context() {
    // Clearing make_ afterwards limits it to one successful run, even if it returned null, and
    // frees what it captured. It must not ask for the current context while this entry is on top,
    // as that would call it again.
    if (make_) {
        context_ = make_();
        make_ = nullptr;
    }
    return context_;
}

}  // namespace platform
