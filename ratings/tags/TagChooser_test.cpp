// The impression tag chooser against a scripted peer: the load (prompt, order, add button,
// refusals and messages), approving and withdrawing, the limit of three, the rules for a new
// tag, removing an added tag, and the height the rating screen sizes itself by.

#include "shell/session/AccountTestFixture_test.h"

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "ratings/tags/KLImpressionTagsViewController.h"

namespace {

// Records the delegate calls as one text each, in the order they come, so a test can compare a
// whole sequence such as "tag 靠谱" followed by "reload". Tests clear events after the load when
// only the effect of a tap matters.
class ChooserRecorder : public NSObject, public KLImpressionTagsViewControllerDelegate {
public:
    void clickTag(const KLImpressionTagModelRef& model) override { events.push_back("tag " + model->tagContent()); }
    void clickDeleteTag(const KLImpressionTagModelRef& model) override { events.push_back("delete " + model->tagContent()); }
    void clickAddTag() override { events.push_back("add"); }
    void reloadTagsDataFinish() override { events.push_back("reload"); }
    std::vector<std::string> events;
};

// Five elements, one of them without a name and one with its count as the text "2". Four tags
// remain usable, and their counts already descend (3, 2, 1, 1), so the expected order is the order
// of the reply.
constexpr const char* kThreeTags =
    R"({"code":0,"tags":[{"name":"靠谱","approve_count":3},{"name":"准时","approve_count":"2"},{"approve_count":9},)"
    R"({"name":"健谈","approve_count":1},{"name":"安静","approve_count":1}]})";

// The host and the recorder are members, so they outlive openChooser and stay readable for the
// rest of the test.
class TagChooserTest : public kelotest::AccountTest {
protected:
    // The chooser embedded in a host screen, as the rating screen does.
    std::shared_ptr<KLImpressionTagsViewController> openChooser(const std::string& reply) {
        // The session comes first because the load sends the logged-in user's cid: "C950" here is
        // the user_cid the first test looks for in the request.
        KLAuth::saveSession("C950", "tk-950");
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "C950"}, {"phone", "13800000050"}});
        // Scripted before the chooser exists, so that the load it starts finds its reply waiting.
        answer("/User/getUserTags", reply);
        host = alloc<KLBaseController>();
        host->init();
        host->setTitle("评价");
        nav->pushViewController(host, false);
        ui.settle();
        auto board = UIStoryboard::storyboardWithName("KLImpressionTag", nullptr);
        auto chooser = std::dynamic_pointer_cast<KLImpressionTagsViewController>(
            board ? board->instantiateViewControllerWithIdentifier("KLImpressionTagsViewController") : nullptr);
        // A missing storyboard and a controller of another class both end up as null here. ASSERT
        // cannot be used in a function that returns a value, so the failure is noted and null
        // returned, and each test asserts the result before using it.
        EXPECT_TRUE(chooser);
        if (!chooser) return nullptr;
        recorder = alloc<ChooserRecorder>();
        // The rated user, the target and the delegate are set before view() is first asked for, so
        // a load begun while the view is set up already has them. "D77" must come back as
        // query_cid in the request.
        chooser->setQuery_cid("D77");
        chooser->setTargetVC(host);
        chooser->setDelegate(recorder);
        host->addChildViewController(chooser);
        auto view = chooser->view();
        view->setFrame(CGRectMake(0, 0, 375, 400));
        host->contentView()->addSubview(view);
        EXPECT_TRUE(waitForRequests("/User/getUserTags", 1));
        settleReplies();
        return chooser;
    }
    // Each model becomes "name count", so one comparison covers the order, the names and the
    // counts together.
    std::vector<std::string> shownTags(const std::shared_ptr<KLImpressionTagsViewController>& chooser) const {
        std::vector<std::string> out;
        for (const auto& m : *chooser->tagModels()) out.push_back(m->tagContent() + " " + std::to_string(m->tagAgreedTimes()));
        return out;
    }
    // Types into the input bar and confirms.
    void enterTag(const std::shared_ptr<KLImpressionTagsViewController>& chooser, const std::string& text) {
        auto input = chooser->addTagInputController();
        // Leaves only this helper when it fails; the calling test goes on with its next line.
        ASSERT_TRUE(input);
        input->inputTextView()->setText(text);
        input->confirmed();
        ui.settle();
    }
    std::shared_ptr<KLBaseController> host;
    std::shared_ptr<ChooserRecorder> recorder;
};

