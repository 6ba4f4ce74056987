/*
 * Builds, fills and lays out the card of one driver. buildFromNib creates the subviews, and
 * updateViewWithDriverEntity stores the record, writes the labels and asks for a redraw and a
 * layout. For a driver with an industry, the job label first shows the profession alone, and
 * requestIndustryInfo rewrites it when the industry list arrives. The stored record links these
 * two steps, since the reply is matched against whatever record the card holds by then. Layout and
 * drawing both test the age text, so the badge's frame and its visibility agree.
 */
#include "matching/KLDriverCardView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/model/IndustryEntity.h"
#include "core/model/IndustyEntityList.h"
#include "core/model/PersonalityEntity.h"
#include "matching/MatchingViewParts.h"
#include "matching/ShakeDriverEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLDriverCardView) {}

namespace {

constexpr CGFloat kDriverCardAvatarHeight = 170;

// Initialising this constant registers the nib under the name loadFromNib asks for; nothing reads
// the value itself.
[[maybe_unused]] const bool kKLDriverCardViewNibRegistered = MatchingViewParts::registerBuiltNib<KLDriverCardView>(KLDriverCardView::kNibName, CGRectMake(0, 0, 260, 270));

}  // namespace

std::shared_ptr<KLDriverCardView> KLDriverCardView::loadFromNib() { return loadLastNibObject<KLDriverCardView>(kNibName); }

// Must run before updateViewWithDriverEntity, which uses the subviews directly.
void KLDriverCardView::buildFromNib() {
    setBackgroundColor(UIColor::whiteColor());
    avatar_ = alloc<UIImageView>();
    avatar_->initFromNib(CGRectZero);
    avatar_->setContentMode(UIViewContentModeScaleAspectFill);
    // Aspect fill lets the picture overflow its frame, so it has to be clipped.
    avatar_->setClipsToBounds(true);
    addSubview(avatar_);
    name_ = UILabel_Plain::label(self<UIView>(), 17, KLPalette::rgb(51, 51, 51));
    ageContainer_ = alloc<UIView>();
    ageContainer_->initFromNib(CGRectZero);
    ageContainer_->setBackgroundColor(KLPalette::accent());
    addSubview(ageContainer_);
    age_ = alloc<KLLabel>();
    age_->initFromNib(CGRectZero);
    age_->setFont(UIFont::systemFontOfSize(11));
    age_->setTextColor(UIColor::whiteColor());
    age_->setTextAlignment(NSTextAlignmentCenter);
    // The label sits inside the badge, so hiding the badge hides the text too.
    ageContainer_->addSubview(age_);
    homeTown_ = UILabel_Plain::label(self<UIView>(), 13, KLPalette::rgb(102, 102, 102));
    job_ = UILabel_Plain::label(self<UIView>(), 13, KLPalette::rgb(102, 102, 102));
}

// The record, its driver and the driver's personality may each be null; every label then gets an
// empty or "未设置" text, so nothing of an earlier driver stays on the card.
void KLDriverCardView::updateViewWithDriverEntity(const std::shared_ptr<ShakeDriverEntityInfo>& info) {
    info_ = info;
    const auto driver = info ? info->driver_info : nullptr;
    const auto personality = driver ? driver->driver_personality : nullptr;
    // Only gender 1 counts as male; any other value, or no driver, gets the female placeholder.
    const bool male = driver && driver->driver_gender == 1;
    UIImageView_WebCache::setImageWithURL(avatar_, driver ? driver->driver_big_image_url : std::string(),
                                          UIImage::imageNamed(male ? "F0_default_male_colour" : "F0_default_female_colour"));
    name_->setText(driver ? driver->driver_nick_name : std::string());
    age_->setText(personality ? personality->ageSection : std::string());
    homeTown_->setText(personality ? personality->getHomeTownForShow() : std::string("未设置"));
    if (driver && !driver->industry.empty()) {
        // Interim text until the industry list arrives; it also stays if that request fails.
        job_->setText(personality ? personality->profession : std::string());
        requestIndustryInfo();
    } else {
        job_->setText("行业未设置");
    }
    setNeedsDisplay();
    setNeedsLayout();
    layoutIfNeeded();
}

