// The topics: the chooser's rows and mark, its delegate and who closes it; the topic page's
// rows, empty view and failures, its tap into a topic's posts; the publish form's topic row
// through the chooser, and a topic's list presetting the form.

#include "social/publish/KLTopicChooseController.h"
#include "social/publish/KLTopicController.h"

#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "social/feed/CategoryEntity.h"
#include "social/feed/KLPostListController.h"
#include "social/feed/SocialFeedTest_test.h"
#include "social/publish/KLPostPublishController.h"
#include "social/publish/KLPostPublishModel.h"
#include "ui/KLCommonSelectView.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "platform/uikit/view/CALayer.h"

namespace {

// The envelope of a successful answer: code 0, an empty message and the rows under "list". Cases
// that need a refusal or an answer without a list write their own object, because this helper
// cannot express either.
Json topicsReply(Json list) { return Json{{"code", 0}, {"message", ""}, {"list", std::move(list)}}; }

// The third id is sent as the string "3" while the other two are numbers. A test that finds topic
// 3 therefore also shows that ids sent as digits are converted before they are compared.
Json threeTopics() {
    return topicsReply(Json::array({{{"id", 1}, {"title", "周末出游"}, {"desc", "周末一起走"}, {"image_url", ""}},
                                    {{"id", 2}, {"title", "上下班拼车"}, {"desc", "通勤"}, {"image_url", ""}},
                                    {{"id", "3"}, {"title", "长途结伴"}, {"desc", "远行"}, {"image_url", ""}}}));
}

// Records what the chooser hands over, in order, and does no navigation of its own. If the chooser
// left the screen after a tap while this listener is its delegate, the chooser itself would have
// closed it.
class TopicChooserListener : public NSObject, public KLTopicChooseControllerDelegate {
public:
    void topicChoosen(const std::shared_ptr<CategoryEntity>& category) override { chosen.push_back(category); }
    std::vector<std::shared_ptr<CategoryEntity>> chosen;
};

class TopicsTest : public socialtest::SocialFeedTest {
protected:
    // The navigation is made on the first push and reused afterwards, so a test that loops over
    // cases has to pop its screen before the next one. The interface is settled again after the
    // fixture's own settle, since an answer that lands there can still change the rows.
    void push(const UIViewControllerRef& screen) {
        if (!nav) nav = showNavigation();
        nav->pushViewController(screen, false);
        ui.settle();
        settle();
        ui.settle();
    }
    // The selected id and the delegate are set before the push, so they are in place when the
    // screen loads and builds its first rows.
    std::shared_ptr<KLTopicChooseController> showChooser(std::int64_t selected) {
        auto chooser = alloc<KLTopicChooseController>();
        chooser->init();
        chooser->setSelectedID(selected);
        chooser->setDelegate(listener);
        push(chooser);
        return chooser;
    }
    // As in UIKit, a row that is not on the screen has no cell to give, so a caller should check
    // the result before using it.
    static UITableViewCellRef row(const UITableViewRef& table, NSInteger index) {
        return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(index, 0));
    }

    std::shared_ptr<UINavigationController> nav;
    // Held by the fixture, so the delegate outlives the chooser's use of it however the chooser
    // refers to it.
    std::shared_ptr<TopicChooserListener> listener = alloc<TopicChooserListener>();
};

TEST_F(TopicsTest, TheChooserMarksTheSelectedTopicOnly) {
    login();
    answer("/Post/getPostCategories", threeTopics());
    struct Case {
        // Ids 0 and 9 match no topic in the answer and mark nothing. Id 2 sits in row 1, and id 3
        // in row 2, which is the topic whose id came as a string.
        std::int64_t selected;
        int markedRow;  // -1: none
    } cases[] = {{0, -1}, {2, 1}, {3, 2}, {9, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        auto chooser = showChooser(c.selected);
        EXPECT_EQ(chooser->title(), "选择结伴主题");
        ASSERT_EQ(chooser->dataSource().size(), 3u);
        const char* titles[] = {"# 周末出游 #", "# 上下班拼车 #", "# 长途结伴 #"};
        for (int i = 0; i < 3; ++i) {
            auto cell = row(chooser->tableView(), i);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->textLabel()->text(), titles[i]);
            // With id 3, markedRow is 2, so this is true for the last row alone; with -1 it is
            // true for no row. The check mark and the accent colour are both compared with it, so
            // they cannot drift apart.
            const bool marked = i == c.markedRow;
            EXPECT_EQ(cell->accessoryType(), marked ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone) << i;
            EXPECT_TRUE(cell->textLabel()->textColor()->isEqual((marked ? KLPalette::accent() : KLPalette::textMain()).get())) << i;
            EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyleNone);
        }
        // Without the pop the next case's chooser would be stacked on this one, whose rows carry
        // the same texts.
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
    const auto forms = sent("/Post/getPostCategories");
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(text(forms.front()["user_cid"]), "u-7");
}

