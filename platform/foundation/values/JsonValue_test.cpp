/*
 * Checks reading, writing and typed reads of Json values, and the hex and description texts of
 * NSData. The reader is tested in two ways: against fixed expectations, and against nlohmann's own
 * parser as a reference, where ourReading and libraryReading turn a text into a typedForm string
 * or nullopt so that values and refusals compare alike. Fixed tables probe the edges of the
 * grammar, and a seeded generator adds nested replies and then damages their bytes. Large
 * generated texts check the cost bound from both sides. The tests share only pure helper
 * functions, so they may run in any order.
 */
#include "platform/foundation/values/JsonValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using platform::parseJson;

TEST(JsonValue, ParsesFragmentsAndRefusesBadText) {
    // Comparing the optional itself with a Json makes a refusal an ordinary failure, since nullopt
    // equals no value. The nested check below reads through the optional directly, so it may only
    // be given a text that is sure to be read.
    EXPECT_EQ(parseJson("123"), Json(123));
    EXPECT_EQ(parseJson(" \"abc\" "), Json("abc"));
    EXPECT_EQ(parseJson("null"), Json(nullptr));
    EXPECT_EQ(parseJson("{\"a\":[1,{\"b\":null}]}")->at("a")[1]["b"], Json(nullptr));
    // Each text breaks a different rule: nothing to read, an unclosed or trailing-comma array,
    // something after the value, single quotes, a cut literal, a byte that is not UTF-8, and a
    // missing colon.
    const char* bad[] = {"", "   ", "[1,", "{\"a\":1} x", "{'a':1}", "nul", "\"\xFF\"", "[1,]", "{\"a\" 1}"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseJson(text));
    }
    // Nesting deep enough to exhaust a stack is refused; ordinary depth is fine.
    EXPECT_FALSE(parseJson(std::string(100000, '[') + std::string(100000, ']')));
    // 500 levels stay under the limit of 512, so a change that lowers the limit below ordinary use
    // shows up here.
    EXPECT_TRUE(parseJson(std::string(500, '[') + std::string(500, ']')));
    // Brackets inside texts are not nesting.
    EXPECT_TRUE(parseJson("\"" + std::string(1000, '[') + "\""));
    EXPECT_EQ(parseJson(NSData::fromString("[true]")), Json::array({true}));
}

// `item` repeated in an array until the text has about `bytes` bytes.
std::string arrayOf(const std::string& item, std::size_t bytes) {
    // Each item brings its own comma, and the last comma is overwritten by the closing bracket.
    // With item "1" and 4 bytes, the text grows "[", "[1,", "[1,1," and ends as "[1,1]". `bytes`
    // must be at least 2: otherwise nothing is appended and the opening bracket itself would be
    // overwritten. The result may exceed `bytes` by up to the length of one item, which the
    // reserve allows for.
    std::string text = "[";
    text.reserve(bytes + item.size() + 2);
    while (text.size() < bytes) text += item + ",";
    text.back() = ']';
    return text;
}

// One object of distinct keys, about `bytes` bytes.
std::string objectOfKeys(std::size_t bytes) {
    std::string text = "{";
    // The counter makes each key new, so no member replaces another and the object really holds as
    // many members as were written. The last comma becomes the closing brace, as in arrayOf, and
    // `bytes` must again be at least 2.
    for (int i = 0; text.size() < bytes; ++i) text += "\"k" + std::to_string(i) + "\":1,";
    text.back() = '}';
    return text;
}

