#pragma once
// The order row of the homes, from the nibs "KLMyTripCellWithCarInfo" (the passenger home: the
// driver's name and car under the route once the order is taken) and
// "KLMyTripCellWithNoCarInfo" (the driver home): the planned departure, the state, start and
// end. The second trip issue completes it.

#include <memory>

#include "platform/foundation/values/Value.h"
#include "ui/KLTableViewCell.h"

class UILabel;

class KLMyTripCell : public KLTableViewCell {
public:
    // The order's record; roleType 1 passenger, 2 driver.
    void configWithRideItem(const ValueDictionary& order, int roleType, bool isHistoryTrip);

    std::shared_ptr<UILabel> timeLabel, statusLabel, startLabel, endLabel, carInfoLabel;
};

