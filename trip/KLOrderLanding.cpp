/*
 * Shows one ride as four text lines. landingIn builds the view, subscribes it to the update
 * notification and starts the first load; each reload asks for the detail and hands the ride to
 * showRide, which fills the labels. The notification block and the reply hold the view weakly, so
 * it lives only as long as its owners keep it, and the destructor ends the subscription.
 */
#include "trip/KLOrderLanding.h"

#include <nlohmann/json.hpp>

#include "booking/KLDatePickerModel.h"
#include "core/api/KLPhpClient.h"
#include "core/model/MapPointEntity.h"
#include "core/model/RideEntity.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/session/KLAuth.h"

namespace {

constexpr CGFloat kLandingLineHeight = 36;

std::string landingStatusText(const std::string& status) {
    switch (rideStatusOfWord(status)) {
        case KLRideStatus::New: return "等待车主接单";
        case KLRideStatus::Replied: return "车主已接单";
        case KLRideStatus::Paid: return "已支付";
        case KLRideStatus::OnRide: return "行程中";
        case KLRideStatus::OffRide: return "已完成";
        case KLRideStatus::Cancelled: return "已取消";
        // A word the enum does not know leaves the switch and is shown as the server sent it.
        case KLRideStatus::Unknown: break;
    }
    return status;
}

std::string landingTimeText(const std::string& time) {
    auto date = platform::dateFromString(time, KLDatePickerModel::kTimeFormat);
    // A time that does not fit the picker's format is shown unchanged rather than left out.
    if (!date) return time;
    return KLDatePickerModel::dayDescriptionByDate(*date) + platform::stringFromDate(*date, "HH:mm");
}

}  // namespace

KLOrderLanding::~KLOrderLanding() {
    if (observer_) NSNotificationCenter::defaultCenter()->removeObserver(observer_.get());
}

std::shared_ptr<KLOrderLanding> KLOrderLanding::landingIn(const UIViewRef& host, const std::string& rideId) {
    auto landing = alloc<KLOrderLanding>();
    const CGFloat width = host ? host->bounds().size.width : 0;
    landing->initWithFrame(CGRectMake(0, 10, width, kLandingLineHeight * 4));
    landing->setBackgroundColor(UIColor::whiteColor());
    landing->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    landing->rideId_ = rideId;
    for (int i = 0; i < 4; ++i) {
        auto label = alloc<UILabel>();
        // Label i starts at 36 * i, so at 0, 36, 72 and 108 within the view's 144, with 15 free on
        // either side.
        label->initWithFrame(CGRectMake(15, kLandingLineHeight * i, width - 30, kLandingLineHeight));
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(UIColor::colorWithRed(61 / 255.0, 61 / 255.0, 61 / 255.0, 1));
        landing->addSubview(label);
        landing->lines_[i] = label;
    }
    if (host) host->addSubview(landing);
    std::weak_ptr<KLOrderLanding> weak = landing;
    // A strong capture would keep the view alive through the notification center, and the
    // destructor that removes the observer would never run.
    landing->observer_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        "Notification_setNeedsUpdate", nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            if (auto view = weak.lock()) view->reload();
        });
    // Comes last because showRide writes to all four labels without checking them and reload needs
    // rideId_.
    landing->reload();
    return landing;
}

void KLOrderLanding::reload() {
    if (rideId_.empty()) return;
    ValueDictionary params;
    params.set("ride_id", rideId_);
    params.set("user_cid", KLAuth::userCid().value_or(""));
    std::weak_ptr<KLOrderLanding> weak = self<KLOrderLanding>();
    KLPhpClient::request(
        kRideOrderDetailPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto view = weak.lock();
            // A reply without "ride" changes nothing, and the failure handler is empty, so the
            // lines keep the text they had.
            if (view && reply && reply->contains("ride")) view->showRide(RideEntity::fromDictionary((*reply)["ride"]));
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

void KLOrderLanding::showRide(const std::shared_ptr<RideEntity>& ride) {
    if (!ride) return;
    ride_ = ride;
    // A ride may lack either point; the line then shows its caption alone.
    lines_[0]->setText("起点：" + (ride->from_poi ? ride->from_poi->short_address : std::string()));
    lines_[1]->setText("终点：" + (ride->to_poi ? ride->to_poi->short_address : std::string()));
    lines_[2]->setText("出发时间：" + landingTimeText(ride->plan_start_time));
    lines_[3]->setText("状态：" + landingStatusText(ride->status));
}