// Values cost many times their text: texts of the largest reply size whose values would cost
// more than the bound are refused, whatever their shape; replies as the server writes them,
// and texts of few values, are read.
TEST(JsonValue, TextsThatWouldCostTooMuchToHoldAreRefused) {
    constexpr std::size_t MiB = 1 << 20;
    // A typical member of a server list, already in compact form and with its Chinese text as raw
    // UTF-8, so writing it back gives the same number of bytes.
    const std::string ride = R"({"id":"100001","start_address":"北京市海淀区中关村大街1号","end_address":"北京市朝阳区望京SOHO T2",)"
                             R"("plan_start_time":"20160727164105","price":"35.5","seats":3,"longitude":116.397128,)"
                             R"("latitude":39.916527,"remark":null})";
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    // What matters is the number of values, not the length of the text. Eight texts of 1 MiB are
    // few values and are read, while 8 MiB of "1," is about 4 million numbers, which leaves 6
    // bytes each under the 24 MiB bound. "null," takes 5 bytes, so 8 MiB of it leaves about 15
    // bytes each. The 1 MiB rows guard the other side, that ordinary replies are not refused.
    const Case cases[] = {
        {"1 MiB of rides", R"({"code":0,"list":)" + arrayOf(ride, MiB) + "}", true},
        {"8 MiB in a few long texts", arrayOf("\"" + std::string(MiB, 'x') + "\"", 8 * MiB), true},
        {"1 MiB of numbers", arrayOf("1", MiB), true},
        {"an object of 1 MiB of keys", objectOfKeys(MiB), true},
        {"8 MiB of rides", R"({"code":0,"list":)" + arrayOf(ride, 8 * MiB) + "}", false},
        {"8 MiB of numbers", arrayOf("1", 8 * MiB), false},
        {"8 MiB of empty texts", arrayOf(R"("")", 8 * MiB), false},
        {"8 MiB of empty objects", arrayOf("{}", 8 * MiB), false},
        {"8 MiB of empty arrays", arrayOf("[]", 8 * MiB), false},
        {"8 MiB of one-key objects", arrayOf(R"({"a":1})", 8 * MiB), false},
        {"8 MiB of nulls", arrayOf("null", 8 * MiB), false},
        {"an object of 8 MiB of keys", objectOfKeys(8 * MiB), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto json = parseJson(c.text);
        ASSERT_EQ(json.has_value(), c.read);
        if (json) {
            // The inputs have no spare white space, escapes or repeated keys, so a complete
            // reading writes back to the same length. Comparing sizes rather than texts keeps a
            // failure from printing megabytes.
            EXPECT_EQ(platform::jsonString(*json).size(), c.text.size());
        }
    }
}

// The reader builds what nlohmann's own reader builds, repeated keys included (the first
// place, the last value), in small objects and in objects large enough to be indexed.
TEST(JsonValue, ReadsAsTheLibraryReads) {
    // A hundred distinct keys, then five of them again with values of other kinds. The object must
    // still have 100 members, with k0 first and holding "again", and k99 last and holding an
    // object.
    std::string large = "{";
    for (int i = 0; i < 100; ++i) large += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    large += R"("k0":"again","k99":{"x":[1]},"k50":null,"k31":[],"k32":{}})";
    const std::string texts[] = {
        R"({"a":1,"b":2,"a":3})",
        R"({"a":{"x":1},"b":[{"a":1,"a":2}],"a":[2]})",
        R"([{"a":1},{"a":2,"b":{"c":{"d":[true,false,null,-1,18446744073709551615,1.5e300,"é"]}}}])",
        R"({"":0,"":1})",
        large,
        "[" + large + "," + large + "]",
        "\"text\"",
        "-12.5e-3",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        const auto json = parseJson(text);
        ASSERT_TRUE(json);
        // Both sides go through the same writer, so a difference comes from the reading. As the
        // writer keeps insertion order, a repeated key put in the wrong place is caught too.
        EXPECT_EQ(platform::jsonString(*json), platform::jsonString(Json::parse(text)));
    }
}

// The value with every number's kind written out: unsigned, signed and floating numbers of
// the same value compare equal as Json values, but a reader must give the same kind.
std::string typedForm(const Json& json) {
    // Walks the value depth first and puts a letter before each number: [1,-1,1.0] becomes
    // "[u1,i-1,f1.0,]". The comma left at the end does no harm, because the result is only
    // compared with another typedForm and is not parsed.
    switch (json.type()) {
        case Json::value_t::array: {
            std::string out = "[";
            for (const auto& item : json) out += typedForm(item) + ",";
            return out + "]";
        }
        case Json::value_t::object: {
            std::string out = "{";
            // Members are written in stored order, so key order is part of the comparison. Dumping
            // the key quotes and escapes it, which keeps a key holding a colon or quote from
            // looking like structure.
            for (auto it = json.begin(); it != json.end(); ++it) out += Json(it.key()).dump() + ":" + typedForm(it.value()) + ",";
            return out + "}";
        }
        case Json::value_t::number_unsigned: return "u" + json.dump();
        case Json::value_t::number_integer: return "i" + json.dump();
        case Json::value_t::number_float: return "f" + json.dump();
        // Texts, booleans and null are already distinct in their dumped form. dump() throws on
        // ill-formed UTF-8, so a reader that let such bytes through would fail the test here.
        default: return json.dump();
    }
}

// What nlohmann's own reader makes of the text (nullopt when it refuses it).
std::optional<std::string> libraryReading(const std::string& text) {
    // No callback, and exceptions turned off: a refused text then comes back as a discarded value,
    // which must be tested for before the value is used.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return typedForm(json);
}

// The counterpart of libraryReading. Two nullopts compare equal, so agreeing to refuse a text
// counts as agreement just as much as giving the same value.
std::optional<std::string> ourReading(const std::string& text) {
    const auto json = parseJson(text);
    if (!json) return std::nullopt;
    return typedForm(*json);
}

// Every token's edge, read as the library reads it: the same values of the same kinds, the
// same texts refused.
TEST(JsonValue, EdgesOfTheTextReadAsTheLibraryReadsThem) {
    // The entries are std::string because one holds a zero byte and needs its length given. Some
    // literals are split in two where a hex escape is followed by a hex digit, since the escape
    // would otherwise swallow it. Numbers sit on both sides of a limit: 18446744073709551615 is
    // the largest unsigned 64-bit value, and the next one no longer fits an integer. The raw bytes
    // do the same for UTF-8, with the shortest and longest allowed forms beside overlong,
    // surrogate and cut ones.
    const std::string texts[] = {
        // white space, byte order marks, what follows the value
        " \t\r\n1\n", "\f1", "1 2", "[1] ", "[1]]", "\xEF\xBB\xBF[1]", "\xEF\xBB[1]", "\xEF", "\xEF\xBB\xBF", " \xEF\xBB\xBF{}",
        "\xEF\xBB\xBF\xEF\xBB\xBF" "1",
        // literals
        "true", "false", "null", "tru", "nulll", "True", "[true,false,null]", "nan", "Infinity", "-Infinity",
        // numbers
        "0", "-0", "00", "01", "-01", "1.", ".5", "1.5", "-1.5e3", "1e", "1e+", "1E-2", "1e+2", "+1", "-", "--1", "1.e2",
        "0.0", "-0.0", "1e-400", "-1e-400", "1e400", "-1e400", "1.7976931348623157e308", "1.7976931348623159e308",
        "4.9e-324", "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "18446744073709551615", "18446744073709551616", "123456789012345678901234567890", "-123456789012345678901234567890",
        "0.1", "0.30000000000000004", "1e22", "1e23", "123.456e-7", "[1,-1,1.0,-1.0,1e0]", "1x", "[1 2]", "[01]", "0e0", "0E+00",
        // texts: escapes
        R"("\"\\\/\b\f\n\r\t")", R"("\u0041\u00e9\u4e2d\uFFFF")", R"("\u0000")", R"("\uD83D\uDE00")", R"("\uD83D")",
        R"("\uDE00")", R"("\uD83Dx")", R"("\uD83D\u0041")", R"("\uD83D\uD83D")", R"("\u12")", R"("\u12G4")", R"("\x41")",
        R"("\a")", R"("\)", R"("\u)", "\"\\", R"("a\u0041b\\c\"d")", R"("\uDBFF\uDFFF")", R"("\uDC00\uD800")",
        // texts: raw bytes
        "\"\x01\"", "\"\x1f\"", "\"\x7f\"", "\"a\tb\"", "\"a\nb\"", std::string("\"a\0b\"", 5), "\"unterminated", "\"",
        "\"\xC2\x80\"", "\"\xC1\xBF\"", "\"\xC0\x80\"", "\"\xDF\xBF\"", "\"\xE0\xA0\x80\"", "\"\xE0\x9F\xBF\"",
        "\"\xED\x9F\xBF\"", "\"\xED\xA0\x80\"", "\"\xEF\xBF\xBF\"", "\"\xF0\x90\x80\x80\"", "\"\xF0\x8F\xBF\xBF\"",
        "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xFF\"", "\"\x80\"", "\"\xE4\xB8\"",
        "\"\xE4\xB8\xAD\"", "\"\xE4\"", "\"\xF0\x9F\x98\"", "\"12345678\xE4\xB8\xAD\xE6\x96\x87" "abcdefgh\\\"ijklmnop\"",
        "\"abcdefghijklmnopqrstuvwxyz0123456789\"", "\"abcdefg\x01hijklmnop\"", "\"abcdefghijklmn\"op\"",
        // containers
        "{}", "[]", "{ }", "[ ]", "{\"a\":1,}", "[1,]", "[,1]", "{,}", "{\"a\"}", "{\"a\":}", "{\"a\" : 1 , \"b\" : [ ] }",
        "{1:2}", "{\"a\":1 \"b\":2}", "[[[]]]", "[[[]]", "{\"a\":{\"b\":{}}}", "{\"a\":{\"b\":{}}", "[{}]", "[{]}",
        R"({"a":1,"a":2,"b":{"a":[3,{"a":4,"a":5}]}})", R"({"\u0061":1,"a":2})", "{\"\":\"\"}", "{\"a\":1}}", "[\"a\"\"b\"]",
    };
    for (const auto& text : texts) {
        // PrintToString escapes control and broken bytes, so the failing text can be identified in
        // the output.
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(ourReading(text), libraryReading(text));
        // Inside a container too, where a text is read by another road than a lone value.
        for (const std::string& wrapped : {"[" + text + "]", "{\"k\":" + text + "}", "[0,{\"k\":[" + text + "]}]"}) {
            // The library is asked again for each wrapping, because wrapping can change the
            // answer: a byte order mark is skipped at the very start of a text but is an error
            // after a bracket.
            EXPECT_EQ(ourReading(wrapped), libraryReading(wrapped)) << ::testing::PrintToString(wrapped);
        }
    }
}

