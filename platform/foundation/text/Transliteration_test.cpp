#include "platform/foundation/text/Transliteration.h"

#include <gtest/gtest.h>

namespace {

TEST(Transliteration, MandarinToTonelessLatin) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"张三", "zhang san"},
        {"北京", "bei jing"},
        {"上海", "shang hai"},
        {"重庆", "chong qing"},
        {"广州", "guang zhou"},
        {"深圳", "shen zhen"},
        {"一", "yi"},
        {"绿", "lu"},            // ü loses its diaeresis
        // Polyphonic characters take ICU's reading; the city list search pins these.
        {"长沙", "zhang sha"},
        {"厦门", "sha men"},
        // Everything else is left as it is: Latin, digits, full-width punctuation, emoji.
        {"北京abc123", "bei jing abc123"},
        {"ABC-1", "ABC-1"},
        {"é", "e"},
        {"1\xEF\xB8\x8F\xE2\x83\xA3", "1\xEF\xB8\x8F\xE2\x83\xA3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::mandarinToLatin(c.text), c.expected);
    }
}

TEST(Transliteration, AnyTransformByIdentifier) {
    EXPECT_EQ(platform::transliterate("北京", "Han-Latin"), "běi jīng");
    EXPECT_EQ(platform::transliterate("abc", "Any-Upper"), "ABC");
    EXPECT_EQ(platform::transliterate("keep me", "No-Such-Transform"), "keep me");
}

}  // namespace
