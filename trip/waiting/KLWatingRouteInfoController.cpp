/*
 * Lays out a time section and, below it, a route section, once, when the view loads. setRide
 * therefore has to be called before loading; a later call replaces the stored ride but leaves the
 * labels as they are. buildTimeSection picks the one-line or two-column form and returns the view
 * that buildRouteSection hangs its first icon under, so the route section needs no knowledge of
 * which form was chosen. The text getters read the finished labels back and give an empty text for
 * a label that was not built.
 */
#include "trip/waiting/KLWatingRouteInfoController.h"

#include <nlohmann/json.hpp>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLWatingRouteInfoController) {
    cls.readonly("timeText", &Self::timeText);
    cls.readonly("startText", &Self::startText);
    cls.readonly("endText", &Self::endText);
}

namespace {

std::shared_ptr<UILabel> routeInfoLabel(CGFloat size) {
    auto label = alloc<UILabel>();
    label->init();
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(KLPalette::textSecondary());
    return label;
}

UIViewRef routeInfoLine() {
    auto line = alloc<UIView>();
    line->init();
    line->setBackgroundColor(KLPalette::separator());
    return line;
}

std::string routeInfoTime(const Json* object, const char* key, bool smart) {
    // The object may be null, as when the ride has no "tourism_info". That case and a missing text
    // both reach the formatter as an empty string.
    const std::string time = object ? platform::stringValue(*object, key).value_or("") : std::string();
    return smart ? ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(time)
                 : ApplicationUtils::staticDateFormatWithTimeString(time);
}

// Used for nested records too: the "city" of a place is looked up by passing the place as the
// ride. Anything but an object gives nullptr, so callers need only one check.
const Json* routeInfoPlace(const Json& ride, const char* key) {
    const Json* place = platform::jsonMember(ride, key);
    return place && place->is_object() && platform::hasKey(ride, key) ? place : nullptr;
}

}  // namespace

KLWatingRouteInfoController::KLWatingRouteInfoController() : ride_(std::make_shared<Json>()) {}

void KLWatingRouteInfoController::setRide(const Json& ride) {
    ride_ = std::make_shared<Json>(ride);
}

std::shared_ptr<UILabel> KLWatingRouteInfoController::newTipLabel() {
    auto label = alloc<UILabel>();
    label->init();
    label->setFont(UIFont::systemFontOfSize(10));
    label->setTextAlignment(NSTextAlignmentCenter);
    // One colour serves both the text and the border, so the tag reads as a single outline. No
    // size is set here; the caller constrains it, 30 by 18 points for the tags below.
    const auto colour = KLPalette::rgb(163, 162, 161);
    label->setTextColor(colour);
    label->layer()->setBorderColor(colour->CGColor());
    label->layer()->setBorderWidth(1);
    label->layer()->setCornerRadius(4);
    return label;
}

void KLWatingRouteInfoController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // The time section is built first, as the argument, because the route section is constrained
    // to the view it returns.
    buildRouteSection(buildTimeSection());
    contentView()->setBackgroundColor(UIColor::whiteColor());
}

UIViewRef KLWatingRouteInfoController::buildTimeSection() {
    auto content = contentView();
    const Json& ride = *ride_;
    // In the one-way form timeRow_ and returnLabel_ stay null, so timeRow() is null and
    // returnTimeText() is empty.
    if (!KLOrderRoles::isRoundTrip(ride)) {
        timeLabel_ = routeInfoLabel(13);
        timeLabel_->setText(routeInfoTime(&ride, "plan_start_time", false));
        content->addSubview(timeLabel_);
        cb::make(timeLabel_, [&](cb::Maker& m) {
            m.leading().equalTo(content).offset(10);
            m.top().equalTo(content).offset(10);
        });
        return timeLabel_;
    }
    timeRow_ = alloc<UIView>();
    timeRow_->init();
    content->addSubview(timeRow_);
    cb::make(timeRow_, [&](cb::Maker& m) {
        m.leading().trailing().top().equalTo(content);
        m.height().equalTo(45);
    });
    auto row = timeRow_;
    auto divider = routeInfoLine();
    row->addSubview(divider);
    cb::make(divider, [&](cb::Maker& m) {
        m.center().equalTo(row);
        m.width().equalTo(0.5);
        // The row is 45 points high, so the divider is 25 and, being centred, leaves 10 points
        // free above and below.
        m.height().equalTo(row).offset(-20);
    });
    auto outboundTag = newTipLabel();
    outboundTag->setText("去程");
    row->addSubview(outboundTag);
    cb::make(outboundTag, [&](cb::Maker& m) {
        m.leading().equalTo(row).offset(10);
        m.centerY().equalTo(row);
        m.size().equalTo(CGSizeMake(30, 18));
    });
    timeLabel_ = routeInfoLabel(13);
    timeLabel_->setText(routeInfoTime(&ride, "plan_start_time", true));
    row->addSubview(timeLabel_);
    cb::make(timeLabel_, [&](cb::Maker& m) {
        m.leading().equalTo(cb::attr(outboundTag).trailing()).offset(10);
        m.centerY().equalTo(outboundTag);
    });
    auto returnTag = newTipLabel();
    returnTag->setText("返程");
    row->addSubview(returnTag);
    cb::make(returnTag, [&](cb::Maker& m) {
        // Measured from the middle of the row, this repeats the 10-point inset of the outbound
        // tag. In both columns the time then starts 50 points in: 10 before the tag, 30 for the
        // tag and 10 after it.
        m.leading().equalTo(cb::attr(row).centerX()).offset(10);
        m.centerY().equalTo(row);
        m.size().equalTo(CGSizeMake(30, 18));
    });
    returnLabel_ = routeInfoLabel(13);
    // The return time lies inside "tourism_info", while the departure time is a member of the ride
    // itself.
    returnLabel_->setText(routeInfoTime(platform::jsonMember(ride, "tourism_info"), "plan_return_time", true));
    row->addSubview(returnLabel_);
    cb::make(returnLabel_, [&](cb::Maker& m) {
        m.leading().equalTo(cb::attr(returnTag).trailing()).offset(10);
        m.centerY().equalTo(returnTag);
    });
    auto bottom = routeInfoLine();
    row->addSubview(bottom);
    cb::make(bottom, [&](cb::Maker& m) {
        m.height().equalTo(0.5);
        // Being 30 points narrower and centred, the line keeps 15 points free on each side, in
        // step with the 15-point inset of the route icons.
        m.width().equalTo(row).offset(-30);
        m.centerX().equalTo(row);
        // Centred on the row's lower edge, so half of its 0.5 points lies outside the row.
        m.centerY().equalTo(cb::attr(row).bottom());
    });
    return row;
}

