// The two-level picker base: where the panel rests, its slides and their completion flag, a
// drag on it, the selected row's colours and a second panel replacing the first.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLSidePanableMainPicker.h"

namespace {

// A list of fixed titles.
class PickerTestList : public NSObject, public UITableViewDataSource {
public:
    // The titles stay public so that a test can replace them; a table shows the new ones after its
    // reloadData.
    explicit PickerTestList(std::vector<std::string> titles) : titles(std::move(titles)) {}
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override {
        return static_cast<NSInteger>(titles.size());
    }
    // Builds a new cell for each request instead of dequeuing one, so no selection colours carry
    // over from another row.
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) override {
        auto cell = alloc<KLSidePanablePickerCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "row");
        cell->textLabel()->setText(titles[static_cast<std::size_t>(indexPath.row())]);
        return cell;
    }
    std::vector<std::string> titles;
};

// Provinces in the main list, their cities in the panel.
class ProvincePicker : public KLSidePanableMainPicker {
public:
    // A content area 320 points wide.
    void loadView() override {
        // Fixing the width at 320 is what the numbers below rest on: the panel is 320 * 3 / 7 =
        // 137.1 wide, hidden at x 320 and shown at x 182.9.
        auto root = alloc<UIView>();
        root->initWithFrame(CGRectMake(0, 0, 320, 667));
        root->setBackgroundColor(UIColor::whiteColor());
        setView(root);
    }
    void viewDidLoad() override {
        // Must come first: the base call creates the table that the next lines configure and the
        // content that setSubPicker measures.
        KLSidePanableMainPicker::viewDidLoad();
        provinces = alloc<PickerTestList>(std::vector<std::string>{"北京", "广东", "浙江"});
        tableView()->setDataSource(provinces);
        tableView()->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
        auto panel = alloc<KLSidePanableSubPicker>();
        panel->init();
        cities = alloc<PickerTestList>(std::vector<std::string>{});
        panel->setDataSource(cities);
        setSubPicker(panel);
        // Follows setSubPicker because the panel builds its list on the first use of its view,
        // which happens inside that call.
        panel->tableView()->setDataSource(cities);
    }
    // Both tables report here. A main row refills the shared city list, with two cities for row 1
    // (广东) and one for the other rows, and opens the panel; a panel row is looked up in that same
    // list, so the titles must be replaced before the reload.
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override {
        if (table == tableView()) {
            cities->titles = indexPath.row() == 1 ? std::vector<std::string>{"广州", "深圳"} : std::vector<std::string>{"杭州"};
            showSubPickerAnimated(true);
            reloadSubPicker();
        } else {
            chosen = cities->titles[static_cast<std::size_t>(indexPath.row())];
        }
    }
    std::shared_ptr<PickerTestList> provinces;
    std::shared_ptr<PickerTestList> cities;
    std::string chosen;
};

class KLSidePanableMainPickerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        picker = alloc<ProvincePicker>();
        picker->init();
        // Asking for the view loads it, which runs loadView and viewDidLoad, so the panel is
        // already installed and hidden when the tests begin.
        window->addSubview(picker->view());
        ui.settle();
    }
    CGRect panel() const { return picker->subPicker()->view()->frame(); }
    std::shared_ptr<ProvincePicker> picker;
};

// Follows the flag through animated and zero-length slides. It changes only on completion, so the
// checks before and after each wait matter as much as the final position.
TEST_F(KLSidePanableMainPickerTest, ThePanelSlidesInAndOutAndTheFlagFollowsTheEnd) {
    EXPECT_EQ(panel(), CGRectMake(320, 0, 320.0 * 3 / 7, 667)) << "hidden";
    EXPECT_NEAR(panel().size.width, 137.1, 0.05);
    EXPECT_FALSE(picker->isSidePickerShowing());
    EXPECT_TRUE(picker->panGesture()->delaysTouchesBegan());

    tap("广东");
    EXPECT_FALSE(picker->isSidePickerShowing()) << "not before the slide ends";
    advance(0.2);
    EXPECT_FALSE(picker->isSidePickerShowing());
    // Brings the total to 0.41 s, just past the 0.4 s slide.
    advance(0.21);
    EXPECT_TRUE(picker->isSidePickerShowing());
    EXPECT_NEAR(panel().origin.x, 182.9, 0.05);
    EXPECT_TRUE(shows("深圳"));
    check(ui.screenshot(kelotest::testOutputPath("ui", "side-panel-shown.png")));
    tap("深圳");
    EXPECT_EQ(picker->chosen, "深圳") << "a tap in the panel reaches the picker";

    const CGRect shown = panel();
    // The flag is already true, so the call returns before starting an animation.
    picker->showSubPickerAnimated(true);
    advance(0.5);
    EXPECT_EQ(panel(), shown) << "a second show moves nothing";

    // A duration of 0 places the panel without a visible slide, but the completion that clears the
    // flag still comes later.
    picker->hideSubPickerAnimated(false);
    EXPECT_TRUE(picker->isSidePickerShowing()) << "a zero-length slide still ends on the next turn";
    ui.runUntilIdle();
    EXPECT_FALSE(picker->isSidePickerShowing());
    EXPECT_EQ(panel().origin.x, 320);
    picker->hideSubPickerAnimated(true);
    advance(0.5);
    EXPECT_EQ(panel().origin.x, 320) << "hiding a hidden panel moves nothing";

    picker->showSubPickerAnimated(false);
    EXPECT_NEAR(panel().origin.x, 182.9, 0.05) << "placed at once";
    EXPECT_FALSE(picker->isSidePickerShowing());
    ui.runUntilIdle();
    EXPECT_TRUE(picker->isSidePickerShowing());
}

