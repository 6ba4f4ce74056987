// The private notice list and its card: paging over the stored notices (45, exactly 20), a
// notice arriving while shown, the login prompt and the empty overlay, links, row heights and
// the card's time.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/ChatTest_test.h"
#include "chat/notices/KLPrivateSysMessageController.h"
#include "chat/notices/PrivateSysMessageCell.h"
#include "core/model/KLRealmMessage.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/session/KLLoginView.h"
#include "shell/session/KLReddotInfo.h"
#include "tests/support/PlainNavigation.h"

namespace {

// Unlike the broadcast and activity fixture, this one does not log in during set-up, because one
// test needs the logged-out state. The others call logIn before they store or open anything.
class PrivateNoticesTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        nav = kelotest::makePlainNavigation();
        window->setRootViewController(nav);
        ui.settle();
        platform::resetSystemOpenedURLs();
    }
    void TearDown() override {
        nav.reset();
        ChatTest::TearDown();
    }
    // Stores n notices through the badge model, numbered from `first`.
    static void receive(int n, int first = 1, const std::string& url = "") {
        // Higher numbers are stored later, so a list with the newest first shows them counting
        // down.
        for (int i = first; i < first + n; ++i) {
            ValueDictionary extras;
            // The key is left out when no url is given, which makes a notice without a link.
            if (!url.empty()) extras.set("url", url);
            ValueDictionary payload;
            payload.set("title", "通知" + std::to_string(i));
            payload.set("content", "第" + std::to_string(i) + "条");
            payload.set("extras", Value(extras));
            // One call does two things the tests rely on: it raises the badge count and stores the
            // notice that the list later reads.
            KLReddotInfo::shareInfo()->setPrivateMessage(payload);
        }
    }
    std::shared_ptr<KLPrivateSysMessageController> open() {
        auto list = std::dynamic_pointer_cast<KLPrivateSysMessageController>(
            UIStoryboard::storyboardWithName("SystemMessage", nullptr)->instantiateViewControllerWithIdentifier("KLPrivateSysMessag"));
        EXPECT_TRUE(list);
        nav->pushViewController(list, false);
        // The first page is in place when this returns, so callers can check rows directly.
        ui.settle();
        return list;
    }
    static std::vector<std::string> titles(const KLPrivateSysMessageController& list) {
        std::vector<std::string> out;
        for (const auto& m : list.messages()) out.push_back(m->title());
        return out;
    }
    // The fitted height of a text as the card measures it.
    static CGFloat fitted(const std::string& text, CGFloat size) {
        // Repeats the card's measuring on purpose: if the 95-point margin or the rounding changes
        // in the cell, the height checks fail. Unlike the cell's own function it does not treat
        // empty text apart, so pass it text that is not empty.
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectZero);
        label->setNumberOfLines(0);
        label->setFont(UIFont::systemFontOfSize(size));
        label->setText(text);
        return std::ceil(label->sizeThatFits(CGSizeMake(UIScreen::mainScreen()->bounds().size.width - 95, 1e6)).height);
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(PrivateNoticesTest, PagesOfTwentyNewestFirst) {
    logIn();
    // 45 splits into 20, 20 and 5: the pages hold 45 to 26, 25 to 6, and 5 to 1.
    receive(45);
    ASSERT_EQ(KLReddotInfo::shareInfo()->privateMessage().size(), 45u);
    auto list = open();
    EXPECT_TRUE(KLReddotInfo::shareInfo()->privateMessage().empty()) << "opening empties the count";
    ASSERT_EQ(list->messages().size(), 20u);
    EXPECT_EQ(list->messages().front()->title(), "通知45");
    EXPECT_EQ(list->messages().back()->title(), "通知26");
    EXPECT_TRUE(list->canLoadMore());
    // There is no settle between this call and the check. Stored notices load before startLoading
    // returns, unlike the pages of the server lists.
    list->startLoading();
    EXPECT_EQ(list->messages().size(), 40u);
    EXPECT_TRUE(list->canLoadMore());
    list->startLoading();
    EXPECT_EQ(list->messages().size(), 45u);
    EXPECT_EQ(list->messages().back()->title(), "通知1");
    EXPECT_FALSE(list->canLoadMore());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 45);
    EXPECT_TRUE(shows("通知45"));

    // A notice arriving while the list shows reloads it from the newest.
    receive(1, 46);
    EXPECT_EQ(list->messages().size(), 20u);
    EXPECT_EQ(list->messages().front()->title(), "通知46");
    EXPECT_TRUE(KLReddotInfo::shareInfo()->privateMessage().empty());
}

