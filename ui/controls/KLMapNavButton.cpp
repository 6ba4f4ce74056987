/*
 * Stacks a button's image above its title by overriding the two rects UIButton asks for, both
 * worked out from the content rect's size.
 */
#include "ui/controls/KLMapNavButton.h"

#include "platform/uikit/controls/UIImageView.h"

void KLMapNavButton::initWithFrame(const CGRect& frame) {
    UIButton::initWithFrame(frame);
    imageView()->setContentMode(UIViewContentModeCenter);
}

CGRect KLMapNavButton::titleRectForContentRect(const CGRect& r) const {
    return CGRectMake(0, r.size.height / 2, r.size.width, r.size.height * 0.4);
}

CGRect KLMapNavButton::imageRectForContentRect(const CGRect& r) const {
    return CGRectMake(0, 5, r.size.width, r.size.height / 2);
}
