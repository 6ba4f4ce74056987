/*
 * Registers a code-built version of the banner's layout, then gives the loaded banner its round
 * avatars, its tap and its driver data. The builder and the view's methods are tied together by
 * the two view tags and by the slot list, which the builder hands over with setUserInfoViews. That
 * list has to be set before awakeFromNib and configWithDrivers run, because both reach the avatars
 * and names through it; with an empty list they touch no slot.
 */
#include "matching/KLMoreSameWayDriversView.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLMoreSameWayDriversView) {}

namespace {

// Four slots of 56 points starting at x 15 end at 239, which leaves them clear of the "查看更多" label
// at x 275. A fifth slot would end at 295 and run under it.
constexpr std::size_t kMoreDriversSlots = 4;
constexpr CGFloat kMoreDriversSlotWidth = 56;
constexpr CGFloat kMoreDriversAvatar = 40;

// Registration happens while this constant is initialized, before any load by name can ask for the
// layout. The value itself is never read, hence maybe_unused.
[[maybe_unused]] const bool kKLMoreSameWayDriversViewNibRegistered = [] {
    platform::registerNib(KLMoreSameWayDriversView::kNibName, [](const id&, const ValueDictionary&) {
        auto banner = alloc<KLMoreSameWayDriversView>();
        banner->initFromNib(CGRectMake(0, 0, 375, KLMoreSameWayDriversView::kHeight));
        banner->setBackgroundColor(UIColor::whiteColor());
        auto title = alloc<UILabel>();
        title->initFromNib(CGRectMake(15, 8, 200, 18));
        title->setFont(UIFont::systemFontOfSize(13));
        title->setTextColor(KLPalette::rgb(102, 102, 102));
        title->setText("顺路车主推荐");
        banner->addSubview(title);
        auto more = alloc<UILabel>();
        more->initFromNib(CGRectMake(275, 40, 70, 18));
        more->setFont(UIFont::systemFontOfSize(13));
        more->setTextColor(KLPalette::accent());
        more->setTextAlignment(NSTextAlignmentRight);
        more->setText("查看更多");
        // The flexible left margin keeps the distance to the right edge. The label ends at 345 in
        // the 375-wide layout, so in a 414-wide banner it ends at 384, still 30 points from the
        // edge.
        more->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        banner->addSubview(more);
        auto arrow = alloc<UIImageView>();
        arrow->initFromNib(CGRectMake(350, 43, 12, 12));
        arrow->setImage(UIImage::imageNamed("B1_icon_arrow_small"));
        arrow->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        banner->addSubview(arrow);
        std::vector<UIViewRef> slots;
        for (std::size_t i = 0; i < kMoreDriversSlots; ++i) {
            auto slot = alloc<UIView>();
            // Slots stand side by side without a gap: they start at x 15, 71, 127 and 183.
            slot->initFromNib(CGRectMake(15 + kMoreDriversSlotWidth * static_cast<CGFloat>(i), 28, kMoreDriversSlotWidth, 66));
            auto avatar = alloc<UIImageView>();
            // (56 - 40) / 2 leaves 8 points on each side, which centres the avatar in its slot.
            avatar->initFromNib(CGRectMake((kMoreDriversSlotWidth - kMoreDriversAvatar) / 2, 2, kMoreDriversAvatar, kMoreDriversAvatar));
            avatar->setTag(KLMoreSameWayDriversView::kAvatarTag);
            avatar->setContentMode(UIViewContentModeScaleAspectFill);
            slot->addSubview(avatar);
            auto name = alloc<UILabel>();
            name->initFromNib(CGRectMake(0, 46, kMoreDriversSlotWidth, 16));
            name->setTag(KLMoreSameWayDriversView::kNameTag);
            name->setFont(UIFont::systemFontOfSize(11));
            name->setTextColor(KLPalette::rgb(102, 102, 102));
            name->setTextAlignment(NSTextAlignmentCenter);
            slot->addSubview(name);
            // A slot stays hidden until configWithDrivers has a driver for it, so a banner that
            // was not yet configured shows no blank places.
            slot->setHidden(true);
            banner->addSubview(slot);
            slots.push_back(slot);
        }
        // The order of this list decides the order of the drivers: entry i of the configured list
        // goes into slot i, counted from the left.
        banner->setUserInfoViews(slots);
        return std::vector<id>{banner};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLMoreSameWayDriversView> KLMoreSameWayDriversView::loadFromNib() {
    return loadLastNibObject<KLMoreSameWayDriversView>(kNibName);
}

void KLMoreSameWayDriversView::awakeFromNib() {
    UIView::awakeFromNib();
    // Half the height as corner radius turns the 40-point avatar into a circle of radius 20.
    // Clipping is needed as well, since the radius alone does not cut the image.
    for (const UIViewRef& slot : userInfoViews_) {
        if (auto avatar = slot->viewWithTag(kAvatarTag)) {
            avatar->layer()->setCornerRadius(avatar->bounds().size.height / 2);
            avatar->setClipsToBounds(true);
        }
    }
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("checkMoreDrivers", &KLMoreSameWayDriversView::checkMoreDrivers));
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    addGestureRecognizer(tap);
}

// The loop runs over the slots and not over the drivers, so each call settles every slot. With two
// drivers, slots 0 and 1 are filled and slots 2 and 3 hidden, even if an earlier, longer list had
// shown them.
void KLMoreSameWayDriversView::configWithDrivers(const std::vector<Json>& drivers) {
    for (std::size_t i = 0; i < userInfoViews_.size(); ++i) {
        const UIViewRef& slot = userInfoViews_[i];
        if (i >= drivers.size()) {
            slot->setHidden(true);
            continue;
        }
        const Json* info = platform::jsonMember(drivers[i], "driver_info");
        // A missing or malformed "driver_info" still shows its slot, with an empty name and a
        // placeholder picture. The empty object is a named local because the reference below may
        // be bound to it.
        const Json empty = Json::object();
        const Json& driver = info && info->is_object() ? *info : empty;
        if (auto avatar = std::dynamic_pointer_cast<UIImageView>(slot->viewWithTag(kAvatarTag))) {
            // Just the value 1 picks the male placeholder; any other value gets the female one.
            const bool male = platform::intValue(driver, "gender") == 1;
            UIImageView_WebCache::setImageWithURL(avatar, platform::stringValue(driver, "img_url").value_or(""),
                                                  UIImage::imageNamed(male ? "F0_default_male_colour" : "F0_default_female_colour"));
        }
        if (auto name = std::dynamic_pointer_cast<UILabel>(slot->viewWithTag(kNameTag)))
            name->setText(platform::stringValue(driver, "name").value_or(""));
        slot->setHidden(false);
    }
}

void KLMoreSameWayDriversView::checkMoreDrivers() {
    if (checkBlock_) checkBlock_();
}
