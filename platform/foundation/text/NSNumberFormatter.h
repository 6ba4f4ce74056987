#pragma once
// Numbers to text by a style, in the formatter's locale (the device's unless one was set).
//
// The decimal style writes a number as the locale writes it: grouping separators, the locale's
// decimal sign, at most three fraction digits (rounded half to even, as the phone does) and no
// trailing zeros ("12.5", "1,234.568"). The no style writes the rounded integer. A number
// that is no number (NaN) writes "NaN", an infinity "∞" or "-∞".
//
// A formatter keeps its ICU formatter and rebuilds it only when a setting changes. Members may
// be called from any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSObject.h"

class NSLocale;

enum NSNumberFormatterStyle : long {
    NSNumberFormatterNoStyle = 0,
    NSNumberFormatterDecimalStyle = 1,
};

class NSNumberFormatter : public NSObject {
public:
    // The no style in the device's locale.
    NSNumberFormatter();
    ~NSNumberFormatter() override;

    NSNumberFormatterStyle numberStyle() const;
    // Also resets the fraction digits and grouping to the style's own.
    void setNumberStyle(NSNumberFormatterStyle style);
    std::shared_ptr<NSLocale> locale() const;
    // nullptr restores the device's locale.
    void setLocale(std::shared_ptr<NSLocale> locale);
    long minimumFractionDigits() const;
    void setMinimumFractionDigits(long digits);
    long maximumFractionDigits() const;
    void setMaximumFractionDigits(long digits);
    bool usesGroupingSeparator() const;
    void setUsesGroupingSeparator(bool on);

    std::string stringFromNumber(double number) const;
    // nullopt when the whole text is no number of the style.
    std::optional<double> numberFromString(std::string_view text) const;

    // A one-off formatting in the device's locale.
    static std::string localizedStringFromNumber(double number, NSNumberFormatterStyle style);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
