#pragma once
// Instants to text and back by a date pattern ("yyyy-MM-dd HH:mm", "M月d日",
// "yyyy-MM-dd'T'HH:mm:ssZZZZZ"), in the formatter's zone, locale and calendar.
//
// Pattern letters are the Unicode date-field letters; anything else is literal text, CJK
// included, and text between single quotes is literal too ("''" is one quote). An ASCII
// letter that names no field is taken as literal text rather than cutting the output short.
//
// Parsing is strict: the whole text must match the whole pattern, fields must lie in range
// (no 30 February) and a mismatch gives nullopt. Digit counts follow ICU's strict rules
// ("3" for "MM" and "8" for "HH" are read, "7" for "dd" is not).
//
// A formatter keeps its ICU formatter and rebuilds it only when the pattern, zone, locale or
// calendar changes, so keep formatters and reuse them (see DateFormatterCache.h). Members may
// be called from any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSDate.h"

class NSCalendar;
class NSLocale;
class NSTimeZone;

class NSDateFormatter : public NSObject {
public:
    // An empty pattern in the device's zone and locale (read from the settings now).
    NSDateFormatter();
    ~NSDateFormatter() override;

    std::string dateFormat() const;
    void setDateFormat(std::string format);
    std::shared_ptr<NSTimeZone> timeZone() const;
    // nullptr restores the device's zone.
    void setTimeZone(std::shared_ptr<NSTimeZone> zone);
    std::shared_ptr<NSLocale> locale() const;
    // nullptr restores the device's locale.
    void setLocale(std::shared_ptr<NSLocale> locale);
    // A copy of the calendar in use (the locale's unless one was set), in the formatter's zone.
    std::shared_ptr<NSCalendar> calendar() const;
    // Keeps a copy; later changes to the given calendar do not reach the formatter. The
    // formatter's own zone stays in force. nullptr restores the locale's calendar.
    void setCalendar(const std::shared_ptr<NSCalendar>& calendar);

    // The empty text for an empty pattern or an instant that is no number.
    std::string stringFromDate(NSDate date) const;
    std::optional<NSDate> dateFromString(std::string_view text) const;

    std::string description() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
