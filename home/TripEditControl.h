#pragma once
// The older trip services' two edit requests, sent through the data-control layer with the
// reserved parameters and the current user's "cid" and "token": a driver trip
// ("V3/DriverTrip/driverTripEditV21") and a passenger trip ("V3/PassengerTrip/passengerTripSetV21").
// The caller's notification name comes back when the reply is in. Required fields that the
// trip lacks are sent as empty texts; "gotime" is the start time as "HH:mm" (the text as it is
// when it holds no date and time); "throughpoint" is the through points' JSON array.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class DriverTripEntity;
class PassengerTripEntity;

class TripEditControl : public NSObject {
public:
    static std::shared_ptr<TripEditControl> sharedConstant();

    // A PassengerTripEntity goes to the passenger request, a DriverTripEntity to the driver's;
    // anything else is ignored.
    static void tripEditRequestReally(const std::shared_ptr<NSObject>& trip, const std::string& noticeName);
    static void driverTripEditRequestReally(const DriverTripEntity& trip, const std::string& noticeName);
    static void passengerTripSetRequestReally(const PassengerTripEntity& trip, const std::string& noticeName);

    // The trip's own parameters of each request (without the reserved ones, "cid" and "token").
    static ValueDictionary driverTripParameters(const DriverTripEntity& trip);
    static ValueDictionary passengerTripParameters(const PassengerTripEntity& trip);
};
