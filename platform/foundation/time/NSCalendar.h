#pragma once
// Calendar arithmetic in a time zone: the fields of an instant, instants from fields, adding
// calendar amounts, differences counted in calendar units, day boundaries.
//
// A calendar is a small mutable object (its zone, locale and first weekday can be set). Its
// members may be called from any thread; changes are seen by calls that start afterwards.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/foundation/time/NSDateComponents.h"
#include "platform/foundation/values/NSDate.h"

class NSLocale;
class NSTimeZone;

inline constexpr const char* NSCalendarIdentifierGregorian = "gregorian";
inline constexpr const char* NSCalendarIdentifierBuddhist = "buddhist";
inline constexpr const char* NSCalendarIdentifierChinese = "chinese";
inline constexpr const char* NSCalendarIdentifierHebrew = "hebrew";
inline constexpr const char* NSCalendarIdentifierISO8601 = "iso8601";
inline constexpr const char* NSCalendarIdentifierIslamic = "islamic";
inline constexpr const char* NSCalendarIdentifierIslamicCivil = "islamic-civil";
inline constexpr const char* NSCalendarIdentifierJapanese = "japanese";
inline constexpr const char* NSCalendarIdentifierPersian = "persian";
inline constexpr const char* NSCalendarIdentifierRepublicOfChina = "roc";
inline constexpr const char* NSGregorianCalendar = NSCalendarIdentifierGregorian;

enum NSCalendarOptions : unsigned long {
    NSCalendarOptionsNone = 0,
    // Adding: a field that overflows wraps around without carrying into larger units.
    NSCalendarWrapComponents = 1UL << 0,
};

namespace platform::icutime {
struct CalendarState;
}

class NSCalendar : public NSObject {
public:
    // A Gregorian calendar in the device's zone and locale (read from the settings now).
    NSCalendar();
    ~NSCalendar() override;

    // A new calendar each call: the device's (Gregorian) calendar, zone and locale.
    static std::shared_ptr<NSCalendar> currentCalendar();
    static std::shared_ptr<NSCalendar> autoupdatingCurrentCalendar() { return currentCalendar(); }
    // nullptr for an identifier this system does not know.
    static std::shared_ptr<NSCalendar> calendarWithIdentifier(const std::string& identifier);
    // Two-phase form: alloc<NSCalendar>()->initWithCalendarIdentifier(id); nullptr when unknown.
    std::shared_ptr<NSCalendar> initWithCalendarIdentifier(const std::string& identifier);
    std::shared_ptr<NSCalendar> copy() const;

    std::string calendarIdentifier() const;
    std::shared_ptr<NSTimeZone> timeZone() const;
    // nullptr restores the device's zone.
    void setTimeZone(std::shared_ptr<NSTimeZone> zone);
    std::shared_ptr<NSLocale> locale() const;
    void setLocale(std::shared_ptr<NSLocale> locale);
    // 1 = Sunday ... 7 = Saturday.
    NSUInteger firstWeekday() const;
    void setFirstWeekday(NSUInteger weekday);
    NSUInteger minimumDaysInFirstWeek() const;
    void setMinimumDaysInFirstWeek(NSUInteger days);

    // The asked-for fields of the instant in the calendar's zone; the others stay undefined.
    std::shared_ptr<NSDateComponents> components(unsigned long units, NSDate date) const;
    // The difference from one instant to the other, counted in the asked-for units from the
    // largest down (2016-01-31 to 2016-03-01 is 1 month 1 day). Negative when toDate is earlier.
    std::shared_ptr<NSDateComponents> components(unsigned long units, NSDate fromDate, NSDate toDate,
                                                 unsigned long options = 0) const;
    // One field of the instant.
    NSInteger component(NSCalendarUnit unit, NSDate date) const;

    // The instant the fields name; fields out of range carry over (month 13 is January of
    // the next year, day 0 the last day of the month before). A missing year is year 1, a
    // missing month or day 1, missing time fields 0. nullopt when no instant results.
    std::optional<NSDate> dateFromComponents(const NSDateComponents& components) const;
    // The instant plus the calendar amounts, larger units first; a day that does not exist
    // in the target month is pinned to its last day (Jan 31 + 1 month = Feb 28/29).
    std::optional<NSDate> dateByAddingComponents(const NSDateComponents& components, NSDate date,
                                                 unsigned long options = 0) const;
    std::optional<NSDate> dateByAddingUnit(NSCalendarUnit unit, NSInteger value, NSDate date,
                                           unsigned long options = 0) const;
    // The same day at the given wall-clock time.
    std::optional<NSDate> dateBySettingHour(NSInteger hour, NSInteger minute, NSInteger second, NSDate date,
                                            unsigned long options = 0) const;

    // The range a smaller unit takes inside a larger one at the instant: days in the month
    // ({1, 29} for February 2016), days in the year, months in the year, hours in the day,
    // minutes in the hour, seconds in the minute, weekdays in the week. {NSNotFound, 0} for
    // other pairs.
    NSRange rangeOfUnit(NSCalendarUnit smaller, NSCalendarUnit larger, NSDate date) const;

    // The first instant of the instant's day.
    NSDate startOfDayForDate(NSDate date) const;
    bool isDateInSameDayAsDate(NSDate date1, NSDate date2) const;
    // Against the current instant of the process clock.
    bool isDateInToday(NSDate date) const;
    bool isDateInTomorrow(NSDate date) const;
    bool isDateInYesterday(NSDate date) const;

    bool isEqual(const NSObject* other) const override;
    std::string description() const override;

private:
    explicit NSCalendar(std::unique_ptr<platform::icutime::CalendarState> state);
    bool isDateInDayFromToday(NSDate date, int days) const;

    std::unique_ptr<platform::icutime::CalendarState> state_;
};
