// The notice record, its layout object and the two notice cells: keys, kinds, frames per
// kind, the digit-run table, taps on runs, links, the detail button and the card, and copy.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/ChatTest_test.h"
#include "chat/notices/KLSystemImageMessageCell.h"
#include "chat/notices/KLSystemTextMessageCell.h"
#include "chat/notices/SysBMsgEntity.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/PlainNavigation.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// Both delegates write to one list in order of arrival, and the prefix names the callback. One
// equality check therefore covers which callback ran, with what url and in what order.
class NoticeListener : public NSObject, public KLSystemTextMessageCellDelegate, public KLSystemImageMessageCellDelegate {
public:
    std::vector<std::string> calls;
    void clickedDetailBtnWithUrl(const std::string& url) override { calls.push_back("detail " + url); }
    void systemImgMsgCellDidClickWithUrlstr(const std::string& url) override { calls.push_back("card " + url); }
};

class NoticeCellsTest : public chattest::ChatTest {
protected:
    // The base set-up comes first because window and ui are used straight after it. The list of
    // opened URLs lives outside the fixture, so it is emptied here; the dialling test compares it
    // whole, and an entry left by an earlier test would fail it.
    void SetUp() override {
        ChatTest::SetUp();
        nav = kelotest::makePlainNavigation();
        window->setRootViewController(nav);
        ui.settle();
        listener = alloc<NoticeListener>();
        platform::resetSystemOpenedURLs();
    }
    void TearDown() override {
        nav.reset();
        ChatTest::TearDown();
    }
    // Setting the notice on the frame object computes every frame, so the result can be read at
    // once. EXPECT_TRUE does not stop the helper: a record that failed to build would still be
    // passed on.
    static SysBMsgFrameRef layout(nlohmann::json item) {
        auto notice = SysBMsgEntity::fromDictionary(item);
        EXPECT_TRUE(notice);
        auto frame = alloc<SysBMsgFrame>();
        frame->setSysBMsg(notice);
        return frame;
    }
    // Builds a text cell as a list would, but with no table to reuse from. The frame starts at y
    // 100 because cellFrame itself has origin 0, 0. The cell stays in the top view after return,
    // so a caller that makes several in a row removes them itself.
    std::shared_ptr<KLSystemTextMessageCell> textCell(const std::string& text, const std::string& url = "") {
        auto cell = KLSystemTextMessageCell::dequeueReusableCellWithTable(nullptr);
        auto frame = layout({{"text", text}, {"url", url}, {"create_time", "20160727103000"}});
        cell->setFrame(CGRectOffset(frame->cellFrame(), 0, 100));
        cell->setDelegate(listener);
        cell->setMsgFrame(frame);
        nav->topViewController()->view()->addSubview(cell);
        // Forces the layout now, so that the label and button can be examined or pressed without
        // waiting for a run loop pass.
        cell->layoutIfNeeded();
        return cell;
    }
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<NoticeListener> listener;
};

TEST_F(NoticeCellsTest, TheRecordReadsItsKeys) {
    auto full = SysBMsgEntity::fromDictionary(nlohmann::json{{"id", 12}, {"msg_type", 2}, {"title", "端午活动"}, {"text", "拼车送粽子"},
                                                             {"url", "http://m.kelo.example/a"}, {"image_url", "http://img/a.png"},
                                                             {"media_info", "x"}, {"create_time", "20160727103000"}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->_id, 12);
    EXPECT_EQ(full->msg_type, 2);
    EXPECT_EQ(full->title, "端午活动");
    EXPECT_EQ(full->text, "拼车送粽子");
    EXPECT_EQ(full->url, "http://m.kelo.example/a");
    EXPECT_EQ(full->media_info, "x");
    EXPECT_TRUE(full->isImageNotice());
    auto bare = SysBMsgEntity::fromDictionary(nlohmann::json::object());
    // An empty object still gives a record, with 0 and empty strings for what is absent, so
    // callers see defaults and not null.
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->_id, 0);
    EXPECT_EQ(bare->text, "");
    EXPECT_FALSE(bare->isImageNotice()) << "no image_url: a text notice";
    // A key that is present but empty counts as no image. The kind follows image_url and not
    // msg_type: the activity list test has a msg_type 2 notice without an image and gets a text
    // cell for it.
    EXPECT_FALSE(SysBMsgEntity::fromDictionary(nlohmann::json{{"image_url", ""}})->isImageNotice());
}