// Drives the pan with simulated fingers through its three outcomes: held at the shown place,
// released while moving right, and released at rest.
TEST_F(KLSidePanableMainPickerTest, DraggingThePanel) {
    picker->subPicker()->tableView()->setBackgroundColor(KLPalette::pageBackground());
    tap("广东");
    ui.settle();
    auto view = picker->subPicker()->view();
    const CGFloat shown = 320.0 * 4 / 7;

    // To the left: it stays at its shown place.
    check(ui.drag(view, CGPointMake(-60, 0), 0.3, 0.2));
    ui.settle();
    EXPECT_NEAR(panel().origin.x, shown, 0.01);
    EXPECT_TRUE(picker->isSidePickerShowing());

    // Half dragged out, still held: a screenshot of the panel on its way.
    auto& fingers = ui.fingers();
    // The middle of the shown panel is x 251.4, so even the last point, 60 further right, is still
    // inside the 320 wide content.
    const CGPoint start = CGPointMake(CGRectGetMidX(panel()), 300);
    auto finger = fingers.down(start);
    // Five moves of 10 points, one every 0.02 s, carry the finger 50 points at a steady speed.
    for (int i = 1; i <= 5; ++i) {
        advance(0.02);
        fingers.move(finger, CGPointMake(start.x + 10 * i, 300));
    }
    ui.runUntilIdle();
    // The pan swallows some travel before it is recognized, so the check accepts x from about
    // 212.4 to 233.4, around 40 points of movement.
    EXPECT_NEAR(panel().origin.x, shown + 50 - 10, 10.5) << "follows the finger (after the pan's slop)";
    check(ui.screenshot(kelotest::testOutputPath("ui", "side-panel-half-dragged.png")));
    // Still moving right when lifted: it leaves.
    advance(0.02);
    // The finger lifts 10 points further on and without a pause, so the velocity is still to the
    // right and the panel slides to x 320.
    fingers.up(finger, CGPointMake(start.x + 60, 300));
    ui.settle();
    EXPECT_EQ(panel().origin.x, 320);
    EXPECT_FALSE(picker->isSidePickerShowing());

    // Dragged right, held still, then lifted: it comes back.
    picker->showSubPickerAnimated(false);
    ui.settle();
    // The distance is about that of the drag that hid the panel; what differs is the rest before
    // lifting, which leaves no rightward velocity.
    check(ui.drag(view, CGPointMake(50, 0), 0.3, 0.2));
    ui.settle();
    EXPECT_NEAR(panel().origin.x, shown, 0.01);
    EXPECT_TRUE(picker->isSidePickerShowing());
}

TEST_F(KLSidePanableMainPickerTest, TheChosenRowAndASecondPanel) {
    // The cell is used without a table, so the colours checked here come from its own initializer
    // and setSelected alone.
    auto cell = alloc<KLSidePanablePickerCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "row");
    cell->textLabel()->setText("广东");
    EXPECT_TRUE(cell->backgroundColor()->isEqual(UIColor::clearColor().get()));
    cell->setSelected(true, false);
    EXPECT_TRUE(cell->contentView()->backgroundColor()->isEqual(KLPalette::accent().get()));
    EXPECT_TRUE(cell->textLabel()->textColor()->isEqual(UIColor::whiteColor().get()));
    cell->setSelected(false, false);
    EXPECT_TRUE(cell->contentView()->backgroundColor()->isEqual(UIColor::whiteColor().get()));
    EXPECT_TRUE(cell->textLabel()->textColor()->isEqual(KLPalette::textSecondary().get()));

    // The first panel is shown before it is replaced, so the flag is true and the check below
    // proves that installing a panel resets it.
    picker->showSubPickerAnimated(false);
    ui.settle();
    // Plain `auto` copies the shared pointer although subPicker() returns a reference. The copy
    // keeps the replaced panel alive for the checks; a reference would follow the member to the
    // second panel.
    auto first = picker->subPicker();
    auto second = alloc<KLSidePanableSubPicker>();
    second->init();
    picker->setSubPicker(second);
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(first->parentViewController(), nullptr);
    EXPECT_EQ(first->mainPicker(), nullptr);
    EXPECT_EQ(second->view()->frame().origin.x, 320) << "the new panel starts hidden";
    EXPECT_FALSE(picker->isSidePickerShowing());
    // The new panel's list reports to the picker without any call from the test, since
    // setSubPicker links the two before the list is built.
    EXPECT_EQ(second->tableView()->delegate(), std::dynamic_pointer_cast<UITableViewDelegate>(picker));
}

}  // namespace
