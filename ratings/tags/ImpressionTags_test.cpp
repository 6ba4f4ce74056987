// Impression tags: the tag's text and size, deleting mode (one badge, one pulse, touches to
// the badge), long presses, the left-aligned chip lines, the cloud's heights and removals,
// and the owner's tag editor against a scripted peer (deletion only on code 0).

#include "shell/session/AccountTestFixture_test.h"

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/CALayer.h"
#include "ratings/tags/KLImpressionAllTagsView.h"
#include "ratings/tags/KLImpressionTagsFlowlayout.h"
#include "ratings/tags/KLMyImpressionTagsEditController.h"
#include "ui/KLLabel.h"

namespace {

// Builds the models in one shared vector. A cloud and its test then hold the same list, which is
// what lets the removal tests see the cloud's deletions in their own variable.
KLImpressionTagModelList tagList(const std::vector<std::pair<std::string, std::int64_t>>& tags) {
    auto list = std::make_shared<std::vector<KLImpressionTagModelRef>>();
    for (const auto& [text, count] : tags) list->push_back(makeImpressionTag(text, count));
    return list;
}

// Serves as the delegate of single tags and of the whole cloud, and writes each callback down as
// text, so one comparison checks what was called, for which tag and in what order.
class TagRecorder : public NSObject, public KLImpressionTagViewDelegate, public KLImpressionAllTagsViewDelegate {
public:
    void clickTag(const KLImpressionTagModelRef& model) override { events.push_back("tag " + model->tagContent()); }
    void clickDeleteTag(const KLImpressionTagModelRef& model) override { events.push_back("delete " + model->tagContent()); }
    void clickAddTag() override { events.push_back("add"); }
    void longPressOneTag(const std::shared_ptr<KLImpressionTagView>& view) override {
        events.push_back("press " + view->model()->tagContent());
    }
    std::vector<std::string> events;
};

class ImpressionTagsTest : public kelotest::AccountTest {
protected:
    // Starts from an empty frame and leaves the sizing to setModel, so the frame the tests read is
    // the one worked out from the tag's text.
    std::shared_ptr<KLImpressionTagView> tagView(const std::string& text, std::int64_t count) {
        auto view = alloc<KLImpressionTagView>();
        view->initWithFrame(CGRectZero);
        view->setModel(makeImpressionTag(text, count));
        return view;
    }
    // Settles the interface after the models are set, so the cells are there before a test looks
    // for them or taps them.
    std::shared_ptr<KLImpressionAllTagsView> cloudIn(const UIViewRef& parent, const KLImpressionTagModelList& models, CGFloat width) {
        auto cloud = alloc<KLImpressionAllTagsView>();
        cloud->initWithFrame(CGRectMake(15, 80, width, 400));
        parent->addSubview(cloud);
        cloud->setFrame(CGRectMake(15, 80, width, 400));
        cloud->setTagModels(models);
        ui.settle();
        return cloud;
    }
    // Asks the layout for the positions instead of the cells, because a collection view has no
    // cell for an item that is out of sight.
    static std::vector<CGRect> chipFrames(const std::shared_ptr<KLImpressionAllTagsView>& cloud, std::size_t count) {
        std::vector<CGRect> out;
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(cloud->collectionView()->layoutAttributesForItemAtIndexPath(
                NSIndexPath::indexPathForItemInSection(static_cast<NSInteger>(i), 0))->frame());
        return out;
    }
    // Each line starts at the left inset; each further chip 10 points after the one before.
    static void expectLeftAlignedLines(const std::vector<CGRect>& frames, CGFloat width) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_LE(CGRectGetMaxX(frames[i]), width) << i;
            // A chip starts a line when its y differs from that of the chip before it, so the
            // check relies on all chips of a line sharing one y. Wrapped chips must return to x 0;
            // the others must follow at exactly 10.
            if (i == 0 || frames[i].origin.y != frames[i - 1].origin.y) {
                EXPECT_EQ(frames[i].origin.x, 0) << "chip " << i << " starts a line";
            } else {
                EXPECT_DOUBLE_EQ(frames[i].origin.x, CGRectGetMaxX(frames[i - 1]) + 10) << "chip " << i;
            }
        }
    }
};

