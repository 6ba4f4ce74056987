// The chat's shared pieces: the image table, the emoji text, the avatar placeholders, the time
// tag and the recent-chat time tables (both sides of each boundary), and the bubble measures.

#include <gtest/gtest.h>

#include "chat/ChatTest_test.h"
#include "chat/cells/ChatContentView.h"
#include "chat/cells/ChatUtils+Date.h"
#include "chat/cells/ChatUtils.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/uikit/controls/UIImageView.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/media/UIImage+RoundedCorner.h"

namespace {

using namespace ChatUtils_Date;

// The expected tags and recent-chat texts hold only while the clock reads 2016-07-27 10:36 in
// Shanghai, so moving the fixture's clock means reworking those tables.
class ChatUtilsTest : public chattest::ChatTest {
protected:
    // Milliseconds text of a wall-clock time in Shanghai.
    static std::string ms(int year, int month, int day, int hour, int minute, double second = 0) {
        // The getTimestamp checks compare texts with this result, so both conversions have to
        // print milliseconds in the same form, without a fraction.
        return CoreDataManager_Chat::millisecondsText(kelotest::wallClock(year, month, day, hour, minute, second).timeIntervalSince1970());
    }
};

// The makers are static and take no arguments, so a row can hold each as a plain function pointer.
// The table is kept by hand: a new maker is checked only once it gets a row here.
TEST_F(ChatUtilsTest, EveryStretchableImageHasItsInsetsAndMode) {
    struct Row {
        UIImageRef (*make)();
        UIEdgeInsets insets;
        UIImageResizingMode mode;
    } rows[] = {
        {ChatUtils::makeStretchableIncoming, UIEdgeInsetsMake(27, 12, 12, 5), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableOutgoing, UIEdgeInsetsMake(33, 5, 5, 12), UIImageResizingModeTile},
        {ChatUtils::makeStretchableMsgSend, UIEdgeInsetsMake(7, 7, 7, 7), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableMsgSendPressed, UIEdgeInsetsMake(7, 7, 7, 7), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableInvite, UIEdgeInsetsMake(10, 15, 10, 10), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableInvitePressed, UIEdgeInsetsMake(10, 15, 10, 10), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableSend, UIEdgeInsetsMake(7, 7, 7, 7), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableSendPressed, UIEdgeInsetsMake(7, 7, 7, 7), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableSendDisable, UIEdgeInsetsMake(4, 4, 4, 4), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableCloseConvene, UIEdgeInsetsMake(5, 6, 5, 6), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableCloseConvenePressed, UIEdgeInsetsMake(20, 20, 20, 20), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableForbidConvene, UIEdgeInsetsMake(20, 20, 20, 20), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableEnrollConvene, UIEdgeInsetsMake(15, 15, 15, 15), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableSystemMessageCellBG, UIEdgeInsetsMake(15, 20, 15, 20), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableWeakTextMessageCellBG, UIEdgeInsetsMake(4, 4, 4, 4), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableTeamTopInfoGray, UIEdgeInsetsMake(7, 7, 7, 7), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableTeamTopInfoOrange, UIEdgeInsetsMake(7, 7, 7, 7), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableIdentityDriver, UIEdgeInsetsMake(0, 7, 0, 7), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableIdentityPassenger, UIEdgeInsetsMake(0, 7, 0, 7), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableRichMsgForNoneCellBG, UIEdgeInsetsMake(7, 7, 7, 7), UIImageResizingModeStretch},
        {ChatUtils::makeStretchableRichMsgForOperationCellBG, UIEdgeInsetsMake(7, 7, 42, 7), UIImageResizingModeStretch},
    };
    // Counts from 1 to name the failing row, since a function pointer says nothing readable in a
    // message.
    int n = 0;
    for (const auto& row : rows) {
        ++n;
        auto image = row.make();
        // Stops the test here because the next lines dereference the image; a picture missing from
        // the bundle shows up as this failure.
        ASSERT_TRUE(image) << "row " << n;
        EXPECT_EQ(image->capInsets(), row.insets) << "row " << n;
        EXPECT_EQ(image->resizingMode(), row.mode) << "row " << n;
    }
}

TEST_F(ChatUtilsTest, TextOperations) {
    // The first row is one character of three UTF-8 bytes, EE 90 95. In the second, the surrogates
    // D83D and DE04 must join into the single character U+1F604. The quote must come back without
    // its added backslash, and an escape with two hex digits instead of four must be refused,
    // which nullopt tells apart from an empty result.
    struct Row {
        const char* in;
        std::optional<std::string> out;
    } unicode[] = {{"\\ue415", std::string("\xee\x90\x95")},
                   {"\\ud83d\\ude04", std::string("😄")},
                   {"a\"b", std::string("a\"b")},
                   {"plain", std::string("plain")},
                   {"\\u12", std::nullopt}};
    for (const auto& row : unicode) EXPECT_EQ(ChatUtils::replaceUnicode(row.in), row.out) << row.in;
    // Of two trailing newlines one must remain. The empty text further down covers the guard that
    // keeps back() from being called on nothing.
    EXPECT_EQ(ChatUtils::removeLastNewLine("a\n\n"), "a\n");
    EXPECT_EQ(ChatUtils::removeLastNewLine("a"), "a");
    EXPECT_EQ(ChatUtils::removeLastNewLine(""), "");
    EXPECT_EQ(ChatUtils::trimWhitespace("  a "), "  a ");
    const auto emoji = ChatUtils::getEmojiArray();
    ASSERT_FALSE(emoji.empty());
    // The first entry pins the file's order as well as the decoding.
    EXPECT_EQ(emoji.front(), "😄");
    // A backslash left in an entry would mean that an escape passed through unresolved.
    for (const auto& e : emoji) EXPECT_EQ(e.find('\\'), std::string::npos) << e;
}

TEST_F(ChatUtilsTest, AvatarPlaceholdersAreRound) {
    // Logging in makes the first row's id the current user's. That row has gender 2 and still
    // expects the user's own picture, so the id must win over the gender.
    logIn("me");
    struct Row {
        const char* cid;
        std::int64_t gender;
        const char* image;
    } rows[] = {{"me", 2, "default_head"}, {"u1", 1, "F0_default_male_colour"}, {"u2", 2, "F0_default_female_colour"}, {"u3", 0, "F0_default_female_colour"}};
    for (const auto& row : rows) {
        auto view = alloc<UIImageView>();
        // The frame has to be set before the avatar call, which takes its rounding size from the
        // bounds: a height of 40 gives the radius of 20 expected below.
        view->initWithFrame(CGRectMake(0, 0, 40, 40));
        ChatUtils::setAvatarImageViewWithUrlUserCidGender(view, "", row.cid, row.gender);
        ASSERT_TRUE(view->image()) << row.cid;
        // Rounded directly, without going through the placeholder cache, so the cached picture is
        // checked against an independent one.
        auto expected = UIImage_RoundedCorner::drawRectWithRoundedCorner(UIImage::imageNamed(row.image), 20, CGSizeMake(40, 40));
        EXPECT_EQ(view->image()->size(), CGSizeMake(40, 40)) << row.cid;
        // The two are different objects, so their encoded bytes are compared rather than the
        // pointers.
        EXPECT_EQ(UIImagePNGRepresentation(view->image()), UIImagePNGRepresentation(expected)) << row.cid;
        // Every row shows one: rounded once per size, the one picture shared by every view.
        auto again = alloc<UIImageView>();
        again->initWithFrame(CGRectMake(0, 0, 40, 40));
        ChatUtils::setAvatarImageViewWithUrlUserCidGender(again, "", row.cid, row.gender);
        // Here identity is the point: two pictures rounded separately would have equal bytes, and
        // only the same pointer shows that the second view got the cached one.
        EXPECT_EQ(again->image(), view->image()) << row.cid;
        // Another size must not be served from the 40-point entry, so the radius here is 15. The
        // rows use three pictures at two sizes, six entries in all, which fits within the cache's
        // limit of eight.
        auto smaller = alloc<UIImageView>();
        smaller->initWithFrame(CGRectMake(0, 0, 30, 30));
        ChatUtils::setAvatarImageViewWithUrlUserCidGender(smaller, "", row.cid, row.gender);
        ASSERT_TRUE(smaller->image()) << row.cid;
        EXPECT_EQ(smaller->image()->size(), CGSizeMake(30, 30)) << row.cid;
        EXPECT_EQ(UIImagePNGRepresentation(smaller->image()),
                  UIImagePNGRepresentation(UIImage_RoundedCorner::drawRectWithRoundedCorner(UIImage::imageNamed(row.image), 15,
                                                                                           CGSizeMake(30, 30))))
            << row.cid;
    }
}

// The pairs sit on both sides of the minute boundary: 53 seconds apart within 10:00 gives no tag,
// while one second apart across 10:01 gives one. The clock minute decides, not the time elapsed.
TEST_F(ChatUtilsTest, TimeTags) {
    struct Row {
        const char* name;
        std::string time;
        // Without a previous time there is nothing to compare with, so a tag is always expected.
        std::optional<std::string> previous;
        std::optional<std::string> tag;
    } rows[] = {
        {"the first message", ms(2016, 7, 27, 10, 0, 5), std::nullopt, std::string("10:00")},
        {"the same minute", ms(2016, 7, 27, 10, 0, 58), ms(2016, 7, 27, 10, 0, 5), std::nullopt},
        {"the next minute a second later", ms(2016, 7, 27, 10, 1, 0), ms(2016, 7, 27, 10, 0, 59), std::string("10:01")},
        {"earlier than the previous", ms(2016, 7, 27, 9, 0), ms(2016, 7, 27, 10, 0), std::string("09:00")},
        {"yesterday 23:30", ms(2016, 7, 26, 23, 30), std::nullopt, std::string("昨天 23:30")},
        {"yesterday 00:00:00", ms(2016, 7, 26, 0, 0, 0), std::nullopt, std::string("昨天 00:00")},
        {"two days ago 23:59", ms(2016, 7, 25, 23, 59, 59), std::nullopt, std::string("2016-07-25 23:59")},
        {"later than now", ms(2016, 7, 28, 9, 15), std::nullopt, std::string("09:15")},
        {"today 00:00", ms(2016, 7, 27, 0, 0), std::nullopt, std::string("00:00")},
    };
    // The row for the 28th expects a bare "09:15" although it is another day, because everything
    // from the start of today onwards takes the short form.
    for (const auto& row : rows) EXPECT_EQ(getChatTimeTagWithPreviousTime(row.time, row.previous), row.tag) << row.name;
    // The fraction is cut, not carried into the result, so the expected value is a whole second.
    // The offset equals Shanghai's own, so the wall-clock time needs no shift.
    EXPECT_EQ(getTimestamp("2016-07-27T10:36:00.123+08:00"), ms(2016, 7, 27, 10, 36));
    EXPECT_EQ(getTimestamp("2016-07-27 10:36:00"), ms(2016, 7, 27, 10, 36));
    EXPECT_EQ(getTimestamp("yesterday"), "0");
    // The 42.5 seconds must vanish completely, leaving the start of 10:36.
    EXPECT_DOUBLE_EQ(getChatTimeInterval(ms(2016, 7, 27, 10, 36, 42.5)), kelotest::wallClock(2016, 7, 27, 10, 36).timeIntervalSince1970());
    // Text that is not a number reads as 0 and so lands on the same minute as "0". Comparing the
    // two calls avoids spelling out that minute.
    EXPECT_DOUBLE_EQ(getChatTimeInterval("x"), getChatTimeInterval("0"));
}

TEST_F(ChatUtilsTest, RecentChatTimes) {
    // Now: Wednesday 2016-07-27 10:36.
    auto at = [](int year, int month, int day, int hour, int minute) {
        return kelotest::wallClock(year, month, day, hour, minute);
    };
    // The rows of 400 and 40 days count back from the current time, while the others are fixed
    // wall-clock times. The second row is 11 whole months and 30 days back, one day too few for a
    // year.
    struct Row {
        const char* name;
        NSDate date;
        std::string text;
    } rows[] = {
        {"400 days ago", NSDate::dateWithTimeIntervalSinceNow(-400 * 86400.0), "1年前"},
        {"a day short of a year", at(2015, 7, 28, 10, 36), "11月前"},
        {"40 days ago", NSDate::dateWithTimeIntervalSinceNow(-40 * 86400.0), "1月前"},
        {"today 08:15", at(2016, 7, 27, 8, 15), "08:15"},
        {"yesterday", at(2016, 7, 26, 23, 59), "昨天"},
        {"the day before yesterday, under 48 hours", at(2016, 7, 25, 12, 0), "16/07/25"},
        {"the day before yesterday, over 48 hours", at(2016, 7, 25, 10, 0), "星期一"},
        {"three days ago", at(2016, 7, 24, 9, 0), "星期日"},
        {"six days ago", at(2016, 7, 21, 9, 0), "星期四"},
        {"seven days ago", at(2016, 7, 20, 9, 0), "16/07/20"},
        {"later today", at(2016, 7, 27, 18, 0), "18:00"},
    };
    // On the 25th, 12:00 is 46 hours 36 minutes back, one whole day, and gives the plain date;
    // 10:00 is 48 hours 36 minutes back, two days, and gives the weekday. The 21st and the 20th,
    // six and seven whole days back, mark the other end of the weekday range.
    for (const auto& row : rows) EXPECT_EQ(chatTimeByDate(row.date), row.text) << row.name;
}

TEST_F(ChatUtilsTest, BubbleMeasures) {
    // Expected sizes are measured with the view's own font instead of being written as numbers, so
    // the checks follow the font's real metrics.
    const auto font = ChatContentView::font();
    EXPECT_EQ(font->pointSize(), 16);
    // One character: one line, the character's width plus 25 wide, its height plus 24 high.
    const CGSize one = NSStringDrawing::sizeWithFont("好", font, CGSizeMake(1000, 1000), NSLineBreakByCharWrapping);
    // Lines count in 20-point steps of the laid-out height in a 180-point box.
    EXPECT_EQ(ChatContentView::numberOfLinesForMessage("好"), static_cast<long>(std::ceil(one.height / 20)));
    // Two characters must still fit on one line, so the count follows the laid-out height and not
    // the length of the text.
    EXPECT_EQ(ChatContentView::numberOfLinesForMessage("好好"), ChatContentView::numberOfLinesForMessage("好"));
    // The content size adds 20 to the text's width, and the bubble frame checked further down adds
    // another 5, which makes the 25.
    EXPECT_EQ(ChatContentView::contentSizeForText("好"), CGSizeMake(one.width + 20, one.height + 24));
    EXPECT_EQ(ChatContentView::widthOfText("好"), one.width);
    EXPECT_EQ(ChatContentView::heightOfText("好"), one.height);
    EXPECT_EQ(ChatContentView::cellHeightForText("好"), one.height + 24);
    // A long text wraps inside the characters at three quarters of 375 minus 40.
    const std::string longText(60, 'w');
    // The limit is 281.25 - 40 = 241.25 points. A run of one letter has no blank to break at, so
    // it can stay within that only by wrapping between characters.
    EXPECT_LE(ChatContentView::widthOfText(longText), 375.0 * 3 / 4 - 40);
    EXPECT_GT(ChatContentView::numberOfLinesForMessage(longText), 1);

    // 0 and 1 are the received and own directions; 2 stands for a value outside both, for which no
    // background picture is expected.
    for (std::int64_t type : {0, 1, 2}) {
        auto view = alloc<ChatContentView>();
        view->initWithFrameMessageType(CGRectMake(0, 0, 300, 60), type);
        view->setText("好");
        // Runs the pending layout now, so that the frames read below belong to the new text.
        view->layoutIfNeeded();
        const CGRect bubble = view->bubbleFrame();
        const CGSize content = ChatContentView::contentSizeForText("好");
        EXPECT_EQ(view->bgImageView()->frame(), bubble);
        if (type == 0) {
            EXPECT_EQ(bubble.origin.x, 0);
            EXPECT_TRUE(view->bgImageView()->image());
        } else if (type == 1) {
            // The origin and the width are rounded down separately, which can lose a point: a
            // content width of 36.5 gives 263 + 41 = 304, although the unrounded sum is 305.
            EXPECT_EQ(CGRectGetMaxX(bubble), std::floor(300 - content.width) + std::floor(content.width + 5));
            // The tolerance of one point covers exactly that rounding loss, so the check holds for
            // any glyph width.
            EXPECT_NEAR(CGRectGetMaxX(bubble), 305, 1) << "an own bubble ends 5 points beyond the edge";
            EXPECT_TRUE(view->bgImageView()->image());
        } else {
            EXPECT_FALSE(view->bgImageView()->image()) << "no bubble for another direction";
        }
    }
}

}  // namespace