TEST_F(TagChooserTest, LoadsTheRatedUsersTagsMostApprovedFirstWithTheAddButton) {
    auto chooser = openChooser(kThreeTags);
    ASSERT_TRUE(chooser);
    auto form = sent("/User/getUserTags").at(0);
    EXPECT_EQ(form["user_cid"].stringValue(), "C950");
    EXPECT_EQ(form["query_cid"].stringValue(), "D77");
    EXPECT_EQ(form["sort_by"].stringValue(), "approve_desc");
    EXPECT_EQ(chooser->tagTitleLabel()->text(), "基于大家对Ta的印象点击标签认可吧！");
    // The element without a name is skipped; a count given as text is read.
    EXPECT_EQ(shownTags(chooser), (std::vector<std::string>{"靠谱 3", "准时 2", "健谈 1", "安静 1"}));
    EXPECT_EQ(chooser->allTagsDic().size(), 4u);
    EXPECT_TRUE(chooser->tagsDic().empty());
    EXPECT_TRUE(chooser->tagsView()->isAdd());
    // Compares the pointers and not the contents: a change made through the chooser is seen by the
    // view without copying the list.
    EXPECT_EQ(chooser->tagsView()->tagModels(), chooser->tagModels()) << "one list, shared";
    EXPECT_TRUE(shows("+ 添加标签"));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"reload"});
    EXPECT_TRUE(toasts().empty()) << "no message, no toast";
    // Only the lower bound is checked, since the real height depends on how the tags wrap. The
    // test without tags pins the bound itself at exactly 267.
    EXPECT_GE(chooser->getTagsViewHeight(), 267);
    EXPECT_EQ(chooser->tagsViewHeight(), chooser->getTagsViewHeight());
    shot("impression_tag_chooser.png");
}

TEST_F(TagChooserTest, NoTagsInvitesTheFirstAndAMessageIsToastedEvenOnSuccess) {
    auto chooser = openChooser(R"({"code":0,"message":"没有更多","tags":[]})");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->tagTitleLabel()->text(), "争做第一个给Ta贴标签的人吧！");
    EXPECT_TRUE(chooser->tagModels()->empty());
    // The add button counts as an item of its own: no tags plus the button make 1, whereas the
    // failed load below has neither and gives 0.
    EXPECT_EQ(chooser->tagsView()->collectionView()->numberOfItemsInSection(0), 1) << "only the add button";
    EXPECT_EQ(lastToast(), "没有更多");
    EXPECT_DOUBLE_EQ(chooser->getTagsViewHeight(), 267) << "never less";
}

TEST_F(TagChooserTest, AFailedLoadShowsTheMessageAndNoAddButton) {
    auto chooser = openChooser(R"({"code":214,"message":"用户不存在"})");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(lastToast(), "用户不存在");
    EXPECT_FALSE(chooser->tagsView()->isAdd());
    EXPECT_EQ(chooser->tagsView()->collectionView()->numberOfItemsInSection(0), 0);
    EXPECT_FALSE(shows("+ 添加标签"));
    EXPECT_NE(chooser->tagTitleLabel()->text(), "争做第一个给Ta贴标签的人吧！") << "the prompt stays";
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(sent("/User/getUserTags").size(), 1u) << "no retry";
}

TEST_F(TagChooserTest, ApprovalsCountOnceAndStopAtThree) {
    auto chooser = openChooser(kThreeTags);
    ASSERT_TRUE(chooser);
    // Drops the "reload" left by the load, so that the sequence below comes from the tap alone.
    recorder->events.clear();
    // Tags are found by their full text, count included, so the text to tap changes with every
    // approval: "靠谱 3" is "靠谱 4" the next time.
    tap(ViewQuery::text("靠谱 3"));
    ui.settle();
    EXPECT_EQ(shownTags(chooser)[0], "靠谱 4");
    EXPECT_TRUE(shows("靠谱 4"));
    EXPECT_EQ(chooser->tagModels()->at(0)->controlStyle(), 1);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"tag 靠谱", "reload"}));

    // Tapped again: back to the server's count.
    tap(ViewQuery::text("靠谱 4"));
    ui.settle();
    EXPECT_EQ(shownTags(chooser)[0], "靠谱 3");
    EXPECT_FALSE(chooser->tagModels()->at(0)->alreadyAgreed());
    EXPECT_TRUE(chooser->tagsDic().empty());

    // The first tag is back at 3 after being withdrawn, so all three still show the server's
    // counts and each tap is an approval. This fills the limit exactly.
    for (const char* text : {"靠谱 3", "准时 2", "健谈 1"}) tap(ViewQuery::text(text));
    ui.settle();
    EXPECT_EQ(chooser->tagsDic().size(), 3u);
    // A fourth tap, the add button and a confirmed input all meet the limit.
    waitForToast();
    tap(ViewQuery::text("安静 1"));
    ui.settle();
    EXPECT_EQ(lastToast(), "每次最多认可或贴3个标签哦");
    EXPECT_EQ(shownTags(chooser)[3], "安静 1");
    EXPECT_EQ(chooser->tagsDic().count("安静"), 0u);
    KLNotifyViewManager::defaultManager()->hideNotify();
    // The same message is expected a second time, which lastToast alone could not tell from the
    // earlier one. The number of toasts shows that a new one was made.
    const auto before = toasts().size();
    chooser->clickAddTag();
    EXPECT_EQ(toasts().size(), before + 1);
    EXPECT_EQ(lastToast(), "每次最多认可或贴3个标签哦");
    EXPECT_FALSE(chooser->addTagInputController()) << "no input bar past the limit";

    // Withdrawing one makes room again.
    waitForToast();
    // The tag came with 2 and was approved above, hence the 3. Tapping it again takes the
    // approvals from three to two, which lets the next tap on another tag through.
    tap(ViewQuery::text("准时 3"));
    ui.settle();
    EXPECT_EQ(chooser->tagsDic().size(), 2u);
    tap(ViewQuery::text("安静 1"));
    ui.settle();
    EXPECT_EQ(chooser->tagsDic().count("安静"), 1u);
    EXPECT_EQ(shownTags(chooser)[3], "安静 2");
}