TEST_F(ImpressionTagsTest, TagTextsShowEveryDigitAndCountsUpToOneAreHidden) {
    struct Case {
        std::int64_t count;
        const char* text;
        // Whether the view reports its count as hidden. 1 is the last hidden count and 2 the first
        // that is not.
        bool hidden;
    } const cases[] = {{0, "靠谱 0", true}, {1, "靠谱 1", true}, {2, "靠谱 2", false}, {1234, "靠谱 1234", false}};
    for (const Case& c : cases) {
        auto view = tagView("靠谱", c.count);
        EXPECT_EQ(view->label()->text(), c.text);
        EXPECT_EQ(view->hideAgreedTimes(), c.hidden) << c.count;
        // The count stays in the text either way, and the size is the text's.
        const CGSize size = KLImpressionTagView::tagSizeWithModelHideAgreedTimes(view->model(), false);
        // The flag has no influence on the size, so turning it on or off cannot move the chips
        // around.
        EXPECT_EQ(size, KLImpressionTagView::tagSizeWithModelHideAgreedTimes(view->model(), true));
        EXPECT_EQ(view->frame().size, size) << c.count;
    }
    EXPECT_GT(KLImpressionTagView::tagSizeWithModelHideAgreedTimes(makeImpressionTag("靠谱", 1234), false).width,
              KLImpressionTagView::tagSizeWithModelHideAgreedTimes(makeImpressionTag("靠谱", 1), false).width);
    // An empty text gets a fixed 50 by 30 whatever its count, so the tag never shrinks to nothing.
    EXPECT_EQ(KLImpressionTagView::tagSizeWithModelHideAgreedTimes(makeImpressionTag("", 5), false), CGSizeMake(50, 30));
    auto empty = tagView("", 5);
    EXPECT_EQ(empty->frame().size, CGSizeMake(50, 30));
}

TEST_F(ImpressionTagsTest, DeletingModeTwiceGivesOneBadgeAndOnePulseAndTouchesGoToTheBadge) {
    auto view = tagView("准时", 2);
    // The tag has to be in the window, since the taps below look for it by its text on the screen.
    window->addSubview(view);
    view->setFrame(CGRectMake(40, 200, view->frame().size.width, view->frame().size.height));
    ui.settle();
    auto recorder = alloc<TagRecorder>();
    view->setDelegate(recorder);
    view->setAgreeEnabled(true);

    view->setControlMode(1);
    auto badge = view->deleteButton();
    ASSERT_TRUE(badge);
    auto pulse = view->layer()->animationForKey(kImpressionTagDeletingAnimationKey);
    ASSERT_TRUE(pulse);
    // Entering the mode again while already in it must change nothing: the badge and the animation
    // are compared by identity with those of the first call.
    view->setControlMode(1);
    EXPECT_EQ(view->deleteButton(), badge) << "no second badge";
    EXPECT_EQ(view->layer()->animationForKey(kImpressionTagDeletingAnimationKey), pulse) << "no second pulse while one runs";
    std::size_t badges = 0;
    // Counting the buttons also catches a second badge that was added while deleteButton went on
    // returning the first.
    for (const auto& sub : view->subviews()) badges += std::dynamic_pointer_cast<UIButton>(sub) ? 1 : 0;
    EXPECT_EQ(badges, 1u);
    EXPECT_EQ(view->model()->controlMode(), 1);
    // The badge is 15 wide and starts 10.5 before the right edge, so it sticks out of the tag by
    // 4.5 at the top and at the right, with its centre 3 inside the corner.
    EXPECT_EQ(badge->frame(), CGRectMake(view->frame().size.width - 10.5, -4.5, 15, 15));

    // A touch in the middle of the tag goes to the badge, not to the tag.
    const CGPoint middle = CGPointMake(view->bounds().size.width / 2, view->bounds().size.height / 2);
    // The badge does not cover this point, so the tag itself has to hand the touch over in
    // hitTest.
    EXPECT_EQ(view->hitTest(middle, nullptr), badge);
    // The tap lands on the text and still reports a deletion, which makes the whole tag the target
    // and not just the small badge.
    tap(ViewQuery::text("准时 2"));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"delete 准时"});

    // Leaving the mode takes away both the badge and the pulse, and touches reach the tag again:
    // the same tap now adds a "tag" event.
    view->setControlMode(0);
    EXPECT_FALSE(view->deleteButton());
    EXPECT_FALSE(view->layer()->animationForKey(kImpressionTagDeletingAnimationKey));
    EXPECT_EQ(view->model()->controlMode(), 0);
    EXPECT_EQ(view->hitTest(middle, nullptr), view);
    tap(ViewQuery::text("准时 2"));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"delete 准时", "tag 准时"}));
}

