#pragma once
// An order's row as the home screens show it: the trip's own cell (registered by nib name),
// filled from the home's order record. Its heights are fixed, so lists size rows without it.

#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGGeometry.h"

class KLTripRow {
public:
    // The cell's two layouts, registered as nibs by the trip lists.
    static constexpr const char* kNibWithCarInfo = "KLMyTripCellWithCarInfo";
    static constexpr const char* kNibWithoutCarInfo = "KLMyTripCellWithNoCarInfo";
    static constexpr CGFloat kHeightWithCarInfo = 126;
    static constexpr CGFloat kHeightWithoutCarInfo = 111;
    static CGFloat heightIfHasCarInfo(bool hasCarInfo) { return hasCarInfo ? kHeightWithCarInfo : kHeightWithoutCarInfo; }

    virtual ~KLTripRow() = default;
    // role 1: the viewer is the passenger; 2: the driver. history: the order is in a list of
    // finished orders.
    virtual void configWithRideItem(const ValueDictionary& order, int roleType, bool isHistoryTrip) = 0;
};