// Random replies, and random damage to them, read as the library reads them.
TEST(JsonValue, DamagedRepliesReadAsTheLibraryReadsThem) {
    // A shift-and-xor generator with a fixed start, so a failing round comes up again when the
    // test is rerun. The start must not be zero, for zero would stay zero, and `bound` must not be
    // zero because of the remainder.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state](std::uint64_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % bound;
    };
    const std::string pieces[] = {"北京", "a", "\\n", "\\u4e2d", "\\uD83D\\uDE00", "\\\"", "é", " ", "0123456789"};
    // A std::function rather than a plain lambda, because arrays and objects call it again for
    // their members.
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        // Beyond depth 3 only cases 0 to 4 can be drawn, which are numbers, literals and texts.
        // That ends the recursion: containers are at most four deep, with plain values inside the
        // innermost.
        switch (next(depth > 3 ? 5 : 7)) {
            // Gives -2^30 up to 2^30 - 1. The cast to signed comes before the subtraction, which
            // would otherwise wrap round to huge unsigned numbers.
            case 0: return std::to_string(static_cast<std::int64_t>(next(1u << 31)) - (1 << 30));
            // Up to 20 digits, so integers on both sides of the signed 64-bit limit appear. Half
            // the time a fraction and an exponent of at most 39 follow, far inside the range of a
            // double, so the undamaged number is readable.
            case 1: return std::to_string(next(UINT64_MAX)) + (next(2) ? ".5e" + std::to_string(next(40)) : "");
            case 2: return next(2) ? "true" : "null";
            // Two labels make texts twice as likely as any other single kind. Escapes are added as
            // whole pieces, the surrogate pair included, so a text is valid until the damage step
            // breaks it.
            case 3:
            case 4: {
                std::string text = "\"";
                for (std::uint64_t i = next(12); i > 0; --i) text += pieces[next(std::size(pieces))];
                return text + "\"";
            }
            case 5: {
                std::string out = "[";
                for (std::uint64_t i = next(5); i > 0; --i) out += value(depth + 1) + (i > 1 ? "," : "");
                return out + "]";
            }
            default: {
                std::string out = "{";
                // Up to four members draw from just four keys, k0 to k3, so repeated keys come up
                // often. `i` counts down, and the comma is left out after the last member, when it
                // is 1.
                for (std::uint64_t i = next(5); i > 0; --i)
                    out += "\"k" + std::to_string(next(4)) + "\" : " + value(depth + 1) + (i > 1 ? "," : "");
                return out + "}";
            }
        }
    };
    // Structural characters, number parts and escape letters, together with control bytes and
    // UTF-8 lead and continuation bytes, so that damage tends to land near a rule. The array has
    // no terminating zero, which lets sizeof serve as the number of choices.
    const char damage[] = {'"', '\\', ',', ':', '[', ']', '{', '}', '-', '.', 'e', '0', '9', ' ', '\x01', '\x7f',
                           '\x80', '\xbf', '\xc2', '\xe4', '\xed', '\xf0', '\xf4', '\xff', 'u', 'D', 't', 'n'};
    int read = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = value(0);
        // Zero to three edits. About a quarter of the rounds stay undamaged, some 750 of 3000,
        // which keeps the count of readable texts above its floor. An erase can empty the text,
        // and the empty check then stops the loop before next(0) would divide by zero.
        for (std::uint64_t k = next(4); k > 0 && !text.empty(); --k) {
            const std::size_t at = next(text.size());
            switch (next(3)) {
                case 0: text[at] = damage[next(sizeof damage)]; break;
                case 1: text.insert(at, 1, damage[next(sizeof damage)]); break;
                // Takes out one to three bytes, fewer at the end of the text, where erase stops by
                // itself. It can cut a multi-byte character in half.
                default: text.erase(at, 1 + next(3));
            }
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        const auto ours = ourReading(text);
        // ASSERT ends the test at the first difference, so one fault does not print thousands of
        // rounds.
        ASSERT_EQ(ours, libraryReading(text));
        (ours ? read : refused) += 1;
    }
    // Both sides of the reader were exercised.
    EXPECT_GT(read, 500);
    // Without these floors a generator that gave almost only valid or almost only broken texts
    // would still pass while testing half of the reader.
    EXPECT_GT(refused, 500);
}