void KLDriverCardView::requestIndustryInfo() {
    // The reply may come after the card is gone, so the callback holds it weakly.
    std::weak_ptr<KLDriverCardView> weak = self<KLDriverCardView>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getIndustries", {}, true, kIndustryCacheSeconds,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            auto list = std::dynamic_pointer_cast<IndustyEntityList>(model);
            if (!me || !status || status->code() != 0 || !list || !me->info_ || !me->info_->driver_info) return;
            // Reads the record held now, not the one present when the request was sent, so a card
            // refilled in between is matched against its current driver.
            const auto& driver = me->info_->driver_info;
            // The driver's industry is text while the list's ids are integers, hence the
            // conversion before comparing.
            const std::int64_t wanted = Value(driver->industry).integerValue();
            const auto personality = driver->driver_personality;
            for (const auto& industry : list->industries) {
                if (!industry || industry->_id != wanted) continue;
                std::string text = industry->name;
                if (personality && !personality->profession.empty()) text += "  " + personality->profession;
                me->job_->setText(text);
                return;
            }
            // Reached only when no entry has the wanted id; it replaces the interim profession.
            me->job_->setText("行业未设置");
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr&) {}, HttpModelClass::of<IndustyEntityList>());
}

void KLDriverCardView::drawRect(const CGRect& rect) {
    UIView::drawRect(rect);
    auto mask = CAShapeLayer::layer();
    // The mask is a fixed path cut from the avatar's current bounds, so it relies on
    // layoutSubviews having set the frame first.
    mask->setPath(UIBezierPath::bezierPathWithRoundedRect(avatar_->bounds(), UIRectCornerTopLeft | UIRectCornerTopRight,
                                                          CGSizeMake(4, 4))
                      ->CGPath());
    avatar_->layer()->setMask(mask);
    if (!age_->text().empty()) {
        ageContainer_->layer()->setCornerRadius(4);
        ageContainer_->setClipsToBounds(true);
        ageContainer_->setHidden(false);
    } else {
        ageContainer_->setHidden(true);
    }
    layer()->setCornerRadius(8);
    setClipsToBounds(true);
}

void KLDriverCardView::layoutSubviews() {
    UIView::layoutSubviews();
    // A layout pass can come before buildFromNib has made the subviews.
    if (!avatar_) return;
    const CGFloat width = bounds().size.width;
    avatar_->setFrame(CGRectMake(0, 0, width, kDriverCardAvatarHeight));
    // The cap keeps room for the badge: at width 260 the name gets at most 170, so it ends at 185
    // and the badge starts at 193.
    const CGFloat nameWidth = std::min<CGFloat>(name_->sizeThatFits({0, 0}).width, width - 90);
    // The 12 extra points leave 6 on each side of the centred age text.
    const CGFloat ageWidth = age_->text().empty() ? 0 : age_->sizeThatFits({0, 0}).width + 12;
    if (age_->text().empty()) {
        name_->setFrame(CGRectMake((width - nameWidth) / 2, kDriverCardAvatarHeight + 12, nameWidth, 22));
    } else {
        name_->setFrame(CGRectMake(15, kDriverCardAvatarHeight + 12, nameWidth, 22));
    }
    // Two points lower than the name because it is four points shorter: 12 + 22 / 2 and 14 + 18 /
    // 2 both put the centre at 23 below the avatar.
    ageContainer_->setFrame(CGRectMake(CGRectGetMaxX(name_->frame()) + 8, kDriverCardAvatarHeight + 14, ageWidth, 18));
    age_->setFrame(ageContainer_->bounds());
    homeTown_->setFrame(CGRectMake(15, kDriverCardAvatarHeight + 44, width - 30, 18));
    job_->setFrame(CGRectMake(15, kDriverCardAvatarHeight + 68, width - 30, 18));
}