TEST_F(TagChooserTest, NewTagsFollowTheRulesInOrder) {
    auto chooser = openChooser(kThreeTags);
    ASSERT_TRUE(chooser);
    waitForToast();
    tap(ViewQuery::text("+ 添加标签"));
    ui.settle();
    auto input = chooser->addTagInputController();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->placeHolder(), "每个标签最多10个字符哦");
    EXPECT_EQ(input->maxLength(), 10);
    EXPECT_EQ(input->hostController(), host) << "shown in the embedding screen";
    EXPECT_EQ(recorder->events.back(), "add");

    // The cases run in order on one chooser, with the refused ones first so that the list stays at
    // its four loaded tags. Blanks, semicolons and line breaks are dropped before the rules apply:
    // " 靠;谱\n " becomes "靠谱" and is a duplicate, and "一二三四五;六七八九十\n" has twelve characters typed
    // but ten left, so it passes. Eleven real characters are refused.
    struct Case {
        std::string typed;
        std::string toast;  // empty: accepted
        std::string added;
    } const cases[] = {
        {"  \n ", "标签内容不能为空哦！", ""},
        {";\n;", "标签内容不能为空哦！", ""},
        {"一二三四五六七八九十一", "每个标签最多10个字符哦", ""},
        {"靠谱", "该标签已存在了哦", ""},
        {" 靠;谱\n ", "该标签已存在了哦", ""},
        {"一二三四五;六七八九十\n", "", "一二三四五六七八九十"},
        {"爱\r\n聊天", "", "爱聊天"},
    };
    for (const Case& c : cases) {
        KLNotifyViewManager::defaultManager()->hideNotify();
        const auto before = toasts().size();
        const auto count = chooser->tagModels()->size();
        // A bar that still has a host is used again for the next case; one without a host is
        // brought up afresh first.
        if (!chooser->addTagInputController()->hostController()) chooser->clickAddTag();
        ui.settle();
        enterTag(chooser, c.typed);
        if (c.toast.empty()) {
            EXPECT_EQ(toasts().size(), before) << c.typed;
            ASSERT_EQ(chooser->tagModels()->size(), count + 1) << c.typed;
            // New tags go to the front of the list, ahead of the loaded ones, and start with the
            // user's own approval as a count of 1.
            auto added = chooser->tagModels()->front();
            EXPECT_EQ(added->tagContent(), c.added);
            EXPECT_EQ(added->tagAgreedTimes(), 1);
            EXPECT_EQ(added->controlMode(), 1) << "an added tag carries its delete badge";
            EXPECT_FALSE(added->agreeEnabled());
            EXPECT_EQ(chooser->tagsDic().count(c.added), 1u);
        } else {
            EXPECT_EQ(lastToast(), c.toast) << c.typed;
            EXPECT_EQ(chooser->tagModels()->size(), count) << c.typed;
        }
    }
    // Two of the seven cases were accepted. That is below the limit of three, so the limit never
    // decides a case above.
    EXPECT_EQ(chooser->tagsDic().size(), 2u);
}

TEST_F(TagChooserTest, ARemovedAddedTagCanBeAddedAgain) {
    auto chooser = openChooser(kThreeTags);
    ASSERT_TRUE(chooser);
    chooser->clickAddTag();
    ui.settle();
    enterTag(chooser, "热心");
    ASSERT_EQ(chooser->tagModels()->front()->tagContent(), "热心");
    ui.settle();
    recorder->events.clear();
    waitForToast();
    tap(ViewQuery::text("热心 1"));  // in deleting mode every touch goes to the badge
    ui.settle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"delete 热心", "reload"}));
    // The name must leave both maps. The second round below shows the result: the same text is
    // accepted again and not refused as an existing tag.
    EXPECT_EQ(chooser->tagsDic().count("热心"), 0u);
    EXPECT_EQ(chooser->allTagsDic().count("热心"), 0u);
    EXPECT_EQ(chooser->tagModels()->front()->tagContent(), "靠谱");
    EXPECT_FALSE(shows("热心 1"));

    chooser->clickAddTag();
    ui.settle();
    enterTag(chooser, "热心");
    EXPECT_EQ(chooser->tagModels()->front()->tagContent(), "热心");
    EXPECT_EQ(chooser->tagsDic().count("热心"), 1u);
}

}  // namespace
