/*
 * Fills a fixed column of three labels and a button from a ride record held as a private copy. The
 * record is read once, at the end of viewDidLoad, so setRideInfo has to come first: a later call
 * changes what rideInfo() returns but not the labels. Subclasses take part through virtual hooks:
 * the button's title and width are asked for while the view is built, the time text only once a
 * cancel time has parsed, and the action on a tap.
 */
#include "trip/finished/KLCancelledMainController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/UILabel+Plain.h"
#include "ui/controls/UIButton+ExtensionStyles.h"

namespace {

}  // namespace

// Starts with a JSON null instead of an empty pointer, so rideInfo() can dereference it at once
// and viewDidLoad stops at its is_object() check.
KLCancelledMainController::KLCancelledMainController() : rideInfo_(std::make_shared<Json>()) {}

// Replaces the whole copy, so a reference taken earlier from rideInfo() must not be kept across
// this call.
void KLCancelledMainController::setRideInfo(const Json& ride) { rideInfo_ = std::make_shared<Json>(ride); }

// For example, "20200315083000" gives "03月15日 08:30"; the year and the seconds are read but not
// written.
std::optional<std::string> KLCancelledMainController::cancelTimeText(const std::string& cancelTime) {
    auto when = NSDate_Stringfied::dateFromStringWithFormatter(cancelTime, "yyyyMMddHHmmss");
    if (!when) return std::nullopt;
    return NSDate_Stringfied::stringWithFormatter(*when, "MM月dd日 HH:mm");
}

void KLCancelledMainController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());

    titleLabel_ = UILabel_Plain::label(CGRectZero, 16, KLPalette::rgb(51, 51, 51), NSTextAlignmentCenter);
    titleLabel_->setText("订单已取消");
    timeLabel_ = UILabel_Plain::label(CGRectZero, 13, KLPalette::rgb(163, 162, 161), NSTextAlignmentCenter);
    reasonLabel_ = UILabel_Plain::label(CGRectZero, 13, KLPalette::rgb(163, 162, 161), NSTextAlignmentCenter);
    actionButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    actionButton_->initWithFrame(CGRectZero);
    actionButton_->setTitle(actionTitle(), UIControlStateNormal);
    actionButton_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    UIButton_ExtensionStyles::setBackgroundColorForState(actionButton_, KLPalette::accent(), UIControlStateNormal);
    actionButton_->layer()->setCornerRadius(4);
    actionButton_->setClipsToBounds(true);
    actionButton_->addTarget(self<NSObject>(), SEL("performAction", &KLCancelledMainController::performAction),
                             UIControlEventTouchUpInside);
    // The views join the content view before any constraint is made, because the constraints tie
    // them to it and to each other.
    for (const UIViewRef& v : {UIViewRef(titleLabel_), UIViewRef(timeLabel_), UIViewRef(reasonLabel_), UIViewRef(actionButton_)}) {
        content->addSubview(v);
    }

    cb::make(titleLabel_, [&](cb::Maker& m) {
        m.centerX().equalTo(content);
        m.top().equalTo(content).offset(40);
    });
    cb::make(timeLabel_, [&](cb::Maker& m) {
        m.centerX().equalTo(content);
        m.top().equalTo(cb::attr(titleLabel_).bottom()).offset(20);
    });
    cb::make(reasonLabel_, [&](cb::Maker& m) {
        m.centerX().equalTo(content);
        m.top().equalTo(cb::attr(timeLabel_).bottom()).offset(20);
    });
    cb::make(actionButton_, [&](cb::Maker& m) {
        m.centerX().equalTo(content);
        m.top().equalTo(cb::attr(reasonLabel_).bottom()).offset(20);
        m.height().equalTo(35);
        m.width().equalTo(actionWidth());
    });

    // The layout is complete by now, so a page without a record still shows its title and a
    // working button.
    if (!rideInfo_->is_object()) return;
    if (platform::hasKey(*rideInfo_, "cancel_time")) {
        if (auto when = cancelTimeText(platform::stringValue(*rideInfo_, "cancel_time").value_or(""))) timeLabel_->setText(timeText(*when));
    }
    if (platform::hasKey(*rideInfo_, "cancel_reason")) reasonLabel_->setText(platform::stringValue(*rideInfo_, "cancel_reason").value_or(""));
}