TEST_F(NoticeCellsTest, FramesPerKind) {
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width;
    // The expected sizes come from the same measuring function as the layout, so the test pins the
    // arithmetic around the text and not the metrics of a font.
    const CGFloat t = SysBMsgLayout::textSize("10:30", 12, w - 20, NSLineBreakByWordWrapping).height;
    const std::string text = "今晚八点起系统维护，期间暂停发单，请提前安排行程。";
    const CGFloat th = SysBMsgLayout::textSize(text, 16, w - 109, NSLineBreakByWordWrapping).height;

    // A text notice without url: no line, no button, a bubble th + 16 high.
    auto plain = layout({{"text", text}, {"create_time", "20160727103000"}});
    EXPECT_EQ(plain->sysBMsg()->create_time, "10:30") << "the display text written back";
    // The header is 20 points above the time text, the text itself, and 10 below it.
    EXPECT_EQ(plain->headerViewHeight(), t + 30);
    EXPECT_EQ(plain->headTimeLabFrame(), CGRectMake(0, 20, w, t));
    EXPECT_EQ(plain->iconFrame(), CGRectMake(10, t + 30, 40, 40));
    // Text and line frames are relative to the bubble. On a 375-point screen the bubble is 288
    // wide and the text 266, which leaves 14 on the left and 8 on the right.
    EXPECT_EQ(plain->textFrame(), CGRectMake(14, 8, w - 109, th));
    EXPECT_EQ(plain->lineFrame(), CGRectZero);
    EXPECT_EQ(plain->detailBtnFrame(), CGRectZero);
    EXPECT_EQ(plain->bgViewFrame(), CGRectMake(60, t + 30, w - 87, th + 16));
    EXPECT_EQ(plain->cellFrame(), CGRectMake(0, 0, w, t + 30 + th + 16));
    EXPECT_EQ(plain->imageFrame(), CGRectZero);

    // With a url: the line, then the 35-point button, the bubble 1 point below it.
    auto linked = layout({{"text", text}, {"url", "http://m.kelo.example/a"}, {"create_time", "20160727103000"}});
    EXPECT_EQ(linked->lineFrame(), CGRectMake(5, 8 + th + 8, w - 87 - 5, 0.6));
    // For a text 40 high the line sits at 56, the button runs from 56.6 to 91.6, and the bubble
    // ends at 92.6.
    EXPECT_EQ(linked->detailBtnFrame(), CGRectMake(0, 8 + th + 8 + 0.6, w - 87, 35));
    // The comparison is exact on floating values, and regrouping the terms around 0.6 can change
    // the last bit, so keep the order of the sum.
    EXPECT_EQ(linked->bgViewFrame().size.height, 8 + th + 8 + 0.6 + 35 + 1);

    // A time of 11 characters or fewer: no time text, a 30-point header.
    auto untimed = layout({{"text", text}, {"create_time", "2016072710"}});
    EXPECT_EQ(untimed->sysBMsg()->create_time, "");
    EXPECT_EQ(untimed->headerViewHeight(), 30);

    // Image notices, with and without a title.
    const std::string body = "端午拼车，每单送粽子一份，先到先得。";
    auto titled = layout({{"title", "端午活动"}, {"text", body}, {"image_url", "http://img.test/a.png"}, {"create_time", "20160727103000"}});
    // The image is inset 10 on both sides of a bubble w - 20 wide, and its height is 0.4 of the
    // bubble's width, not of its own. On a 375-point screen that is 335 by 142.
    EXPECT_EQ(titled->imageFrame(), CGRectMake(10, 10, w - 40, (w - 20) * 0.4));
    // The strip is placed in the image's coordinates, flush with its bottom edge: with an image
    // 142 high it runs from 106 to 142.
    EXPECT_EQ(titled->titleBgViewFrame(), CGRectMake(0, (w - 20) * 0.4 - 36, w - 40, 36));
    const CGSize title = SysBMsgLayout::textSize("端午活动", 16, w - 50, NSLineBreakByWordWrapping);
    // The left inset equals the vertical one, so a title 20 high sits at 8, 8 in the 36-point
    // strip.
    EXPECT_EQ(titled->titleFrame(), CGRectMake((36 - title.height) / 2, (36 - title.height) / 2, title.width, title.height));
    // The body of an image notice wraps by character, while the title and the text notices wrap by
    // word. Measuring with the other mode could give a different height.
    const CGSize xs = SysBMsgLayout::textSize(body, 14, w - 40, NSLineBreakByCharWrapping);
    EXPECT_EQ(titled->textFrame(), CGRectMake(10, 10 + (w - 20) * 0.4 + 10, xs.width, xs.height));
    // The text frame is relative to the bubble, so its bottom edge plus 10 is the bubble's height.
    // The cell then ends exactly where the bubble does.
    EXPECT_EQ(titled->bgViewFrame(), CGRectMake(10, t + 30, w - 20, CGRectGetMaxY(titled->textFrame()) + 10));
    EXPECT_EQ(titled->cellFrame().size.height, CGRectGetMaxY(titled->bgViewFrame()));
    EXPECT_EQ(titled->iconFrame(), CGRectZero);
    auto untitled = layout({{"text", body}, {"image_url", "http://img.test/a.png"}});
    EXPECT_EQ(untitled->titleBgViewFrame(), CGRectZero);
    // Just the size is checked. Centring a title of no height in the strip would give an origin of
    // 18, 18, so a comparison with CGRectZero would ask for more than is meant.
    EXPECT_EQ(untitled->titleFrame().size.width, 0);
    EXPECT_EQ(untitled->titleFrame().size.height, 0);

    // The cells lay themselves out at the same frames.
    auto cell = KLSystemImageMessageCell::dequeueReusableCellWithTable(nullptr);
    cell->setMsgFrame(titled);
    EXPECT_EQ(cell->backgroundBoardView()->frame(), titled->bgViewFrame());
    // The button covers the whole board, so a tap anywhere on the card counts.
    EXPECT_EQ(cell->coverBtn()->frame(), titled->bgViewFrame());
    EXPECT_EQ(cell->titleLab()->text(), "端午活动");
    EXPECT_EQ(cell->reuseIdentifier(), "imageMessageCell");
    auto text1 = textCell(text);
    EXPECT_TRUE(text1->checkDetailBtn()->isHidden());
    // Half of the 40-point icon, which makes it a circle.
    EXPECT_EQ(text1->iconImage()->layer()->cornerRadius(), 20);
    EXPECT_EQ(text1->reuseIdentifier(), "textMessageCell");
    EXPECT_FALSE(textCell(text, "http://m.kelo.example/a")->checkDetailBtn()->isHidden());
}