// The text filter sees every text value once, under the key the text is found under; keys
// are left alone, and a repeated key's last text is the one kept.
TEST(JsonValue, TheTextFilterSeesEachTextUnderItsKey) {
    // Appending to the text records the call in the result: a second call would leave a second
    // bar, a missed call none, and the part after the bar is the key that was passed.
    const platform::JsonTextFilter mark = [](std::string& text, std::string_view key) {
        text += "|";
        text += key;
    };
    struct Case {
        const char* text;
        const char* filtered;
    };
    // A text in an array gets the key of the nearest enclosing member, however many arrays lie
    // between, and a lone text gets an empty key. When an inner object ends, the outer object's
    // keys apply again, as "after" shows. Keys are passed unescaped: the one written esc\"aped
    // arrives with a plain quote.
    const Case cases[] = {
        {R"("top")", R"("top|")"},
        {R"(["a",["b"]])", R"(["a|",["b|"]])"},
        {R"({"name":"x","list":["y",{"message":"z","n":1}],"deep":[["w"]]})",
         R"({"name":"x|name","list":["y|list",{"message":"z|message","n":1}],"deep":[["w|deep"]]})"},
        {R"({"a":"1","a":"2"})", R"({"a":"2|a"})"},
        {R"({"k":{"inner":"t"},"after":"u"})", R"({"k":{"inner":"t|inner"},"after":"u|after"})"},
        {R"({"esc\"aped":"\u4e2d"})", R"({"esc\"aped":"中|esc\"aped"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto json = parseJson(c.text, mark);
        ASSERT_TRUE(json);
        EXPECT_EQ(platform::jsonString(*json), platform::jsonString(Json::parse(c.filtered)));
    }
    // Objects large enough to be indexed find their keys the same way.
    std::string large = "{";
    // Forty members, then k3 again with an array in place of its text. The repeat must be found
    // among the existing keys, so the size stays 40, and the new text inside the array is still
    // filtered under k3.
    for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i) + "\":\"v\",";
    large += R"("k3":["again"]})";
    const auto json = parseJson(large, mark);
    ASSERT_TRUE(json);
    // The value is const, and operator[] on a const object requires the key to exist, so look up
    // only keys that were written above.
    EXPECT_EQ((*json)["k39"], "v|k39");
    EXPECT_EQ((*json)["k3"], Json::array({"again|k3"}));
    EXPECT_EQ(json->size(), 40u);
}

