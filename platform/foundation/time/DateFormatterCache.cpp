/*
 * Keeps configured date formatters in one process-wide map and hands them out as shared, read-only
 * objects. Every function here ends in lookUpFormatter, which finds an entry by pattern, zone name
 * and locale identifier, or makes one and evicts the least recently used when the map is full. One
 * mutex guards the map and the use counter, but not the formatting itself, which runs after the
 * lookup has returned.
 */
#include "platform/foundation/time/DateFormatterCache.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/foundation/time/NSDateFormatter.h"
#include "platform/foundation/time/NSLocale.h"
#include "platform/foundation/time/NSTimeZone.h"

namespace platform {

namespace {

// Patterns are fixed texts in the code, so a few dozen entries cover the app; the bound only
// keeps a run that keeps changing zones from growing without end.
constexpr std::size_t kCapacity = 64;

struct Entry {
    std::shared_ptr<const NSDateFormatter> formatter;
    // The value of the counter at the last lookup, so the smallest one marks the entry unused for
    // longest.
    std::uint64_t lastUse = 0;
};

std::shared_ptr<const NSDateFormatter> lookUpFormatter(std::string_view format, const std::shared_ptr<NSLocale>& locale,
                                              const std::shared_ptr<NSTimeZone>& zone) {
    static std::mutex mutex;
    static std::map<std::string, Entry, std::less<>> entries;
    static std::uint64_t clock = 0;

    std::string key;
    key.reserve(format.size() + 48);
    // The NUL between the parts keeps them apart, so that two different triples do not run
    // together into one key.
    key.append(format).append(1, '\0').append(zone->name()).append(1, '\0').append(locale->localeIdentifier());

    // Held while a missing formatter is made too, so two threads asking for the same key do not
    // both make one.
    std::lock_guard lock(mutex);
    if (auto it = entries.find(key); it != entries.end()) {
        it->second.lastUse = ++clock;
        return it->second.formatter;
    }
    // Only a miss on a full map evicts, so scanning all 64 entries is rare. A caller that still
    // holds the evicted formatter keeps it alive through its shared_ptr.
    if (entries.size() >= kCapacity) {
        auto oldest = entries.begin();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        entries.erase(oldest);
    }
    // Set up fully before it is stored, since from then on it is handed out as const.
    auto formatter = std::make_shared<NSDateFormatter>();
    formatter->setDateFormat(std::string(format));
    formatter->setLocale(locale);
    formatter->setTimeZone(zone);
    entries.emplace(std::move(key), Entry{formatter, ++clock});
    return formatter;
}

}  // namespace

std::shared_ptr<const NSDateFormatter> cachedDateFormatter(std::string_view format) {
    return lookUpFormatter(format, NSLocale::currentLocale(), NSTimeZone::defaultTimeZone());
}

std::shared_ptr<const NSDateFormatter> cachedDateFormatter(std::string_view format,
                                                           std::shared_ptr<NSLocale> locale,
                                                           std::shared_ptr<NSTimeZone> zone) {
    return lookUpFormatter(format, locale ? locale : NSLocale::currentLocale(), zone ? zone : NSTimeZone::defaultTimeZone());
}

std::string dateDescription(NSDate date) {
    // Fixed locale and zone, made once, so the text does not follow the device's settings.
    static const auto posix = NSLocale::localeWithLocaleIdentifier("en_US_POSIX");
    static const auto utc = NSTimeZone::timeZoneWithName("UTC");
    return cachedDateFormatter("yyyy-MM-dd HH:mm:ss Z", posix, utc)->stringFromDate(date);
}

std::string stringFromDate(NSDate date, std::string_view format) {
    return cachedDateFormatter(format)->stringFromDate(date);
}

std::optional<NSDate> dateFromString(std::string_view text, std::string_view format) {
    return cachedDateFormatter(format)->dateFromString(text);
}

}  // namespace platform