TEST_F(NoticeCellsTest, DigitRuns) {
    const std::string d21 = "123456789012345678901";
    // A run needs at least 5 digits and stops at 21. With 22 digits the first 21 form a run and
    // the one left over is too short for another. Locations count characters, not UTF-8 bytes: the
    // three characters before 12345 give 3, not 9. The last row repeats a number to show that both
    // places are found, at 2 and at 15.
    const std::vector<std::pair<std::string, std::vector<NSRange>>> rows = {
        {"验证码1234", {}},
        {"验证码12345", {NSMakeRange(3, 5)}},
        {"号" + d21, {NSMakeRange(1, 21)}},
        {"号" + d21 + "2", {NSMakeRange(1, 21)}},
        {"电话40012345，再说一遍40012345", {NSMakeRange(2, 8), NSMakeRange(15, 8)}},
    };
    for (const auto& [text, runs] : rows) {
        EXPECT_EQ(KLSystemTextMessageCell::digitRuns(text), runs) << text;
        auto cell = textCell(text);
        auto styled = cell->textLab()->attributedText();
        // Checks the colour at every index from the location up to, but not including, location +
        // length. Characters outside the runs are not checked.
        for (const NSRange& run : runs) {
            for (NSUInteger i = run.location; i < run.location + run.length; ++i)
                EXPECT_TRUE(styled->attributeAtIndex(NSForegroundColorAttributeName, i).object<UIColor>()->isEqual(
                    UIColor::colorWithRed(0, 122 / 255.0, 1, 1).get()))
                    << text << " at " << i;
        }
        cell->removeFromSuperview();
    }
}

