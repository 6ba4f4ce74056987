// Arbitrary bytes as a server reply, given to the mapper of every registered record class.
// Besides crashes and sanitizer reports it stops on a record that does not read back to
// itself from what it writes, or whose copy differs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/BasicRouteEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// A failure is reported under name; cls makes the fresh, empty instances that mapOne fills.
struct ModelClass {
    std::string name;
    Class cls;
};

// Creates one instance of each registered class and keeps those that turn out to be a JSONModel.
// The list is built on the first call and reused for every later input, so a class registered
// after that is not tested.
const std::vector<ModelClass>& modelClasses() {
    static const std::vector<ModelClass> classes = [] {
        std::vector<ModelClass> out;
        for (const auto& name : platform::ClassRegistry::classNames()) {
            Class cls = NSClassFromString(name);
            // This cast is what lets mapOne use its own cast of a created record without a null
            // check.
            if (cls && std::dynamic_pointer_cast<JSONModel>(cls->create())) out.push_back({name, cls});
        }
        return out;
    }();
    return classes;
}

// Ends the process, so callers need no return after it. The written record is cut to its first
// 4000 bytes to keep the report short.
[[noreturn]] void fail(const std::string& name, const char* what, const Json& written) {
    std::fprintf(stderr, "%s: %s\n%s\n", name.c_str(), what, platform::jsonString(written).substr(0, 4000).c_str());
    std::abort();
}

// The derived values read every field they need; they must hold for any record.
void readDerived(const JSONModel& record) {
    // Only the first matching branch runs, so a class derived from another one tested here has to
    // stand before its base. Records of other classes pass through with nothing read.
    if (auto ride = dynamic_cast<const RideEntity*>(&record)) {
        (void)ride->thanksFee();
        (void)ride->multiRideSuccessed();
        (void)ride->isTripAutoCancelled();
        (void)RideEntity::timeTypeInfoByType(ride->time_type);
    } else if (auto item = dynamic_cast<const RideItemInfoEntity*>(&record)) {
        (void)item->matchLevelBadge();
        (void)item->rideStatus();
    } else if (auto user = dynamic_cast<const UserInfoEntity*>(&record)) {
        (void)user->userInfoFullLevel();
        (void)user->getHomeTownForShow();
        (void)user->getStylishesForShow();
        (void)user->getMarriedStatusForShow();
        (void)user->getApperAreaForShow();
        (void)user->jobDescription({});
    } else if (auto personality = dynamic_cast<const PersonalityEntity*>(&record)) {
        (void)personality->getHomeTownForShow();
        (void)personality->getStylishesForShow();
    } else if (auto profile = dynamic_cast<const UserProfileEntity*>(&record)) {
        (void)profile->getApperAreaForShow();
    } else if (auto point = dynamic_cast<const MapPointEntity*>(&record)) {
        (void)point->transform2Location();
        (void)point->transform2MapPoint();
    } else if (auto route = dynamic_cast<const BasicRouteEntity*>(&record)) {
        (void)route->routeTypeText();
        (void)route->timeoutText();
    } else if (auto driver = dynamic_cast<const DriverEntity*>(&record)) {
        (void)DriverEntity::photoStateOf(driver->haveLicensePhoto);
        (void)DriverEntity::verifyStateText(driver->allVerified);
    }
}

// Compares against what the record writes, not against the reply, so a key the class drops or a
// value it converts is no failure by itself. A class that refuses the reply ends the check
// quietly.
void mapOne(const ModelClass& model, const Json& reply) {
    auto record = std::dynamic_pointer_cast<JSONModel>(model.cls->create());
    if (!record->initWithDictionary(reply)) return;
    readDerived(*record);
    const Json written = record->toDictionary();
    auto again = std::dynamic_pointer_cast<JSONModel>(model.cls->create());
    // Goes through text into a second, new instance, so nothing can be left over from the first.
    if (!again->initWithString(record->toJSONString())) fail(model.name, "its own text does not read back", written);
    if (again->toDictionary() != written) fail(model.name, "reads back differently", written);
    if (record->copy()->toDictionary() != written) fail(model.name, "its copy differs", written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto& classes = modelClasses();
    // Parsed once here; the classes then share the same read-only value.
    std::optional<Json> reply = platform::parseJson(text);
    if (!reply) {
        // Text that does not parse is refused by every class alike; one is enough.
        auto record = std::dynamic_pointer_cast<JSONModel>(classes.front().cls->create());
        // The parser and the record must agree: text refused above but accepted here is a failure.
        if (record->initWithString(text)) std::abort();
        return 0;
    }
    // The cap of eight below bounds the work: with 50 classes, an array of 20 elements makes 50
    // calls here and 400 there.
    for (const auto& model : classes) mapOne(model, *reply);
    // An array reply: its first elements as records of every class, as list readers do.
    if (reply->is_array())
        for (const auto& model : classes)
            for (std::size_t i = 0; i < reply->size() && i < 8; ++i) mapOne(model, (*reply)[i]);
    // Findings are reported by aborting; zero only tells libFuzzer that the input may join the
    // corpus.
    return 0;
}