TEST(JsonValue, SerialisesDeterministically) {
    auto parsed = parseJson("{\"b\":1,\"a\":{\"z\":0.1,\"y\":[1e20,-0.5]},\"c\":\"中/文\\n\"}");
    ASSERT_TRUE(parsed);
    // Member order is the order of the text, numbers are shortest round-trip, non-ASCII stays.
    EXPECT_EQ(platform::jsonString(*parsed), "{\"b\":1,\"a\":{\"z\":0.1,\"y\":[1e+20,-0.5]},\"c\":\"中/文\\n\"}");
    // Reading the written text and writing it again changes nothing, so the output is a stable
    // form, 1e+20 included.
    EXPECT_EQ(platform::jsonString(*parsed), platform::jsonString(*parseJson(platform::jsonString(*parsed))));
    EXPECT_EQ(platform::jsonPrettyString(Json::parse("{\"a\":[1,2],\"b\":{}}")),
              "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}");
    // Bad UTF-8 in a text is written as U+FFFD rather than failing.
    EXPECT_EQ(platform::jsonString(Json("a\xFF")), "\"a\xEF\xBF\xBD\"");
    EXPECT_EQ(platform::jsonData(Json::array({1})).string(), "[1]");
}

// The sorted form: the same events with their keys in another order are the same text, at any
// depth and inside arrays; array order still counts.
TEST(JsonValue, PrettyTextWithSortedKeys) {
    const Json a = Json::parse(R"([{"url":"u","image_url":"i","extra":{"z":1,"a":2}},{"b":1}])");
    const Json b = Json::parse(R"([{"extra":{"a":2,"z":1},"image_url":"i","url":"u"},{"b":1}])");
    // Shows first that the two inputs do differ when keys keep their order. Without it the
    // equality below would prove nothing about sorting.
    EXPECT_NE(platform::jsonPrettyString(a), platform::jsonPrettyString(b));
    EXPECT_EQ(platform::jsonPrettyString(a, true), platform::jsonPrettyString(b, true));
    // The members swap places while [3,1] stays as it is, since sorting applies to keys and not to
    // array elements.
    EXPECT_EQ(platform::jsonPrettyString(Json::parse(R"({"b":1,"a":[3,1]})"), true), "{\n  \"a\": [\n    3,\n    1\n  ],\n  \"b\": 1\n}");
    EXPECT_NE(platform::jsonPrettyString(Json::parse("[1,2]"), true), platform::jsonPrettyString(Json::parse("[2,1]"), true));
    EXPECT_EQ(platform::jsonPrettyString(a, false), platform::jsonPrettyString(a));
}