void KLWatingRouteInfoController::buildRouteSection(const UIViewRef& above) {
    auto content = contentView();
    auto startIcon = alloc<UIImageView>();
    startIcon->initWithImage(UIImage::imageNamed("f5_icon_start"));
    auto endIcon = alloc<UIImageView>();
    endIcon->initWithImage(UIImage::imageNamed("f5_icon_end"));
    startLabel_ = routeInfoLabel(15);
    endLabel_ = routeInfoLabel(15);
    // All four views join the content view before any constraint is made, since the constraints
    // refer to the content view and to one another.
    for (const UIViewRef& v : std::vector<UIViewRef>{startIcon, startLabel_, endIcon, endLabel_}) content->addSubview(v);
    cb::make(startIcon, [&](cb::Maker& m) {
        m.size().equalTo(CGSizeMake(12, 12));
        m.leading().equalTo(content).offset(15);
        // Under the 45-point row the start icon begins at 60, and the end icon at 82 (60 + 12 +
        // 10). Under the single time line both follow the height of that label.
        m.top().equalTo(cb::attr(above).bottom()).offset(15);
    });
    cb::make(endIcon, [&](cb::Maker& m) {
        m.size().equalTo(CGSizeMake(12, 12));
        m.leading().equalTo(content).offset(15);
        m.top().equalTo(cb::attr(startIcon).bottom()).offset(10);
    });
    for (const auto& [icon, label] : {std::pair{startIcon, startLabel_}, std::pair{endIcon, endLabel_}}) {
        // Plain copies, because C++17 does not allow a lambda to capture structured bindings.
        auto l = label;
        auto i = icon;
        cb::make(l, [&](cb::Maker& m) {
            m.centerY().equalTo(i);
            m.leading().equalTo(cb::attr(i).trailing()).offset(10);
            // Ends the text 60 points before the right edge, which also bounds the width of a long
            // address.
            m.trailing().equalTo(content).offset(-60);
        });
    }
    const Json* from = routeInfoPlace(*ride_, "from_poi");
    const Json* to = routeInfoPlace(*ride_, "to_poi");
    // A missing place or address leaves an empty text; the icon is shown all the same.
    std::string start = from ? platform::stringValue(*from, "short_address").value_or("") : std::string();
    std::string end = to ? platform::stringValue(*to, "short_address").value_or("") : std::string();
    const Json* fromCity = from ? routeInfoPlace(*from, "city") : nullptr;
    const Json* toCity = to ? routeInfoPlace(*to, "city") : nullptr;
    if (fromCity && toCity) {
        const auto fromName = platform::stringValue(*fromCity, "city_ename");
        const auto toName = platform::stringValue(*toCity, "city_ename");
        // Two absent names would compare as equal, hence the separate test for the start. If only
        // the end lacks a name, the comparison already says different. With "a" and "a" the
        // addresses stay as they are; with "a" and "b" a start "Station" in a city named "A"
        // becomes "A Station".
        if (!fromName || fromName != toName) {
            start = platform::stringValue(*fromCity, "city_name").value_or("") + " " + start;
            end = platform::stringValue(*toCity, "city_name").value_or("") + " " + end;
        }
    }
    startLabel_->setText(start);
    endLabel_->setText(end);
}

std::string KLWatingRouteInfoController::timeText() const {
    // Read from the label, so this is the formatted time as shown and not the ride's raw value.
    return timeLabel_ ? timeLabel_->text() : std::string();
}

std::string KLWatingRouteInfoController::returnTimeText() const {
    return returnLabel_ ? returnLabel_->text() : std::string();
}

std::string KLWatingRouteInfoController::startText() const {
    return startLabel_ ? startLabel_->text() : std::string();
}

std::string KLWatingRouteInfoController::endText() const {
    return endLabel_ ? endLabel_->text() : std::string();
}
