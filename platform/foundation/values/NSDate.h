/*
 * Wraps a count of seconds in a type that can be compared and shifted, with most of its arithmetic
 * usable at compile time. Values enter through named factories, since the constructor taking a
 * number is private, and the reference-date forms only add or subtract a fixed offset.
 */
#pragma once
// An instant as a value type: seconds since 1970-01-01 00:00:00 UTC.
// NSDate::date() reads the one clock of the process (real in the app, virtual in tests).

#include <compare>

using NSTimeInterval = double;

// Seconds between 1970 and 2001-01-01, the reference date.
inline constexpr NSTimeInterval NSTimeIntervalSince1970 = 978307200.0;

class NSDate {
public:
    constexpr NSDate() = default;

    static NSDate date();
    static constexpr NSDate dateWithTimeIntervalSince1970(NSTimeInterval seconds) { return NSDate(seconds); }
    static constexpr NSDate dateWithTimeIntervalSinceReferenceDate(NSTimeInterval seconds) {
        // Reference time 0 is stored as 978307200, and timeIntervalSinceReferenceDate subtracts
        // the same offset again.
        return NSDate(seconds + NSTimeIntervalSince1970);
    }
    static NSDate dateWithTimeIntervalSinceNow(NSTimeInterval seconds);
    static constexpr NSDate distantFuture() { return NSDate(64092211200.0); }
    static constexpr NSDate distantPast() { return NSDate(-62135769600.0); }

    constexpr NSTimeInterval timeIntervalSince1970() const { return seconds_; }
    constexpr NSTimeInterval timeIntervalSinceReferenceDate() const { return seconds_ - NSTimeIntervalSince1970; }
    NSTimeInterval timeIntervalSinceNow() const;
    constexpr NSTimeInterval timeIntervalSinceDate(const NSDate& other) const { return seconds_ - other.seconds_; }
    constexpr NSDate dateByAddingTimeInterval(NSTimeInterval seconds) const { return NSDate(seconds_ + seconds); }
    // On a tie this date is returned, as in laterDate.
    constexpr NSDate earlierDate(const NSDate& other) const { return other.seconds_ < seconds_ ? other : *this; }
    constexpr NSDate laterDate(const NSDate& other) const { return other.seconds_ > seconds_ ? other : *this; }

    // Defaulting this also provides ==. The order is partial because the member is a double: a NaN
    // compares as neither less, equal nor greater.
    friend constexpr auto operator<=>(const NSDate&, const NSDate&) = default;

private:
    constexpr explicit NSDate(NSTimeInterval seconds) : seconds_(seconds) {}
    NSTimeInterval seconds_ = 0;
};
