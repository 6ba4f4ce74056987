// The JSON text reader over a stream handed out in small pieces reads as it does over the
// whole text; a text's bound keeps whole characters only; replacing reads ill-formed texts that
// the strict reader refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/foundation/text/UTF16.h"
#include "platform/foundation/values/JsonTextReader.h"

namespace jsontextreadertest {

using platform::jsontext::Options;
using platform::jsontext::Reader;
using platform::jsontext::TextSource;

// A stream that reads at most `piece` bytes at a time into a small buffer it moves, as a file
// source does.
class PieceSource {
public:
    PieceSource(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece), buffer_(32) {}
    void range(const unsigned char*& p, const unsigned char*& end) const { p = end = buffer_.data(); }
    bool more(const unsigned char*& p, const unsigned char*& end, std::size_t need) {
        const auto kept = static_cast<std::size_t>(end - p);
        base_ += static_cast<std::size_t>(p - buffer_.data());
        std::memmove(buffer_.data(), p, kept);
        std::size_t filled = kept;
        while (filled < need && filled < buffer_.size() && read_ < text_.size()) {
            const std::size_t n = std::min({piece_, buffer_.size() - filled, text_.size() - read_});
            std::memcpy(buffer_.data() + filled, text_.data() + read_, n);
            read_ += n;
            filled += n;
        }
        // What the bytes past the range held before is gone.
        std::memset(buffer_.data() + filled, '?', buffer_.size() - filled);
        p = buffer_.data();
        end = p + filled;
        return filled >= need;
    }
    std::uint64_t position(const unsigned char* p) const { return base_ + static_cast<std::size_t>(p - buffer_.data()); }

private:
    std::string text_;
    std::size_t piece_;
    std::vector<unsigned char> buffer_;
    std::size_t base_ = 0, read_ = 0;
};

// Every event, as text; texts bounded to `bound` bytes.
struct Events {
    std::size_t bound = SIZE_MAX;
    std::string log;
    std::size_t textBound(bool) const { return bound; }
    bool null() { return add("null"); }
    bool boolean(bool v) { return add(v ? "true" : "false"); }
    bool number_integer(std::int64_t v) { return add("i" + std::to_string(v)); }
    bool number_unsigned(std::uint64_t v) { return add("u" + std::to_string(v)); }
    bool number_float(double v) { return add("f" + std::to_string(v)); }
    bool string(std::string& v) { return add("s[" + v + "]"); }
    bool key(std::string& v) { return add("k[" + v + "]"); }
    bool start_object() { return add("{"); }
    bool start_array() { return add("["); }
    bool end_object() { return add("}"); }
    bool end_array() { return add("]"); }
    bool add(const std::string& event) {
        log += event + " ";
        return true;
    }
};

// As Events, and a number with no value is "?" where it stood.
struct EventsTakingUnreadable : Events {
    bool number_unreadable() { return add("?"); }
};

template <class Source, class Handler = Events>
std::optional<std::string> readAll(Source& source, Options options = {}, std::size_t bound = SIZE_MAX) {
    Reader<Source> in(source, options);
    Handler events;
    events.bound = bound;
    if (!in.skipByteOrderMark()) return std::nullopt;
    in.skipSpace();
    if (!in.value(events)) return std::nullopt;
    in.skipSpace();
    if (!in.atEnd()) return std::nullopt;
    return events.log;
}

std::optional<std::string> whole(const std::string& text, Options options = {}, std::size_t bound = SIZE_MAX) {
    TextSource source(text);
    return readAll(source, options, bound);
}

TEST(JsonTextReader, AStreamInPiecesReadsAsTheWholeText) {
    const std::vector<std::string> texts{
        "\xEF\xBB\xBF {\"a\" : [1, -2, 3.5e2, 18446744073709551615, 18446744073709551616, true, false, null]}",
        R"({"长长的名字":"中文和😀表情","e":"\"\\\/\b\f\n\r\t\u00e9\u4e2d\ud83d\ude00","n":{"m":[[],{}]}})",
        "[\"\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9" "abcdefghijklmnopqrstuvwxyz0123456789\"]",
        R"(  "top"  )",
        R"({"a":1,})",
        R"({"a" 1})",
        "[\"\x01\"]",
        "[\"\xC0\xAF\"]",
        "[\"\xED\xA0\x80\"]",
        R"(["\ud83d"])",
        R"(["\x"])",
        R"([1.])",
        R"([01])",
        R"(["open)",
        "\xEF\xBB",
        R"([tru])",
    };
    for (const auto& text : texts) {
        for (const bool replace : {false, true}) {
            const auto expected = whole(text, {.replaceIllFormed = replace});
            for (const std::size_t piece : {1, 2, 3, 5, 7, 13}) {
                SCOPED_TRACE(text + " in pieces of " + std::to_string(piece) + (replace ? ", replacing" : ""));
                PieceSource source(text, piece);
                EXPECT_EQ(readAll(source, {.replaceIllFormed = replace}), expected);
            }
        }
    }
}

