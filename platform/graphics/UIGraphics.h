#pragma once
// The view layer's current-context stack and image contexts.
//
// The stack is per thread. An image context that could not be made (empty or oversized size)
// still takes a place on the stack, so UIGraphicsEndImageContext stays balanced; while it is
// on top there is no current context and no image.

#include <functional>
#include <memory>

#include "platform/graphics/CGContext.h"

class UIImage;

// The context on top of the stack (drawRect:'s context, an image context), or nullptr.
CGContextRef UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(const CGContextRef& context);
// Pops a pushed context; image contexts are only ended by UIGraphicsEndImageContext.
void UIGraphicsPopContext();

// scale 0 means the screen's scale. Opaque contexts have no alpha and start black.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
// Not opaque, scale 1.
void UIGraphicsBeginImageContext(CGSize size);
// The current image context's pixels as an image of the context's scale; nullptr when the top
// of the stack is not an image context.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Ends the image context on top of the stack (nothing else).
void UIGraphicsEndImageContext();

// Fills with the current fill colour using the copy blend mode (the rectangle's pixels are
// replaced, alpha included), or with the given mode.
void UIRectFill(const CGRect& rect);
void UIRectFillUsingBlendMode(const CGRect& rect, CGBlendMode mode);
// A one-point frame just inside the rectangle, in the fill colour.
void UIRectFrame(const CGRect& rect);
void UIRectFrameUsingBlendMode(const CGRect& rect, CGBlendMode mode);
void UIRectClip(const CGRect& rect);

namespace platform {
// Drops every context of this thread's stack (tests start clean).
void resetGraphicsContextStack();

// A drawing's context made when the drawing first asks for it (UIGraphicsGetCurrentContext):
// every drawing call reaches the pixels through the current context, so a drawing that never
// asks drew nothing and costs no bitmap. On top of this thread's stack while alive.
class DeferredContext {
public:
    explicit DeferredContext(std::function<CGContextRef()> make);
    ~DeferredContext();
    DeferredContext(const DeferredContext&) = delete;
    DeferredContext& operator=(const DeferredContext&) = delete;
    // Made on the first ask (nullptr when making failed).
    const CGContextRef& context();
    // The context made, or nullptr if the drawing never asked.
    const CGContextRef& made() const { return context_; }

private:
    std::function<CGContextRef()> make_;
    CGContextRef context_;
};
}  // namespace platform