TEST_F(ImpressionTagsTest, ALongPressEditsEveryTagAllowingItOrReportsToTheCloud) {
    // Broadcast: every tag that allows long-press deletion enters deleting mode.
    auto pressed = tagView("靠谱", 3);
    auto other = tagView("健谈", 2);
    auto bystander = tagView("安静", 2);
    for (auto& v : {pressed, other}) {
        v->model()->setLongPressDeleteEnabled(true);
        // The permission was set on the model, so the model is set once more for the view to take
        // it over.
        v->setModel(v->model());
    }
    window->addSubview(pressed);
    // The handler is called directly without a recognizer. Only the pressed tag is in the window;
    // the other one follows because it listens for a notification, not because of its place among
    // the views.
    pressed->longPressed(nullptr);
    EXPECT_EQ(pressed->controlMode(), 1);
    EXPECT_EQ(other->controlMode(), 1);
    EXPECT_EQ(bystander->controlMode(), 0);
    other->setLongPressDeleteEnabled(false);
    // Puts the tag back to normal first, so that any reaction to the notification below would
    // show.
    other->setControlMode(0);
    NSNotificationCenter::defaultCenter()->postNotificationName(kImpressionTagEditingNotification, nullptr);
    EXPECT_EQ(other->controlMode(), 0) << "a tag that stopped allowing it no longer listens";

    // Reported (type 1): the cloud keeps one tag in editing, the earlier one goes back.
    auto models = tagList({{"靠谱", 3}, {"准时", 2}, {"健谈", 2}});
    for (auto& m : *models) m->setLongPressDeleteEnabled(true);
    auto cloud = cloudIn(window, models, 345);
    cloud->setLongPressType(1);
    // The first cells were made before the press type was set, so the models are set again to pass
    // it on to them.
    cloud->setTagModels(models);
    ui.settle();
    // Gives the tag view inside an item's cell, or null if that item has no cell on screen or one
    // of another class.
    auto cellView = [&](NSInteger item) {
        auto cell = std::dynamic_pointer_cast<KLImpressionTagCell>(
            cloud->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(item, 0)));
        return cell ? cell->tagView() : nullptr;
    };
    ASSERT_TRUE(cellView(0) && cellView(2));
    EXPECT_EQ(cellView(2)->longPressType(), 1);
    cellView(0)->longPressed(nullptr);
    // With type 1 the press goes to the cloud, which remembers the pressed view as the one being
    // edited. The models' modes show the result, since the cloud and the test share them.
    EXPECT_EQ(cloud->editingTagView(), cellView(0));
    EXPECT_EQ((*models)[0]->controlMode(), 1);
    EXPECT_EQ((*models)[1]->controlMode(), 0) << "reported presses are not broadcast";
    // A press on a second tag has to end the first one's editing before its own begins, so that
    // one tag at most is in the mode.
    cellView(2)->longPressed(nullptr);
    ui.settle();
    EXPECT_EQ((*models)[0]->controlMode(), 0);
    EXPECT_EQ((*models)[2]->controlMode(), 1);
    // Compared by model, which still holds if the item's cell was rebuilt in between.
    EXPECT_EQ(cloud->editingTagView()->model(), (*models)[2]);
}