TEST(JsonValue, HasKeyIsNullAndAbsent) {
    // One member for each kind of value that might be taken for missing. Only the empty text and
    // null fail hasKey; a single space, 0, false and empty containers pass it.
    const Json reply = Json::parse(R"({"a":"","b":" ","c":0,"d":null,"e":[],"f":{},"g":false})");
    struct Case {
        const char* key;
        bool hasKey, isNull, contains;
    };
    const Case cases[] = {
        {"a", false, false, true}, {"b", true, false, true}, {"c", true, false, true},
        {"d", false, true, true},  {"e", true, false, true}, {"f", true, false, true},
        {"g", true, false, true},  {"missing", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(platform::hasKey(reply, c.key), c.hasKey);
        EXPECT_EQ(platform::isNull(reply, c.key), c.isNull);
        EXPECT_EQ(platform::containsKey(reply, c.key), c.contains);
    }
    // Not an object: nothing is there, and nothing throws.
    EXPECT_FALSE(platform::hasKey(Json(nullptr), "a"));
    EXPECT_FALSE(platform::hasKey(Json::array({1}), "a"));
    EXPECT_FALSE(platform::isNull(Json("text"), "a"));
    EXPECT_EQ(platform::jsonMember(Json(5), "a"), nullptr);

    // The same table read through a Value dictionary, so both overloads of hasKey must agree.
    // isNull and containsKey take only Json, hence the shorter loop.
    const Value dict = Value::fromJson(reply);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(platform::hasKey(dict, c.key), c.hasKey);
    }
}