TEST_F(TopicsTest, ATapHandsTheTopicToTheDelegateAndTheChooserStays) {
    login();
    answer("/Post/getPostCategories", threeTopics());
    // Starts with topic 1 marked, so that the tap on topic 3 has to move the mark from row 0 to
    // row 2 and not merely add one.
    auto chooser = showChooser(1);
    tap("# 长途结伴 #");
    ui.settle();
    ASSERT_EQ(listener->chosen.size(), 1u);
    EXPECT_EQ(listener->chosen[0]->_id, 3) << "an id sent as digits";
    EXPECT_EQ(listener->chosen[0]->title, "长途结伴");
    EXPECT_EQ(nav->topViewController(), chooser) << "the chooser never closes itself";
    // The tapped row now carries the mark, the first one lost it.
    EXPECT_EQ(row(chooser->tableView(), 2)->accessoryType(), UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(row(chooser->tableView(), 0)->accessoryType(), UITableViewCellAccessoryNone);
}

TEST_F(TopicsTest, AnEmptyOrFailedListLeavesTheChooserBlankWithoutAMessage) {
    login();
    struct Case {
        const char* name;
        Json reply;
    } cases[] = {{"empty", topicsReply(Json::array())},
                 {"failed", Json{{"code", 215}, {"message", "出错了"}}},
                 {"no list", Json{{"code", 0}, {"message", ""}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net().clearLog();
        answer("/Post/getPostCategories", c.reply);
        auto chooser = showChooser(0);
        EXPECT_TRUE(chooser->dataSource().empty());
        EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), 0);
        EXPECT_FALSE(shows("出错了"));
        EXPECT_FALSE(shows("没有发现任何主题哦"));
        EXPECT_FALSE(UIView_Loading::loadingView(chooser->contentView())) << "the loading overlay goes in every case";
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
    // Checked once after the loop, so a toast raised by one of the three answers fails here
    // without naming its case.
    EXPECT_TRUE(toasts().empty());
}

TEST_F(TopicsTest, TheTopicPageListsTopicsAndOpensTheirPosts) {
    login();
    answer("/Post/getPostCategories", threeTopics());
    // The posts' answer is prepared now because the tap further down opens a list that asks for
    // it.
    answer("/Post/searchPosts", socialtest::postPage(0));
    auto page = alloc<KLTopicController>();
    page->init();
    push(page);
    ASSERT_EQ(page->dataSource().size(), 3u);
    EXPECT_TRUE(shows("周末出游"));
    EXPECT_TRUE(shows("通勤"));
    // Passes both when the empty view was not made and when it exists but is hidden.
    EXPECT_FALSE(page->emptyView() && !page->emptyView()->isHidden());
    auto cell = std::dynamic_pointer_cast<KLTopicCell>(row(page->tableView(), 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size.height, KLTopicCell::kHeight);
    // The cell holds its image view weakly; locking it keeps the view alive for the checks.
    auto image = cell->topicImgView.lock();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->layer()->cornerRadius(), image->bounds().size.width / 2);

    tap("长途结伴");
    auto list = std::dynamic_pointer_cast<KLTopicListController>(nav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->topicString(), "长途结伴");
    EXPECT_EQ(list->category_id(), 3);
    // The list's title has no blanks inside the # signs, unlike the chooser's rows ("# 长途结伴 #").
    EXPECT_EQ(list->title(), "#长途结伴#");
}

TEST_F(TopicsTest, TheTopicPageEmptyFailedAndLoggedOut) {
    struct Case {
        const char* name;
        bool loggedIn;
        Json reply;
        bool asks;
        bool tip;
    } cases[] = {{"logged out", false, threeTopics(), false, false},
                 {"empty list", true, topicsReply(Json::array()), true, true},
                 {"failed", true, Json{{"code", 500}, {"message", "服务器忙"}}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the check of `asks` sees this page's requests and not those of
        // the case before.
        net().clearLog();
        if (c.loggedIn) login();
        answer("/Post/getPostCategories", c.reply);
        auto page = alloc<KLTopicController>();
        page->init();
        push(page);
        EXPECT_EQ(!sent("/Post/getPostCategories").empty(), c.asks);
        EXPECT_TRUE(page->dataSource().empty());
        EXPECT_EQ(shows(KLTopicController::kEmptyTip), c.tip);
        EXPECT_FALSE(shows("服务器忙"));
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
    EXPECT_TRUE(toasts().empty());
}

TEST_F(TopicsTest, ThePublishFormsTopicRowGoesThroughTheChooser) {
    login();
    answer("/Post/getPostCategories", threeTopics());
    answer("/Post/searchPosts", socialtest::postPage(0));
    // A topic's list presets its topic, and the row still opens the chooser on it.
    auto list = alloc<KLTopicListController>();
    list->init();
    list->setTopicString("上下班拼车");
    list->setCategory_id(2);
    push(list);
    // Opens the publish form on the same navigation, carrying over the id and title set on the
    // list above.
    list->addPost();
    ui.settle();
    auto form = std::dynamic_pointer_cast<KLPostPublishController>(nav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->topicRow()->text(), "# 上下班拼车 #");
    EXPECT_EQ(form->model()->selectedID, 2);

    tap("# 上下班拼车 #");
    ui.settle();
    settle();
    ui.settle();
    auto chooser = std::dynamic_pointer_cast<KLTopicChooseController>(nav->topViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->selectedID(), 2);
    // The form itself is the delegate. This is why the choice below both changes the form's row
    // and closes the chooser, which stayed open with the recording listener.
    EXPECT_EQ(chooser->delegate(), std::dynamic_pointer_cast<KLTopicChooseControllerDelegate>(form));
    EXPECT_EQ(row(chooser->tableView(), 1)->accessoryType(), UITableViewCellAccessoryCheckmark);

    tap("# 周末出游 #");
    ui.settle();
    EXPECT_EQ(nav->topViewController(), form) << "the form closes the chooser";
    EXPECT_EQ(form->topicRow()->text(), "# 周末出游 #");
    EXPECT_EQ(form->model()->selectedID, 1);
    EXPECT_EQ(form->model()->category, "周末出游");

    // A topic fixed for good: the row opens nothing.
    form->setCategoryChangable(3, "长途结伴", false);
    // The false passed just before makes the row inert; with true, as in a choice the user may
    // change, the same tap would lead to the chooser.
    tap("# 长途结伴 #");
    ui.settle();
    EXPECT_EQ(nav->topViewController(), form);
}

}  // namespace