TEST_F(NoticeCellsTest, TapsOnRunsLinksTheButtonAndTheCard) {
    const std::string text = "客服40012345 详见 http://m.kelo.example/help";
    auto cell = textCell(text, "http://m.kelo.example/detail");
    auto label = cell->textLab();
    // Just after the run's last digit: nothing.
    cell->touchableLabelTouchEndedOnCharacter(label, 10);
    ui.settle();
    EXPECT_FALSE(shows("选择操作"));
    EXPECT_TRUE(listener->calls.empty());
    // The run's first digit: the call sheet, nothing dialled until chosen.
    cell->touchableLabelTouchEndedOnCharacter(label, 2);
    ui.settle();
    EXPECT_TRUE(platform::systemOpenedURLs().empty());
    ASSERT_TRUE(shows("选择操作")) << screenTexts();
    tap("打电话");
    EXPECT_EQ(platform::systemOpenedURLs(), (std::vector<std::string>{"tel://40012345"}));
    ui.settle();
    // The link: its text to the delegate.
    const NSRange link = NSString::rangeOfString(text, "http");
    cell->touchableLabelTouchEndedOnCharacter(label, link.location + 2);
    // The button reports the notice's own url through the same callback as the link in the text.
    // The two addresses end differently so that the list shows which one was sent.
    cell->checkDetail();
    EXPECT_EQ(listener->calls,
              (std::vector<std::string>{"detail http://m.kelo.example/help", "detail http://m.kelo.example/detail"}));

    // The card gives its url, empty too.
    listener->calls.clear();
    // An empty url is still reported, which leaves the prefix and its space alone. Deciding what
    // to do with it is up to the delegate.
    for (const char* url : {"http://m.kelo.example/a", ""}) {
        auto card = KLSystemImageMessageCell::dequeueReusableCellWithTable(nullptr);
        card->setDelegate(listener);
        card->setMsgFrame(layout({{"text", "t"}, {"url", url}, {"image_url", "http://img.test/a.png"}}));
        card->clickCover();
    }
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"card http://m.kelo.example/a", "card "}));
}

TEST_F(NoticeCellsTest, CopyOnly) {
    auto cell = textCell("今晚八点起系统维护");
    const std::vector<std::pair<std::string, bool>> actions = {
        {"copy:", true}, {"cut:", false}, {"paste:", false}, {"select:", false}, {"selectAll:", false}};
    for (const auto& [name, allowed] : actions) EXPECT_EQ(cell->canPerformAction(SEL(name), nullptr), allowed) << name;
    ASSERT_FALSE(ui.longPress(cell->textLab(), 1.0));
    EXPECT_TRUE(UIMenuController::sharedMenuController()->isMenuVisible());
    // The menu controller is shared, so the menu is closed here and does not stay open for
    // whatever runs next.
    UIMenuController::sharedMenuController()->setMenuVisible(false);
    cell->copy(nullptr);
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "今晚八点起系统维护");
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "复制成功");
}

}  // namespace
