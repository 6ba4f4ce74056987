/*
 * Pins stringWithFormat to exact output strings. One table-driven test feeds format and argument
 * lists through the span form, covering integer narrowing, rounding, nil, padding, positions and
 * malformed directives. A second test calls the variadic form and checks that a process locale
 * with a decimal comma doesn't change the result.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "platform/foundation/text/NSString.h"

namespace {

using platform::FormatArg;

// Its fixed text shows that "%@" reaches the overridden description() through a shared_ptr to the
// base class.
class Described : public NSObject {
public:
    std::string description() const override { return "<Described 7>"; }
};

TEST(StringWithFormat, FollowsCPrintf) {
    // The arguments live in a vector so that rows can hold different numbers and types of them,
    // including none.
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        std::string expected;
    };
    // Expected values are literals, not the output of a second printf call, so a platform
    // difference would show. Halfway cases such as 0.5, 1.5 and 2.5 go to the even neighbour,
    // which gives 0, 2 and 2. The rows with a Chinese character tell UTF-16 units from bytes.
    const Case cases[] = {
        {"%d", {42}, "42"},
        {"%d", {std::int64_t{5000000000}}, "705032704"},  // %d reads 32 bits
        {"%ld", {std::int64_t{5000000000}}, "5000000000"},
        {"%lld", {-1}, "-1"},
        {"%i|%li", {7, 8L}, "7|8"},
        {"%lu", {std::uint64_t{18446744073709551615ull}}, "18446744073709551615"},
        {"%u", {-1}, "4294967295"},
        {"%.0i", {0}, ""},
        {"%.0i分", {0}, "分"},
        {"%.0i分", {87}, "87分"},
        {"%02d", {5}, "05"},
        {"%02d", {123}, "123"},
        {"%.2d", {5}, "05"},
        {"%02d:%02d", {9, 5}, "09:05"},
        {"%02X", {255}, "FF"},
        {"%02X%02x", {10, 171}, "0Aab"},
        {"%+d|%5d|%-5d|", {5, 42, 42}, "+5|   42|42   |"},
        {"%*d", {5, 42}, "   42"},
        {"%hhd", {300}, "44"},
        {"%f", {3.14159}, "3.141590"},
        {"%f", {1}, "1.000000"},  // an integer read as a double
        {"%lf,%lf", {116.397128, 39.916527}, "116.397128,39.916527"},
        {"%.8f", {0.1}, "0.10000000"},
        {"%.2f", {2.675}, "2.67"},  // 2.675 is 2.67499999... in binary
        {"%.0f|%.0f|%.0f", {0.5, 1.5, 2.5}, "0|2|2"},
        {"%.1f分", {4.96}, "5.0分"},
        {"%5.1f", {3.14159}, "  3.1"},
        {"%.1f", {0.15f}, "0.2"},  // the float 0.150000006 promotes to double
        {"%.1f", {0.15}, "0.1"},   // the double 0.149999999...
        {"%.10f", {0.1f}, "0.1000000015"},
        {"%.1f", {0.1f * 3.0f}, "0.3"},
        {"%e", {12345.678}, "1.234568e+04"},
        {"%c%c", {'O', 'K'}, "OK"},
        {"%C", {u'中'}, "中"},
        {"%s", {"abc"}, "abc"},
        {"%s", {nullptr}, "(null)"},
        {"%@", {"文本"}, "文本"},
        {"%@", {std::string("text")}, "text"},
        {"%@", {nullptr}, "(null)"},
        {"%@", {Value()}, "(null)"},
        {"%@", {Value::null()}, "<null>"},
        {"%@", {12}, "12"},
        {"%@", {0.5}, "0.5"},
        {"%@", {Value(2)}, "2"},
        {"%@", {Value("x")}, "x"},
        {"%@", {Value(NSData("\x0a\x1b\x2c\x3d\x4e", 5))}, "<0a1b2c3d 4e>"},
        {"%@", {std::make_shared<Described>()}, "<Described 7>"},
        {"%@", {std::shared_ptr<Described>()}, "(null)"},
        {"%@", {std::optional<std::string>()}, "(null)"},
        {"%5@|%-3@|", {"中", "a"}, "    中|a  |"},
        {"%%", {}, "%"},
        {"资料完善%ld%%", {85L}, "资料完善85%"},
        {"%2$@ %1$@", {"a", "b"}, "b a"},
        {"%d %@", {1}, "1 (null)"},  // a missing argument reads as nil
        {"%y|%", {}, "%y|%"},        // not conversions: kept
        {"%@Controller", {"Login"}, "LoginController"},
        {"%@/app/jifen?cid=%@&page=%@", {"http://h", 100, "/history"}, "http://h/app/jifen?cid=100&page=/history"},
    };
    for (const auto& c : cases) {
        // Adds the row's format to a failure message, since all rows share one EXPECT_EQ.
        SCOPED_TRACE(c.format);
        // The explicit span passes the vector's elements as the argument list, not the vector as
        // one argument.
        EXPECT_EQ(NSString::stringWithFormat(c.format, std::span<const FormatArg>(c.args)), c.expected);
    }
}

TEST(StringWithFormat, VariadicFormAndLocaleIndependence) {
    EXPECT_EQ(NSString::stringWithFormat("%@_reddot", std::string("1001")), "1001_reddot");
    EXPECT_EQ(NSString::stringWithFormat("%d/%d", 3, 11), "3/11");
    EXPECT_EQ(NSString::stringWithFormat("no arguments"), "no arguments");
    // A process locale with a decimal comma does not leak into "%f".
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string behind the returned pointer, so the name is
    // copied before the locale changes.
    std::string saved = previous ? previous : "C";
    // setlocale returns null when the system lacks this locale; the check is then skipped and
    // doesn't fail.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(NSString::stringWithFormat("%.2f", 1.5), "1.50");
        // EXPECT_EQ doesn't leave the test on failure, so the old locale comes back either way and
        // later tests aren't affected.
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

}  // namespace
