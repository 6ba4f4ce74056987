/*
 * Shows a route's times, addresses and a turning search picture in one header. The nib builder
 * creates the subviews without real frames, awakeFromNib styles the two tags, and configWithRoute
 * fills in the texts. configWithRoute also sets oneWay_ and planStartTimeLeading_, which
 * layoutSubviews reads to place the departure time, so a change to either needs a new layout pass.
 * The rotation does not start by itself: the owner calls startLoadingImageViewAnimation.
 */
#include "matching/KLDriverRoutePublishingHeaderView.h"

#include <cmath>

#include "core/location/KLCityManagner.h"
#include "core/model/BasicRouteEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLOrderAddressView.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/NSValue.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLDriverRoutePublishingHeaderView) {}

namespace {

constexpr const char* kPublishingRotationKey = "loadingImageView";
constexpr CGFloat kPublishingRowHeight = 34;
constexpr CGFloat kPublishingTagWidth = 34;
constexpr CGFloat kPublishingTagHeight = 18;
constexpr CGFloat kPublishingImageSide = 24;

// The constant exists for the side effect of its initialiser: it registers the builder under the
// nib name that loadFromNib asks for.
[[maybe_unused]] const bool kPublishingHeaderNibRegistered = MatchingViewParts::registerBuiltNib<KLDriverRoutePublishingHeaderView>(
    KLDriverRoutePublishingHeaderView::kNibName, CGRectMake(0, 0, 375, KLDriverRoutePublishingHeaderView::kHeight));

// Both conditions count: type 21 without a return time is laid out as one-way.
bool publishingIsTourismRoundTrip(const BasicRouteEntity& route) {
    return route.route_type == 21 && !route.plan_return_time.empty();
}

}  // namespace

std::shared_ptr<KLDriverRoutePublishingHeaderView> KLDriverRoutePublishingHeaderView::loadFromNib() {
    return loadLastNibObject<KLDriverRoutePublishingHeaderView>(kNibName);
}

void KLDriverRoutePublishingHeaderView::buildFromNib() {
    auto self = this->self<UIView>();
    setBackgroundColor(UIColor::whiteColor());
    planStartTimeTagLabel_ = UILabel_Plain::label(self, 11, KLPalette::rgb(153, 153, 153));
    planEndTimeTagLabel_ = UILabel_Plain::label(self, 11, KLPalette::rgb(153, 153, 153));
    for (const auto& tag : {planStartTimeTagLabel_, planEndTimeTagLabel_}) tag->setTextAlignment(NSTextAlignmentCenter);
    planStartTimeLabel_ = UILabel_Plain::label(self, 14, KLPalette::rgb(51, 51, 51));
    planEndTimeLabel_ = UILabel_Plain::label(self, 14, KLPalette::rgb(51, 51, 51));
    vLineView_ = MatchingViewParts::view(self);
    vLineView_->setBackgroundColor(KLPalette::rgb(236, 236, 236));
    loadingImageView_ = MatchingViewParts::image(self, "icon_route_searching");
    addressView_ = alloc<KLOrderAddressView>();
    // The 300 width is only a starting value; layoutSubviews replaces it with the header's width
    // less 30.
    addressView_->initFromNib(CGRectMake(0, 0, 300, KLOrderAddressView::kHeight));
    addSubview(addressView_);
}

void KLDriverRoutePublishingHeaderView::awakeFromNib() {
    UIView::awakeFromNib();
    // The labels exist only after buildFromNib, so a view made without it is left alone here and
    // in layoutSubviews and configWithRoute.
    if (!planStartTimeTagLabel_) return;
    planStartTimeTagLabel_->setText("去程");
    planEndTimeTagLabel_->setText("返程");
    for (const auto& tag : {planStartTimeTagLabel_, planEndTimeTagLabel_}) {
        tag->layer()->setBorderWidth(0.5);
        tag->layer()->setBorderColor(KLPalette::rgb(179, 179, 179)->CGColor());
        tag->layer()->setCornerRadius(4);
        tag->setClipsToBounds(true);
    }
}

