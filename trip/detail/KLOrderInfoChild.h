#pragma once
// What the order screen's factory hands the header and content controllers it makes by class
// name (through the class registry, so a factory names controllers of later screens without
// their headers). Each controller answers the setters it has and ignores the others; all are
// called once, right after the controller was made and before its view loads.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"

class MapLineEntity;

class KLOrderInfoChild {
public:
    virtual ~KLOrderInfoChild() = default;
    // The ride record ("ride" of the order information): the waiting headers take it as ride,
    // the other headers and the finished contents as rideInfo.
    virtual void setRide(const Json& ride) { (void)ride; }
    virtual void setRideInfo(const Json& ride) { (void)ride; }
    // The whole order information.
    virtual void setOrderInfos(const Json& orderInfos) { (void)orderInfos; }
    // The driver's context from the entry.
    virtual void setInsert(const std::string& insert) { (void)insert; }
    virtual void setFromType(long fromType) { (void)fromType; }
    virtual void setFromRide(const Json& fromRide) { (void)fromRide; }
    virtual void setAccessoryLine(const std::shared_ptr<MapLineEntity>& line) { (void)line; }
};
