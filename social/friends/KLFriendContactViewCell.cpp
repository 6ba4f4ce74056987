/*
 * Builds the invite row in code and reports taps on its button. A builder registered under the
 * row's nib name creates the cell, adds the views to its content view and stores them in the cell,
 * whose references are weak, so the content view keeps them alive. awakeFromNib rounds the photo
 * and outlines the button. Name and entry come in through the setters, and a tap passes the stored
 * entry to the delegate.
 */
#include "social/friends/KLFriendContactViewCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLFriendContactViewCell) {}

namespace {

// Centred in the 70-point row: 13 above, 44 for the photo, 13 below.
constexpr CGFloat kContactPhotoSize = 44;

// Exists for its initialiser, which registers the builder during static initialisation; the flag's
// value is not read, hence maybe_unused.
[[maybe_unused]] const bool kFriendContactCellNibRegistered = [] {
    platform::registerNib(KLFriendContactViewCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLFriendContactViewCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLFriendContactViewCell::kRowHeight));
        auto content = cell->contentView();
        content->setBackgroundColor(UIColor::whiteColor());
        auto photo = alloc<UIImageView>();
        photo->initFromNib(CGRectMake(15, 13, kContactPhotoSize, kContactPhotoSize));
        photo->setImage(UIImage::imageNamed("F0_default_male_colour"));
        content->addSubview(photo);
        auto name = alloc<UILabel>();
        name->initFromNib(CGRectMake(71, 24, 209, 22));
        name->setFont(UIFont::systemFontOfSize(16));
        name->setTextColor(KLPalette::textMain());
        name->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        content->addSubview(name);
        auto invite = UIButton::buttonWithType(UIButtonTypeCustom);
        // Spans 300 to 360, leaving 15 points at the right edge; the flexible left margin keeps
        // that gap when the row is wider than 375.
        invite->initFromNib(CGRectMake(375 - 15 - 60, 21, 60, 28));
        invite->setTitle("邀请", UIControlStateNormal);
        invite->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        invite->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        invite->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        invite->addTarget(cell, SEL("clickOperationBtn:", &KLFriendContactViewCell::clickOperationBtn), UIControlEventTouchUpInside);
        content->addSubview(invite);
        auto line = alloc<UIView>();
        line->initFromNib(CGRectMake(15, KLFriendContactViewCell::kRowHeight - 0.5, 360, 0.5));
        line->setBackgroundColor(KLPalette::separator());
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        content->addSubview(line);
        cell->setPhotoImageView(photo);
        cell->setNameLabel(name);
        cell->setOperationBtn(invite);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLFriendContactViewCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    if (auto photo = photoImageView()) {
        // Half of 44 gives a radius of 22, a full circle; the image follows it because of the
        // clipping.
        photo->layer()->setCornerRadius(photo->frame().size.width / 2);
        photo->setClipsToBounds(true);
    }
    if (auto button = operationBtn()) {
        button->layer()->setCornerRadius(3);
        button->setClipsToBounds(true);
        button->layer()->setBorderWidth(1);
        button->layer()->setBorderColor(KLPalette::accent()->CGColor());
    }
}

void KLFriendContactViewCell::clickOperationBtn(const id&) {
    // The delegate is held weakly, so a tap after it is gone does nothing.
    if (auto listener = delegate()) listener->inviteFriend(realmUserDic_);
}