// A well-formed number with no value (beyond the double range, or longer than kNumberBytes) is
// one event for a handler that takes it, and the values after it read; any other handler fails
// on it where nlohmann does (the range), and reads a long number of any length. Neither
// depends on the pieces the text comes in, a number far longer than the source's buffer included.
TEST(JsonTextReader, ANumberWithNoValueCostsOnlyItselfForAHandlerThatTakesIt) {
    // The bound written as a number, not taken from the reader's constant: 1,100 bytes are read,
    // 1,101 are not.
    const std::string one = "1." + std::string(1098, '0');  // 1.000…: 1,100 bytes
    ASSERT_EQ(one.size(), 1100u);
    struct Case {
        std::string number;
        std::optional<std::string> taken;   // with the handler that takes unreadable numbers
        std::optional<std::string> strict;  // with any other
    };
    const std::vector<Case> cases{
        {"1e400", "?", std::nullopt},
        {"-1E+400", "?", std::nullopt},
        {"1" + std::string(400, '7'), "?", std::nullopt},           // 401 digits
        {"1" + std::string(308, '0'), "f" + std::to_string(1e308), "f" + std::to_string(1e308)},  // 309 digits
        {"1.7976931348623159e308", "?", std::nullopt},              // just past the largest double
        {"1.7976931348623157e308", "f" + std::to_string(1.7976931348623157e308), "f" + std::to_string(1.7976931348623157e308)},
        {"1e-400", "f0.000000", "f0.000000"},                       // tiny: zero, as nlohmann reads it
        {"-" + std::string(one.begin(), one.end() - 1), "f-1.000000", "f-1.000000"},  // 1,100 with its sign
        {"-" + one, "?", "f-1.000000"},                             // 1,101 with its sign
        {one, "f1.000000", "f1.000000"},
        {one + "0", "?", "f1.000000"},                              // 1,101 bytes
        {one + "1e-3", "?", "f0.001000"},
        {"1." + std::string(70000, '0'), "?", "f1.000000"},          // past a 64 KiB piece
        {std::string(70000, '9'), "?", std::nullopt},
    };
    for (const auto& c : cases) {
        for (const std::string& text : {"[2," + c.number + ",3]", "{\"a\":" + c.number + ",\"b\":[" + c.number + "]}"}) {
            SCOPED_TRACE(text.substr(0, 60) + " (" + std::to_string(text.size()) + " bytes)");
            const bool list = text[0] == '[';
            const auto expected = [&](const std::optional<std::string>& n) -> std::optional<std::string> {
                if (!n) return std::nullopt;
                return list ? "[ u2 " + *n + " u3 ] " : "{ k[a] " + *n + " k[b] [ " + *n + " ] } ";
            };
            TextSource wholeText(text);
            EXPECT_EQ((readAll<TextSource, EventsTakingUnreadable>(wholeText)), expected(c.taken));
            EXPECT_EQ(whole(text), expected(c.strict));
            for (const std::size_t piece : {1, 2, 7, 64}) {
                SCOPED_TRACE("in pieces of " + std::to_string(piece));
                PieceSource taking(text, piece);
                EXPECT_EQ((readAll<PieceSource, EventsTakingUnreadable>(taking)), expected(c.taken));
                PieceSource strict(text, piece);
                EXPECT_EQ(readAll(strict), expected(c.strict));
            }
        }
    }
    // Only the value is forgiven, never the form: a number cut short or not a number fails.
    for (const char* broken : {"[1e]", "[-]", "[1.e5]", "[1e400.5]", "[01]", "[.5]", "[1e+]", "[--1]", "[1e400"}) {
        SCOPED_TRACE(broken);
        TextSource source(broken);
        EXPECT_FALSE((readAll<TextSource, EventsTakingUnreadable>(source)));
        PieceSource pieces(broken, 1);
        EXPECT_FALSE((readAll<PieceSource, EventsTakingUnreadable>(pieces)));
    }
}

