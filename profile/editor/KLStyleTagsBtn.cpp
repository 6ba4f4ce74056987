/*
 * Styles a button as a tag chip or as a small red badge. initWithFrame sets the shared white,
 * centred title; after that setModel gives it a tag's text and colour, or setTipNew gives it the
 * badge look. Both draw the fill as a background image for the normal state, so the later call
 * decides the colour.
 */
#include "profile/editor/KLStyleTagsBtn.h"

#include "core/model/StylishEntity.h"
#include "core/util/ImageUtil.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLStyleTagsBtn) {}

void KLStyleTagsBtn::initWithFrame(const CGRect& frame) {
    UIButton::initWithFrame(frame);
    setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    setTitleEdgeInsets(UIEdgeInsets{0, 0, 0, 0});
    setContentHorizontalAlignment(UIControlContentHorizontalAlignmentCenter);
    titleLabel()->setTextAlignment(NSTextAlignmentCenter);
}

UIColorRef KLStyleTagsBtn::colorOfType(std::int64_t type) {
    switch (type) {
        case 1: return KLPalette::rgb(255, 145, 130, 0.85);
        case 2: return KLPalette::rgb(172, 227, 113, 0.85);
        case 3: return KLPalette::rgb(143, 222, 234, 0.85);
        default: return nullptr;
    }
}

// One pixel-sized point is enough because a button stretches its background image over its bounds.
UIImageRef KLStyleTagsBtn::createImageWithColor(const UIColorRef& color) {
    return ImageUtil::imageWithColor(color, CGSizeMake(1, 1));
}

void KLStyleTagsBtn::setModel(const std::shared_ptr<StylishEntity>& model) {
    model_ = model;
    // A null model is stored, but the title and colour of the previous tag stay visible.
    if (!model) return;
    setTitle(model->content, UIControlStateNormal);
    // A type without a colour leaves the present background: a chip that was salmon for type 1
    // stays salmon when it next gets type 4.
    if (auto color = colorOfType(model->type)) setBackgroundImage(createImageWithColor(color), UIControlStateNormal);
}

void KLStyleTagsBtn::setTipNew() {
    // Half the height gives round ends, for example 8 for a height of 16. Radius and fill image
    // are taken from the frame at this moment, so set the final size before calling this.
    layer()->setCornerRadius(frame().size.height / 2);
    setClipsToBounds(true);
    setUserInteractionEnabled(false);
    setBackgroundImage(ImageUtil::imageWithColor(KLPalette::rgb(244, 86, 33), frame().size), UIControlStateNormal);
    setTitleEdgeInsets(UIEdgeInsets{0, 0, 0, 0});
    titleLabel()->setFont(UIFont::systemFontOfSize(11));
    setContentHorizontalAlignment(UIControlContentHorizontalAlignmentCenter);
}

// A touch never changes the chip's look.
void KLStyleTagsBtn::setHighlighted(bool) { UIButton::setHighlighted(false); }