TEST_F(ImpressionTagsTest, ChipsRunLeftAlignedAndANewWidthAloneRelaysThem) {
    std::vector<std::pair<std::string, std::int64_t>> texts;
    const char* words[] = {"靠谱", "准时", "健谈", "车技好", "热情", "车内干净", "守时", "安静", "会聊天", "不迟到", "好人", "礼貌"};
    // The counts run from 2 to 79, which together with words of different lengths gives chips of
    // many widths and makes the lines break at uneven places.
    for (std::size_t i = 0; i < std::size(words); ++i) texts.push_back({words[i], static_cast<std::int64_t>(i * 7 + 2)});
    auto models = tagList(texts);
    auto cloud = cloudIn(window, models, 345);
    auto wide = chipFrames(cloud, models->size());
    expectLeftAlignedLines(wide, 345);
    EXPECT_GT(wide.back().origin.y, wide.front().origin.y) << "several lines";

    // A new height alone keeps the lines; a new width recomputes them.
    auto layout = cloud->collectionView()->collectionViewLayout();
    // Only the height changes here. As chips break into lines by width, the old positions still
    // hold and need no new layout.
    CGRect taller = cloud->collectionView()->bounds();
    taller.size.height += 100;
    EXPECT_FALSE(layout->shouldInvalidateLayoutForBoundsChange(taller));
    CGRect narrower = cloud->collectionView()->bounds();
    narrower.size.width = 200;
    EXPECT_TRUE(layout->shouldInvalidateLayoutForBoundsChange(narrower));
    // The models are not set again, so the change of width has to bring about the new lines by
    // itself.
    cloud->setFrame(CGRectMake(15, 80, 200, 400));
    ui.settle();
    auto narrow = chipFrames(cloud, models->size());
    expectLeftAlignedLines(narrow, 200);
    // The same chips in 200 points need more lines than in 345, so the last one must end up lower.
    EXPECT_GT(narrow.back().origin.y, wide.back().origin.y);
}

TEST_F(ImpressionTagsTest, CloudHeightsFollowTheFirstTagAndRemovalsAreShared) {
    auto none = cloudIn(window, tagList({}), 345);
    // Without a first tag the line height counts as 0, which leaves the 20 of insets and the gaps
    // of 10 between lines: 20, 30 and 50 for 1, 2 and 4 lines.
    for (long n : {1, 2, 4}) EXPECT_DOUBLE_EQ(none->heightByNumberOfLinesShowing(n), 20 + (n - 1) * 10.0) << n;

    auto models = tagList({{"靠谱", 3}, {"准时", 2}});
    auto cloud = cloudIn(window, models, 345);
    const CGFloat h = KLImpressionTagView::tagSizeWithModelHideAgreedTimes((*models)[0], false).height;
    // Four lines have three gaps between them, hence the 30 beside the four tag heights and the
    // 20.
    EXPECT_DOUBLE_EQ(cloud->heightByNumberOfLinesShowing(4), 20 + 4 * h + 30);

    cloud->setIsAdd(true);
    // The models are set again after switching the add button on, and the button then counts as
    // one more item after the tags: two tags give three items.
    cloud->setTagModels(models);
    ui.settle();
    EXPECT_EQ(cloud->collectionView()->numberOfItemsInSection(0), 3);
    ASSERT_TRUE(cloud->addButton());
    EXPECT_EQ(cloud->addButton()->titleForState(UIControlStateNormal), "+ 添加标签");
    // Index 2 is the add button's item, which has a fixed size instead of one taken from a text.
    EXPECT_EQ(chipFrames(cloud, 3)[2].size, CGSizeMake(80, 30));
    auto recorder = alloc<TagRecorder>();
    cloud->setDelegate(recorder);
    tap(ViewQuery::text("+ 添加标签"));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"add"});

    // The owner's list is the cloud's: deleting the last tag leaves only the add button.
    auto first = (*models)[0];
    cloud->deleteTag((*models)[1]);
    cloud->deleteTag(first);
    ui.settle();
    // The test's own list is empty although only the cloud was told to delete, which shows that it
    // works on the shared list and not on a copy.
    EXPECT_TRUE(models->empty());
    EXPECT_EQ(cloud->collectionView()->numberOfItemsInSection(0), 1);
    EXPECT_TRUE(shows("+ 添加标签"));
    EXPECT_FALSE(shows("靠谱 3"));
}

