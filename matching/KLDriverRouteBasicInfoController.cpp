/*
 * Shows a route's two addresses, with go and return times above them when it is a tourism round
 * trip. The controller keeps the route record, loads the view from its nib and hands the record
 * over in viewDidLoad. configWithRoute fills the labels and chooses the header height, and
 * layoutSubviews turns that height into frames. The record is passed on only in viewDidLoad, so
 * setRoute has to be called before the view loads.
 */
#include "matching/KLDriverRouteBasicInfoController.h"

#include <nlohmann/json.hpp>

#include "core/location/KLCityManagner.h"
#include "core/model/MapPointEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLDriverRouteInfoController.h"
#include "matching/KLOrderAddressView.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLDriverRouteBasicInfoView) {}
KELO_CLASS(KLDriverRouteBasicInfoController) {}

namespace {

constexpr CGFloat kBasicInfoTagWidth = 34;
constexpr CGFloat kBasicInfoTagHeight = 18;
constexpr CGFloat kBasicInfoRowHeight = 22;

[[maybe_unused]] const bool kBasicInfoNibRegistered = MatchingViewParts::registerBuiltNib<KLDriverRouteBasicInfoView>(
    KLDriverRouteBasicInfoView::kNibName, CGRectMake(0, 0, 375, 107));

// Gives null when the key is missing or its value is not an object; callers pass that null on to
// the address formatter.
std::shared_ptr<MapPointEntity> basicInfoPoint(const Json& route, const char* key) {
    const Json* place = platform::jsonMember(route, key);
    return place && place->is_object() ? MapPointEntity::fromDictionary(*place) : nullptr;
}

}  // namespace

void KLDriverRouteBasicInfoView::buildFromNib() {
    auto self = this->self<UIView>();
    setBackgroundColor(UIColor::whiteColor());
    timeRows_ = MatchingViewParts::view(self);
    planStartTimeTagLabel_ = UILabel_Plain::label(timeRows_, 11, KLPalette::rgb(153, 153, 153));
    planEndTimeTagLabel_ = UILabel_Plain::label(timeRows_, 11, KLPalette::rgb(153, 153, 153));
    for (const auto& tag : {planStartTimeTagLabel_, planEndTimeTagLabel_}) tag->setTextAlignment(NSTextAlignmentCenter);
    // The tags' texts are the nib's.
    planStartTimeTagLabel_->setText("去程");
    planEndTimeTagLabel_->setText("返程");
    planStartTimeLabel_ = UILabel_Plain::label(timeRows_, 14, KLPalette::rgb(51, 51, 51));
    planEndTimeLabel_ = UILabel_Plain::label(timeRows_, 14, KLPalette::rgb(51, 51, 51));
    // Clipping is what hides the time rows: their labels keep full-size frames even when this
    // container is given height 0.
    timeRows_->setClipsToBounds(true);
    addressView_ = alloc<KLOrderAddressView>();
    // A provisional frame; layoutSubviews replaces it with one that follows the view's width.
    addressView_->initFromNib(CGRectMake(0, 0, 300, KLOrderAddressView::kHeight));
    addSubview(addressView_);
}

void KLDriverRouteBasicInfoView::awakeFromNib() {
    UIView::awakeFromNib();
    // The tags exist only once buildFromNib has run.
    if (!planStartTimeTagLabel_) return;
    for (const auto& tag : {planStartTimeTagLabel_, planEndTimeTagLabel_}) {
        tag->layer()->setBorderWidth(0.5);
        tag->layer()->setBorderColor(KLPalette::rgb(179, 179, 179)->CGColor());
        tag->layer()->setCornerRadius(4);
        tag->setClipsToBounds(true);
    }
}

