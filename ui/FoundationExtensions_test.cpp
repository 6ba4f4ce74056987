// The shared Foundation extensions: the null-safe key test, the deep merge, pinyin and the
// search filter, relative times and weekday names, block timers and the Core Text attribute
// setters; and colour comparison across colour spaces.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/NSDictionary+Nullable.h"
#include "core/util/NSMutableDictionary+Update.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/time/NSDateComponents.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/text/CoreText.h"
#include "platform/graphics/text/UIFont.h"
#include "tests/support/Dates.h"
#include "tests/support/VirtualClockTest.h"
#include "ui/NSArray+SearchFilter.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/NSMutableAttributedString+Config.h"
#include "ui/NSString+Chinese.h"
#include "ui/NSString+Extension.h"
#include "ui/NSTimer+Block.h"
#include "ui/UIColor+Equalable.h"
#include "ui/text/NSMutableAttributedString+CTFrameRef.h"

namespace {

// The virtual clock moves only when a test advances it, so times and timers here can be checked
// exactly.
class FoundationExtensionsTest : public kelotest::VirtualClockTest {};

TEST_F(FoundationExtensionsTest, HasKeyIsTrueForEveryPresentValueButEmptyTextAndNull) {
    const ValueDictionary reply{{"empty", ""},          {"space", " "},  {"zero", 0},
                                {"null", Value::null()}, {"list", ValueArray{}}, {"dict", ValueDictionary{}},
                                {"text", "x"}};
    // The same content as reply, but parsed from JSON, so that the key test is held to one rule
    // for both kinds of dictionary.
    const auto json = *platform::parseJson(R"({"empty":"","space":" ","zero":0,"null":null,"list":[],"dict":{},"text":"x"})");
    struct Case {
        const char* key;
        bool present;
    };
    // Only an empty text, a null and a missing key count as absent. A zero, a single space and
    // empty containers are present.
    const Case cases[] = {{"empty", false}, {"space", true}, {"zero", true}, {"null", false},
                          {"missing", false}, {"list", true}, {"dict", true}, {"text", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(NSDictionary_Nullable::hasKey(reply, c.key), c.present);
        EXPECT_EQ(NSDictionary_Nullable::hasKey(Value(reply), c.key), c.present);
        EXPECT_EQ(NSDictionary_Nullable::hasKey(json, c.key), c.present);
    }
    EXPECT_FALSE(NSDictionary_Nullable::hasKey(Value("text"), "text")) << "no dictionary, no keys";
}

TEST_F(FoundationExtensionsTest, TheDeepMergeMergesNestedDictionariesAndReplacesTheRest) {
    ValueDictionary user{{"a", ValueDictionary{{"c", 2}}}, {"keep", "mine"}, {"name", "old"}, {"blank", ""},
                         {"word", "x"}};
    // Changes user in place. Two dictionaries under one key are merged. In other pairings the new
    // value wins, even a null.
    NSMutableDictionary_Update::updateEntitiesFromDictionary(
        user, ValueDictionary{{"a", ValueDictionary{{"b", 1}}},
                              {"name", Value::null()},
                              {"blank", ValueDictionary{{"d", 4}}},
                              {"word", ValueDictionary{{"e", 5}}},
                              {"new", ValueDictionary{{"f", 6}}}});
    EXPECT_EQ(user["a"], Value(ValueDictionary{{"c", 2}, {"b", 1}})) << "both keys, the receiver's first";
    EXPECT_EQ(user["keep"], Value("mine"));
    EXPECT_TRUE(user["name"].isNull()) << "a null replaces";
    EXPECT_EQ(user["blank"], Value(ValueDictionary{{"d", 4}})) << "an empty text counts as absent";
    EXPECT_EQ(user["word"], Value(ValueDictionary{{"e", 5}})) << "a text is replaced, not merged into";
    EXPECT_EQ(user["new"], Value(ValueDictionary{{"f", 6}}));
    // A replaced key keeps its old position and a new one goes to the end.
    EXPECT_EQ(user.keys(), (std::vector<std::string>{"a", "keep", "name", "blank", "word", "new"}));

    NSMutableDictionary_Update::updateEntitiesFromDictionary(user, ValueDictionary{{"a", 5}});
    EXPECT_EQ(user["a"], Value(5)) << "a value that is no dictionary replaces";

    // Only z is given a new value two levels down. A merge that stopped at the first level would
    // replace y as a whole and lose w.
    ValueDictionary deep{{"x", ValueDictionary{{"y", ValueDictionary{{"z", 1}, {"w", 2}}}}}};
    NSMutableDictionary_Update::updateEntitiesFromDictionary(
        deep, ValueDictionary{{"x", ValueDictionary{{"y", ValueDictionary{{"z", 9}}}}}});
    EXPECT_EQ(deep["x"]["y"], Value(ValueDictionary{{"z", 9}, {"w", 2}})) << "at any depth";
}

// Syllables are joined without spaces or tone marks, and letters, digits and punctuation stay
// where they were. The search filter test below depends on both.
TEST_F(FoundationExtensionsTest, PinyinConvertsIdeographsOneByOneAndKeepsTheRest) {
    struct Case {
        const char* text;
        const char* pinyin;
        bool chinese;
    };
    // The first case, U+4E00, opens the main ideograph block. A character outside that block is
    // neither converted nor counted as Chinese.
    const Case cases[] = {
        {"一", "yi", true},
        {"北京", "beijing", true},
        {"A1路-北京西站!", "A1lu-beijingxizhan!", true},
        {"abc 123,.", "abc 123,.", false},
        {"", "", false},
        {"\u9F8D", "long", true},             // late in the block
        {"\u3400", "\u3400", false},          // outside the block: kept as it is
        {"😀北", "😀bei", true},              // surrogate pairs pass through whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NSString_Chinese::containsChineseCharactor(c.text), c.chinese);
        const std::string pinyin = NSString_Chinese::convertToPinYin(c.text);
        EXPECT_EQ(pinyin, c.pinyin);
    }
}

TEST_F(FoundationExtensionsTest, TheSearchFilterMatchesContiguousPinyinLetters) {
    // Matches come back in this order, whatever the search text.
    const std::vector<std::string> cities{"北京", "南京", "天津", "Beijing Road", "北海"};
    struct Case {
        const char* search;
        std::vector<std::string> found;
    };
    // City and search text are both compared as pinyin without regard to case, so 京 becomes jing
    // and also finds Beijing Road. The letters must be adjacent: bj fails since beijing has ei
    // between them, and jingr fails on the space that ng ro includes. An empty search finds
    // nothing.
    const Case cases[] = {
        {"jing", {"北京", "南京", "Beijing Road"}},
        {"BeiJ", {"北京", "Beijing Road"}},
        {"京", {"北京", "南京", "Beijing Road"}},
        {"北", {"北京", "Beijing Road", "北海"}},
        {"bj", {}},  // initials alone
        {"", {}},
        {"jingr", {}},
        {"ng ro", {"Beijing Road"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(NSArray_SearchFilter::filterWithSearchContent(cities, c.search), c.found);
    }
}

TEST_F(FoundationExtensionsTest, RelativeTimesNameTheFirstComponentAboveZero) {
    auto calendar = NSCalendar::currentCalendar();
    const NSDate now = NSDate::date();
    auto yearAndFive = std::make_shared<NSDateComponents>();
    // Negative components step back by the calendar, which gives exactly one year and five months
    // whatever the lengths of the months between.
    yearAndFive->setYear(-1);
    yearAndFive->setMonth(-5);
    struct Case {
        const char* name;
        NSDate date;
        const char* text;
    };
    // The largest unit above zero is named and the rest dropped: 25 hours is 1 day, and 59 minutes
    // 30 seconds is 59 minutes. 40 days is longer than any month, so that case holds whatever
    // today's date is. A future date has no unit above zero and reads like the present.
    const Case cases[] = {
        {"59 s", now.dateByAddingTimeInterval(-59), "刚刚"},
        {"61 s", now.dateByAddingTimeInterval(-61), "1分钟前"},
        {"59 min", now.dateByAddingTimeInterval(-59 * 60 - 30), "59分钟前"},
        {"3 h", now.dateByAddingTimeInterval(-3 * 3600), "3小时前"},
        {"25 h", now.dateByAddingTimeInterval(-25 * 3600), "1天前"},
        {"40 days", now.dateByAddingTimeInterval(-40 * 86400), "1月前"},
        {"1 year 5 months", *calendar->dateByAddingComponents(*yearAndFive, now), "1年前"},
        {"the future", now.dateByAddingTimeInterval(3600), "刚刚"},
        {"now", now, "刚刚"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSDate_Stringfied::generalTimeIntervalToNow(c.date), c.text);
    }
}

TEST_F(FoundationExtensionsTest, WeekdayNamesAndSharedFormatters) {
    // 2016-03-06 was a Sunday.
    const char* shortNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    // Both lists start with Sunday, so index i belongs to March 6 + i.
    const char* fullNames[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // One minute before midnight, where reading the date in a time zone further east would
        // already give the next day's name.
        const NSDate day = kelotest::wallClock(2016, 3, 6 + i, 23, 59);
        EXPECT_EQ(NSDate_Stringfied::weekString(day), shortNames[i]);
        EXPECT_EQ(NSDate_Stringfied::weekFullNameString(day), fullNames[i]);
    }
    const NSDate date = kelotest::wallClock(2016, 3, 7, 8, 30);
    EXPECT_EQ(NSDate_Stringfied::stringWithFormatter(date, "yyyy-MM-dd HH:mm"), "2016-03-07 08:30");
    EXPECT_EQ(NSDate_Stringfied::dateFromStringWithFormatter("2016-03-07 08:30", "yyyy-MM-dd HH:mm"), date);
    // Text that does not fit the format gives no date, rather than some default one.
    EXPECT_EQ(NSDate_Stringfied::dateFromStringWithFormatter("yesterday", "yyyy-MM-dd HH:mm"), std::nullopt);
    EXPECT_EQ(NSDate_Stringfied::dateFormatter("HH:mm"), NSDate_Stringfied::dateFormatter("HH:mm")) << "kept";
}

// The timer keeps its block, not the object that made it.
TEST_F(FoundationExtensionsTest, ABlockTimerOutlivesItsCreatorAndKeepsOnlyItsBlock) {
    // Holds its timer, as a screen would. If the timer held the poller in return, neither would
    // ever be released.
    struct Poller : NSObject {
        std::shared_ptr<NSTimer> timer;
        void start(const std::shared_ptr<int>& fired) {
            // The block copies the shared pointer and does not mention the poller. That copy is
            // the second owner counted below.
            timer = NSTimer_Block::kl_scheduledTimerWithTimeInterval(3, [fired] { ++*fired; }, true);
        }
    };
    auto fired = std::make_shared<int>(0);
    std::weak_ptr<Poller> gone;
    std::shared_ptr<NSTimer> timer;
    {
        auto poller = std::make_shared<Poller>();
        poller->start(fired);
        // Keeps the timer reachable after the poller is gone, so the test can invalidate it later.
        timer = poller->timer;
        gone = poller;
    }
    EXPECT_TRUE(gone.expired()) << "the timer does not hold its creator";
    advance(3);
    EXPECT_EQ(*fired, 1);
    // Six more seconds are two more intervals of 3, which brings the count from 1 to 3.
    advance(6);
    EXPECT_EQ(*fired, 3);
    EXPECT_EQ(fired.use_count(), 2) << "the block's capture";
    // Invalidating drops the block at once, although the test still holds the timer itself.
    timer->invalidate();
    EXPECT_EQ(fired.use_count(), 1) << "released with the timer";
    advance(3);
    EXPECT_EQ(*fired, 3);

    int once = 0;
    // This variant makes a timer without putting it on a run loop, so time passing does nothing
    // until it is added below.
    auto later = NSTimer_Block::kl_timerWithTimeInterval(1, [&once] { ++once; }, false);
    advance(2);
    EXPECT_EQ(once, 0) << "not scheduled";
    NSRunLoop::currentRunLoop()->addTimerForMode(later, NSDefaultRunLoopMode);
    advance(1);
    EXPECT_EQ(once, 1);
    // A timer that does not repeat becomes invalid by itself after firing.
    EXPECT_FALSE(later->isValid());

    NSTimer_Block::executeTimerBlock(NSTimer::timerWithTimeInterval(1, false, [](const std::shared_ptr<NSTimer>&) {}));
    NSTimer_Block::executeTimerBlock(nullptr);  // no block, no timer: nothing
}

TEST_F(FoundationExtensionsTest, CoreTextAttributesAndTheirLayout) {
    auto text = NSMutableAttributedString::attributedStringWithString("第一行\n第二行");
    NSMutableAttributedString_Config::setTextColor(*text, UIColor::redColor());
    // A null colour takes the attribute off the first character and leaves the others red.
    NSMutableAttributedString_Config::setTextColorRange(*text, nullptr, NSMakeRange(0, 1));
    NSMutableAttributedString_Config::setFont(*text, UIFont::systemFontOfSize(15));
    NSRange range;
    EXPECT_TRUE(text->attributeAtIndex(kCTForegroundColorAttributeName, 0, &range).isNil());
    EXPECT_EQ(range, NSMakeRange(0, 1)) << "a missing colour removes the old one";
    const Value color = text->attributeAtIndex(kCTForegroundColorAttributeName, 1, &range);
    ASSERT_TRUE(color.object<CGColor>());
    EXPECT_TRUE(color.object<CGColor>()->isEqual(UIColor::redColor()->CGColor().get()));
    // The colour run starts at 1, right after the cleared character, and reaches to the end across
    // the line break.
    EXPECT_EQ(range, NSMakeRange(1, text->length() - 1));
    NSMutableAttributedString_Config::setTextColorRange(*text, UIColor::blueColor(), NSMakeRange(0, 1));
    EXPECT_TRUE(text->attributeAtIndex(kCTForegroundColorAttributeName, 0).object<CGColor>()->isEqual(
        UIColor::blueColor()->CGColor().get()));
    EXPECT_EQ(CTFontGetSize(text->attributeAtIndex(kCTFontAttributeName, 3).object<UIFont>()), 15);

    // Measured before any paragraph style is set, as the base that the spacing is compared with.
    // At width 300 neither line of three characters wraps.
    const CGFloat single = NSMutableAttributedString_CTFrameRef::prepareDisplayViewHeightWithWidth(text, 300);
    // The 7 comes back as line spacing, the 2 as alignment and the 1 as line break mode. The same
    // string is returned by reference, so calls can be chained.
    auto& same = NSMutableAttributedString_Config::setAttributedsWithLineSpacing(*text, 7, 0, 2, 1);
    EXPECT_EQ(&same, text.get());
    auto style = text->attributeAtIndex(kCTParagraphStyleAttributeName, 0).object<NSParagraphStyle>();
    ASSERT_TRUE(style);
    // Alignment and break mode are one-byte values in Core Text, so the buffers and the size of 1
    // passed below have to agree.
    std::uint8_t alignment = 0, mode = 0;
    CGFloat spacing = 0;
    CTParagraphStyleGetValueForSpecifier(style, kCTParagraphStyleSpecifierAlignment, 1, &alignment);
    CTParagraphStyleGetValueForSpecifier(style, kCTParagraphStyleSpecifierLineBreakMode, 1, &mode);
    CTParagraphStyleGetValueForSpecifier(style, kCTParagraphStyleSpecifierMaximumLineSpacing, sizeof spacing, &spacing);
    EXPECT_EQ(alignment, 2);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(spacing, 7);
    EXPECT_NEAR(NSMutableAttributedString_CTFrameRef::prepareDisplayViewHeightWithWidth(text, 300), single + 7, 0.01)
        << "two lines, one gap of 7";
}

TEST_F(FoundationExtensionsTest, TextHeightGrowsWithTheLinesItWrapsTo) {
    // Ten full-width characters, each 15 points wide at size 15, make 150 points on one line.
    const std::string text = "一二三四五六七八九十";
    const double oneLine = NSString_Extension::heightWithWidthFont(text, 1000, 15);
    EXPECT_NEAR(oneLine, UIFont::systemFontOfSize(15)->lineHeight(), 0.01);
    // 15 * 5 + 1 = 76 points take five characters to a line, so ten need two. The extra point
    // keeps rounding from pushing the fifth one down.
    EXPECT_NEAR(NSString_Extension::heightWithWidthFont(text, 15 * 5 + 1, 15), 2 * oneLine, 0.01);
    // Empty text has no height at all, not that of one blank line.
    EXPECT_EQ(NSString_Extension::heightWithWidthFont("", 100, 15), 0);
}

TEST_F(FoundationExtensionsTest, GreyEqualsTheRGBColourOfTheSameWhite) {
    EXPECT_FALSE(UIColor::whiteColor()->isEqual(UIColor::colorWithRed(1, 1, 1, 1).get())) << "plainly, spaces differ";
    struct Case {
        UIColorRef a, b;
        bool equal;
    };
    // Grey is compared as equal red, green and blue parts, in either argument order. Alpha counts
    // too, as does a difference of 0.01 in one part, and a null on one side is never equal to a
    // colour.
    const Case cases[] = {
        {UIColor::whiteColor(), UIColor::colorWithRed(1, 1, 1, 1), true},
        {UIColor::colorWithRed(1, 1, 1, 1), UIColor::whiteColor(), true},
        {UIColor::colorWithWhite(0.5, 0.3), UIColor::colorWithRed(0.5, 0.5, 0.5, 0.3), true},
        {UIColor::colorWithWhite(0.5, 0.3), UIColor::colorWithRed(0.5, 0.5, 0.5, 1), false},
        {UIColor::colorWithWhite(0.5, 1), UIColor::colorWithWhite(0.5, 1), true},
        {UIColor::redColor(), UIColor::colorWithRed(1, 0, 0, 1), true},
        {UIColor::blackColor(), UIColor::colorWithRed(0, 0, 0.01, 1), false},
        {nullptr, UIColor::whiteColor(), false},
        {UIColor::whiteColor(), nullptr, false},
    };
    for (const auto& c : cases) {
        // The table holds null colours, so each is checked before its description is asked for.
        SCOPED_TRACE((c.a ? c.a->description() : "nil") + " / " + (c.b ? c.b->description() : "nil"));
        EXPECT_EQ(UIColor_Equalable::isEqualToColor(c.a, c.b), c.equal);
    }
}

}  // namespace
