#pragma once
// The content of a cancelled order (the finished factories' "cancelled" page): "订单已取消",
// when it was cancelled, why, and one way on. The page reads the ride record it was given
// before its view loaded: "cancel_time" ("yyyyMMddHHmmss", written "MM月dd日 HH:mm" into the
// page's time text) and "cancel_reason". A missing key leaves its label empty, and so does a
// "cancel_time" that does not read as such a time (nothing half-parsed is shown).
//
// KLPassengerCancelledMainController and KLDriverCancelledMainController say which texts and
// which way on; this base lays out the four views, centred one under the other:
//   title   16 pt, RGB(51, 51, 51), 40 below the content view's top
//   time    13 pt, RGB(163, 162, 161), 20 below the title
//   reason  13 pt, RGB(163, 162, 161), 20 below the time
//   button  16 pt title, orange background, radius 4, 35 high, actionWidth() wide, 20 below

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "ui/screens/KLBaseController.h"

class UIButton;
class UILabel;

class KLCancelledMainController : public KLBaseController, public KLOrderInfoChild {
public:
    KLCancelledMainController();
    const Json& rideInfo() const { return *rideInfo_; }
    void setRideInfo(const Json& ride) override;

    // The cancel time written "MM月dd日 HH:mm"; nullopt when the text is no such time.
    static std::optional<std::string> cancelTimeText(const std::string& cancelTime);

    void viewDidLoad() override;

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UILabel>& reasonLabel() const { return reasonLabel_; }
    const std::shared_ptr<UIButton>& actionButton() const { return actionButton_; }

protected:
    // The time text around the written time, the button's title and width, and its action.
    virtual std::string timeText(const std::string& when) const = 0;
    virtual std::string actionTitle() const = 0;
    virtual CGFloat actionWidth() const = 0;
    virtual void performAction() = 0;

private:
    std::shared_ptr<Json> rideInfo_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UILabel> reasonLabel_;
    std::shared_ptr<UIButton> actionButton_;
};
