// The broadcast and activity lists over the scripted server: pages of 20 with load-more that
// moves on only when a page came, every appearance starting again from page 1, the empty
// overlays, an empty activity reply keeping what is listed, and the counts emptied.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/ChatTest_test.h"
#include "chat/notices/KLSystemActivitiesController.h"
#include "chat/notices/KLSystemMessageController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/session/KLReddotInfo.h"
#include "tests/support/PlainNavigation.h"

namespace {

class NoticeListsTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
        nav = kelotest::makePlainNavigation();
        window->setRootViewController(nav);
        ui.settle();
    }
    void TearDown() override {
        nav.reset();
        ChatTest::TearDown();
    }
    // Makes a reply with ids counting up from first: page(19, 21) holds 21 to 39. The items have
    // neither image_url nor url, so they are plain text notices until a test adds those keys.
    // Whether count reaches 20 decides if the list offers more.
    static nlohmann::json page(int count, int first, int type = 1) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = first; i < first + count; ++i)
            list.push_back({{"id", i}, {"msg_type", type}, {"title", "公告" + std::to_string(i)}, {"text", "内容"},
                            {"create_time", "20160727100000"}});
        return {{"sysbMessages", list}};
    }
    // Gives the page numbers in the order they were sent, so a repeated request shows up as a
    // repeated number.
    static std::vector<std::string> pagesAsked(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& form : sent(path)) out.push_back(form.at("page"));
        return out;
    }
    std::shared_ptr<KLBaseNavigationController> nav;
};

TEST_F(NoticeListsTest, BroadcastPagesMoveOnOnlyWhenAPageCame) {
    // Fills the badge first. Without this the later check that it is empty would pass even if the
    // list never cleared it.
    ValueDictionary push;
    push.set("title", "新广播");
    KLReddotInfo::shareInfo()->setSystemMessage(push);
    // This reply has no limit on its uses. The two single-use replies below go before it, and once
    // they are spent it answers again for the second appearance.
    answer("/User/getSystemMessages", page(20, 1));
    auto list = std::dynamic_pointer_cast<KLSystemMessageController>(
        UIStoryboard::storyboardWithName("SystemMessage", nullptr)->instantiateViewControllerWithIdentifier("KLSystemMessage"));
    ASSERT_TRUE(list);
    nav->pushViewController(list, false);
    ui.settle();
    EXPECT_EQ(list->title(), "广播");
    EXPECT_EQ(list->messages().size(), 20u);
    EXPECT_TRUE(list->canLoadMore());
    EXPECT_TRUE(KLReddotInfo::shareInfo()->systemMessage().empty());
    // One appearance makes one request; a second would mean that two start-up paths both load.
    ASSERT_EQ(sent("/User/getSystemMessages").size(), 1u);
    EXPECT_EQ(sent("/User/getSystemMessages")[0].at("sys_type"), "1");
    EXPECT_EQ(sent("/User/getSystemMessages")[0].at("page_size"), "20");

    // A failed load-more keeps the page: the next one asks for page 2 again.
    answer("/User/getSystemMessages", {{"code", 500}, {"message", "服务器忙"}}).times(1);
    list->startLoading();
    ui.settle();
    EXPECT_EQ(list->currentPage(), 1);
    EXPECT_EQ(list->messages().size(), 20u);
    // 19 is one short of a full page, which is how the list learns that nothing follows: 20 + 19 =
    // 39 rows and no more loading.
    answer("/User/getSystemMessages", page(19, 21)).times(1);
    list->startLoading();
    ui.settle();
    EXPECT_EQ(pagesAsked("/User/getSystemMessages"), (std::vector<std::string>{"1", "2", "2"}));
    EXPECT_EQ(list->currentPage(), 2);
    EXPECT_EQ(list->messages().size(), 39u);
    EXPECT_FALSE(list->canLoadMore());

    // Another appearance starts again from page 1 and shows it once.
    auto top = alloc<KLBaseController>();
    top->init();
    nav->pushViewController(top, false);
    ui.settle();
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(pagesAsked("/User/getSystemMessages").back(), "1");
    EXPECT_EQ(list->currentPage(), 1);
    // 20 and not 59: the first page replaces the old rows and is not added to them.
    EXPECT_EQ(list->messages().size(), 20u);
}

TEST_F(NoticeListsTest, BroadcastEmptyPageShowsTheOverlay) {
    answer("/User/getSystemMessages", {{"sysbMessages", nlohmann::json::array()}});
    auto list = std::dynamic_pointer_cast<KLSystemMessageController>(
        UIStoryboard::storyboardWithName("SystemMessage", nullptr)->instantiateViewControllerWithIdentifier("KLSystemMessage"));
    nav->pushViewController(list, false);
    ui.settle();
    ASSERT_TRUE(list->emptyView());
    EXPECT_FALSE(list->emptyView()->isHidden());
    EXPECT_TRUE(shows("暂无广播")) << screenTexts();
    // The overlay is hidden, not removed, once a row arrives, so emptyView can still be read after
    // the refresh.
    answer("/User/getSystemMessages", page(1, 1));
    list->startRefreshing();
    ui.settle();
    EXPECT_TRUE(list->emptyView()->isHidden());
}

TEST_F(NoticeListsTest, AnEmptyActivityReplyKeepsWhatIsListed) {
    ValueDictionary push;
    push.set("title", "活动来了");
    KLReddotInfo::shareInfo()->setActivityMessage(push);
    auto withImage = page(2, 1, 2);
    // Both items have msg_type 2, but just the second gets an image, so the cell kinds checked
    // below depend on image_url alone.
    withImage["sysbMessages"][1]["image_url"] = "http://img.test/a.png";
    withImage["sysbMessages"][1]["url"] = "http://m.kelo.example/a";
    answer("V3/User/getSystemMessages", withImage);
    auto list = alloc<KLSystemActivitiesController>();
    list->init();
    nav->pushViewController(list, false);
    ui.settle();
    EXPECT_EQ(list->title(), "活动");
    ASSERT_EQ(list->sysMessages().size(), 2u);
    EXPECT_TRUE(KLReddotInfo::shareInfo()->activityMessage().empty());
    EXPECT_EQ(sent("V3/User/getSystemMessages")[0].at("sys_type"), "2");
    // The row comes first and the section second. This list gives a notice its own section with a
    // single row, so the second notice is row 0 of section 1.
    EXPECT_TRUE(std::dynamic_pointer_cast<KLSystemImageMessageCell>(
        list->tableViewCellForRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRowInSection(0, 1))));
    EXPECT_TRUE(std::dynamic_pointer_cast<KLSystemTextMessageCell>(
        list->tableViewCellForRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRowInSection(0, 0))));
    // An empty reply (and one without the list) keeps both under the overlay.
    for (const nlohmann::json& reply : {nlohmann::json{{"sysbMessages", nlohmann::json::array()}}, nlohmann::json::object()}) {
        answer("V3/User/getSystemMessages", reply);
        list->refresh();
        ui.settle();
        EXPECT_EQ(list->sysMessages().size(), 2u);
        EXPECT_TRUE(list->waterImage());
    }
    // A refresh asks for page 1 again, whatever the earlier replies held.
    EXPECT_EQ(pagesAsked("V3/User/getSystemMessages"), (std::vector<std::string>{"1", "1", "1"}));
}

}  // namespace
