#include "platform/graphics/text/NSAttributedString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"

namespace {

using Runs = std::vector<std::pair<NSRange, std::string>>;

// The runs as (range, value of key "k" or "-").
Runs runsOf(const NSAttributedString& s, const char* key = "k") {
    Runs out;
    s.enumerateAttributesInRange(NSMakeRange(0, s.length()), {}, [&](const ValueDictionary& a, NSRange r, bool&) {
        out.emplace_back(r, a[key].stringValue().value_or("-"));
    });
    return out;
}

TEST(NSAttributedString, LengthsAndIndicesAreUTF16) {
    // "a", a surrogate pair, a CJK character, a ZWJ family (8 units).
    NSAttributedString s("a😀可👨\u200D👩\u200D👧", {{"k", "x"}});
    EXPECT_EQ(s.length(), 12u);
    EXPECT_EQ(s.string(), "a😀可👨\u200D👩\u200D👧");
    NSRange r;
    EXPECT_EQ(s.attributesAtIndex(11, &r)["k"], Value("x"));
    EXPECT_EQ(r, NSMakeRange(0, 12));
    // Past the end: nothing, an empty range at the end.
    EXPECT_TRUE(s.attributesAtIndex(12, &r).empty());
    EXPECT_EQ(r, NSMakeRange(12, 0));
    EXPECT_TRUE(s.attributesAtIndex(500, &r).empty());
    EXPECT_EQ(r, NSMakeRange(12, 0));
    EXPECT_EQ(NSAttributedString("").length(), 0u);
    EXPECT_TRUE(NSAttributedString("").runs().empty());
}

TEST(NSAttributedString, AttributeRunsOverASurrogatePair) {
    NSMutableAttributedString s("a😀b", {{"k", "base"}});
    s.addAttribute("k", "emoji", NSMakeRange(1, 2));
    EXPECT_EQ(runsOf(s), (Runs{{{0, 1}, "base"}, {{1, 2}, "emoji"}, {{3, 1}, "base"}}));
    EXPECT_EQ(s.attributedSubstringFromRange(NSMakeRange(1, 2))->string(), "😀");
    // A range cutting the pair yields a replacement character, never invalid UTF-8.
    EXPECT_EQ(s.attributedSubstringFromRange(NSMakeRange(2, 2))->string(), "\xEF\xBF\xBD" "b");
}

TEST(NSAttributedString, EditingKeepsRunsRight) {
    NSMutableAttributedString s("0123456789");
    s.setAttributes({{"k", "A"}}, NSMakeRange(2, 3));  // 2..4
    s.addAttribute("k", "B", NSMakeRange(6, 2));      // 6..7
    EXPECT_EQ(runsOf(s), (Runs{{{0, 2}, "-"}, {{2, 3}, "A"}, {{5, 1}, "-"}, {{6, 2}, "B"}, {{8, 2}, "-"}}));

    // Equal neighbours merge: the longest effective range.
    s.addAttribute("k", "A", NSMakeRange(5, 1));
    NSRange r;
    EXPECT_EQ(s.attributeAtIndex("k", 5, &r), Value("A"));
    EXPECT_EQ(r, NSMakeRange(2, 4));

    // Inserting takes the attributes of the character before; replacing those of the first replaced.
    s.replaceCharactersInRange(NSMakeRange(3, 0), "xy");  // inside A
    EXPECT_EQ(s.string(), "012xy3456789");
    EXPECT_EQ(s.attributeAtIndex("k", 3, &r), Value("A"));
    EXPECT_EQ(r, NSMakeRange(2, 6));
    s.replaceCharactersInRange(NSMakeRange(8, 2), "好");  // "67" (B) -> one character
    EXPECT_EQ(s.string(), "012xy345好89");
    EXPECT_EQ(s.attributeAtIndex("k", 8, &r), Value("B"));
    EXPECT_EQ(r, NSMakeRange(8, 1));
    // At the very start the new text takes the attributes after it.
    s.addAttribute("k", "C", NSMakeRange(0, 1));
    s.replaceCharactersInRange(NSMakeRange(0, 0), "<");
    EXPECT_EQ(s.attributeAtIndex("k", 0, &r), Value("C"));
    EXPECT_EQ(r, NSMakeRange(0, 2));

    // Deleting joins what is left.
    s.deleteCharactersInRange(NSMakeRange(9, 1));  // the "好"
    EXPECT_EQ(s.string(), "<012xy34589");
    EXPECT_EQ(runsOf(s), (Runs{{{0, 2}, "C"}, {{2, 1}, "-"}, {{3, 6}, "A"}, {{9, 2}, "-"}}));

    s.removeAttribute("k", NSMakeRange(0, 100));
    EXPECT_EQ(runsOf(s), (Runs{{{0, 11}, "-"}}));
}

TEST(NSAttributedString, InsertingAndAppendingAttributedText) {
    NSMutableAttributedString s("ac", {{"k", "1"}});
    s.insertAttributedString(NSAttributedString("b", {{"k", "2"}}), 1);
    s.appendAttributedString(NSAttributedString("d", {{"k", "1"}}));
    EXPECT_EQ(s.string(), "abcd");
    EXPECT_EQ(runsOf(s), (Runs{{{0, 1}, "1"}, {{1, 1}, "2"}, {{2, 2}, "1"}}));
    // Appending a string to itself reads it before changing it.
    s.appendAttributedString(s);
    EXPECT_EQ(s.string(), "abcdabcd");
    EXPECT_EQ(runsOf(s).size(), 5u);
    // Out-of-range edits are clamped.
    s.insertAttributedString(NSAttributedString("!", {}), 99);
    EXPECT_EQ(s.string(), "abcdabcd!");
    s.deleteCharactersInRange(NSMakeRange(7, 50));
    EXPECT_EQ(s.string(), "abcdabc");
    s.setAttributedString(NSAttributedString("new", {{"k", "n"}}));
    EXPECT_EQ(runsOf(s), (Runs{{{0, 3}, "n"}}));
}

TEST(NSAttributedString, EnumerationMergesEqualValuesAndRunsBackwards) {
    NSMutableAttributedString s("abcdef", {{"k", "x"}});
    s.addAttribute("other", 1, NSMakeRange(2, 2));  // splits the runs but not "k"
    s.addAttribute("k", "y", NSMakeRange(4, 2));
    std::vector<std::pair<NSRange, std::string>> seen;
    s.enumerateAttribute("k", NSMakeRange(1, 5), {}, [&](const Value& v, NSRange r, bool&) {
        seen.emplace_back(r, *v.string());
    });
    EXPECT_EQ(seen, (Runs{{{1, 3}, "x"}, {{4, 2}, "y"}}));
    seen.clear();
    s.enumerateAttribute("k", NSMakeRange(0, 6), NSAttributedStringEnumerationReverse,
                         [&](const Value& v, NSRange r, bool& stop) {
                             seen.emplace_back(r, *v.string());
                             stop = true;
                         });
    EXPECT_EQ(seen, (Runs{{{4, 2}, "y"}}));
    NSRange r;
    EXPECT_EQ(s.attributeAtIndex("k", 2, &r), Value("x"));
    EXPECT_EQ(r, NSMakeRange(0, 4));
    s.attributesAtIndex(2, &r);
    EXPECT_EQ(r, NSMakeRange(2, 2));
    s.attributesAtIndex(2, &r, NSMakeRange(3, 3));
    EXPECT_EQ(r, NSMakeRange(3, 1));
}

TEST(NSAttributedString, EqualityComparesObjectValues) {
    NSAttributedString a("可洛", {{NSFontAttributeName, UIFont::systemFontOfSize(15)},
                                  {NSForegroundColorAttributeName, UIColor::colorWithRed(1, 0, 0, 1)}});
    NSAttributedString b("可洛", {{NSFontAttributeName, UIFont::systemFontOfSize(15)},
                                  {NSForegroundColorAttributeName, UIColor::redColor()}});
    EXPECT_TRUE(a.isEqualToAttributedString(b));
    NSAttributedString c("可洛", {{NSFontAttributeName, UIFont::systemFontOfSize(16)}});
    EXPECT_FALSE(a.isEqualToAttributedString(c));
    auto copy = a.mutableCopy();
    EXPECT_TRUE(copy->isEqual(&a));
    copy->addAttribute("k", 1, NSMakeRange(0, 1));
    EXPECT_FALSE(copy->isEqual(&a));
    // Merging uses the same equality: equal fonts made separately form one run.
    NSMutableAttributedString m("ab", {{NSFontAttributeName, UIFont::systemFontOfSize(15)}});
    m.addAttribute(NSFontAttributeName, UIFont::systemFontOfSize(15), NSMakeRange(1, 1));
    EXPECT_EQ(m.runs().size(), 1u);
}

}  // namespace
