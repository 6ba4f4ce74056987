/*
 * Lets the trip tests run whole order screens with recording children. registerTripDoubles has to
 * run before the entry looks up a screen by name. A screen double then receives the document and
 * context through the same setters as any order screen, its initLayout chooses a factory, and the
 * child doubles write what they are handed into "given", where a test can read it back.
 */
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
#include "tests/support/StandIns.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/screens/KLBaseController.h"

namespace triptest {

// A base without a template parameter, so a test can cast any ChildDouble to this one type and
// read its record without knowing the number. The virtual destructor makes it polymorphic, which
// such a dynamic cast needs.
class ChildRecord {
public:
    virtual ~ChildRecord() = default;
    // Starts as an empty object, so a missing key means that the setter was not called, which
    // differs from a key holding "" or 0.
    Json given = Json::object();
};

// N is not used in the body. It only makes each instantiation a type of its own, so that every
// registered name gets a separate class.
template <int N>
class ChildDouble : public KLBaseController, public KLOrderInfoChild, public ChildRecord {
public:
    void setRide(const Json& r) override { given["ride"] = r; }
    void setRideInfo(const Json& r) override { given["rideInfo"] = r; }
    void setOrderInfos(const Json& o) override { given["orderInfos"] = o; }
    void setInsert(const std::string& i) override { given["insert"] = i; }
    void setFromType(long t) override { given["fromType"] = t; }
    void setFromRide(const Json& r) override { given["fromRide"] = r; }
    // A line entity is not JSON, so only its presence is kept: false means the setter was called
    // with null, no key that it was not called.
    void setAccessoryLine(const std::shared_ptr<MapLineEntity>& l) override { given["accessoryLine"] = l != nullptr; }
};

// Stores the insert, from-type and line, which the base's setters would discard, so the getters
// give back what the entry handed over.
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
        // Without a ride no factory is set, and initViews then leaves both areas empty.
        if (!r) return;
        std::shared_ptr<KLOrderInfoFactory> factory;
        // "onride" counts as finished here, but only together with isDriverOwn. With that true,
        // "onride" and "cancelled" lead to the finished factory and other statuses to the riding
        // one; with it false, the riding factory is taken whatever the status.
        const bool finished = KLOrderRoles::hasStatus(*r, "cancelled") || KLOrderRoles::hasStatus(*r, "onride");
        if (KLOrderRoles::isDriverOwn(*r, KLAuth::userCid()) && finished) {
            factory = alloc<KLDriverFinishedFactory>();
        } else {
            factory = alloc<KLDriverRidingFactory>();
        }
        // Initialised before it is set, since initViews asks the factory for its title and
        // controllers right after this hook.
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
        // Tests the whole document and not the ride, unlike the driver's double, so a document
        // without "ride" still gets a factory. The status plays no part in the choice.
        if (orderInfos().is_null()) return;
        auto factory = alloc<KLToPassengerFactory>();
        factory->initWithOrderController(self<KLOrderInfoBaseController>());
        setFactory(factory);
    }

private:
    Json fromRide_;
    std::shared_ptr<MapLineEntity> line_;
};

inline void registerTripDoubles() {
    // The names are plain text matched at run time. With a misspelt screen name the code still
    // compiles, but the entry may find no class and show its failure label.
    kelotest::registerStandIn<DriverOrderDouble>("KLDriverOrderController");
    kelotest::registerStandIn<ToPassengerOrderDouble>("KLToPassengerOrderController");
    kelotest::registerStandIn<ChildDouble<1>>("KLWaitingMainController");
    kelotest::registerStandIn<ChildDouble<2>>("KLPassengerRidingHeaderController");
    kelotest::registerStandIn<ChildDouble<3>>("KLDriverInfoActionController");
    kelotest::registerStandIn<ChildDouble<4>>("KLPassengerRidingMainController");
    kelotest::registerStandIn<ChildDouble<5>>("KLPassengerFinishedMainController");
    kelotest::registerStandIn<ChildDouble<6>>("KLPassengerCancelledMainController");
    kelotest::registerStandIn<ChildDouble<7>>("KLPassengerInfoActionController");
    kelotest::registerStandIn<ChildDouble<8>>("KLDriverRidingMainController");
    kelotest::registerStandIn<ChildDouble<9>>("KLDriverFinishedMainController");
    kelotest::registerStandIn<ChildDouble<10>>("KLDriverCancelledMainController");
    kelotest::registerStandIn<ChildDouble<11>>("KLToPassengerMainController");
}

}  // namespace triptest
