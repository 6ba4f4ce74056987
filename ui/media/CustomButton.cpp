/*
 * Splits a button's area between its image and its title along one axis. status_ picks the
 * arrangement and scale_ the image's share; both rect methods read the same pair, so a change to
 * one usually needs its counterpart in the other. A status outside 0 to 3 gives image and title
 * the whole content rectangle, one over the other.
 */
#include "ui/media/CustomButton.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"

KELO_CLASS(CustomButton) {}

void CustomButton::initWithFrameScaleStatus(const CGRect& frame, float scale, std::int32_t status) {
    // Set before initWithFrame, so a rect query during the base set-up would already see the
    // requested split.
    status_ = status;
    scale_ = scale;
    initWithFrame(frame);
    titleLabel()->setTextAlignment(NSTextAlignmentCenter);
    titleLabel()->setFont(UIFont::systemFontOfSize(14));
    imageView()->setContentMode(UIViewContentModeBottom);
}

std::shared_ptr<CustomButton> CustomButton::buttonWithFrame(const CGRect& frame, float scale, std::int32_t status) {
    auto button = alloc<CustomButton>();
    button->initWithFrameScaleStatus(frame, scale, status);
    return button;
}

CGRect CustomButton::imageRectForContentRect(const CGRect& contentRect) const {
    const CGFloat w = contentRect.size.width;
    const CGFloat h = contentRect.size.height;
    const CGFloat s = scale_;
    switch (status_) {
        case 0: return CGRectMake(0, 0, w, h * s);
        case 1: return CGRectMake(0, h * (1 - s), w, h * s);
        case 2: return CGRectMake(0, 0, w * s, h);
        case 3: return CGRectMake(w * (1 - s + 0.08), 0, w * s, h);
        default: return contentRect;
    }
}

CGRect CustomButton::titleRectForContentRect(const CGRect& contentRect) const {
    const CGFloat w = contentRect.size.width;
    const CGFloat h = contentRect.size.height;
    const CGFloat s = scale_;
    switch (status_) {
        case 0: return CGRectMake(0, h * s, w, h * (1 - s));
        case 1: return CGRectMake(0, 0, w, h * (1 - s));
        // With w 100 and s 0.4 the title starts at 50, a tenth of the width past the image's edge
        // at 40.
        case 2: return CGRectMake(w * (s + 0.1), 0, w * (1 - s), h);
        case 3: return CGRectMake(0, 0, w * (1 - s), h);
        default: return contentRect;
    }
}