void KLDriverRoutePublishingHeaderView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!planStartTimeLabel_) return;
    const CGFloat width = bounds().size.width;
    // Rounded down to a whole point: a width of 375 gives 187.
    const CGFloat half = std::floor(width / 2);
    const CGFloat tagY = (kPublishingRowHeight - kPublishingTagHeight) / 2;
    planStartTimeTagLabel_->setFrame(CGRectMake(15, tagY, kPublishingTagWidth, kPublishingTagHeight));
    // The departure follows its tag, or starts 15 from the edge when the tag is gone.
    const CGFloat startX = planStartTimeLeading_ > 0 ? 15 + kPublishingTagWidth + planStartTimeLeading_ : 15;
    // At width 375 a one-way time runs from 15 to 326, just short of the picture. A round trip's
    // departure runs from 15 + 34 + 10 = 59 to 187 - 5 = 182, which keeps it left of the dividing
    // line.
    const CGFloat timeRight = oneWay_ ? width - 15 - kPublishingImageSide - 10 : half - 5;
    planStartTimeLabel_->setFrame(CGRectMake(startX, 0, timeRight - startX, kPublishingRowHeight));
    vLineView_->setFrame(CGRectMake(half, 8, 0.5, kPublishingRowHeight - 16));
    planEndTimeTagLabel_->setFrame(CGRectMake(half + 10, tagY, kPublishingTagWidth, kPublishingTagHeight));
    // At width 375 this is 187 + 10 + 34 + 10 = 241, which leaves the return time 326 - 241 = 85
    // points.
    const CGFloat endX = half + 10 + kPublishingTagWidth + 10;
    planEndTimeLabel_->setFrame(CGRectMake(endX, 0, width - 15 - kPublishingImageSide - 10 - endX, kPublishingRowHeight));
    // Placed by bounds and center because a view's frame is not reliable once it carries a
    // transform, and this picture is rotated.
    loadingImageView_->setBounds(CGRectMake(0, 0, kPublishingImageSide, kPublishingImageSide));
    loadingImageView_->setCenter(CGPointMake(width - 15 - kPublishingImageSide / 2, kPublishingRowHeight / 2));
    addressView_->setFrame(CGRectMake(15, kPublishingRowHeight + 4, width - 30, KLOrderAddressView::kHeight));
}

// A missing route takes the one-way branch with an empty departure text, and its addresses are
// asked for with null points and type 0.
void KLDriverRoutePublishingHeaderView::configWithRoute(const std::shared_ptr<BasicRouteEntity>& route) {
    if (!planStartTimeLabel_) return;
    const bool roundTrip = route && publishingIsTourismRoundTrip(*route);
    oneWay_ = !roundTrip;
    if (roundTrip) {
        planStartTimeLabel_->setText(ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(route->plan_start_time));
        planEndTimeLabel_->setText(ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(route->plan_return_time));
        planEndTimeLabel_->setHidden(false);
        planEndTimeTagLabel_->setHidden(false);
        planStartTimeTagLabel_->setHidden(false);
        vLineView_->setHidden(false);
        planStartTimeTagLabel_->setText("去程");
        // Any value above 0 makes layoutSubviews leave room for the tag and then this gap.
        planStartTimeLeading_ = 10;
    } else {
        planEndTimeLabel_->setHidden(true);
        planEndTimeTagLabel_->setHidden(true);
        planStartTimeTagLabel_->setHidden(true);
        vLineView_->setHidden(true);
        // One-way departures use a different formatter from the round trip's weekday form.
        planStartTimeLabel_->setText(route ? ApplicationUtils::staticDateFormatWithTimeString(route->plan_start_time) : std::string());
        planStartTimeTagLabel_->setText("");
        planStartTimeLeading_ = 0;
    }
    const long type = route ? static_cast<long>(route->route_type) : 0;
    addressView_->configWithStartAddressEndAddress(
        KLCityManagner_Formatter::startAddressOfMapPointEntity(route ? route->start_point.get() : nullptr, type),
        KLCityManagner_Formatter::endAddressOfMapPointEntity(route ? route->end_point.get() : nullptr, type));
    // The hidden flags act at once, but the departure label moves only when layoutSubviews reads
    // the new leading and oneWay_.
    setNeedsLayout();
}

void KLDriverRoutePublishingHeaderView::startLoadingImageViewAnimation() {
    // Built on the first call and reused by later ones.
    if (!rotation_) {
        rotation_ = CABasicAnimation::animationWithKeyPath("transform");
        rotation_->setToValue(Value(NSValue::valueWithCATransform3D(CATransform3DMakeRotation(M_PI / 2, 0, 0, 1))));
        rotation_->setDuration(kRotationSeconds);
        // Each repeat goes on from where the last one ended; without this the picture would jump
        // back after every quarter turn. Four repeats of 1.25 seconds make a full turn in 5
        // seconds.
        rotation_->setCumulative(true);
        rotation_->setRepeatCount(kRotationRepeats);
    }
    // Adding under the same key replaces a running rotation, so repeated calls do not stack
    // animations.
    loadingImageView_->layer()->addAnimation(rotation_, kPublishingRotationKey);
}
