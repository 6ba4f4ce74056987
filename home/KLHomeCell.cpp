/*
 * Builds the row in code under a nib name, lays it out and fills its avatar strip. The builder
 * registered at start-up makes the icon and the two labels, and they keep those views through
 * reuse. The strip is made on demand by configNearbyFriendIcon, which then asks for a layout pass,
 * because layoutSubviews ends the detail text where the strip begins.
 */
#include "home/KLHomeCell.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(KLHomeCell) {}

namespace {

constexpr CGFloat kAvatarSize = 25;
// A step of 30 for a picture of 25 leaves 5 between neighbours; three avatars make a strip 90
// wide.
constexpr CGFloat kAvatarStep = 30;

// The constant exists for its initialiser, which registers the builder before main runs. Nothing
// reads the value, hence maybe_unused.
[[maybe_unused]] const bool kHomeCellNibRegistered = [] {
    // Icon at the left, the title after it, the detail after the title.
    platform::registerNib("KLHomeCell", [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLHomeCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 45));
        cell->iconImage = alloc<UIImageView>();
        cell->iconImage->initFromNib(CGRectMake(15, 11, 22, 22));
        cell->iconImage->setContentMode(UIViewContentModeScaleAspectFit);
        cell->txtLabel = alloc<UILabel>();
        cell->txtLabel->initFromNib(CGRectMake(47, 12, 160, 20));
        cell->txtLabel->setFont(UIFont::systemFontOfSize(15));
        cell->txtLabel->setTextColor(UIColor::colorWithRed(51.0 / 255, 51.0 / 255, 51.0 / 255, 1));
        cell->desLabel = alloc<UILabel>();
        cell->desLabel->initFromNib(CGRectMake(210, 13, 120, 18));
        cell->desLabel->setFont(UIFont::systemFontOfSize(12));
        cell->desLabel->setTextColor(UIColor::colorWithRed(153.0 / 255, 153.0 / 255, 153.0 / 255, 1));
        for (const UIViewRef& view : std::initializer_list<UIViewRef>{cell->iconImage, cell->txtLabel, cell->desLabel}) {
            cell->contentView()->addSubview(view);
        }
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLHomeCell::prepareForReuse() {
    KLTableViewCell::prepareForReuse();
    txtLabel->setText("");
    desLabel->setText("");
    // The load is cancelled before the picture is cleared, or a late download could put the
    // previous row's icon into the reused one.
    UIImageView_WebCache::cancelCurrentImageLoad(iconImage);
    iconImage->setImage(nullptr);
}

// In a content view 375 wide, a title of 60 puts the detail at 47 + 60 + 8 = 115. Without a strip
// it ends at 370 - 5, so it is 250 wide; with a two-avatar strip starting at 310 it is 190 wide.
void KLHomeCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    // The title takes what it needs; the detail follows it up to the strip or the arrow.
    const CGFloat width = contentView()->bounds().size.width;
    txtLabel->sizeToFit();
    // The cap keeps a long title from pushing everything else out: at a width of 375 it stops at
    // 255.
    const CGFloat titleWidth = std::min<CGFloat>(txtLabel->bounds().size.width, width - 120);
    txtLabel->setFrame(CGRectMake(47, 12, titleWidth, 20));
    const CGFloat right = imgArrayView && !imgArrayView->isHidden() ? imgArrayView->frame().origin.x : width - 5;
    desLabel->setFrame(CGRectMake(47 + titleWidth + 8, 13, std::max<CGFloat>(0, right - (47 + titleWidth + 8) - 5), 18));
    if (imgArrayView) {
        const CGSize strip = imgArrayView->bounds().size;
        const CGSize content = contentView()->bounds().size;
        imgArrayView->setFrame(CGRectMake(content.width - 5 - strip.width, (content.height - strip.height) / 2, strip.width, strip.height));
    }
}

// Rebuilds the strip from nothing, so repeated calls don't pile up views. An empty list leaves a
// count of 0 and a null imgArrayView.
void KLHomeCell::configNearbyFriendIcon(const std::vector<std::string>& avatars) {
    count_ = std::min(avatars.size(), kMaxAvatars);
    if (imgArrayView) imgArrayView->removeFromSuperview();
    imgArrayView = nullptr;
    if (avatars.empty()) return;
    imgArrayView = alloc<UIView>();
    const CGSize content = contentView()->bounds().size;
    const CGFloat width = static_cast<CGFloat>(count_) * kAvatarStep;
    imgArrayView->initWithFrame(CGRectMake(content.width - 5 - width, (content.height - kAvatarSize) / 2, width, kAvatarSize));
    for (std::size_t i = 0; i < count_; ++i) {
        auto avatar = alloc<UIImageView>();
        // The offsets are 5, 35 and 65, so the gap lies before an avatar and the last one ends
        // flush with the strip.
        avatar->initWithFrame(CGRectMake(static_cast<CGFloat>(i) * kAvatarStep + 5, 0, kAvatarSize, kAvatarSize));
        avatar->layer()->setCornerRadius(kAvatarSize / 2);
        avatar->setClipsToBounds(true);
        UIImageView_WebCache::setImageWithURL(avatar, avatars[i], UIImage::imageNamed("default_head"));
        imgArrayView->addSubview(avatar);
    }
    contentView()->addSubview(imgArrayView);
    setNeedsLayout();
}