void KLDriverRouteBasicInfoView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!timeRows_) return;
    const CGFloat width = bounds().size.width;
    timeRows_->setFrame(CGRectMake(0, 0, width, headerHeight_));
    // Centres the 18-point tag in its 22-point row: the offset is 2, so the tags start at 2 and
    // 24.
    const CGFloat tagY = (kBasicInfoRowHeight - kBasicInfoTagHeight) / 2;
    planStartTimeTagLabel_->setFrame(CGRectMake(15, tagY, kBasicInfoTagWidth, kBasicInfoTagHeight));
    planEndTimeTagLabel_->setFrame(CGRectMake(15, kBasicInfoRowHeight + tagY, kBasicInfoTagWidth, kBasicInfoTagHeight));
    // The times start right of the tags, at 15 + 34 + 10 = 59; at width 375 that leaves 301 points
    // before the right margin.
    const CGFloat timeX = 15 + kBasicInfoTagWidth + 10;
    planStartTimeLabel_->setFrame(CGRectMake(timeX, 0, width - timeX - 15, kBasicInfoRowHeight));
    planEndTimeLabel_->setFrame(CGRectMake(timeX, kBasicInfoRowHeight, width - timeX - 15, kBasicInfoRowHeight));
    // Centres the addresses in the space below the time rows. At height 107 that space is 62
    // points with the rows shown and the full 107 when they are collapsed.
    const CGFloat addressY = headerHeight_ + (bounds().size.height - headerHeight_ - KLOrderAddressView::kHeight) / 2;
    addressView_->setFrame(CGRectMake(15, addressY, width - 30, KLOrderAddressView::kHeight));
}

void KLDriverRouteBasicInfoView::configWithRoute(const Json& info) {
    if (!planStartTimeLabel_) return;
    const Json* found = platform::jsonMember(info, "route_info");
    // A missing or malformed "route_info" becomes an empty object, so the reads below need no
    // further checks.
    const Json route = found && found->is_object() ? *found : Json::object();
    // The round-trip test takes the whole record, while the times and points are read from its
    // "route_info" part.
    if (KLDriverRouteInfoController::isTourismRoundTrip(info)) {
        planStartTimeLabel_->setText(
            ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(platform::stringValue(route, "plan_start_time").value_or("")));
        planEndTimeLabel_->setText(
            ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(platform::stringValue(route, "plan_return_time").value_or("")));
        headerHeight_ = kTimeRowsHeight;
    } else {
        // The labels keep any earlier times, but a zero height clips them out of sight.
        headerHeight_ = 0;
    }
    const long type = platform::intValue(route, "route_type");
    const auto start = basicInfoPoint(route, "start_point");
    const auto end = basicInfoPoint(route, "end_point");
    // Both ends go through the same formatter with the same route type, so the two lines share one
    // format.
    addressView_->configWithStartAddressEndAddress(KLCityManagner_Formatter::startAddressOfMapPointEntity(start.get(), type),
                                                   KLCityManagner_Formatter::startAddressOfMapPointEntity(end.get(), type));
    // The new header height has no visible effect until the next layout pass.
    setNeedsLayout();
}

// Stores a copy, so later changes to the caller's record do not reach the controller.
void KLDriverRouteBasicInfoController::setRoute(const Json& route) { route_ = std::make_shared<Json>(route); }

const Json& KLDriverRouteBasicInfoController::route() const {
    // A static empty value lets the getter return a valid reference when no route was set.
    static const Json none;
    return route_ ? *route_ : none;
}

void KLDriverRouteBasicInfoController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto objects = loadNibNamed(nullptr, KLDriverRouteBasicInfoView::kNibName, self<NSObject>());
    // Takes the last top-level object of the nib; if there is none, or it has another type, the
    // page stays without its info view.
    infoView_ = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLDriverRouteBasicInfoView>(objects.back());
    if (!infoView_) return;
    auto content = contentView();
    infoView_->setFrame(content->bounds());
    // The frame is set only once here, so the flexible width and height make the view follow later
    // size changes of the content.
    infoView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->addSubview(infoView_);
    infoView_->configWithRoute(route());
}
