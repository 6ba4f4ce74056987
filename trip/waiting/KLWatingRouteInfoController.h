#pragma once
// The header of a passenger's waiting intercity (7) or tourism (21) order, built once from the
// ride: when it leaves (and, for a tourism trip there and back, when it returns) and its start
// and end places.
//
// Time: a two-way trip ("tourism_info" with "plan_return_time") gets a 45-point row of two
// columns, the tags "去程" and "返程" each before its time in the smart-weekday form
// (ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString), split by a short vertical
// line over a bottom line; any other ride one line with the full form of "plan_start_time".
// Route: the start and end icons, each with its place's "short_address"; when both places have
// a city and the cities' "city_ename" differ (a start without one counts as different), each
// place is prefixed with its city's "city_name" and a blank.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "ui/screens/KLBaseController.h"

class UILabel;
class UIImageView;

class KLWatingRouteInfoController : public KLBaseController, public KLOrderInfoChild {
public:
    KLWatingRouteInfoController();

    void setRide(const Json& ride) override;
    const Json& ride() const { return *ride_; }

    // A tag label: 10-point system font, centred, RGB(163, 162, 161) text and 1-point border,
    // corner radius 4.
    static std::shared_ptr<UILabel> newTipLabel();

    // The texts shown (after the view loaded): the single time line, or the two columns' times.
    std::string timeText() const;
    std::string returnTimeText() const;
    std::string startText() const;
    std::string endText() const;
    const UIViewRef& timeRow() const { return timeRow_; }

    void viewDidLoad() override;

private:
    UIViewRef buildTimeSection();
    void buildRouteSection(const UIViewRef& above);

    std::shared_ptr<Json> ride_;
    UIViewRef timeRow_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UILabel> returnLabel_;
    std::shared_ptr<UILabel> startLabel_;
    std::shared_ptr<UILabel> endLabel_;
};