class TagEditorTest : public ImpressionTagsTest {
protected:
    // Signs a user in before the editor is made, because the deletion request carries that user's
    // cid. The models are set before the push, so the screen has its tags when it first appears.
    // The list is also kept in the fixture, where tests watch the editor change it.
    std::shared_ptr<KLMyImpressionTagsEditController> openEditor() {
        KLAuth::saveSession("C940", "tk-940");
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "C940"}, {"phone", "13800000040"}});
        auto board = UIStoryboard::storyboardWithName("AllJudge", nullptr);
        auto editor = std::dynamic_pointer_cast<KLMyImpressionTagsEditController>(
            board ? board->instantiateViewControllerWithIdentifier("ImpressionTagsEdit") : nullptr);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and null is returned for the caller's own ASSERT to stop the test.
        EXPECT_TRUE(editor);
        if (!editor) return nullptr;
        models = tagList({{"靠谱", 3}, {"准时", 2}, {"健谈", 1}});
        editor->setTagModels(models);
        nav->pushViewController(editor, false);
        ui.settle();
        return editor;
    }
    KLImpressionTagModelList models;
};

TEST_F(TagEditorTest, TagsShowInDeletingModeOnlyWhileTheScreenShows) {
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "我的标签");
    EXPECT_TRUE(editor->tagsView()->hideAgreedTimes());
    // The mode is read from the shared models, so it covers every tag, including one whose cell
    // might be out of sight.
    for (const auto& m : *models) EXPECT_EQ(m->controlMode(), 1) << m->tagContent();
    // The count is still part of the text although the editor asks for agreed times to be hidden.
    EXPECT_TRUE(shows("靠谱 3"));
    shot("impression_tag_editor.png");
    // Leaving the screen must put the models back. They outlive it, and another view showing them
    // would otherwise find them still in deleting mode.
    nav->popViewControllerAnimated(false);
    ui.settle();
    for (const auto& m : *models) EXPECT_EQ(m->controlMode(), 0) << m->tagContent();
}

TEST_F(TagEditorTest, ATagGoesOnlyWhenTheServerAnswersCodeZero) {
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    auto first = (*models)[0];

    // Cancel sends nothing.
    editor->clickDeleteTag(first);
    ui.settle();
    EXPECT_TRUE(shows("该标签已被认可3次\n确认删除吗?"));
    press("取消");
    ui.settle();
    // Checked after the interface has settled, so a request set off by closing the question would
    // have been seen.
    EXPECT_TRUE(sent("/User/deleteUserTag").empty());

    // A refusal keeps the chip and shows the server's message.
    answer("/User/deleteUserTag", R"({"code":215,"message":"tags不是您的标签"})");
    editor->clickDeleteTag(first);
    ui.settle();
    tapAndWait("确定", "/User/deleteUserTag");
    ASSERT_EQ(sent("/User/deleteUserTag").size(), 1u);
    // The request names the user by cid and the tag by its bare text, without the count shown on
    // the chip.
    EXPECT_EQ(sent("/User/deleteUserTag")[0]["user_cid"].stringValue(), "C940");
    EXPECT_EQ(sent("/User/deleteUserTag")[0]["tags"].stringValue(), "靠谱");
    EXPECT_EQ(models->size(), 3u);
    EXPECT_EQ(lastToast(), "tags不是您的标签");

    // Success removes it and shows the message too.
    answer("/User/deleteUserTag", R"({"code":0,"message":"删除成功"})");
    // Tries the same tag again after the refusal, which shows that a failed attempt leaves the
    // editor ready for another.
    editor->clickDeleteTag(first);
    ui.settle();
    tapAndWait("确定", "/User/deleteUserTag");
    EXPECT_EQ(models->size(), 2u);
    // The right tag went: the second one has moved to the front of the shared list.
    EXPECT_EQ(models->front()->tagContent(), "准时");
    EXPECT_EQ(lastToast(), "删除成功");
    // The editor still holds the deleted model after taking it out of the list, so this pointer
    // must not be read as a deletion still waiting.
    EXPECT_EQ(editor->tagModelToBeDelete(), first);
    // The list changes as soon as the reply is handled; the chip itself is looked for only after
    // the interface has caught up.
    ui.settle();
    EXPECT_FALSE(shows("靠谱 3"));
}

}  // namespace
