/*
 * Pins down how text, numbers, Base64 and JSON turn into one another. The first three tests call
 * the platform helpers directly with small inputs, edge cases included. The later ones go through
 * Value and ValueDictionary, checking which alternative a constructor picks and what the readers
 * make of it. No test shares state with another, so they can run in any order.
 */
#include "platform/foundation/values/Value.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/foundation/text/Base64.h"
#include "platform/foundation/text/NumberParsing.h"

namespace {

TEST(NumberParsing, LeadingNumbersFollowNSStringRules) {
    struct Case {
        const char* text;
        std::int64_t integer;
        double real;
        bool flag;
    };
    // Each row goes through all three readers, which may stop at different places. In "+3e2x" the
    // integer reader ends at the e and gives 3, while the double reader takes the exponent and
    // gives 300. "YES" has no number yet is true. Twenty nines exceed 64 bits, so the integer
    // clamps while the double stays near 1e20.
    const Case cases[] = {
        {"12abc", 12, 12, true},
        {"  -7", -7, -7, true},
        {"9.99", 9, 9.99, true},
        {"abc", 0, 0, false},
        {"", 0, 0, false},
        {"+3e2x", 3, 300, true},
        {"0001", 1, 1, true},
        {"000", 0, 0, false},
        {"YES", 0, 0, true},
        {"true", 0, 0, true},
        {"no", 0, 0, false},
        {"--5", 0, 0, false},
        {"99999999999999999999", std::numeric_limits<std::int64_t>::max(), 1e20, true},
        {"-99999999999999999999", std::numeric_limits<std::int64_t>::min(), -1e20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::leadingInteger(c.text), c.integer);
        EXPECT_DOUBLE_EQ(platform::leadingDouble(c.text), c.real);
        EXPECT_EQ(platform::leadingBool(c.text), c.flag);
    }
    // Eleven nines fit in 64 bits but not in 32, so this checks the narrower clamp by itself.
    EXPECT_EQ(platform::leadingInt32("99999999999"), std::numeric_limits<std::int32_t>::max());
}

TEST(NumberParsing, DescriptionIsShortestRoundTrip) {
    EXPECT_EQ(platform::numberDescription(3.0), "3");
    EXPECT_EQ(platform::numberDescription(0.1), "0.1");
    EXPECT_EQ(platform::numberDescription(2.5), "2.5");
    // Widening 0.1f keeps the float's rounding error, so the double differs from 0.1 and needs 17
    // digits to read back exactly.
    EXPECT_EQ(platform::numberDescription(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(platform::numberDescription(std::int64_t{-42}), "-42");
}

TEST(Base64, StrictAndLenientDecoding) {
    EXPECT_EQ(platform::base64Encode(std::string_view("")), "");
    EXPECT_EQ(platform::base64Encode(std::string_view("f")), "Zg==");
    EXPECT_EQ(platform::base64Encode(std::string_view("fo")), "Zm8=");
    EXPECT_EQ(platform::base64Encode(std::string_view("foobar")), "Zm9vYmFy");
    EXPECT_EQ(platform::base64Decode("Zm9vYmE=")->string(), "fooba");
    EXPECT_FALSE(platform::base64Decode("Zm9vYmE"));     // length not a multiple of 4
    EXPECT_FALSE(platform::base64Decode("Zm9v\nYmE="));  // junk is refused when strict
    // The length is right, but one symbol carries only 6 bits, too few for a byte.
    EXPECT_FALSE(platform::base64Decode("Z==="));
    // Lenient decoding skips the newline and the space and does without padding: "Zm9v" gives
    // "foo", and the 18 bits of "YmE" give "ba" with two bits left over.
    EXPECT_EQ(platform::base64DecodeIgnoringUnknown("Zm9v\nYm E").string(), "fooba");
    EXPECT_EQ(platform::base64DecodeIgnoringUnknown("Zm9vYmE").string(), "fooba");
}

TEST(Value, NilNullAndNumbersStayDistinct) {
    Value nil;
    Value null = Value::null();
    EXPECT_TRUE(nil.isNil());
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(nil == null);
    EXPECT_EQ(Value(true).type(), Value::Type::Bool);
    EXPECT_EQ(Value(7).type(), Value::Type::Integer);
    EXPECT_EQ(Value(7.0).type(), Value::Type::Double);
    EXPECT_TRUE(Value(1) == Value(1.0));  // NSNumber compares by value
    EXPECT_EQ(Value("12abc").intValue(), 12);
    EXPECT_EQ(Value(3.9).intValue(), 3);
    EXPECT_EQ(*Value(5).stringValue(), "5");
    EXPECT_FALSE(Value::null().stringValue());
}

TEST(Value, DictionaryKeepsInsertionOrderAndNilRemoves) {
    ValueDictionary d{{"b", 1}, {"a", 2}};
    d.set("c", "x");
    d.set("b", 9);  // replacing keeps the first position
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"b", "a", "c"}));
    d.set("a", Value());
    EXPECT_FALSE(d.contains("a"));
    EXPECT_TRUE(d["missing"].isNil());
    // The temporary Value lives until the end of the full expression, so the reference returned by
    // [] is still valid when it is read.
    EXPECT_EQ(Value(d)["b"].integerValue(), 9);
}

TEST(Value, JsonRoundTripKeepsOrderAndNull) {
    // The keys are deliberately out of alphabetical order: a container that sorted them would
    // change the dumped text compared at the end.
    auto json = Json::parse(R"({"z":1,"a":[true,null,"t",2.5],"m":{"k":-3}})");
    Value v = Value::fromJson(json);
    EXPECT_TRUE(v["a"].at(1).isNull());
    EXPECT_TRUE(v["a"].at(99).isNil());
    EXPECT_EQ(v["m"]["k"].integerValue(), -3);
    EXPECT_EQ(v.toJson().dump(), json.dump());
}

}  // namespace

namespace {

// Converting a double outside the target's range is undefined in C++, so the readers must handle
// it first. NaN needs its own case because it compares false with both limits.
TEST(Value, HostileNumbersReadWithoutOverflow) {
    EXPECT_EQ(Value(1e300).floatValue(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Value(-1e300).floatValue(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(Value(1e300).integerValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Value(std::nan("")).integerValue(), 0);
    EXPECT_EQ(Value(1.5).floatValue(), 1.5f);
}

}  // namespace
