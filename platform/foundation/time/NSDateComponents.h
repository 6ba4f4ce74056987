#pragma once
// The fields of a date (year, month, day, ...) or of a difference between two dates. A field
// that was never set, or that a calculation was not asked for, holds NSDateComponentUndefined.

#include <limits>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"

class NSCalendar;
class NSTimeZone;

inline constexpr NSInteger NSDateComponentUndefined = std::numeric_limits<NSInteger>::max();

// Calendar units, combinable as a mask. Values as on the phone, so stored masks keep meaning.
enum NSCalendarUnit : unsigned long {
    NSCalendarUnitEra = 1UL << 1,
    NSCalendarUnitYear = 1UL << 2,
    NSCalendarUnitMonth = 1UL << 3,
    NSCalendarUnitDay = 1UL << 4,
    NSCalendarUnitHour = 1UL << 5,
    NSCalendarUnitMinute = 1UL << 6,
    NSCalendarUnitSecond = 1UL << 7,
    NSCalendarUnitWeekday = 1UL << 9,
    NSCalendarUnitWeekdayOrdinal = 1UL << 10,
    NSCalendarUnitQuarter = 1UL << 11,
    NSCalendarUnitWeekOfMonth = 1UL << 12,
    NSCalendarUnitWeekOfYear = 1UL << 13,
    NSCalendarUnitYearForWeekOfYear = 1UL << 14,
    NSCalendarUnitNanosecond = 1UL << 15,
    NSCalendarUnitCalendar = 1UL << 20,
    NSCalendarUnitTimeZone = 1UL << 21,

    // The older names.
    NSEraCalendarUnit = NSCalendarUnitEra,
    NSYearCalendarUnit = NSCalendarUnitYear,
    NSMonthCalendarUnit = NSCalendarUnitMonth,
    NSDayCalendarUnit = NSCalendarUnitDay,
    NSHourCalendarUnit = NSCalendarUnitHour,
    NSMinuteCalendarUnit = NSCalendarUnitMinute,
    NSSecondCalendarUnit = NSCalendarUnitSecond,
    NSWeekdayCalendarUnit = NSCalendarUnitWeekday,
    NSWeekdayOrdinalCalendarUnit = NSCalendarUnitWeekdayOrdinal,
    NSWeekOfMonthCalendarUnit = NSCalendarUnitWeekOfMonth,
    NSWeekOfYearCalendarUnit = NSCalendarUnitWeekOfYear,
};

constexpr NSCalendarUnit operator|(NSCalendarUnit a, NSCalendarUnit b) {
    return static_cast<NSCalendarUnit>(static_cast<unsigned long>(a) | static_cast<unsigned long>(b));
}

class NSDateComponents : public NSObject {
public:
    NSDateComponents() = default;

    NSInteger era() const { return era_; }
    void setEra(NSInteger v) { era_ = v; }
    NSInteger year() const { return year_; }
    void setYear(NSInteger v) { year_ = v; }
    NSInteger month() const { return month_; }
    void setMonth(NSInteger v) { month_ = v; }
    NSInteger day() const { return day_; }
    void setDay(NSInteger v) { day_ = v; }
    NSInteger hour() const { return hour_; }
    void setHour(NSInteger v) { hour_ = v; }
    NSInteger minute() const { return minute_; }
    void setMinute(NSInteger v) { minute_ = v; }
    NSInteger second() const { return second_; }
    void setSecond(NSInteger v) { second_ = v; }
    NSInteger nanosecond() const { return nanosecond_; }
    void setNanosecond(NSInteger v) { nanosecond_ = v; }
    // 1 = Sunday ... 7 = Saturday.
    NSInteger weekday() const { return weekday_; }
    void setWeekday(NSInteger v) { weekday_ = v; }
    NSInteger weekdayOrdinal() const { return weekdayOrdinal_; }
    void setWeekdayOrdinal(NSInteger v) { weekdayOrdinal_ = v; }
    NSInteger quarter() const { return quarter_; }
    void setQuarter(NSInteger v) { quarter_ = v; }
    NSInteger weekOfMonth() const { return weekOfMonth_; }
    void setWeekOfMonth(NSInteger v) { weekOfMonth_ = v; }
    NSInteger weekOfYear() const { return weekOfYear_; }
    void setWeekOfYear(NSInteger v) { weekOfYear_ = v; }
    NSInteger yearForWeekOfYear() const { return yearForWeekOfYear_; }
    void setYearForWeekOfYear(NSInteger v) { yearForWeekOfYear_ = v; }

    // Set only when asked for with NSCalendarUnitCalendar / NSCalendarUnitTimeZone, or by hand;
    // a time zone set here overrides the calendar's when the components are turned into a date.
    std::shared_ptr<NSCalendar> calendar() const { return calendar_; }
    void setCalendar(std::shared_ptr<NSCalendar> calendar) { calendar_ = std::move(calendar); }
    std::shared_ptr<NSTimeZone> timeZone() const { return timeZone_; }
    void setTimeZone(std::shared_ptr<NSTimeZone> zone) { timeZone_ = std::move(zone); }

    // One field by its unit (a single unit, not a mask); NSDateComponentUndefined for a unit
    // that has no number field.
    NSInteger valueForComponent(NSCalendarUnit unit) const;
    void setValueForComponent(NSInteger value, NSCalendarUnit unit);

    std::string description() const override;

private:
    NSInteger era_ = NSDateComponentUndefined;
    NSInteger year_ = NSDateComponentUndefined;
    NSInteger month_ = NSDateComponentUndefined;
    NSInteger day_ = NSDateComponentUndefined;
    NSInteger hour_ = NSDateComponentUndefined;
    NSInteger minute_ = NSDateComponentUndefined;
    NSInteger second_ = NSDateComponentUndefined;
    NSInteger nanosecond_ = NSDateComponentUndefined;
    NSInteger weekday_ = NSDateComponentUndefined;
    NSInteger weekdayOrdinal_ = NSDateComponentUndefined;
    NSInteger quarter_ = NSDateComponentUndefined;
    NSInteger weekOfMonth_ = NSDateComponentUndefined;
    NSInteger weekOfYear_ = NSDateComponentUndefined;
    NSInteger yearForWeekOfYear_ = NSDateComponentUndefined;
    std::shared_ptr<NSCalendar> calendar_;
    std::shared_ptr<NSTimeZone> timeZone_;
};