TEST(JsonValue, TypedReadsFollowNSStringRules) {
    struct Case {
        const char* json;
        std::int32_t intValue;
        std::int64_t integerValue;
        double doubleValue;
        bool boolValue;
        std::optional<std::string> stringValue;
    };
    // Each row gives one value and what every typed read makes of it. For the low 32 bits,
    // 1453795200000 less 338 times 2^32 is 2096253952, and the largest unsigned 64-bit number has
    // all those bits set, which reads as -1. "YES" is true as a bool but 0 as a number, as it has
    // no leading digits.
    const Case cases[] = {
        {"12", 12, 12, 12, true, "12"},
        {"\"12abc\"", 12, 12, 12, true, "12abc"},
        {"\"9.99\"", 9, 9, 9.99, true, "9.99"},
        {"9.99", 9, 9, 9.99, true, "9.99"},
        {"-3.7", -3, -3, -3.7, true, "-3.7"},
        {"\" 42 \"", 42, 42, 42, true, " 42 "},
        {"true", 1, 1, 1, true, "1"},
        {"false", 0, 0, 0, false, "0"},
        {"null", 0, 0, 0, false, std::nullopt},
        {"\"\"", 0, 0, 0, false, ""},
        {"\"YES\"", 0, 0, 0, true, "YES"},
        {"\"abc\"", 0, 0, 0, false, "abc"},
        {"[1]", 0, 0, 0, false, std::nullopt},
        {"{\"a\":1}", 0, 0, 0, false, std::nullopt},
        // A number keeps its low 32 bits for intValue; a text saturates.
        {"1453795200000", 2096253952, 1453795200000, 1453795200000.0, true, "1453795200000"},
        {"\"1453795200000\"", std::numeric_limits<std::int32_t>::max(), 1453795200000, 1453795200000.0, true,
         "1453795200000"},
        {"18446744073709551615", -1, std::numeric_limits<std::int64_t>::max(), 18446744073709551615.0, true,
         "1.8446744073709552e+19"},  // beyond int64: a double
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Parsed by the library rather than by parseJson, so a failure here points to the typed
        // reads and not to the reader.
        const Json v = Json::parse(c.json);
        EXPECT_EQ(platform::intValue(v), c.intValue);
        EXPECT_EQ(platform::integerValue(v), c.integerValue);
        // Shares the integerValue column, so the two reads must give the same result for each row.
        EXPECT_EQ(platform::longLongValue(v), c.integerValue);
        EXPECT_DOUBLE_EQ(platform::doubleValue(v), c.doubleValue);
        EXPECT_FLOAT_EQ(platform::floatValue(v), static_cast<float>(c.doubleValue));
        EXPECT_EQ(platform::boolValue(v), c.boolValue);
        EXPECT_EQ(platform::stringValue(v), c.stringValue);
    }
    // Member reads: an absent key reads like null.
    const Json reply = Json::parse(R"({"code":"0","price":"12.5","count":3})");
    EXPECT_EQ(platform::intValue(reply, "code"), 0);
    EXPECT_FLOAT_EQ(platform::floatValue(reply, "price"), 12.5f);
    EXPECT_EQ(platform::integerValue(reply, "count"), 3);
    EXPECT_EQ(platform::intValue(reply, "missing"), 0);
    EXPECT_FALSE(platform::boolValue(reply, "missing"));
    EXPECT_EQ(platform::stringValue(reply, "count"), "3");
    EXPECT_EQ(platform::stringValue(reply, "missing"), std::nullopt);
    // A key asked of something that is not an object reads like an absent one.
    EXPECT_EQ(platform::intValue(Json::array({1}), "x"), 0);
}

TEST(NSDataText, DescriptionAndHex) {
    struct Case {
        std::string bytes, description, lower, upper;
    };
    // The description groups bytes in fours, so six bytes give "<0a1b2c3d 4e5f>", while the plain
    // hex has no spaces. The last row starts with a zero byte and needs its length of 9 given, or
    // the string would end before its first byte.
    const Case cases[] = {
        {"", "<>", "", ""},
        {"\x0a\x1b\x2c\x3d", "<0a1b2c3d>", "0a1b2c3d", "0A1B2C3D"},
        {"\x0a\x1b\x2c\x3d\x4e\x5f", "<0a1b2c3d 4e5f>", "0a1b2c3d4e5f", "0A1B2C3D4E5F"},
        {std::string("\0\x01\x02\x03\x04\x05\x06\x07\xff", 9), "<00010203 04050607 ff>", "0001020304050607ff",
         "0001020304050607FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        NSData data = NSData::fromString(c.bytes);
        EXPECT_EQ(data.description(), c.description);
        EXPECT_EQ(Value(data).description(), c.description);
        EXPECT_EQ(platform::hexString(data), c.lower);
        EXPECT_EQ(platform::hexString(data, true), c.upper);
        // Reading back accepts both upper and lower case digits and must restore the same bytes.
        EXPECT_EQ(platform::dataWithHexString(c.upper), data);
        EXPECT_EQ(platform::dataWithHexString(c.lower), data);
    }
    // Refused for two different reasons: an odd number of digits leaves half a byte, and "zz" has
    // an even length but no hex digits.
    EXPECT_FALSE(platform::dataWithHexString("abc"));
    EXPECT_FALSE(platform::dataWithHexString("zz"));
}

}  // namespace
