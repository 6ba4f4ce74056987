/*
 * Checks the cleaner from outside with tables of input, policy and expected text. Beyond the
 * expected text, the table tests clean each result a second time, since callers rely on cleaning
 * being repeatable, and the first one holds the quick scan to account for what the cleaner
 * changed. Separate tests then slide pieces through the scan's chunks, push nesting and size to
 * their limits, and walk JSON values and dictionaries with a policy chosen by key. The macros, the
 * two unbounded policies and policyByKey are the shared fixtures.
 */
#include "platform/foundation/text/TextSanitizer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/foundation/values/Value.h"

namespace {

using platform::TextPolicy;

// The direction formats, spelled out (undefined at the end: the tests build in unity).
#define TS_RLO "\xE2\x80\xAE"
// Macros rather than constants, since only literals join with their neighbours at compile time.
// Ending the literal also ends its last hex escape, so a letter that follows is not read as one
// more hex digit.
#define TS_LRE "\xE2\x80\xAA"
#define TS_RLE "\xE2\x80\xAB"
#define TS_PDF "\xE2\x80\xAC"
#define TS_LRO "\xE2\x80\xAD"
#define TS_RLI "\xE2\x81\xA7"
#define TS_FSI "\xE2\x81\xA8"
#define TS_PDI "\xE2\x81\xA9"
// LS and PS are both line breaks, but LS does not end a paragraph, so an open override runs on
// across it.
#define TS_LS "\xE2\x80\xA8"
#define TS_PS "\xE2\x80\xA9"
// U+0085 and U+009B take two bytes in UTF-8, so a scan for single bytes below 0x20 would miss
// them.
#define TS_NEL "\xC2\x85"
#define TS_CSI "\xC2\x9B"

constexpr TextPolicy kMultiLine{true, 0, 0};
constexpr TextPolicy kOneLine{false, 0, 0};

TEST(TextSanitizer, ControlsLineBreaksAndDirectionFormats) {
    struct Case {
        const char* name;
        std::string text;
        TextPolicy policy;
        std::string expected;
    };
    // The NUL row gives its length, 11, because a string built from a bare literal would stop at
    // the NUL. Of an escape sequence only ESC itself goes: "[31m" stays as ordinary text. Closers
    // mirror the openers, so LRE, RLO, RLI before "x" need PDI, PDF, PDF after it.
    const Case cases[] = {
        {"plain text is kept", "乘客老王 ok", kOneLine, "乘客老王 ok"},
        {"empty", "", kOneLine, ""},
        {"BEL, ESC and NUL go", std::string("a\x07" "b\x1B[31mc\0d", 11), kMultiLine, "ab[31mcd"},
        {"DEL and C1 controls go", "a\x7F" "b" TS_NEL "c" TS_CSI "d", kMultiLine, "abcd"},
        {"a tab becomes a space", "a\tb", kOneLine, "a b"},
        {"line breaks stay in a multi-line text", "a\nb\r\nc\rd" TS_LS "e" TS_PS "f", kMultiLine, "a\nb\r\nc\rd" TS_LS "e" TS_PS "f"},
        {"each line break is one space in a one-line text", "a\nb\r\nc\rd" TS_LS "e" TS_PS "f", kOneLine, "a b c d e f"},
        {"vertical tab and form feed are controls", "a\vb\fc", kMultiLine, "abc"},
        {"an unclosed override is closed at the end", "乘客" TS_RLO "gnp.exe", kOneLine, "乘客" TS_RLO "gnp.exe" TS_PDF},
        {"a closed override is kept", "a" TS_RLO "b" TS_PDF "c", kOneLine, "a" TS_RLO "b" TS_PDF "c"},
        {"nested openers close innermost first", TS_LRE TS_RLO TS_RLI "x", kOneLine, TS_LRE TS_RLO TS_RLI "x" TS_PDI TS_PDF TS_PDF},
        {"a closer that closes nothing goes", TS_PDF "a" TS_PDI "b", kOneLine, "ab"},
        {"a PDF does not close an isolate", TS_RLI "a" TS_PDF "b", kOneLine, TS_RLI "ab" TS_PDI},
        {"a PDI also ends the embeddings inside its isolate", TS_FSI TS_RLE "a" TS_PDI "b", kOneLine, TS_FSI TS_RLE "a" TS_PDI "b"},
        {"a paragraph break ends what is open", TS_RLO "a\nb", kMultiLine, TS_RLO "a" TS_PDF "\nb"},
        {"a line separator does not end a paragraph", TS_RLO "a" TS_LS "b", kMultiLine, TS_RLO "a" TS_LS "b" TS_PDF},
        {"in a one-line text the override runs to the end", TS_RLO "a\nb", kOneLine, TS_RLO "a b" TS_PDF},
        {"ill-formed UTF-8 reads as U+FFFD", "a\xFF" "b", kOneLine, "a\xEF\xBF\xBD" "b"},
        {"LRO and RLE are openers too", TS_LRO "a" TS_RLE "b", kOneLine, TS_LRO "a" TS_RLE "b" TS_PDF TS_PDF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clean = platform::sanitizedText(c.text, c.policy);
        EXPECT_EQ(clean, c.expected);
        // Checked in one direction only: the scan may answer true for a text that then stays the
        // same, such as one with a closed override, but it must not answer false for a text that
        // changes.
        if (clean != c.text) {
            EXPECT_TRUE(platform::needsSanitizing(c.text, c.policy));
        }
        // Once is enough: a clean text stays as it is.
        EXPECT_EQ(platform::sanitizedText(clean, c.policy), clean);
        // Line breaks are the only controls left, and only in a multi-line text.
        std::string withoutBreaks = clean;
        // hasControlCharacter counts LF and CR as C0 controls, so they are taken out before the
        // check. LS and PS are not control characters and can stay.
        if (c.policy.multiLine) std::erase_if(withoutBreaks, [](char ch) { return ch == '\n' || ch == '\r'; });
        EXPECT_FALSE(platform::hasControlCharacter(withoutBreaks));
    }
}

// The quick scan reads eight bytes at a time: whatever the cleaner changes is found at every
// offset, also when it straddles two chunks, and plain texts of every length pass.
TEST(TextSanitizer, TheQuickScanFindsWhatChangesAtEveryOffset) {
    struct Case {
        const char* name;
        std::string piece;
        TextPolicy policy;
    };
    // A line break and LS change a text only under the one-line policy, hence kOneLine for those
    // two. The ill-formed piece is the first two bytes of a three-byte character.
    const Case cases[] = {
        {"a control", "\x01", kMultiLine},     {"DEL", "\x7F", kMultiLine},    {"a tab", "\t", kMultiLine},
        {"a C1 control", TS_NEL, kMultiLine},  {"CSI", TS_CSI, kMultiLine},    {"RLO", TS_RLO, kMultiLine},
        {"an isolate", TS_RLI, kMultiLine},    {"PDI", TS_PDI, kMultiLine},    {"a line break", "\n", kOneLine},
        {"LS on one line", TS_LS, kOneLine},   {"ill-formed UTF-8", "\xE4\xB8", kMultiLine},
    };
    // 24 ASCII letters fill three chunks of eight exactly. The ten Han characters take 30 bytes,
    // and as three does not divide eight, their starts fall at changing places within the chunks.
    const std::string fillers[] = {"abcdefghijklmnopqrstuvwx", "乘客老王在北门等车主"};
    for (const auto& filler : fillers) {
        for (std::size_t length = 0; length <= filler.size(); ++length) {
            const std::string plain = filler.substr(0, length);
            // substr counts bytes, so most cuts of the Han filler split a character: length 4 is
            // one character and one stray byte. The scan has to report those, so they are no plain
            // text.
            if (!platform::isValidUTF8(plain)) continue;
            EXPECT_FALSE(platform::needsSanitizing(plain, kOneLine)) << plain;
            EXPECT_FALSE(platform::needsSanitizing(plain + "\n" + plain, kMultiLine)) << plain;
        }
        for (const auto& c : cases) {
            for (std::size_t at = 0; at <= filler.size(); ++at) {
                // Insert at character starts only. Inside a character the filler itself would
                // become ill-formed and hide whether the piece was found, and a continuation byte
                // after "\xE4\xB8" could complete it to a valid character.
                if (at < filler.size() && (static_cast<unsigned char>(filler[at]) & 0xC0) == 0x80) continue;
                const std::string text = filler.substr(0, at) + c.piece + filler.substr(at);
                EXPECT_TRUE(platform::needsSanitizing(text, c.policy)) << c.name << " at " << at;
            }
        }
    }
}

// 19 openers go in: 16 are kept, three are dropped, and 16 closers follow the "x". A dropped
// opener must not get a closer, or that closer would have nothing to close.
TEST(TextSanitizer, NestingPastTheLimitDropsTheOpener) {
    std::string text;
    for (std::size_t i = 0; i < platform::kMaxDirectionNesting + 3; ++i) text += TS_RLO;
    const std::string clean = platform::sanitizedText(text + "x", kOneLine);
    std::string expected;
    for (std::size_t i = 0; i < platform::kMaxDirectionNesting; ++i) expected += TS_RLO;
    expected += "x";
    for (std::size_t i = 0; i < platform::kMaxDirectionNesting; ++i) expected += TS_PDF;
    EXPECT_EQ(clean, expected);
}

TEST(TextSanitizer, BoundsCutAtACharacterBoundary) {
    struct Case {
        const char* name;
        std::string text;
        TextPolicy policy;
        std::string expected;
    };
    const std::string e_acute = "e\xCC\x81";            // e + combining acute: one character, 3 bytes
    const std::string smile = "\xF0\x9F\x98\x80";       // two UTF-16 units, 4 bytes
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man ZWJ woman
    // Worked sizes: "abc" and the accented e take 6 bytes against 5, and the bare e would fit, but
    // the sequence goes whole. In the joined emoji row, "a", man and ZWJ fill the 8 bytes exactly
    // (1 + 4 + 3), yet only "a" stays. With the override, 3 + 2 + 3 bytes, or 1 + 2 + 1 units,
    // leave room for just "ab".
    const Case cases[] = {
        {"at the byte bound nothing is cut", "abcd", {true, 4, 0}, "abcd"},
        {"one byte over is cut", "abcde", {true, 4, 0}, "abcd"},
        {"a character is never split", "ab中", {true, 4, 0}, "ab"},
        {"nor a combining sequence", "abc" + e_acute, {true, 5, 0}, "abc"},
        {"nor a joined emoji", "a" + family, {true, 8, 0}, "a"},
        {"units count UTF-16", "a" + smile + "b", {true, 0, 2}, "a"},
        {"at the unit bound nothing is cut", "中文字", {true, 0, 3}, "中文字"},
        {"one unit over is cut", "中文字!", {true, 0, 3}, "中文字"},
        {"the closer counts within the bound", TS_RLO "abcdef", {false, 8, 0}, TS_RLO "ab" TS_PDF},
        {"the closer counts within the unit bound", TS_RLO "abcdef", {false, 0, 4}, TS_RLO "ab" TS_PDF},
        {"dropped controls do not count", "\x07\x07\x07" "abcd", {true, 4, 0}, "abcd"},
        {"a bound too small for anything", TS_RLO "a", {false, 2, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clean = platform::sanitizedText(c.text, c.policy);
        EXPECT_EQ(clean, c.expected);
        // Zero stands for no bound, so comparing against it would fail for a text of any size.
        if (c.policy.maxBytes) {
            EXPECT_LE(clean.size(), c.policy.maxBytes);
        }
        if (c.policy.maxLength) {
            EXPECT_LE(NSString::length(clean), c.policy.maxLength);
        }
        // A closer added on top of the bound, rather than within it, would show here: the second
        // cleaning would cut the text again.
        EXPECT_EQ(platform::sanitizedText(clean, c.policy), clean);
    }
}

TEST(TextSanitizer, AHugeTextCostsNoMoreThanItsBound) {
    std::string huge(4 * 1024 * 1024, 'x');
    huge.replace(0, 3, TS_RLO);
    const std::string clean = platform::sanitizedText(huge, {true, 4000, 0});
    // The opener and its closer take six of the 4000 bytes, which leaves 3994 letters.
    EXPECT_EQ(clean.size(), 4000u);
    EXPECT_EQ(clean.substr(clean.size() - 3), TS_PDF);
    EXPECT_EQ(platform::sanitizedText(std::string(3 * 1024 * 1024, 'y'), {false, 0, 100}), std::string(100, 'y'));
}

// Only "name" is one-line and bounded, to four UTF-16 units. Other keys get the default policy:
// multi-line, no bound.
TextPolicy policyByKey(std::string_view key) {
    if (key == "name") return {false, 0, 4};
    return {};
}

TEST(TextSanitizer, EveryTextOfAValueByItsKey) {
    Json reply = Json::parse(R"({"code": 0, "name": "a\nbcdef", "list": ["x\u0007y", {"name": ["p\u202eq"]}],
                                 "n": 5, "note": "m\nn"})");
    platform::sanitizeTexts(reply, policyByKey);
    EXPECT_EQ(reply, Json::parse(R"({"code": 0, "name": "a bc", "list": ["xy", {"name": ["p\u202eq\u202c"]}],
                                     "n": 5, "note": "m\nn"})"));

    // The same rules through nested dictionaries: "a\tbcdef" becomes "a bcdef" and is cut to "a
    // bc", while the number in the array has to come through untouched.
    ValueDictionary payload{{"content", "hi\x1B"},
                            {"extras", ValueDictionary{{"name", "a\tbcdef"}, {"ids", ValueArray{Value("1\x07"), Value(2)}}}}};
    platform::sanitizeTexts(payload, policyByKey);
    EXPECT_EQ(payload["content"].string() ? *payload["content"].string() : "", "hi");
    EXPECT_EQ(*payload["extras"]["name"].string(), "a bc");
    EXPECT_EQ(*payload["extras"]["ids"].array()->at(0).string(), "1");
    EXPECT_EQ(payload["extras"]["ids"].array()->at(1).intValue(), 2);
}

}  // namespace

#undef TS_RLO
#undef TS_LRE
#undef TS_RLE
#undef TS_PDF
#undef TS_LRO
#undef TS_RLI
#undef TS_FSI
#undef TS_PDI
#undef TS_LS
#undef TS_PS
#undef TS_NEL
#undef TS_CSI
