/*
 * Checks number formatting by style and locale, then the special values, the digit and grouping
 * setters and parsing. The first test is a table of style, locale, number and expected text, with
 * a new formatter for each row. The second reuses one formatter, so its expectations depend on the
 * setters called before them and the steps cannot be reordered freely.
 */
#include "platform/foundation/text/NSNumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/time/NSLocale.h"
#include "tests/support/PlatformTest.h"

namespace {

class NumberFormatterTest : public kelotest::PlatformTest {};

TEST_F(NumberFormatterTest, StylesWriteNumbersAsTheLocaleDoes) {
    struct Case {
        NSNumberFormatterStyle style;
        const char* locale;
        double number;
        const char* text;
    };
    const Case cases[] = {
        {NSNumberFormatterDecimalStyle, "zh_CN", 12.5, "12.5"},
        {NSNumberFormatterDecimalStyle, "zh_CN", 5, "5"},
        {NSNumberFormatterDecimalStyle, "zh_CN", 0.85f, "0.85"},  // a float's tail stays beyond three digits
        {NSNumberFormatterDecimalStyle, "zh_CN", 3.4f, "3.4"},
        {NSNumberFormatterDecimalStyle, "zh_CN", 1234.5678, "1,234.568"},
        {NSNumberFormatterDecimalStyle, "zh_CN", -1234567, "-1,234,567"},
        {NSNumberFormatterDecimalStyle, "zh_CN", 0.0625, "0.062"},  // half to even
        {NSNumberFormatterDecimalStyle, "de_DE", 1234.5, "1.234,5"},
        {NSNumberFormatterNoStyle, "zh_CN", 12.5, "12"},
        {NSNumberFormatterNoStyle, "zh_CN", 13.5, "14"},
        {NSNumberFormatterNoStyle, "zh_CN", 1234567, "1234567"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows fail at the same line.
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.number));
        NSNumberFormatter formatter;
        formatter.setNumberStyle(c.style);
        formatter.setLocale(NSLocale::localeWithLocaleIdentifier(c.locale));
        EXPECT_EQ(formatter.stringFromNumber(c.number), c.text);
    }
}

TEST_F(NumberFormatterTest, NonNumbersAndSettings) {
    NSNumberFormatter formatter;
    formatter.setNumberStyle(NSNumberFormatterDecimalStyle);
    EXPECT_EQ(formatter.stringFromNumber(std::nan("")), "NaN");
    EXPECT_EQ(formatter.stringFromNumber(std::numeric_limits<double>::infinity()), "∞");
    EXPECT_EQ(formatter.locale()->localeIdentifier(), NSLocale::currentLocale()->localeIdentifier());

    formatter.setMinimumFractionDigits(2);
    EXPECT_EQ(formatter.stringFromNumber(12.5), "12.50");
    // The new maximum of 1 drags the earlier minimum of 2 down to 1.
    formatter.setMaximumFractionDigits(1);
    EXPECT_EQ(formatter.minimumFractionDigits(), 1);
    // 12.25 lies halfway between 12.2 and 12.3, and the even digit 2 wins.
    EXPECT_EQ(formatter.stringFromNumber(12.25), "12.2");
    formatter.setUsesGroupingSeparator(false);
    // The minimum of 1 is still in force and writes the ".0".
    EXPECT_EQ(formatter.stringFromNumber(12345), "12345.0");
    formatter.setNumberStyle(NSNumberFormatterDecimalStyle);
    EXPECT_EQ(formatter.stringFromNumber(12345), "12,345") << "a style brings its own digits and grouping";

    EXPECT_EQ(formatter.numberFromString("1,234.5"), std::optional<double>(1234.5));
    // The text begins with a number but goes on after it, so nothing is returned.
    EXPECT_EQ(formatter.numberFromString("12.5元"), std::nullopt);
    EXPECT_EQ(formatter.numberFromString(""), std::nullopt);
    // This call sets no locale, so the expected text needs a device locale with a decimal point.
    EXPECT_EQ(NSNumberFormatter::localizedStringFromNumber(12.5, NSNumberFormatterDecimalStyle), "12.5");
}

}  // namespace
