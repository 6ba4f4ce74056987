#include "platform/foundation/time/NSTimeZone.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include <unicode/basictz.h>
#include <unicode/simpletz.h>
#include <unicode/tztrans.h>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/time/IcuTime.h"

struct NSTimeZone::Impl {
    std::unique_ptr<icu::TimeZone> zone;

    // The offset between the two transitions around the instant last asked about, so that
    // the many questions about nearby instants (time stamps, one after another) skip the
    // zone's rules. UTC milliseconds, [from, until).
    mutable std::mutex mutex;
    mutable double from = 0;
    mutable double until = 0;
    mutable int32_t offset = 0;

    int32_t offsetMillisAt(double millis) const {
        std::lock_guard lock(mutex);
        if (millis >= from && millis < until) return offset;
        int32_t raw = zone->getRawOffset(), dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone->getOffset(millis, false, raw, dst, status);
        if (U_FAILURE(status)) return zone->getRawOffset();
        offset = raw + dst;
        from = until = millis;  // this instant only, unless the transitions say more
        if (auto* rules = dynamic_cast<const icu::BasicTimeZone*>(zone.get())) {
            icu::TimeZoneTransition transition;
            from = rules->getPreviousTransition(millis, true, transition) ? transition.getTime() : -HUGE_VAL;
            until = rules->getNextTransition(millis, false, transition) ? transition.getTime() : HUGE_VAL;
        }
        return offset;
    }
};

namespace {

constexpr long kMaxOffset = 18 * 3600;

std::string offsetName(long seconds) {
    if (seconds == 0) return "GMT";
    const long magnitude = std::labs(seconds);
    char text[24];
    std::snprintf(text, sizeof text, "GMT%c%02ld%02ld", seconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude % 3600 / 60);
    std::string name = text;
    // Seconds only when there are any, so that two different offsets never share a name.
    if (magnitude % 60 != 0) {
        std::snprintf(text, sizeof text, "%02ld", magnitude % 60);
        name += text;
    }
    return name;
}

std::shared_ptr<NSTimeZone> makeZone(std::string name, std::unique_ptr<icu::TimeZone> zone) {
    auto impl = std::make_unique<NSTimeZone::Impl>();
    impl->zone = std::move(zone);
    return std::make_shared<NSTimeZone>(std::move(name), std::move(impl));
}

std::shared_ptr<NSTimeZone> makeFixedZone(long seconds) {
    std::string name = offsetName(seconds);
    auto zone = std::make_unique<icu::SimpleTimeZone>(static_cast<int32_t>(seconds * 1000),
                                                      platform::icutime::toUnicode(name));
    return makeZone(std::move(name), std::move(zone));
}

// Zones are immutable, so every lookup of a name shares one object; the zone database is
// read once per name.
std::shared_ptr<NSTimeZone> lookUpZone(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<NSTimeZone>, std::less<>> zones;
    {
        std::lock_guard lock(mutex);
        if (auto it = zones.find(name); it != zones.end()) return it->second;
    }
    if (name.empty()) return nullptr;
    const icu::UnicodeString id = platform::icutime::toUnicode(name);
    icu::UnicodeString canonical;
    UBool isSystemZone = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(id, canonical, isSystemZone, status);
    if (U_FAILURE(status) || canonical == UNICODE_STRING_SIMPLE("Etc/Unknown")) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    if (!zone) return nullptr;

    // A custom offset ("GMT+8", "GMT-05:30") is named the way fixed zones are named.
    std::shared_ptr<NSTimeZone> made =
        isSystemZone ? makeZone(name, std::move(zone)) : makeFixedZone(zone->getRawOffset() / 1000);
    std::lock_guard lock(mutex);
    return zones.emplace(name, made).first->second;
}

// Raw and daylight-saving offsets in milliseconds; an instant that is no number reads as
// standard time.
std::pair<int32_t, int32_t> offsetsAt(const icu::TimeZone& zone, NSDate date) {
    const double seconds = date.timeIntervalSince1970();
    int32_t raw = zone.getRawOffset();
    int32_t dst = 0;
    if (std::isfinite(seconds)) {
        UErrorCode status = U_ZERO_ERROR;
        zone.getOffset(platform::icutime::toUDate(seconds), false, raw, dst, status);
        if (U_FAILURE(status)) return {zone.getRawOffset(), 0};
    }
    return {raw, dst};
}

}  // namespace

NSTimeZone::NSTimeZone(std::string name, std::unique_ptr<Impl> impl)
    : name_(std::move(name)), impl_(std::move(impl)) {}

NSTimeZone::~NSTimeZone() = default;

std::shared_ptr<NSTimeZone> NSTimeZone::defaultTimeZone() {
    if (auto zone = lookUpZone(platform::settings().timeZoneName)) return zone;
    // A setting the database does not know: GMT, as the phone falls back to.
    return lookUpZone("GMT");
}

std::shared_ptr<NSTimeZone> NSTimeZone::localTimeZone() {
    return defaultTimeZone();
}

std::shared_ptr<NSTimeZone> NSTimeZone::systemTimeZone() {
    return defaultTimeZone();
}

void NSTimeZone::setDefaultTimeZone(const std::shared_ptr<NSTimeZone>& zone) {
    if (zone) platform::settings().timeZoneName = zone->name();
}

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneWithName(const std::string& name) {
    return lookUpZone(name);
}

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneForSecondsFromGMT(long seconds) {
    if (seconds > kMaxOffset || seconds < -kMaxOffset) return nullptr;
    return makeFixedZone(seconds);
}

long NSTimeZone::secondsFromGMT() const {
    return secondsFromGMTForDate(NSDate::date());
}

long NSTimeZone::secondsFromGMTForDate(NSDate date) const {
    const double seconds = date.timeIntervalSince1970();
    // An instant that is no number reads as standard time.
    if (!std::isfinite(seconds)) return impl_->zone->getRawOffset() / 1000;
    return impl_->offsetMillisAt(platform::icutime::toUDate(seconds)) / 1000;
}

bool NSTimeZone::isDaylightSavingTimeForDate(NSDate date) const {
    return offsetsAt(*impl_->zone, date).second != 0;
}

bool NSTimeZone::isEqual(const NSObject* other) const {
    auto zone = dynamic_cast<const NSTimeZone*>(other);
    return zone && isEqualToTimeZone(*zone);
}

std::size_t NSTimeZone::hash() const {
    return std::hash<std::string>()(name_);
}

std::string NSTimeZone::description() const {
    return name_ + " (" + offsetName(secondsFromGMT()) + ") offset " + std::to_string(secondsFromGMT());
}

namespace platform::icutime {

const icu::TimeZone& zoneOf(const NSTimeZone& zone) {
    return *zone.impl().zone;
}

}  // namespace platform::icutime
