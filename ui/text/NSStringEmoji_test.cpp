// Emoji by the two rules: what counts as containing one, and what removal takes away.

#include <gtest/gtest.h>

#include "tests/support/PlatformTest.h"
#include "ui/text/NSString+Emoji.h"

namespace {

class NSStringEmojiTest : public kelotest::PlatformTest {};

// Runs both functions over the same rows, since the two rules disagree on some texts: Cyrillic and
// dingbats count as emoji for one and survive the other.
TEST_F(NSStringEmojiTest, ContainsAndRemoves) {
    struct Case {
        const char* name;
        std::string text;
        bool contains;
        std::string removed;
    };
    // Removal judges single code points: the keycap row keeps all three, because U+0031, U+FE0F
    // and U+20E3 each lie outside the removed ranges.
    const Case cases[] = {
        {"Chinese and ASCII", "可洛拼车 Kelo 2016！", false, "可洛拼车 Kelo 2016！"},
        {"line ends", "一\r\n二", false, "一\r\n二"},
        {"Cyrillic is outside the ranges", "Привет", true, "Привет"},
        {"a surrogate pair", "好😀的", true, "好的"},
        {"a code point in U+1D000-U+1F77F", "\U0001F697车", true, "车"},
        {"a keycap", "1\uFE0F\u20E3", true, "1\uFE0F\u20E3"},
        {"copyright passes the expression, not the second step", "\u00A9", true, "\u00A9"},
        {"registered", "\u00AE", true, "\u00AE"},
        {"sun in U+2100-U+26FF", "\u2600晴", true, "晴"},
        {"dingbats are found but kept", "\u2708", true, "\u2708"},
        {"an arrow of the list", "\u2B05", true, "\u2B05"},
        {"wavy dash", "\u3030", true, "\u3030"},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString_Emoji::containsEmoji(c.text), c.contains);
        EXPECT_EQ(NSString_Emoji::stringByRemovingEmoji(c.text), c.removed);
    }
    // F0 opens a four-byte sequence and only 9F follows, so the text breaks off inside a character
    // and gives nullopt, not a partial text.
    EXPECT_EQ(NSString_Emoji::stringByRemovingEmoji("ab\xF0\x9F"), std::nullopt) << "not UTF-8";
}

}  // namespace
