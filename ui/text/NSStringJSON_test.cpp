// The compact JSON text: its form, what it leaves out, and escaping as JSON requires, with the
// client-info dictionary giving exactly the bytes it always gave.

#include <gtest/gtest.h>

#include "core/util/NSString+JSON.h"
#include "tests/support/PlatformTest.h"

namespace {

using namespace NSString_JSON;

class NSStringJSONTest : public kelotest::PlatformTest {};

// Builds the expected text with a plain loop over the same dictionary, so the check follows the
// iteration order of ValueDictionary and fixes no key order itself.
TEST_F(NSStringJSONTest, TheClientInformationTextKeepsItsBytes) {
    ValueDictionary info{{"version", "4.4.0"},          {"mobiletype", "1"},
                         {"model", "iPhone7,2"},        {"os", "iPhone OS 9.1"},
                         {"screen", "750*1334"},        {"idfa", "6D2A4F0E-1C3B-4E59-9A77-0F5B8C2D1E34"},
                         {"deviceToken", "f3a9c0d1"},   {"longitude", "116.404269"},
                         {"latitude", "39.913164"},     {"location_time", "1457312400"},
                         {"role", "1"},                 {"net", "WIFI"},
                         {"identifier", "com.kelorusomi.kelo"}};
    // What the builder wrote before it escaped anything: plain values need no escapes.
    std::string old = "{";
    // Puts a comma before each pair but the first, as JSON allows no trailing comma.
    bool first = true;
    for (const auto& [key, value] : info) {
        if (!first) old += ",";
        first = false;
        // The dereference needs each value of info to be a string.
        old += "\"" + key + "\":\"" + *value.string() + "\"";
    }
    old += "}";
    EXPECT_EQ(jsonStringWithDictionary(info), old);
}

TEST_F(NSStringJSONTest, EscapingAsJsonRequires) {
    const std::pair<std::string, std::string> rows[] = {
        {"plain", "\"plain\""},
        {"可洛拼车", "\"可洛拼车\""},
        {"a\nb", "\"a\\nb\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\tmp", "\"C:\\\\tmp\""},
        {"tab\tcr\r", "\"tab\\tcr\\r\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1f", "\"\\u001f\""},
        {"a/b", "\"a/b\""},
        {"\",\"role\":\"2", "\"\\\",\\\"role\\\":\\\"2\""},
    };
    for (const auto& [text, json] : rows) EXPECT_EQ(jsonStringWithString(text), json) << json;
    EXPECT_EQ(jsonStringWithDictionary({{"k\"ey", "v"}}), "{\"k\\\"ey\":\"v\"}") << "keys too";
}

TEST_F(NSStringJSONTest, ShapesAndWhatIsLeftOut) {
    EXPECT_EQ(jsonStringWithDictionary({{"a", "1"}, {"b", "2"}}), "{\"a\":\"1\",\"b\":\"2\"}");
    EXPECT_EQ(jsonStringWithDictionary({{"n", 3}}), "{}") << "a number goes with its key";
    EXPECT_EQ(jsonStringWithArray({}), "[]");
    // Of four elements just the string is left, with no stray commas for the dropped ones.
    EXPECT_EQ(jsonStringWithArray({"x", 1, Value::null(), Value()}), "[\"x\"]");
    EXPECT_EQ(jsonStringWithObject(Value(ValueArray{ValueDictionary{{"k", ValueArray{"v"}}}, "w"})),
              "[{\"k\":[\"v\"]},\"w\"]");
    EXPECT_EQ(jsonStringWithObject(Value("s")), "\"s\"");
    // On its own, a value that a container would drop gives nullopt.
    EXPECT_EQ(jsonStringWithObject(Value(2.5)), std::nullopt);
    EXPECT_EQ(jsonStringWithObject(Value::null()), std::nullopt);
    EXPECT_EQ(jsonStringWithObject(Value()), std::nullopt);
}

}  // namespace