TEST(JsonTextReader, ABoundKeepsTheLongestPrefixOfWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t bound;
        std::string kept;
    };
    const std::vector<Case> cases{
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"abc", 4, "abc"},
        {"ab中文", 3, "ab"},      // 中 needs bytes 3..5
        {"ab中文", 5, "ab中"},
        {"ab中文", 4, "ab"},
        {R"(a\u4e2d)", 2, "a"},   // an escaped character is whole or out
        {R"(a\u4e2db)", 4, "a中"},
        {R"(\ud83d\ude00x)", 3, ""},
        {R"(\ud83d\ude00x)", 4, "😀"},
        {R"(ab\"cd)", 3, "ab\""},
        {"anything", 0, ""},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {1, 2, 64}) {
            SCOPED_TRACE(c.text + " bounded to " + std::to_string(c.bound));
            PieceSource source("[\"" + c.text + "\",\"" + c.text + "\"]", piece);
            // A text cut short leaves the next one whole to its own bound.
            EXPECT_EQ(readAll(source, {}, c.bound), "[ s[" + c.kept + "] s[" + c.kept + "] ] ");
        }
    }
    // Past the bound a text is still checked.
    EXPECT_FALSE(whole("[\"abc\x01\"]", {}, 2));
    EXPECT_FALSE(whole("[\"abc\\q\"]", {}, 2));
}

TEST(JsonTextReader, ReplacingReadsIllFormedTextsAsUFFFD) {
    struct Case {
        std::string text;
        std::string read;
    };
    const std::vector<Case> cases{
        {"a\xFF" "b", "a\uFFFDb"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},          // an overlong form: one per byte
        {"\xE4\xB8" "x", "\uFFFDx"},            // a character cut short: one for its start
        {"\xF0\x9F\x98" "x", "\uFFFDx"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
        {"\x80\x80", "\uFFFD\uFFFD"},
        {R"(\ud83d)", "\uFFFD"},
        {R"(\ude00)", "\uFFFD"},
        {R"(\ud83dx)", "\uFFFDx"},
        {R"(\ud83d\u0041)", "\uFFFDA"},
        {R"(\ud83d\ud83d\ude00)", "\uFFFD😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(whole("[\"" + c.text + "\"]")) << "the strict reader refuses it";
        if (c.text.find('\\') == std::string::npos) {
            EXPECT_EQ(platform::sanitizedUTF8(c.text), c.read) << "as every text reads";
        }
        for (const std::size_t piece : {1, 3, 64}) {
            PieceSource source("[\"" + c.text + "\"]", piece);
            EXPECT_EQ(readAll(source, {.replaceIllFormed = true}), "[ s[" + c.read + "] ] ");
        }
    }
    // Only the text is forgiven, never the structure.
    for (const char* broken : {R"(["a\x"])", R"(["a\ud83d\uZZZZ"])", "[\"a\x01\"]", R"(["a")"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(whole(broken, {.replaceIllFormed = true}));
    }
}

TEST(JsonTextReader, APositionIsTheOffsetOfTheNextByte) {
    PieceSource source(R"(  {"a":1} [2])", 3);
    Reader<PieceSource> in(source);
    Events events;
    in.skipSpace();
    EXPECT_EQ(in.position(), 2u);
    ASSERT_TRUE(in.value(events));
    EXPECT_EQ(in.position(), 9u);
    in.skipSpace();
    EXPECT_EQ(in.position(), 10u);
    ASSERT_TRUE(in.value(events));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(events.log, "{ k[a] u1 } [ u2 ] ");
}

}  // namespace jsontextreadertest
