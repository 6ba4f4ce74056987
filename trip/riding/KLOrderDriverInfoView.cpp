/*
 * Fills and lays out a driver card from a UserInfoEntity. The nib loader runs the registered
 * builder, which creates the subviews, and setOrderUserInfo then writes texts and icons into them
 * and asks for a layout. Because the widths depend on the texts, frames are computed in
 * layoutSubviews and not when the data arrives. The methods that touch subviews first check one of
 * them and return if the builder has not run.
 */
#include "trip/riding/KLOrderDriverInfoView.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/riding/KLRiderContact.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLOrderDriverInfoView) {}

namespace {

// Initialising this constant registers the builder under kNibName as a side effect, which is what
// lets loadFromNib find the nib. Nothing reads the value itself, hence maybe_unused.
[[maybe_unused]] const bool kOrderDriverInfoNibRegistered =
    MatchingViewParts::registerBuiltNib<KLOrderDriverInfoView>(KLOrderDriverInfoView::kNibName, CGRectMake(0, 0, 205, 83));

}  // namespace

// Returns null both when the nib yields no objects and when its first object is of another class,
// so callers must check the result.
std::shared_ptr<KLOrderDriverInfoView> KLOrderDriverInfoView::loadFromNib() {
    auto objects = loadNibNamed(nullptr, kNibName, nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLOrderDriverInfoView>(objects.front());
}

// The score box and the ride count sit inside startimeView_, so hiding that one view hides both. A
// subview used by the layout or by setOrderUserInfo has to be created here, since the null checks
// there test a single member on behalf of all of them.
void KLOrderDriverInfoView::buildFromNib() {
    auto self = this->self<UIView>();
    setBackgroundColor(UIColor::clearColor());
    userNameLabel_ = UILabel_Plain::label(self, 16, KLPalette::textMain());
    sexIcon_ = MatchingViewParts::image(self);
    certifiedImageView_ = MatchingViewParts::image(self, "f0_icon_v_orange_small");
    startimeView_ = MatchingViewParts::view(self);
    starView_ = MatchingViewParts::view(startimeView_);
    starView_->setBackgroundColor(KLPalette::accent());
    starNumLabel_ = UILabel_Plain::label(starView_, 11, UIColor::whiteColor());
    starNumLabel_->setTextAlignment(NSTextAlignmentCenter);
    timesLabel_ = UILabel_Plain::label(startimeView_, 12, KLPalette::textSecondary());
    carInfoLabel_ = UILabel_Plain::label(self, 13, KLPalette::rgb(153, 153, 153));
    carInfoLabel_->setNumberOfLines(2);
}

void KLOrderDriverInfoView::awakeFromNib() {
    UIView::awakeFromNib();
    if (!sexIcon_) return;
    for (const auto& view : {sexIcon_, certifiedImageView_}) {
        view->layer()->setCornerRadius(2);
        view->setClipsToBounds(true);
    }
    starView_->layer()->setCornerRadius(4);
}

void KLOrderDriverInfoView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!userNameLabel_) return;
    const CGFloat width = bounds().size.width;
    const CGFloat height = bounds().size.height;
    // Three lines in the middle of the card's height: name, score and count, car. A car line
    // too long for a narrow card takes a second line.
    const CGFloat carHeight = std::max<CGFloat>(20, std::ceil(carInfoLabel_->sizeThatFits(CGSizeMake(width, 1e6)).height));
    // The car line starts 46 below the top, so the whole block is 46 + carHeight high. In the
    // registered 83-point frame with a one-line car text, top is (83 - 46 - 20) / 2 = 8.5. A card
    // too short for the block starts at 0 instead of going negative.
    const CGFloat top = std::max<CGFloat>(0, (height - 46 - carHeight) / 2);
    userNameLabel_->sizeToFit();
    // The 42 points kept free hold both icons: a gap of 5, 14 for the gender mark, a gap of 4 and
    // 16 for the certified mark make 39. At width 205 a long name is cut to 163 and the last icon
    // ends at 202.
    const CGFloat nameWidth = std::max<CGFloat>(0, std::min(userNameLabel_->frame().size.width, width - 42));
    userNameLabel_->setFrame(CGRectMake(0, top, nameWidth, 22));
    sexIcon_->setFrame(CGRectMake(nameWidth + 5, top + 4, 14, 14));
    certifiedImageView_->setFrame(CGRectMake(nameWidth + 23, top + 3, 16, 16));
    starNumLabel_->sizeToFit();
    // The 8 extra points become 4 on each side, because the centred label fills the whole box.
    const CGFloat starWidth = starNumLabel_->frame().size.width + 8;
    starView_->setFrame(CGRectMake(0, 1, starWidth, 16));
    starNumLabel_->setFrame(starView_->bounds());
    timesLabel_->sizeToFit();
    timesLabel_->setFrame(CGRectMake(starWidth + 6, 0, timesLabel_->frame().size.width, 18));
    // Reads back the fitted width of timesLabel_, so this must follow its sizing above.
    startimeView_->setFrame(CGRectMake(0, top + 25, std::min(width, starWidth + 6 + timesLabel_->frame().size.width), 18));
    carInfoLabel_->setFrame(CGRectMake(0, top + 46, width, carHeight));
}

std::string KLOrderDriverInfoView::carText(const UserInfoEntity& user) {
    const auto& car = user.driverInfo;
    // Either the type or the plate alone is enough to build the full line.
    if (!car || (car->carTypeName.empty() && car->carPlate.empty())) return kNoCarText;
    return car->carTypeName + " [" + ApplicationUtils::formatCarNumber(car->carPlate) + "] " +
           ApplicationUtils::getColorWithNum(platform::longLongValue(Json(car->carColor)));
}

void KLOrderDriverInfoView::setOrderUserInfo(const std::shared_ptr<UserInfoEntity>& user) {
    if (!userNameLabel_) return;
    if (!user) {
        userNameLabel_->setText(kNoDriverText);
        carInfoLabel_->setText(kNoCarText);
        certifiedImageView_->setHidden(true);
        // Takes the score box and the ride count away together, as both are its children.
        startimeView_->setHidden(true);
        setNeedsLayout();
        return;
    }
    userNameLabel_->setText(!user->name.empty() ? user->name : ApplicationUtils::getBasicPhoneNum(user->phone));
    sexIcon_->setImage(UIImage::imageNamed(platform::intValue(Json(user->gender)) == 2 ? "icon_female" : "icon_male"));
    carInfoLabel_->setText(carText(*user));
    const auto& stats = user->stat_info;
    starNumLabel_->setText(KLRiderContact::scoreText(stats ? stats->as_driver_average_score : 0));
    timesLabel_->setText(
        KLRiderContact::ridesText(stats ? static_cast<long long>(stats->booking_serve_num) + stats->booking_pay_num : 0));
    // Undoes the hiding done for a missing user, so one card can go from waiting to matched.
    startimeView_->setHidden(false);
    certifiedImageView_->setHidden(false);
    setNeedsLayout();
}
