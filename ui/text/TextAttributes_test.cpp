// The attribute categories of the kit's Core Text views, the layout routines and the URL a
// found link opens.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/text/UIFont.h"
#include "tests/support/PlatformTest.h"
#include "ui/text/CoreTextLayoutRoutines.h"
#include "ui/text/NSAttributedString+TextAttributes.h"
#include "ui/text/NSTextCheckingResult+ExtendedURL.h"

namespace {

namespace attrs = NSAttributedString_TextAttributes;
namespace styles = NSMutableAttributedString_TextStyleModifiers;
using NSTextCheckingResult_ExtendedURL::extendedURL;

class TextAttributesTest : public kelotest::PlatformTest {};

TEST_F(TextAttributesTest, AlignmentAndLineBreakConversions) {
    // The numbers on the left are the label's alignments. Core Text orders its own differently,
    // with right as 1 and centre as 2, so a plain cast would swap the two. Values from 3 up,
    // unknown ones included, give natural.
    const std::pair<long, CTTextAlignment> alignments[] = {
        {0, kCTTextAlignmentLeft}, {1, kCTTextAlignmentCenter}, {2, kCTTextAlignmentRight},
        {3, kCTTextAlignmentNatural}, {4, kCTTextAlignmentNatural}, {9, kCTTextAlignmentNatural},
    };
    for (const auto& [label, coreText] : alignments) EXPECT_EQ(textAlignmentForCoreText(label), coreText) << label;
    // The modes 0 to 5 have the same numbers on both sides; anything outside, tried here with 6
    // and -1, falls back to word wrapping.
    for (long mode = 0; mode <= 5; ++mode) EXPECT_EQ(lineBreakModeForCoreText(mode), mode);
    EXPECT_EQ(lineBreakModeForCoreText(6), kCTLineBreakByWordWrapping);
    EXPECT_EQ(lineBreakModeForCoreText(-1), kCTLineBreakByWordWrapping);
    // The new y is the height less the old bottom edge: 40 - (10 + 5) = 25. The x and the size
    // stay.
    EXPECT_EQ(flipRectInBounds(CGRectMake(3, 10, 20, 5), CGRectMake(0, 0, 100, 40)), CGRectMake(3, 25, 20, 5));
}

// Works through one string of nine characters, 0 to 3 Chinese, 4 a space and 5 to 8 kelo. The
// steps build on each other: later ones rely on runs that earlier ones left without a font, a link
// or a style.
TEST_F(TextAttributesTest, WritersAndReaders) {
    auto s = NSMutableAttributedString::attributedStringWithString("可洛拼车 kelo");
    styles::setFontNameSize(*s, "", 20);
    EXPECT_FALSE(attrs::fontAtIndex(*s, 0)) << "no font of an empty name";
    styles::setFontFamilySizeBoldItalicRange(*s, "Noto Sans CJK SC", 16, true, false, NSMakeRange(0, 2));
    EXPECT_TRUE(attrs::textIsBoldAtIndex(*s, 1));
    EXPECT_EQ(CTFontGetSize(attrs::fontAtIndex(*s, 1)), 16);
    // Characters 2 to 4 have had no font so far, so there is none to make bold and the label font
    // of 17 points steps in.
    styles::setTextBoldRange(*s, true, NSMakeRange(2, 3));
    EXPECT_TRUE(attrs::textIsBoldAtIndex(*s, 3)) << "a run without a font takes the bold label font";
    EXPECT_EQ(CTFontGetSize(attrs::fontAtIndex(*s, 3)), 17);
    // Cuts into the run of two characters set above; the second one must keep its bold font.
    styles::setTextBoldRange(*s, false, NSMakeRange(0, 1));
    EXPECT_FALSE(attrs::textIsBoldAtIndex(*s, 0));
    EXPECT_TRUE(attrs::textIsBoldAtIndex(*s, 1)) << "only inside the range";

    styles::setTextColor(*s, UIColor::redColor());
    // A null colour removes the attribute instead of storing an empty one, so the reader finds
    // nothing at 0.
    styles::setTextColorRange(*s, nullptr, NSMakeRange(0, 1));
    EXPECT_FALSE(attrs::textColorAtIndex(*s, 0));
    EXPECT_TRUE(attrs::textColorAtIndex(*s, 1)->isEqual(UIColor::redColor().get()));

    // The value is stored whole, weight bits included, while the underline test looks at the low
    // byte, here 9.
    styles::setTextUnderlineStyleRange(*s, 0x30009, NSMakeRange(5, 4));
    EXPECT_EQ(attrs::textUnderlineStyleAtIndex(*s, 6), 0x30009);
    EXPECT_TRUE(attrs::textIsUnderlinedAtIndex(*s, 6));
    styles::setTextUnderlineStyleRange(*s, 0x30000, NSMakeRange(5, 4));
    EXPECT_FALSE(attrs::textIsUnderlinedAtIndex(*s, 6)) << "only the low 8 bits underline";
    styles::setTextIsUnderlined(*s, true);
    EXPECT_EQ(attrs::textUnderlineStyleAtIndex(*s, 0), 1);

    EXPECT_EQ(attrs::textAlignmentAtIndex(*s, 0), kCTTextAlignmentNatural) << "no paragraph style";
    EXPECT_EQ(attrs::lineBreakModeAtIndex(*s, 0), kCTLineBreakByWordWrapping);
    styles::setTextAlignmentLineBreakMode(*s, kCTTextAlignmentRight, kCTLineBreakByTruncatingTail);
    EXPECT_EQ(attrs::textAlignmentAtIndex(*s, 3), kCTTextAlignmentRight);
    EXPECT_EQ(attrs::lineBreakModeAtIndex(*s, 3), kCTLineBreakByTruncatingTail);

    styles::setLinkRange(*s, NSURL::URLWithString("http://kelo.cn"), NSMakeRange(5, 4));
    NSRange range;
    EXPECT_EQ(attrs::linkAtIndex(*s, 6, &range)->absoluteString(), "http://kelo.cn");
    EXPECT_EQ(range, NSMakeRange(5, 4));
    // Removes the link from 5 and 6, so the range is split and the rest at 7 and 8 still has it.
    styles::setLinkRange(*s, nullptr, NSMakeRange(5, 2));
    EXPECT_FALSE(attrs::linkAtIndex(*s, 5));
    EXPECT_TRUE(attrs::linkAtIndex(*s, 8));

    styles::setEmoit(*s, std::string("icon|20|20"));
    EXPECT_EQ(s->attributeAtIndex(kQVEmoitAttributeName, 2), Value("icon|20|20"));
    // An empty optional takes the attribute off the whole string again.
    styles::setEmoit(*s, std::nullopt);
    EXPECT_TRUE(s->attributeAtIndex(kQVEmoitAttributeName, 2).isNil());

    EXPECT_EQ(attrs::sizeConstrainedToSize(nullptr, CGSizeMake(100, 100)), CGSizeZero);
    NSRange fit;
    const CGSize size = attrs::sizeConstrainedToSize(s, CGSizeMake(1000, 1000), &fit);
    // The box is far larger than the text, so the range that fits is the whole string.
    EXPECT_EQ(fit, NSMakeRange(0, s->length()));
    EXPECT_EQ(size.width, std::floor(size.width));
    EXPECT_FALSE(attrs::attributedStringWithAttributedString(nullptr));
}

TEST_F(TextAttributesTest, TheUrlEachKindOfResultOpens) {
    // The two values reach the query joined by a comma, without their keys.
    const ValueDictionary address{{"City", "Beijing"}, {"Street", "Zhongguancun"}};
    auto place = NSTextCheckingResult::addressCheckingResult(NSMakeRange(0, 5), address);
    EXPECT_EQ(extendedURL(place)->absoluteString(), "http://maps.apple.com/maps?q=Beijing,Zhongguancun");
    // The same result object now yields another map host, so the system version is looked at on
    // each call and not stored with the result.
    platform::settings().systemVersion = "5.1";
    EXPECT_EQ(extendedURL(place)->absoluteString(), "http://maps.google.com/maps?q=Beijing,Zhongguancun");
    // The value goes into the query as it is, and the space in it makes the URL parser give up.
    EXPECT_FALSE(extendedURL(NSTextCheckingResult::addressCheckingResult(NSMakeRange(0, 2), {{"City", "北 京"}})))
        << "unescaped text the parser refuses gives none";
    EXPECT_EQ(extendedURL(NSTextCheckingResult::phoneNumberCheckingResult(NSMakeRange(0, 13), "138 0013 8000"))->absoluteString(),
              "tel:13800138000");
    EXPECT_EQ(extendedURL(NSTextCheckingResult::linkCheckingResult(NSMakeRange(0, 3), "http://a.cn"))->absoluteString(),
              "http://a.cn");
    // A regular expression match carries no address, number or link, so there is nothing to open.
    EXPECT_FALSE(extendedURL(NSTextCheckingResult::regularExpressionCheckingResult({NSMakeRange(0, 1)})));
}

}  // namespace
