// Style tags: the grid of one dimension (layout, the limit of two, preselection), the chooser
// against a scripted peer (dimensions, stored tags, "保存" and the stored text it hands back,
// refusals) and the read-only chips.

#include "shell/session/AccountTestFixture_test.h"

#include "core/model/StylishEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "profile/editor/KLMyStyleViewController.h"
#include "profile/editor/KLStyleTagsView.h"
#include "profile/editor/KLStylesView.h"
#include "ui/KLBarButtonItem.h"

namespace {

std::shared_ptr<StylishEntity> styleTag(std::int32_t id, std::int32_t type, const std::string& content) {
    auto tag = std::make_shared<StylishEntity>();
    tag->_id = id;
    tag->type = type;
    tag->content = content;
    return tag;
}

// All five options belong to type 1 and have the ids 1 to 5, so a tag with another id but the same
// text shows which of the two is compared.
KLStyleTagsView::Tags fiveOptions() {
    return {styleTag(1, 1, "文艺"), styleTag(2, 1, "运动"), styleTag(3, 1, "宅"), styleTag(4, 1, "吃货"), styleTag(5, 1, "旅行")};
}

// Keeps each text the chooser hands back, in order. An empty list means that the chooser never
// reported a choice.
class StyleChoiceRecorder : public NSObject, public KLMyStyleViewControllerDelegate {
public:
    void comitBtnClickStylishes(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class StyleTagsTest : public kelotest::AccountTest {
protected:
    // Gives one flag per option in grid order. The blank filler button is not part of buttons(),
    // so five options give five flags.
    static std::vector<bool> enabled(const std::shared_ptr<KLStyleTagsView>& grid) {
        std::vector<bool> out;
        for (const auto& b : grid->buttons()) out.push_back(b->isEnabled());
        return out;
    }
    static std::vector<bool> selected(const std::shared_ptr<KLStyleTagsView>& grid) {
        std::vector<bool> out;
        for (const auto& b : grid->buttons()) out.push_back(b->isSelected());
        return out;
    }
    static std::vector<std::string> titles(const std::shared_ptr<KLStyleTagsView>& grid) {
        std::vector<std::string> out;
        for (const auto& b : grid->buttons()) out.push_back(b->titleForState(UIControlStateNormal));
        return out;
    }

    // Opens the chooser on the stored text and returns once the reply to its list request has been
    // handled. The caller has to script that reply with answer() beforehand. The stored text and
    // the delegate are set before the screen is presented.
    std::shared_ptr<KLMyStyleViewController> openChooser(const std::string& stored) {
        KLAuth::saveSession("C930", "tk-930");
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "C930"}, {"phone", "13800000030"}});
        // A fresh recorder for each opening keeps the texts of an earlier chooser out of the
        // checks.
        recorder = alloc<StyleChoiceRecorder>();
        auto chooser = alloc<KLMyStyleViewController>();
        chooser->init();
        chooser->setStylishesStr(stored);
        chooser->setDelegate(recorder);
        // The count is taken before presenting, so a second opening in the same test waits for its
        // own request and is not satisfied by the first one.
        const std::size_t before = sent("/User/getStylishList").size();
        auto wrapper = alloc<KLBaseNavigationController>();
        wrapper->initWithRootViewController(chooser);
        nav->presentViewController(wrapper, false);
        EXPECT_TRUE(waitForRequests("/User/getStylishList", before + 1));
        settleReplies();
        return chooser;
    }

    // Held by the fixture so that the texts can still be read after the chooser has closed.
    std::shared_ptr<StyleChoiceRecorder> recorder;
};

TEST_F(StyleTagsTest, GridLaysOutTwoPerRowWithABlankFiller) {
    auto grid = KLStyleTagsView::tagsWithOptionAryAndSelectedTags(fiveOptions(), {});
    // Five options need three rows of 44, with 1-point lines above, between and below them: 132 +
    // 4 = 136.
    EXPECT_EQ(grid->frame().size, CGSizeMake(375, 136));
    ASSERT_EQ(grid->buttons().size(), 5u);
    // Two columns share 375 less three 1-point lines, which gives 186 each, so the second column
    // starts at 188. Rows step by 45, which puts the third at 91.
    const CGFloat w = (375 - 3) / 2.0;
    EXPECT_EQ(grid->buttons()[0]->frame(), CGRectMake(1, 1, w, 44));
    EXPECT_EQ(grid->buttons()[1]->frame(), CGRectMake(w + 2, 1, w, 44));
    EXPECT_EQ(grid->buttons()[4]->frame(), CGRectMake(1, 91, w, 44));
    EXPECT_EQ(grid->subviews().size(), 6u) << "a blank button fills the last row";
    EXPECT_EQ(enabled(grid), std::vector<bool>(5, true));

    // Without options there is no row to complete, so not even the filler is created.
    auto empty = KLStyleTagsView::tagsWithOptionAryAndSelectedTags({}, {});
    EXPECT_TRUE(empty->subviews().empty());
}

