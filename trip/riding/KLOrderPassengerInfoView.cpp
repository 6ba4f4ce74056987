/*
 * Shows a passenger's name, score and ride count above a start and an end address.
 * setOrderUserInfo fills the upper part and measures the combined width of score and count, stores
 * it through setStartimeViewConswidth, and layoutSubviews later uses that stored width. The
 * address labels are created and placed here, but their texts are left to whoever holds the view,
 * through the accessors.
 */
#include "trip/riding/KLOrderPassengerInfoView.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/model/UserInfoEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/riding/KLRiderContact.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLOrderPassengerInfoView) {}

namespace {

constexpr CGFloat kPassengerInfoStarHeight = 16;
// Used both to create timesLabel_ and to measure its text. If the two differed, the box would no
// longer fit the count.
constexpr int kPassengerInfoTimesFont = 12;

// Registration happens while this constant is initialised, before loadFromNib can ask for the
// name. The frame uses kHeight, which the fixed offsets in layoutSubviews are matched to.
[[maybe_unused]] const bool kOrderPassengerInfoNibRegistered = MatchingViewParts::registerBuiltNib<KLOrderPassengerInfoView>(
    KLOrderPassengerInfoView::kNibName, CGRectMake(0, 0, 205, KLOrderPassengerInfoView::kHeight));

}  // namespace

// Gives null for an empty nib or a first object of another class, so the result needs a check.
std::shared_ptr<KLOrderPassengerInfoView> KLOrderPassengerInfoView::loadFromNib() {
    auto objects = loadNibNamed(nullptr, kNibName, nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLOrderPassengerInfoView>(objects.front());
}

// Nesting matters for the layout: the score box and count are placed relative to startimeView_,
// and the dots and addresses relative to startEndView_, which fills bottomView_.
void KLOrderPassengerInfoView::buildFromNib() {
    auto self = this->self<UIView>();
    setBackgroundColor(UIColor::clearColor());
    userNameLabel_ = UILabel_Plain::label(self, 16, KLPalette::textMain());
    sexIcon_ = MatchingViewParts::image(self);
    startimeView_ = MatchingViewParts::view(self);
    starView_ = MatchingViewParts::view(startimeView_);
    starView_->setBackgroundColor(KLPalette::accent());
    starNumLabel_ = UILabel_Plain::label(starView_, 11, UIColor::whiteColor());
    starNumLabel_->setTextAlignment(NSTextAlignmentCenter);
    timesLabel_ = UILabel_Plain::label(startimeView_, kPassengerInfoTimesFont, KLPalette::textSecondary());
    bottomView_ = MatchingViewParts::view(self);
    startEndView_ = MatchingViewParts::view(bottomView_);
    startDot_ = MatchingViewParts::image(startEndView_, "f5_icon_start");
    endDot_ = MatchingViewParts::image(startEndView_, "f5_icon_end");
    startAddrLabel_ = UILabel_Plain::label(startEndView_, 14, KLPalette::textMain());
    endAddrLabel_ = UILabel_Plain::label(startEndView_, 14, KLPalette::textMain());
}

void KLOrderPassengerInfoView::awakeFromNib() {
    UIView::awakeFromNib();
    // Stands for all subviews, since the builder creates them together.
    if (!sexIcon_) return;
    sexIcon_->layer()->setCornerRadius(2);
    sexIcon_->setClipsToBounds(true);
    starView_->layer()->setCornerRadius(4);
    starView_->setClipsToBounds(true);
}

// Stores the width and leaves the frames to the next layout pass, so it can be called at any time,
// even before the subviews exist.
void KLOrderPassengerInfoView::setStartimeViewConswidth(CGFloat width) {
    startimeViewConswidth_ = width;
    setNeedsLayout();
}

void KLOrderPassengerInfoView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!userNameLabel_) return;
    const CGFloat width = bounds().size.width;
    userNameLabel_->sizeToFit();
    // Leaves room for the gap of 5 and the 14-point gender mark. At width 205 a long name is cut
    // to 185 and the mark ends at 204.
    const CGFloat nameWidth = std::max<CGFloat>(0, std::min(userNameLabel_->frame().size.width, width - 20));
    userNameLabel_->setFrame(CGRectMake(0, 14, nameWidth, 22));
    sexIcon_->setFrame(CGRectMake(nameWidth + 5, 18, 14, 14));
    starNumLabel_->sizeToFit();
    // The same sum appears in setOrderUserInfo and the two must stay equal, or the count gets more
    // or less room than was measured for it.
    const CGFloat starWidth = starNumLabel_->frame().size.width + 8;
    starView_->setFrame(CGRectMake(0, 1, starWidth, kPassengerInfoStarHeight));
    starNumLabel_->setFrame(starView_->bounds());
    // The stored width starts at 0, so the box stays empty until a user or a width has been set. A
    // wide count is limited to the view's width.
    const CGFloat boxWidth = std::min(width, startimeViewConswidth_);
    startimeView_->setFrame(CGRectMake(0, 40, boxWidth, 18));
    // The count gets what the score box and the gap of 3 leave over. With a score box of 38 and a
    // box of 91 that is 50; a negative rest becomes 0.
    timesLabel_->setFrame(CGRectMake(starWidth + 3, 0, std::max<CGFloat>(0, boxWidth - starWidth - 3), 18));
    // Takes all the height below 62, which is 48 points at the standard height of 110 and holds
    // both address rows, the second ending at 44.
    bottomView_->setFrame(CGRectMake(0, 62, width, bounds().size.height - 62));
    startEndView_->setFrame(bottomView_->bounds());
    // Each 12-point dot is centred on its 20-point label: dot and label both have their middle at
    // 12 here, and at 34 in the second row.
    startDot_->setFrame(CGRectMake(0, 6, 12, 12));
    startAddrLabel_->setFrame(CGRectMake(18, 2, std::max<CGFloat>(0, width - 18), 20));
    endDot_->setFrame(CGRectMake(0, 28, 12, 12));
    endAddrLabel_->setFrame(CGRectMake(18, 24, std::max<CGFloat>(0, width - 18), 20));
}

void KLOrderPassengerInfoView::setOrderUserInfo(const std::shared_ptr<UserInfoEntity>& user) {
    // A null user leaves the block as it was, including the texts of an earlier user.
    if (!user || !userNameLabel_) return;
    userNameLabel_->setText(!user->name.empty() ? user->name : ApplicationUtils::getBasicPhoneNum(user->phone));
    sexIcon_->setImage(UIImage::imageNamed(platform::intValue(Json(user->gender)) == 2 ? "icon_female" : "icon_male"));
    const auto& stats = user->stat_info;
    starNumLabel_->setText(KLRiderContact::scoreText(stats ? stats->as_passenger_average_score : 0));
    // The cast makes the sum run in long long; without stats the count is 0.
    const std::string times =
        KLRiderContact::ridesText(stats ? static_cast<long long>(stats->booking_pay_num) + stats->booking_serve_num : 0);
    timesLabel_->setText(times);
    // The box fits the count on one line beside the score box.
    starNumLabel_->sizeToFit();
    // The score label must be fitted to its new text first, otherwise this would use the width of
    // the previous score.
    const CGFloat starWidth = starNumLabel_->frame().size.width + 8;
    const CGSize count = ApplicationUtils::CGSizeWithSize(CGSizeMake(0, 18), times, kPassengerInfoTimesFont);
    // For example, a count 50 wide and a score box of 38 give 50 + 38 + 3 = 91. The setter also
    // requests the layout that the new name and icon need.
    setStartimeViewConswidth(count.width + starWidth + 3);
}
