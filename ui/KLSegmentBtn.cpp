/*
 * Shows or hides a red dot beside the button's title, creating the dot on demand and placing it
 * from the title's current frame each time it is turned on.
 */
#include "ui/KLSegmentBtn.h"

#include "platform/uikit/controls/UIImageView.h"
#include "ui/controls/UIView+Extension.h"

void KLSegmentBtn::setRedPot(bool redPot) {
    redPot_ = redPot;
    auto dot = redPtoImg();
    dot->setHidden(!redPot);
    if (!redPot) return;
    // The title's frame must be up to date before the dot is placed from it.
    layoutIfNeeded();
    const auto& title = titleLabel();
    UIView_Extension::setX(*dot, UIView_Extension::maxX(*title) + 3);
    UIView_Extension::setCenterY(*dot, UIView_Extension::centerY(*title));
}

std::shared_ptr<UIImageView> KLSegmentBtn::redPtoImg() {
    auto dot = redPtoImg_.lock();
    if (!dot) {
        dot = alloc<UIImageView>();
        dot->initWithImage(UIImage::imageNamed("icon_all_reddot"));
        addSubview(dot);
        // Only a weak reference is kept; the view hierarchy owns the dot, and once it is gone the
        // next call makes another.
        redPtoImg_ = dot;
    }
    return dot;
}
