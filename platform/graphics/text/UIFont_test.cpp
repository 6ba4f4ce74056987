/*
 * Checks the font layer from name resolution up to measured text. Most cases make fonts through
 * UIFont's factories, then compare the face, traits and metrics, or the size of a string drawn
 * with them, against fixed values or against a system font. The later tests go below UIFont and
 * ask the font system which files and families it uses, with the fonts.conf from the resources and
 * then with a missing one. Exact comparisons are deliberate where layout depends on identical
 * numbers.
 */
#include "platform/graphics/text/UIFont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/text/FontSystem.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/PlatformTest.h"

namespace {

using kelotest::PlatformTest;

class FontTest : public PlatformTest {};

// Accepts either pinned file; the checks below expect the bold face at index 1.
bool isPinnedFile(const std::string& file) {
    return file == platform::kPinnedFontFiles[0] || file == platform::kPinnedFontFiles[1];
}

// Each character once, in order of first use, across texts; what is not UTF-8 (a stray or
// cut-off sequence) and control characters are passed over; at most the bound, on both sides.
TEST_F(FontTest, DistinctCharactersAreEachCharacterOnceInOrder) {
    struct Case {
        std::vector<std::string> texts;
        std::size_t atMost;
        std::vector<std::string> expected;
    };
    // The third row ends one text inside a multi-byte sequence and starts the next with a
    // continuation byte, so joining the texts before decoding would produce an extra character.
    // The rows of four characters put the bound just below, at and just above their count. "a" and
    // "A" count as different characters.
    const Case cases[] = {
        {{"我在北门", "北门等你"}, 10, {"我", "在", "北", "门", "等", "你"}},
        {{"a\nb\tA", "ab "}, 10, {"a", "b", "A", " "}},
        {{"\xff好\xe5\x80", "\x80\xe5"}, 10, {"好"}},
        {{"😄x😄"}, 10, {"😄", "x"}},
        {{"一二三四"}, 3, {"一", "二", "三"}},
        {{"一二三四"}, 4, {"一", "二", "三", "四"}},
        {{"一二三四"}, 5, {"一", "二", "三", "四"}},
        {{}, 10, {}},
    };
    for (const Case& c : cases) {
        // front() on an empty vector is undefined, and the last case has no texts.
        SCOPED_TRACE(c.texts.empty() ? std::string() : c.texts.front());
        EXPECT_EQ(platform::distinctCharacters(c.texts, c.atMost), c.expected);
    }
}

TEST_F(FontTest, MetricsOfThePinnedFaceAreGolden) {
    // Noto Sans CJK SC: ascent 1.160 em, descent 0.288 em, no line gap, in 1/1024 pt steps.
    auto f14 = UIFont::systemFontOfSize(14);
    // 1.160 * 14 * 1024 = 16629.76, which rounds to 16630 steps. The descent is 0.288 * 14 * 1024
    // = 4128.77, so 4129, and the line height is their sum, 20759.
    EXPECT_DOUBLE_EQ(f14->ascender(), 16630.0 / 1024);
    EXPECT_DOUBLE_EQ(f14->descender(), -4129.0 / 1024);
    EXPECT_DOUBLE_EQ(f14->leading(), 0);
    EXPECT_DOUBLE_EQ(f14->lineHeight(), 20759.0 / 1024);
    // Ascent and descent are rounded before they are added: 20193.28 gives 20193 and 5013.50 gives
    // 5014, together 25207.
    EXPECT_DOUBLE_EQ(UIFont::systemFontOfSize(17)->lineHeight(), 25207.0 / 1024);
    // The em fraction is itself a rounded figure, so this check has a tolerance where the ones
    // above are exact.
    EXPECT_NEAR(f14->capHeight(), 0.733 * 14, 0.01);
    EXPECT_GT(f14->xHeight(), 0);
    EXPECT_LT(f14->xHeight(), f14->capHeight());
}

TEST_F(FontTest, LineHeightIsAscenderMinusDescenderAndScalesWithSize) {
    for (int size = 9; size <= 29; ++size) {
        for (auto font : {UIFont::systemFontOfSize(size), UIFont::boldSystemFontOfSize(size)}) {
            SCOPED_TRACE(font->description());
            EXPECT_DOUBLE_EQ(font->lineHeight(), font->ascender() - font->descender() + font->leading());
            // 1.448 is 1.160 + 0.288. Ascent and descent are each rounded to a step of 1/1024, so
            // the tolerance allows one step for each.
            EXPECT_NEAR(font->lineHeight(), 1.448 * size, 2.0 / 1024);
            // One line of text in one font is exactly the font's line height.
            const CGSize s = NSStringDrawing::sizeWithAttributes("Ag可", {{NSFontAttributeName, font}});
            // The sample mixes Latin and Chinese, so a fallback to a font with other metrics for
            // either script would show up as a different height.
            EXPECT_DOUBLE_EQ(s.height, font->lineHeight());
        }
    }
}

TEST_F(FontTest, SystemFontsResolveToThePinnedFaces) {
    auto regular = UIFont::systemFontOfSize(15);
    auto bold = UIFont::boldSystemFontOfSize(15);
    EXPECT_EQ(regular->face(), platform::PinnedFace::Regular);
    EXPECT_EQ(bold->face(), platform::PinnedFace::Bold);
    EXPECT_EQ(regular->fontName(), ".SFUIText-Regular");
    EXPECT_EQ(bold->fontName(), ".SFUIText-Semibold");
    EXPECT_EQ(bold->symbolicTraits() & UIFontDescriptorTraitBold, UIFontDescriptorTraitBold);
    // Medium is the lowest weight that takes the bold face, so this pins the boundary itself.
    EXPECT_EQ(UIFont::systemFontOfSize(15, UIFontWeightMedium)->face(), platform::PinnedFace::Bold);
    EXPECT_EQ(UIFont::systemFontOfSize(15, UIFontWeightLight)->face(), platform::PinnedFace::Regular);
    // Both faces share their vertical metrics; bold glyphs are at least as wide.
    EXPECT_DOUBLE_EQ(regular->lineHeight(), bold->lineHeight());
    const std::string text = "Bold可洛 text 123";
    // Equality is allowed for the mixed text, since its Chinese characters may advance equally in
    // both weights. The Latin-only text below has to be strictly wider.
    EXPECT_GE(NSStringDrawing::sizeWithAttributes(text, {{NSFontAttributeName, bold}}).width,
              NSStringDrawing::sizeWithAttributes(text, {{NSFontAttributeName, regular}}).width);
    EXPECT_GT(NSStringDrawing::sizeWithAttributes("Latin", {{NSFontAttributeName, bold}}).width,
              NSStringDrawing::sizeWithAttributes("Latin", {{NSFontAttributeName, regular}}).width);
}

TEST_F(FontTest, NamesMapToFamiliesAndFaces) {
    struct Case {
        const char* name;
        const char* family;
        bool bold;
        bool italic;
    };
    // The rows cover a bare family, a style that sets nothing (Light), spaces and lower case in
    // the name, both traits in one style, and unknown names. "NoSuchFont-Bold" shows that the
    // style still counts when the family falls back to the system one.
    const Case cases[] = {
        {"Helvetica", "Helvetica", false, false},
        {"Helvetica-Bold", "Helvetica", true, false},
        {"Helvetica-Light", "Helvetica", false, false},
        {"HelveticaNeue", "Helvetica Neue", false, false},
        {"HelveticaNeue-Medium", "Helvetica Neue", true, false},
        {"Helvetica Neue", "Helvetica Neue", false, false},
        {"PingFangSC-Regular", "PingFang SC", false, false},
        {"PingFangSC-Light", "PingFang SC", false, false},
        {"PingFangSC-Semibold", "PingFang SC", true, false},
        {"pingfangsc-medium", "PingFang SC", true, false},
        {"Arial-BoldItalicMT", "Arial", true, true},
        {"STHeitiSC-Medium", "Heiti SC", true, false},
        {"AppleColorEmoji", "Apple Color Emoji", false, false},
        {".SFUIText-Semibold", ".SF UI Text", true, false},
        {"NoSuchFont", ".SF UI Text", false, false},
        {"NoSuchFont-Bold", ".SF UI Text", true, false},
        {"", ".SF UI Text", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = UIFont::fontWithName(c.name, 13);
        // Stops the test here on a null font, which the lines below would dereference.
        ASSERT_TRUE(font);
        // The font keeps the name exactly as asked for, even when the family is unknown; only the
        // family name is replaced.
        EXPECT_EQ(font->fontName(), c.name);
        EXPECT_EQ(font->familyName(), c.family);
        EXPECT_EQ(font->face() == platform::PinnedFace::Bold, c.bold);
        EXPECT_EQ((font->symbolicTraits() & UIFontDescriptorTraitItalic) != 0, c.italic);
        EXPECT_EQ(font->pointSize(), 13);
        // Every name measures like the pinned face of its weight.
        auto pinned = c.bold ? UIFont::boldSystemFontOfSize(13) : UIFont::systemFontOfSize(13);
        EXPECT_EQ(NSStringDrawing::sizeWithAttributes("可洛 Kelo", {{NSFontAttributeName, font}}),
                  NSStringDrawing::sizeWithAttributes("可洛 Kelo", {{NSFontAttributeName, pinned}}));
    }
}

TEST_F(FontTest, BadSizesAreTwelvePoints) {
    // Zero and negative values fail the sign test, while infinity is positive and fails only the
    // finiteness test. NaN fails both.
    for (double bad : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(UIFont::systemFontOfSize(bad)->pointSize(), 12);
        EXPECT_EQ(UIFont::fontWithName("Helvetica", bad)->pointSize(), 12);
    }
}

TEST_F(FontTest, CopiesAndEquality) {
    auto font = UIFont::fontWithName("PingFangSC-Semibold", 15);
    auto bigger = font->fontWithSize(20);
    EXPECT_EQ(bigger->fontName(), "PingFangSC-Semibold");
    EXPECT_EQ(bigger->pointSize(), 20);
    EXPECT_EQ(bigger->face(), platform::PinnedFace::Bold);
    // The second font is a separate object, so this compares values, not pointers; the equal
    // hashes below are what hashed containers need from equal objects.
    EXPECT_TRUE(font->isEqual(UIFont::fontWithName("PingFangSC-Semibold", 15)));
    EXPECT_EQ(font->hash(), UIFont::fontWithName("PingFangSC-Semibold", 15)->hash());
    EXPECT_FALSE(font->isEqual(bigger));
    // Same family and size, but the name and the bold bit differ.
    EXPECT_FALSE(font->isEqual(UIFont::fontWithName("PingFangSC-Regular", 15)));

    auto descriptor = UIFont::systemFontOfSize(15)->fontDescriptor();
    auto boldDescriptor = descriptor->fontDescriptorWithSymbolicTraits(UIFontDescriptorTraitBold);
    // Size 0 takes the descriptor's 15 points, which fontDescriptorWithSymbolicTraits() carried
    // over from the font.
    auto bold = UIFont::fontWithDescriptor(boldDescriptor, 0);
    EXPECT_EQ(bold->face(), platform::PinnedFace::Bold);
    EXPECT_EQ(bold->pointSize(), 15);
    // The original name was ".SFUIText-Regular"; changing the traits has to rename the descriptor
    // as well, or name and face would disagree.
    EXPECT_EQ(bold->fontName(), ".SFUIText-Semibold");
    // Starts from the display name with its space, which must still find the table row and give
    // that family's own bold name.
    auto family = UIFont::fontWithDescriptor(
        UIFontDescriptor::fontDescriptorWithFamily("PingFang SC", UIFontDescriptorTraitBold, 11), 0);
    EXPECT_EQ(family->fontName(), "PingFangSC-Semibold");
    EXPECT_EQ(family->familyName(), "PingFang SC");
    EXPECT_EQ(UIFont::fontWithDescriptor(nullptr, 12), nullptr);
}

TEST_F(FontTest, OnlyThePinnedFontsAreVisible) {
    // Compared as paths, so a doubled separator in one of them makes no difference.
    EXPECT_EQ(std::filesystem::path(platform::fontConfigPathInUse()),
              std::filesystem::path(resourcePath("fonts.conf")));
    // Besides Pango's generic names, only the pinned collection's families.
    for (const std::string& family : platform::availableFontFamilies()) {
        if (family == "Sans" || family == "Serif" || family == "Monospace" || family == "System-ui") continue;
        // rfind() with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(family.rfind("Noto Sans", 0), 0u) << family;
    }
    // Families installed on the machine or not, all come back as the pinned files.
    for (const char* family : {"DejaVu Sans", "Noto Sans CJK SC", "sans-serif", "Arial", "Liberation Serif"}) {
        // A regular request may come back as either pinned file, but a bold one must give the bold
        // file.
        EXPECT_TRUE(isPinnedFile(platform::resolvedFontFile(family, false))) << family;
        EXPECT_EQ(platform::resolvedFontFile(family, true), platform::kPinnedFontFiles[1]) << family;
    }
}

TEST_F(FontTest, WithoutAFontsConfTheSameFilesAreUsedDirectly) {
    // Measured before the setting changes, so it holds the size under the normal configuration to
    // compare with at the end.
    const CGSize pinned = NSStringDrawing::sizeWithAttributes("可洛拼车 Kelo", {{NSFontAttributeName, UIFont::systemFontOfSize(15)}});
    platform::settings().fontConfigFile = dataRoot() + "/missing-fonts.conf";
    // Declared before the lookups below, which are the first to run with the missing file.
    kelotest::ExpectProblem noConf("no usable fonts.conf");
    EXPECT_EQ(platform::fontConfigPathInUse(), "");
    EXPECT_EQ(platform::resolvedFontFile("DejaVu Sans", false), platform::kPinnedFontFiles[0]);
    // Exact equality: text must not shift by even a fraction of a point when the files are loaded
    // without a fonts.conf.
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes("可洛拼车 Kelo", {{NSFontAttributeName, UIFont::systemFontOfSize(15)}}),
              pinned);
}

}  // namespace
