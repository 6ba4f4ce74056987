// The reply row: the reply-to text with the name in orange, the plain text otherwise, the
// height rule (70 at least, measured + 52 above), the placeholders by gender, the time words
// and an unreadable time, links leaving only through the link opener.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/foundation/time/NSDateFormatter.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/detail/KLPostReplyCell.h"
#include "tests/support/UIKitTest.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/text/NQSelectableLabel.h"

namespace {

// cell() loads a fresh row from the nib at each call, so nothing set on one row reaches another
// test. record() builds the JSON that a row is configured with, and sameColour compares with
// isEqual, since an attribute may hold a different object of the same colour.
class ReplyCellTest : public kelotest::UIKitTest {
protected:
    static std::shared_ptr<KLPostReplyCell> cell() { return loadLastNibObject<KLPostReplyCell>(KLPostReplyCell::kNibName); }
    // An empty `to` leaves re_user_name out altogether, which stands for a reply to the post
    // itself. Gender is a Json and not a string so that a test can pass a number or null.
    static Json record(const std::string& content, const std::string& to = "", const Json& gender = "1") {
        Json r = {{"reply_id", "9"}, {"post_cid", "600001"}, {"user_cid", "u-7"}, {"content", content},
                  {"reply_user_info", {{"name", "车主小陈"}, {"gender", gender}, {"logourl", ""}}}};
        if (!to.empty()) r["re_user_name"] = to;
        // Two hours ago, in the app's time zone.
        r["create_time"] = NSDate_Stringfied::dateFormatter("yyyyMMddHHmmss")->stringFromDate(NSDate::dateWithTimeIntervalSinceNow(-7200));
        return r;
    }
    static bool sameColour(const Value& value, const UIColorRef& colour) {
        auto c = std::dynamic_pointer_cast<UIColor>(value.object());
        return c && c->isEqual(colour.get());
    }
};

TEST_F(ReplyCellTest, TextsColoursAndTime) {
    auto row = cell();
    ASSERT_TRUE(row);
    row->configCellWithInfo(record("周六几点？", "结伴小周"));
    auto text = row->contentLabel.lock();
    EXPECT_EQ(text->text(), "回复结伴小周：周六几点？");
    EXPECT_EQ(text->numberOfLines(), 0);
    auto attributed = text->attributedText();
    ASSERT_TRUE(attributed);
    EXPECT_TRUE(sameColour(attributed->attributeAtIndex(NSForegroundColorAttributeName, 0), KLPalette::textMain()));
    NSRange orange{0, 0};
    // The query also returns the run around index 2. "回复" fills 0 and 1 and "结伴小周" fills 2 to 5,
    // so the orange run has to start at 2 and be 4 long; the colon at 6 lies outside it.
    EXPECT_TRUE(sameColour(attributed->attributeAtIndex(NSForegroundColorAttributeName, 2, &orange), KLPalette::accent()));
    EXPECT_EQ(orange.location, 2u);
    EXPECT_EQ(orange.length, 4u);
    EXPECT_EQ(row->nameLabel.lock()->text(), "车主小陈");
    EXPECT_EQ(row->dateLabel.lock()->text(), "2小时前");
    EXPECT_EQ(row->user_cid, "u-7");

    // A reply to the post: the content alone, nothing orange; an empty name is no name.
    row->configCellWithInfo(record("我也想去"));
    EXPECT_EQ(row->contentLabel.lock()->text(), "我也想去");
    // record() drops an empty name, so the key is set by hand here to get one that is present but
    // empty.
    Json emptyName = record("我也想去");
    emptyName["re_user_name"] = "";
    row->configCellWithInfo(emptyName);
    attributed = row->contentLabel.lock()->attributedText();
    NSRange run{0, 0};
    EXPECT_TRUE(sameColour(attributed->attributeAtIndex(NSForegroundColorAttributeName, 0, &run), KLPalette::textMain()));
    // One run as long as the whole text means that no part has a colour of its own.
    EXPECT_EQ(run.length, attributed->length());

    // A time that does not read leaves the date empty.
    Json badTime = record("x");
    // The dashes do not fit the yyyyMMddHHmmss pattern that record() writes. The same row showed a
    // time before this, so the empty label also proves that the old words are cleared.
    badTime["create_time"] = "2016-07-27";
    row->configCellWithInfo(badTime);
    EXPECT_EQ(row->dateLabel.lock()->text(), "");
}

TEST_F(ReplyCellTest, PlaceholdersByGender) {
    struct Case {
        Json gender;
        const char* image;
    };
    // Both the string "2" and the number 2 lead to the female picture; "1", an empty string and
    // null lead to the male one.
    const Case cases[] = {{"2", "F0_default_female_colour"}, {2, "F0_default_female_colour"}, {"1", "F0_default_male_colour"},
                          {"", "F0_default_male_colour"}, {nullptr, "F0_default_male_colour"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gender.dump());
        auto row = cell();
        row->configCellWithInfo(record("hi", "", c.gender));
        EXPECT_EQ(row->avatarView.lock()->image(), UIImage::imageNamed(c.image));
    }
}

TEST_F(ReplyCellTest, HeightsAtLeastSeventy) {
    auto row = cell();
    auto probe = alloc<UILabel>();
    probe->initWithFrame(CGRectZero);
    probe->setNumberOfLines(0);
    probe->setFont(row->contentLabel.lock()->font());
    // An empty text: 52, raised to 70; one line: its measured height plus 52, at least 70.
    EXPECT_EQ(row->heightForCell(record("")), KLPostReplyCell::kMinimumHeight);
    probe->setText("好");
    const CGFloat oneLine = probe->sizeThatFits(CGSizeMake(295, 100000)).height;
    // The measured height is rounded down before 52 is added: 17.9 gives 17 + 52 = 69, which the
    // minimum raises to 70, while 20.3 gives 72.
    EXPECT_EQ(row->heightForCell(record("好")), std::max<CGFloat>(std::floor(oneLine) + 52, KLPostReplyCell::kMinimumHeight));
    // Three lines: the measured height plus 52.
    std::string longText;
    // Here the width matters, as it decides where the text wraps. On a screen 375 wide, an avatar
    // 40 wide would leave 375 - 40 - 40 = 295.
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 40 - row->avatarView.lock()->frame().size.width;
    const CGFloat lineHeight = probe->font()->lineHeight();
    CGFloat measured = 0;
    // Two lines measure about 2 line heights, so passing 2.5 takes a third line whatever the size
    // of the font.
    while (measured < 2.5 * lineHeight) {
        longText += "周末一起去北京西站";
        probe->setText(longText);
        measured = probe->sizeThatFits(CGSizeMake(width, 100000)).height;
    }
    EXPECT_EQ(row->heightForCell(record(longText)), std::floor(measured) + 52);
    // Makes sure that the height above came from the measured text and not from the minimum.
    EXPECT_GT(row->heightForCell(record(longText)), KLPostReplyCell::kMinimumHeight);
}

TEST_F(ReplyCellTest, LinksLeaveOnlyThroughTheOpener) {
    auto row = cell();
    row->configCellWithInfo(record("看 http://www.kelorusomi.com/a"));
    auto handler = row->contentLabel.lock()->selectionHandler();
    ASSERT_TRUE(handler);
    struct Case {
        const char* text;
        bool opened;
    };
    const Case cases[] = {{"http://www.kelorusomi.com/a", true}, {"sms:13800138000", false},
                          {"javascript:alert(1)", false}, {"#周末出游#", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The list of opened addresses outlives a case; without the reset the first case, which
        // does open one, would make the later ones look opened too.
        platform::resetSystemOpenedURLs();
        handler(NSRange{0, 1}, c.text);
        runUntilIdle();
        EXPECT_EQ(!platform::systemOpenedURLs().empty(), c.opened);
    }
}

}  // namespace

#include "social/detail/KLPostReplyView.h"

namespace {

TEST_F(ReplyCellTest, CompactRowsStackSeventyApart) {
    auto container = addView(CGRectMake(0, 100, 375, 300));
    KLPostReplyView::stackReplyViews(0, container);
    EXPECT_TRUE(container->subviews().empty());
    KLPostReplyView::stackReplyViews(3, container);
    container->layoutIfNeeded();
    // Tags count up from kFirstTag and each row is 70 high, so the three rows stand at y 0, 70 and
    // 140.
    for (long i = 0; i < 3; ++i) {
        auto row = std::dynamic_pointer_cast<KLPostReplyView>(container->viewWithTag(KLPostReplyView::kFirstTag + i));
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->frame(), CGRectMake(0, 70 * i, 375, 70));
        EXPECT_EQ(row->replyTextLab.lock()->text(), "hello");
        EXPECT_EQ(row->userIcon.lock()->image(), UIImage::imageNamed("default_head"));
    }
    int taps = 0;
    auto first = std::dynamic_pointer_cast<KLPostReplyView>(container->viewWithTag(KLPostReplyView::kFirstTag));
    first->touchedBlock = [&] { ++taps; };
    // tapped() has to run the block before it returns, as the count is read right after.
    first->tapped();
    EXPECT_EQ(taps, 1);
}

}  // namespace