TEST_F(StyleTagsTest, TwoChosenDisableTheRestUntilOneIsUnchosen) {
    auto grid = KLStyleTagsView::tagsWithOptionAryAndSelectedTags(fiveOptions(), {});
    auto b = grid->buttons();
    grid->btnDidClicked(b[0]);
    EXPECT_EQ(enabled(grid), std::vector<bool>(5, true));
    grid->btnDidClicked(b[3]);
    // The two chosen buttons stay enabled, since otherwise neither could be unchosen to free the
    // others.
    EXPECT_EQ(enabled(grid), (std::vector<bool>{true, false, false, true, false}));
    EXPECT_EQ(grid->selectedNum(), 2);
    ASSERT_EQ(grid->selectingTagsAry().size(), 2u);
    EXPECT_EQ(grid->selectingTagsAry()[1]->content, "吃货");
    grid->btnDidClicked(b[0]);
    EXPECT_EQ(enabled(grid), std::vector<bool>(5, true));
    EXPECT_EQ(grid->selectingTagsAry().size(), 1u);
}

TEST_F(StyleTagsTest, GridPreselectsByText) {
    struct Row {
        const char* name;
        KLStyleTagsView::Tags chosen;
        std::vector<bool> selected;
        std::vector<bool> enabled;
    };
    // The ids 90 and 91 match no option, so a selection can only come from equal text. Two matches
    // reach the limit at once and disable the other three, while a text that no option has does
    // not count towards it.
    const Row rows[] = {
        {"two of its own", {styleTag(90, 1, "宅"), styleTag(91, 1, "旅行")},
         {false, false, true, false, true}, {false, false, true, false, true}},
        {"one", {styleTag(90, 1, "运动")}, {false, true, false, false, false}, std::vector<bool>(5, true)},
        {"none matching", {styleTag(90, 1, "摄影")}, std::vector<bool>(5, false), std::vector<bool>(5, true)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto grid = KLStyleTagsView::tagsWithOptionAryAndSelectedTags(fiveOptions(), row.chosen);
        EXPECT_EQ(selected(grid), row.selected);
        EXPECT_EQ(enabled(grid), row.enabled);
    }
}

TEST_F(StyleTagsTest, ChooserShowsDimensionsAndHandsBackTheChosenText) {
    // The types are interleaved so that the grouping shows: type 1 gets ids 1 and 3, type 2 gets 2
    // and 6, and type 3 gets 4, each in the order of the reply.
    answer("/User/getStylishList",
           R"({"code":0,"message":"","list":[{"id":1,"type":1,"content":"文艺"},{"id":2,"type":2,"content":"早起"},)"
           R"({"id":3,"type":1,"content":"运动"},{"id":4,"type":3,"content":"安静"},{"id":5,"type":4,"content":"隐藏"},)"
           R"({"id":6,"type":2,"content":"夜猫"}]})");
    auto chooser = openChooser(R"([{"id":6,"type":2,"content":"夜猫"},{"id":5,"type":4,"content":"隐藏"}])");
    EXPECT_EQ(sent("/User/getStylishList").back()["user_cid"].stringValue(), "C930");
    EXPECT_TRUE(shows("我的范儿"));
    EXPECT_TRUE(shows("每个维度最多可以选择2个标签哦！"));
    ASSERT_TRUE(chooser->styleTagsView3());
    EXPECT_EQ(titles(chooser->styleTagsView1()), (std::vector<std::string>{"文艺", "运动"}));
    EXPECT_EQ(titles(chooser->styleTagsView2()), (std::vector<std::string>{"早起", "夜猫"}));
    EXPECT_EQ(titles(chooser->styleTagsView3()), (std::vector<std::string>{"安静"}));
    EXPECT_FALSE(shows("隐藏")) << "a fourth type is never shown";
    EXPECT_EQ(selected(chooser->styleTagsView2()), (std::vector<bool>{false, true}));
    EXPECT_EQ(chooser->originalTags().size(), 2u) << "the stored fourth-type tag stays in the original list";
    // Grid tops: 50, then 15 below each; content height the last bottom plus 80.
    EXPECT_EQ(chooser->styleTagsView1()->frame().origin.y, 50);
    // The first grid has a single row, 44 plus two 1-point lines, so it is 46 high and the second
    // grid starts at 111.
    EXPECT_EQ(chooser->styleTagsView2()->frame().origin.y, 50 + 46 + 15);
    EXPECT_EQ(chooser->contentSrollView()->contentSize().height, CGRectGetMaxY(chooser->styleTagsView3()->frame()) + 80);
    EXPECT_FALSE(chooser->saveItem()->isEnabled());
    shot("style_chooser.png");

    // Unchoosing the only tag keeps "保存" off; choosing enables it.
    chooser->styleTagsView2()->btnDidClicked(chooser->styleTagsView2()->buttons()[1]);
    EXPECT_FALSE(chooser->saveItem()->isEnabled());
    // The tags are pressed in the order type 3, 1, 2, which differs from the order expected in the
    // saved text.
    press("安静");
    press("运动");
    press("夜猫");
    EXPECT_TRUE(chooser->saveItem()->isEnabled());
    chooser->saveMyStylies();
    // The dismissal has to finish before the test can expect that nothing is presented any more.
    ui.settle();
    EXPECT_EQ(lastToast(), "保存成功");
    ASSERT_EQ(recorder->texts.size(), 1u);
    // The text is ordered by dimension and not by the order of the presses. The stored tag of type
    // 4 is left out, because no grid shows it.
    EXPECT_EQ(recorder->texts[0],
              R"([{"id":3,"type":1,"content":"运动"},{"id":6,"type":2,"content":"夜猫"},{"id":4,"type":3,"content":"安静"}])");
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(StyleTagsTest, ChooserWithBadStoredTextOrARefusal) {
    answer("/User/getStylishList", R"({"code":0,"list":[{"id":1,"type":1,"content":"文艺"}]})");
    auto chooser = openChooser("not json [");
    ASSERT_TRUE(chooser->styleTagsView1());
    // Stored text that cannot be parsed counts as no tags: the grid is still built from the reply,
    // with nothing selected.
    EXPECT_EQ(selected(chooser->styleTagsView1()), std::vector<bool>{false});
    EXPECT_TRUE(chooser->originalTags().empty());
    // Cancelling closes the chooser without calling the delegate. It also frees the navigation
    // controller to present the second chooser below.
    press("取消");
    ui.settle();
    EXPECT_TRUE(recorder->texts.empty());

    // This reply replaces the one scripted above for the same path. With a code other than 0 the
    // server's message appears as a toast, no grid is built and saving stays off.
    answer("/User/getStylishList", R"({"code":215,"message":"参数错误"})");
    chooser = openChooser("");
    EXPECT_EQ(lastToast(), "参数错误");
    EXPECT_FALSE(chooser->styleTagsView1());
    EXPECT_FALSE(chooser->saveItem()->isEnabled());
}

TEST_F(StyleTagsTest, ReadOnlyChipsFourToALine) {
    std::vector<std::shared_ptr<StylishEntity>> tags;
    for (int i = 0; i < 5; ++i) tags.push_back(styleTag(i, 1, "标签" + std::to_string(i)));
    struct Row {
        std::size_t count;
        CGFloat height;
    };
    // A line is 21 high and lines step by 28, so five tags on two lines need 28 + 21 = 49. Without
    // tags the view takes no height at all.
    for (const Row row : {Row{0, 0}, Row{1, 21}, Row{4, 21}, Row{5, 49}})
        EXPECT_EQ(KLStylesView::heightOfViewByStyleEntities({tags.begin(), tags.begin() + static_cast<long>(row.count)}), row.height)
            << row.count;

    auto view = alloc<KLStylesView>();
    view->initWithFrame(CGRectMake(0, 0, 300, 49));
    view->updateViewWithStyleEntities(tags);
    ASSERT_EQ(view->subviews().size(), 5u);
    std::vector<CGPoint> centres;
    for (const auto& sub : view->subviews()) centres.push_back(sub->center());
    // Four on the first line centred on 150 (an even line's middle chip sits 29 right of it).
    EXPECT_EQ(centres[0], CGPointMake(150 + 29 - 116, 10.5));
    // The outer centres are 63 and 237, three steps of 58 apart, each step being a chip of 53 and
    // a gap of 5.
    EXPECT_EQ(centres[3], CGPointMake(150 + 29 + 58, 10.5));
    // The fifth chip is alone on its line, and an odd line has its middle chip exactly on the
    // centre.
    EXPECT_EQ(centres[4], CGPointMake(150, 28 + 10.5));
    EXPECT_EQ(view->subviews()[0]->frame().size, CGSizeMake(53, 21));

    // An update replaces the earlier chips, so an empty list clears the view.
    view->updateViewWithStyleEntities({});
    EXPECT_TRUE(view->subviews().empty());
}

TEST_F(StyleTagsTest, StoredTextRoundTrip) {
    // The bare 3 is not an object and is skipped, while the tags around it keep their order.
    const auto tags = StylishEntity::entitiesFromStoredText(R"([{"id":2,"type":1,"content":"文艺"},3,{"id":9,"type":2,"content":"早起"}])");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(StylishEntity::storedTextOf(tags), R"([{"id":2,"type":1,"content":"文艺"},{"id":9,"type":2,"content":"早起"}])");
    // Valid JSON that is not an array gives an empty list, just as text without any JSON does.
    EXPECT_TRUE(StylishEntity::entitiesFromStoredText(R"({"id":2})").empty());
    EXPECT_TRUE(StylishEntity::entitiesFromStoredText("").empty());
}

}  // namespace
