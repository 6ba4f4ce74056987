/*
 * Builds the friend screens' header row in code and keeps its count badge round and right-aligned.
 * A builder registered under the nib name assembles the subviews and hands the ones that screens
 * adjust to the header. The header refers to them weakly, so its view tree is what keeps them
 * alive. A new count only changes the badge's text and requests layout; the layout pass then
 * measures that text and places the badge.
 */
#include "social/friends/KLFriendsHeaderView.h"

#include <algorithm>
#include <string>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Extention.h"

KELO_CLASS(KLFriendsHeaderView) {}

namespace {

constexpr CGFloat kHeaderHeight = 60;
constexpr CGFloat kBadgeHeight = 18;
// Leaves room for the arrow: on a 375 wide row the badge ends at 340 and the arrow starts at 350.
constexpr CGFloat kBadgeRightMargin = 35;

// A white row: icon and text on the left, the badge and an arrow on the right, a hairline
// along the bottom, and a clear button over all of it.
[[maybe_unused]] const bool kFriendsHeaderViewNibRegistered = [] {
    // Runs during static initialization, so the name is registered without any call from a screen.
    platform::registerNib(KLFriendsHeaderView::kNibName, [](const id&, const ValueDictionary&) {
        auto header = alloc<KLFriendsHeaderView>();
        header->initFromNib(CGRectMake(0, 0, 375, kHeaderHeight));
        header->setBackgroundColor(UIColor::whiteColor());
        header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto icon = alloc<UIImageView>();
        icon->initFromNib(CGRectMake(15, 12, 36, 36));
        icon->setImage(UIImage::imageNamed("icon_add_friends"));
        auto text = alloc<UILabel>();
        text->initFromNib(CGRectMake(63, 20, 220, 20));
        text->setFont(UIFont::systemFontOfSize(15));
        text->setTextColor(KLPalette::textMain());
        text->setText("添加好友");
        auto badge = alloc<UILabel>();
        // Starting frame only, x = 322 and y = 21; layoutSubviews places the badge again from the
        // row's real size and the text.
        badge->initFromNib(CGRectMake(375 - kBadgeRightMargin - kBadgeHeight, (kHeaderHeight - kBadgeHeight) / 2,
                                      kBadgeHeight, kBadgeHeight));
        badge->setFont(UIFont::systemFontOfSize(12));
        badge->setTextColor(UIColor::whiteColor());
        badge->setTextAlignment(NSTextAlignmentCenter);
        badge->setBackgroundColor(KLPalette::rgb(255, 59, 48));
        badge->setHidden(true);
        auto arrow = alloc<UIImageView>();
        arrow->initFromNib(CGRectMake(375 - 25, (kHeaderHeight - 12) / 2, 8, 12));
        arrow->setImage(UIImage::imageNamed("B1_icon_arrow_small"));
        arrow->setContentMode(UIViewContentModeScaleAspectFit);
        // The arrow ends 17 points before the right edge, and the flexible left margin keeps that
        // distance on wider rows.
        arrow->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        auto line = alloc<UIView>();
        line->initFromNib(CGRectMake(0, kHeaderHeight - 0.5, 375, 0.5));
        line->setBackgroundColor(KLPalette::separator());
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->initFromNib(header->bounds());
        button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // The order is the stacking order. The button comes last so that it lies above the others
        // and takes touches anywhere on the row.
        for (const UIViewRef& view :
             {UIViewRef(icon), UIViewRef(text), UIViewRef(badge), UIViewRef(arrow), UIViewRef(line), UIViewRef(button)}) {
            header->addSubview(view);
        }
        header->setFriendIcon(icon);
        header->setDesLabel(text);
        header->setFriendAddCountLabel(badge);
        header->setHeaderViewClickBtn(button);
        // loadFromNib takes the first object, so the header has to be at the front.
        return std::vector<id>{header};
    });
    return true;
}();

}  // namespace

// Gives null when the nib yields nothing or its first object is of another class, so callers check
// the result.
std::shared_ptr<KLFriendsHeaderView> KLFriendsHeaderView::loadFromNib() {
    auto objects = loadNibNamed(nullptr, kNibName, nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLFriendsHeaderView>(objects.front());
}

void KLFriendsHeaderView::awakeFromNib() {
    UIView::awakeFromNib();
    if (auto badge = friendAddCountLabel()) UILabel_Extention::setTextEdgeInsets(*badge, UIEdgeInsetsMake(2, 2, 2, 2));
}

// Clipping is turned on here; layoutSubviews repeats the radius but not the clipping, without
// which the label's background would keep square corners.
void KLFriendsHeaderView::drawRect(const CGRect& rect) {
    UIView::drawRect(rect);
    if (auto badge = friendAddCountLabel()) {
        badge->layer()->setCornerRadius(badge->bounds().size.height / 2);
        badge->setClipsToBounds(true);
    }
}

void KLFriendsHeaderView::layoutSubviews() {
    UIView::layoutSubviews();
    // The badge grows to the left with its text and stays round.
    auto badge = friendAddCountLabel();
    if (!badge) return;
    // The width never drops below the height, so a short text gets a circle. A text needing 26
    // points on a 375 wide row gives x = 375 - 35 - 26 = 314, and the right edge stays at 340.
    const CGFloat width = std::max(kBadgeHeight, badge->sizeThatFits(CGSizeMake(100, kBadgeHeight)).width);
    badge->setFrame(CGRectMake(bounds().size.width - kBadgeRightMargin - width, (bounds().size.height - kBadgeHeight) / 2,
                               width, kBadgeHeight));
    badge->layer()->setCornerRadius(kBadgeHeight / 2);
}

// Negative counts are treated like zero. The badge's width depends on its text, so each change has
// to request a layout pass.
void KLFriendsHeaderView::showCount(long long count) {
    auto badge = friendAddCountLabel();
    if (!badge) return;
    if (count > 0) {
        badge->setText(std::to_string(count));
        badge->setHidden(false);
    } else {
        badge->setText({});
        badge->setHidden(true);
    }
    setNeedsLayout();
}
