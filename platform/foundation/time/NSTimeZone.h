#pragma once
// A time zone: its name and its offset from GMT at any instant (daylight saving included).
// Immutable, so one object may be shared freely between threads.
//
// The device's zone is the one named in platform::settings(); local, system and default zone
// all read it at the moment of the call, so a test that changes the setting gets the new zone
// from every object made after the change.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSDate.h"

class NSTimeZone : public NSObject {
public:
    ~NSTimeZone() override;

    static std::shared_ptr<NSTimeZone> localTimeZone();
    static std::shared_ptr<NSTimeZone> systemTimeZone();
    static std::shared_ptr<NSTimeZone> defaultTimeZone();
    // Makes the zone the device's zone (writes its name into the settings).
    static void setDefaultTimeZone(const std::shared_ptr<NSTimeZone>& zone);

    // An Olson name ("Asia/Shanghai", "UTC", "GMT") or a GMT offset name ("GMT+0800",
    // "GMT-05:30"); nullptr for a name the zone database does not know.
    static std::shared_ptr<NSTimeZone> timeZoneWithName(const std::string& name);
    // A zone with a fixed offset, named "GMT", "GMT+0800", "GMT-0530". Offsets beyond
    // +-18 hours give nullptr.
    static std::shared_ptr<NSTimeZone> timeZoneForSecondsFromGMT(long seconds);

    const std::string& name() const { return name_; }
    // The offset now (by the process clock) and at the given instant.
    long secondsFromGMT() const;
    long secondsFromGMTForDate(NSDate date) const;
    bool isDaylightSavingTimeForDate(NSDate date) const;

    bool isEqualToTimeZone(const NSTimeZone& other) const { return name_ == other.name_; }
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

    struct Impl;
    const Impl& impl() const { return *impl_; }
    // Use the factories above; public only for make_shared.
    NSTimeZone(std::string name, std::unique_ptr<Impl> impl);

private:
    std::string name_;
    std::unique_ptr<Impl> impl_;
};
