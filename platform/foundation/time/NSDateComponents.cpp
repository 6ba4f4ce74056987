/*
 * Maps a calendar unit to the number field it stands for, to read, write or print that field. The
 * name table and the two switches list the same units and have to change together: a unit left out
 * of the table is not printed, and one left out of a switch reads as undefined or loses its write.
 * Printing reads through the same lookup that callers use.
 */
#include "platform/foundation/time/NSDateComponents.h"



namespace {

struct Field {
    NSCalendarUnit unit;
    const char* name;
};

// The order here is the print order, not the order of the unit bits: nanosecond has a higher bit
// than weekday but follows second.
constexpr Field kFields[] = {
    {NSCalendarUnitEra, "era"},
    {NSCalendarUnitYear, "year"},
    {NSCalendarUnitMonth, "month"},
    {NSCalendarUnitDay, "day"},
    {NSCalendarUnitHour, "hour"},
    {NSCalendarUnitMinute, "minute"},
    {NSCalendarUnitSecond, "second"},
    {NSCalendarUnitNanosecond, "nanosecond"},
    {NSCalendarUnitWeekday, "weekday"},
    {NSCalendarUnitWeekdayOrdinal, "weekdayOrdinal"},
    {NSCalendarUnitQuarter, "quarter"},
    {NSCalendarUnitWeekOfMonth, "weekOfMonth"},
    {NSCalendarUnitWeekOfYear, "weekOfYear"},
    {NSCalendarUnitYearForWeekOfYear, "yearForWeekOfYear"},
};

}  // namespace

// Whole values are compared, so a mask such as year|month (4|8 = 12) matches no case and gives the
// undefined marker, just like a field never set.
NSInteger NSDateComponents::valueForComponent(NSCalendarUnit unit) const {
    switch (unit) {
        case NSCalendarUnitEra: return era_;
        case NSCalendarUnitYear: return year_;
        case NSCalendarUnitMonth: return month_;
        case NSCalendarUnitDay: return day_;
        case NSCalendarUnitHour: return hour_;
        case NSCalendarUnitMinute: return minute_;
        case NSCalendarUnitSecond: return second_;
        case NSCalendarUnitNanosecond: return nanosecond_;
        case NSCalendarUnitWeekday: return weekday_;
        case NSCalendarUnitWeekdayOrdinal: return weekdayOrdinal_;
        case NSCalendarUnitQuarter: return quarter_;
        case NSCalendarUnitWeekOfMonth: return weekOfMonth_;
        case NSCalendarUnitWeekOfYear: return weekOfYear_;
        case NSCalendarUnitYearForWeekOfYear: return yearForWeekOfYear_;
        default: return NSDateComponentUndefined;
    }
}

// The value is stored without a range check; passing NSDateComponentUndefined clears the field
// again.
void NSDateComponents::setValueForComponent(NSInteger value, NSCalendarUnit unit) {
    switch (unit) {
        case NSCalendarUnitEra: era_ = value; break;
        case NSCalendarUnitYear: year_ = value; break;
        case NSCalendarUnitMonth: month_ = value; break;
        case NSCalendarUnitDay: day_ = value; break;
        case NSCalendarUnitHour: hour_ = value; break;
        case NSCalendarUnitMinute: minute_ = value; break;
        case NSCalendarUnitSecond: second_ = value; break;
        case NSCalendarUnitNanosecond: nanosecond_ = value; break;
        case NSCalendarUnitWeekday: weekday_ = value; break;
        case NSCalendarUnitWeekdayOrdinal: weekdayOrdinal_ = value; break;
        case NSCalendarUnitQuarter: quarter_ = value; break;
        case NSCalendarUnitWeekOfMonth: weekOfMonth_ = value; break;
        case NSCalendarUnitWeekOfYear: weekOfYear_ = value; break;
        case NSCalendarUnitYearForWeekOfYear: yearForWeekOfYear_ = value; break;
        // Masks and the calendar and time zone units change nothing, and the caller is not told.
        default: break;
    }
}

std::string NSDateComponents::description() const {
    std::string text = "<NSDateComponents>";
    for (const auto& field : kFields) {
        const NSInteger value = valueForComponent(field.unit);
        // Only the marker is skipped, so zero and negative values print: year 2024 and month 0
        // give "<NSDateComponents> year: 2024 month: 0".
        if (value == NSDateComponentUndefined) continue;
        text += std::string(" ") + field.name + ": " + std::to_string(value);
    }
    return text;
}
