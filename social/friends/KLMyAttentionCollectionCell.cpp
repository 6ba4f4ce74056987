/*
 * Draws one passenger of the grid from a JSON item. initWithFrame builds the views once,
 * configWithItem refills them for each item the cell is reused for, and layoutSubviews places them
 * from the cell's size. The gender icon and the selection mark share one small container, and
 * exactly one of them is visible after configWithItem or flip.
 */
#include "social/friends/KLMyAttentionCollectionCell.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "social/friends/KLPersonLooks.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLMyAttentionCollectionCell) {}

namespace {

constexpr CGFloat kAttentionMarkSide = 18;

// The zero frame is a placeholder; the caller or layoutSubviews gives the real one.
std::shared_ptr<UIImageView> attentionImage(const UIViewRef& parent) {
    auto view = alloc<UIImageView>();
    view->initWithFrame(CGRectZero);
    parent->addSubview(view);
    return view;
}

}  // namespace

void KLMyAttentionCollectionCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    contentView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    avatarView_ = attentionImage(contentView());
    avatarView_->setContentMode(UIViewContentModeScaleAspectFill);
    avatarView_->setClipsToBounds(true);
    nameLabel_ = alloc<UILabel>();
    nameLabel_->initWithFrame(CGRectZero);
    nameLabel_->setFont(UIFont::systemFontOfSize(15));
    nameLabel_->setTextColor(KLPalette::rgb(132, 132, 132));
    nameLabel_->setTextAlignment(NSTextAlignmentCenter);
    contentView()->addSubview(nameLabel_);
    // A container of its own lets flip turn over just the two marks while avatar and name stay
    // still.
    animationView_ = alloc<UIView>();
    animationView_->initWithFrame(CGRectMake(0, 0, kAttentionMarkSide, kAttentionMarkSide));
    contentView()->addSubview(animationView_);
    genderView_ = attentionImage(animationView_);
    selectView_ = attentionImage(animationView_);
    for (const auto& mark : {genderView_, selectView_}) {
        mark->setFrame(CGRectMake(0, 0, kAttentionMarkSide, kAttentionMarkSide));
        mark->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    selectView_->setHidden(true);
}

void KLMyAttentionCollectionCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    // There is nothing to place until initWithFrame has made the views.
    if (!avatarView_) return;
    const CGSize size = contentView()->bounds().size;
    // Leaves 40 points in each direction for margins and name; the lower bound of 0 stops a tiny
    // cell from giving a negative side.
    const CGFloat side = std::max<CGFloat>(0, std::min(size.width - 40, size.height - 40));
    avatarView_->setFrame(CGRectMake((size.width - side) / 2, 8, side, side));
    avatarView_->layer()->setCornerRadius(side / 2);
    nameLabel_->setFrame(CGRectMake(5, 8 + side + 6, size.width - 10, 20));
    // Puts the mark in the bottom right corner of the avatar's square. A cell of 100 by 110 has an
    // avatar side of 60 at (20, 8), so the mark sits at (62, 50) and ends at (80, 68).
    animationView_->setFrame(CGRectMake((size.width + side) / 2 - kAttentionMarkSide, 8 + side - kAttentionMarkSide,
                                        kAttentionMarkSide, kAttentionMarkSide));
}

void KLMyAttentionCollectionCell::configWithItem(const Json& item, long navState) {
    nameLabel_->setText(platform::stringValue(item, "passenger_nick_name").value_or(""));
    // Both flags are set each time, since a reused cell may have been flipped in another state.
    genderView_->setHidden(navState != 0);
    selectView_->setHidden(navState == 0);
    const bool selected = platform::stringValue(item, "deleSelected").value_or("") == "1";
    // The mark gets its image even while hidden, so that a later flip has the right one to show.
    selectView_->setImage(UIImage::imageNamed(selected ? "b14_checkbox_check" : "icon_attention_unselect"));
    const std::int64_t gender = platform::integerValue(item, "passenger_gender");
    KLPersonLooks::setGenderIcon(genderView_, gender);
    KLPersonLooks::loadAvatar(avatarView_, platform::stringValue(item, "passenger_image_url").value_or(""), gender);
    setNeedsLayout();
}

// Only swaps which mark is hidden, inside the transition block so that the change is animated;
// images stay as configWithItem left them. The block holds the two views and not the cell.
void KLMyAttentionCollectionCell::flip(bool editing) {
    auto gender = genderView_;
    auto mark = selectView_;
    UIView::transitionWithView(
        animationView_, kFlipDuration,
        editing ? UIViewAnimationOptionTransitionFlipFromLeft : UIViewAnimationOptionTransitionFlipFromRight,
        [gender, mark, editing] {
            gender->setHidden(editing);
            mark->setHidden(!editing);
        },
        nullptr);
}
