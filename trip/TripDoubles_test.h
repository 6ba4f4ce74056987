#pragma once
// Stand-ins for the order screens, headers and contents that later work builds: each is
// registered under the real class name only while no class of that name exists, so the same
// tests run against the real ones once they are there. A child stand-in records what its
// factory gave it; the driver's and the to-passenger stand-ins keep the entry's context and
// choose their factories as their screens do.

#include <nlohmann/json.hpp>

#include <string>

#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/screens/KLBaseController.h"

namespace triptest {

class ChildRecord {
public:
    virtual ~ChildRecord() = default;
    Json given = Json::object();
};

template <int N>
class ChildDouble : public KLBaseController, public KLOrderInfoChild, public ChildRecord {
public:
    void setRide(const Json& r) override { given["ride"] = r; }
    void setRideInfo(const Json& r) override { given["rideInfo"] = r; }
    void setOrderInfos(const Json& o) override { given["orderInfos"] = o; }
    void setInsert(const std::string& i) override { given["insert"] = i; }
    void setFromType(long t) override { given["fromType"] = t; }
    void setFromRide(const Json& r) override { given["fromRide"] = r; }
    void setAccessoryLine(const std::shared_ptr<MapLineEntity>& l) override { given["accessoryLine"] = l != nullptr; }
};

class DriverOrderDouble : public KLOrderInfoBaseController {
public:
    std::string insert() const override { return insert_; }
    void setInsert(const std::string& insert) override { insert_ = insert; }
    long fromType() const override { return fromType_; }
    void setFromType(long fromType) override { fromType_ = fromType; }
    std::shared_ptr<MapLineEntity> accessoryLine() const override { return line_; }
    void setAccessoryLine(const std::shared_ptr<MapLineEntity>& line) override { line_ = line; }
    void initLayout() override {
        const Json* r = ride();
        if (!r) return;
        std::shared_ptr<KLOrderInfoFactory> factory;
        const bool finished = KLOrderRoles::hasStatus(*r, "cancelled") || KLOrderRoles::hasStatus(*r, "onride");
        if (KLOrderRoles::isDriverOwn(*r, KLAuth::userCid()) && finished) {
            factory = alloc<KLDriverFinishedFactory>();
        } else {
            factory = alloc<KLDriverRidingFactory>();
        }
        factory->initWithOrderController(self<KLOrderInfoBaseController>());
        setFactory(factory);
    }

private:
    std::string insert_;
    long fromType_ = 0;
    std::shared_ptr<MapLineEntity> line_;
};

class ToPassengerOrderDouble : public KLOrderInfoBaseController {
public:
    Json fromRide() const override { return fromRide_; }
    void setFromRide(const Json& ride) override { fromRide_ = ride; }
    std::shared_ptr<MapLineEntity> accessoryLine() const override { return line_; }
    void setAccessoryLine(const std::shared_ptr<MapLineEntity>& line) override { line_ = line; }
    void initLayout() override {
        if (orderInfos().is_null()) return;
        auto factory = alloc<KLToPassengerFactory>();
        factory->initWithOrderController(self<KLOrderInfoBaseController>());
        setFactory(factory);
    }

private:
    Json fromRide_;
    std::shared_ptr<MapLineEntity> line_;
};

template <class T>
void registerDouble(const char* name) {
    if (!NSClassFromString(name)) platform::ClassRegistry::add<T>(name, [](auto&) {});
}

inline void registerTripDoubles() {
    registerDouble<DriverOrderDouble>("KLDriverOrderController");
    registerDouble<ToPassengerOrderDouble>("KLToPassengerOrderController");
    registerDouble<ChildDouble<1>>("KLWaitingMainController");
    registerDouble<ChildDouble<2>>("KLPassengerRidingHeaderController");
    registerDouble<ChildDouble<3>>("KLDriverInfoActionController");
    registerDouble<ChildDouble<4>>("KLPassengerRidingMainController");
    registerDouble<ChildDouble<5>>("KLPassengerFinishedMainController");
    registerDouble<ChildDouble<6>>("KLPassengerCancelledMainController");
    registerDouble<ChildDouble<7>>("KLPassengerInfoActionController");
    registerDouble<ChildDouble<8>>("KLDriverRidingMainController");
    registerDouble<ChildDouble<9>>("KLDriverFinishedMainController");
    registerDouble<ChildDouble<10>>("KLDriverCancelledMainController");
    registerDouble<ChildDouble<11>>("KLToPassengerMainController");
}

}  // namespace triptest