TEST_F(PrivateNoticesTest, ExactlyTwentyThenNothing) {
    logIn();
    receive(20);
    auto list = open();
    EXPECT_EQ(list->messages().size(), 20u);
    // A full page cannot tell that the store is used up, so more is still offered. The next load
    // finds nothing and ends the paging.
    EXPECT_TRUE(list->canLoadMore());
    list->startLoading();
    EXPECT_EQ(list->messages().size(), 20u) << "the rows stay";
    EXPECT_FALSE(list->canLoadMore());
    // Passes if the overlay was never made or is hidden. An empty page puts the overlay up when it
    // is the first one, not when rows are already listed.
    EXPECT_FALSE(list->emptyView() && !list->emptyView()->isHidden()) << "no overlay over a list with rows";
}

TEST_F(PrivateNoticesTest, AnEmptyStoreShowsTheOverlay) {
    logIn();
    auto list = open();
    EXPECT_TRUE(list->messages().empty());
    ASSERT_TRUE(list->emptyView());
    EXPECT_FALSE(list->emptyView()->isHidden());
    EXPECT_TRUE(shows("暂无通知"));
}

TEST_F(PrivateNoticesTest, LoggedOutShowsTheLoginPrompt) {
    auto out = open();
    // The login prompt takes the same emptyView slot as the empty overlay, so the type tells which
    // of the two is shown.
    EXPECT_TRUE(std::dynamic_pointer_cast<KLLoginView>(out->emptyView()));
    EXPECT_TRUE(out->messages().empty());
    EXPECT_FALSE(shows("暂无通知"));
}

TEST_F(PrivateNoticesTest, LinksArrowsAndHeights) {
    logIn();
    // The linked notice is stored first and so lands in row 1, with the plain one above it in row
    // 0. The selections below depend on this order.
    receive(1, 1, "http://m.kelo.example/notice");
    receive(1, 2);
    auto list = open();
    ASSERT_EQ(titles(*list), (std::vector<std::string>{"通知2", "通知1"}));
    auto table = list->tableView();
    auto plain = std::dynamic_pointer_cast<PrivateSysMessageCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    auto linked = std::dynamic_pointer_cast<PrivateSysMessageCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0)));
    ASSERT_TRUE(plain && linked);
    EXPECT_TRUE(plain->arrowImageView()->isHidden());
    EXPECT_FALSE(linked->arrowImageView()->isHidden());
    // Selecting a notice without a link must open nothing. It goes first, so the single URL found
    // afterwards can only come from the second row.
    list->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_TRUE(platform::systemOpenedURLs().empty());
    list->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(1, 0));
    EXPECT_EQ(platform::systemOpenedURLs(), (std::vector<std::string>{"http://m.kelo.example/notice"}));

    // Heights: a title adds its height and 10; a server notice always counts the 10.
    const std::string content = "您的车主认证已通过审核，快去发布行程吧。";
    auto stored = list->messages()[0];
    // The 50 is the 15 above the text, 5 before the time, 25 for the time and 5 below it. The
    // separate 10 is the gap under the title.
    EXPECT_EQ(PrivateSysMessageCell::heightForMessage(*stored), fitted("第2条", 15) + fitted("通知2", 17) + 10 + 50);
    ValueDictionary untitled;
    untitled.set("text", content);
    // No title is set, yet the sum is 60 and not 50: the gap is counted for server notices even
    // without a title.
    EXPECT_EQ(PrivateSysMessageCell::heightForSysMessage(untitled), fitted(content, 15) + 60);
    ValueDictionary server;
    server.set("title", "");
    server.set("text", content);
    server.set("create_time", "20160305143700");
    auto card = alloc<PrivateSysMessageCell>();
    card->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kPrivateSysMessageCellIdentifier);
    card->configWithSysMessage(server);
    // The year and the seconds are dropped: 20160305143700 becomes 03-05 14:37.
    EXPECT_EQ(card->timeLabel()->text(), "03-05 14:37");
    EXPECT_TRUE(card->arrowImageView()->isHidden()) << "no key \"url\"";
    // The same card is configured twice, which also shows that a hidden arrow comes back. A stored
    // notice differs here: its arrow depends on the link having text.
    server.set("url", "");
    card->configWithSysMessage(server);
    EXPECT_FALSE(card->arrowImageView()->isHidden()) << "the key, whatever its value";
}

}  // namespace
