/*
 * Drives a real search bar through the test keyboard and simulated fingers and checks what its
 * delegate hears. A recording delegate writes each callback as a string in one shared list, so a
 * single comparison checks both which callbacks came and their order. The fixture sets a fresh bar
 * and delegate up before each test and commits once, so the tests start from a laid out bar.
 */
#include "platform/uikit/text/UISearchBar.h"

#include <gtest/gtest.h>

#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/text/KeyboardController.h"
#include "tests/support/UIKitTest.h"

namespace {

class RecordingSearchBarDelegate : public UISearchBarDelegate {
public:
    // The recorded question comes before the answer, so a refused attempt still leaves "should
    // begin" in the list.
    std::optional<bool> searchBarShouldBeginEditing(const UISearchBarRef&) override {
        events.push_back("should begin");
        return allowBegin;
    }
    void searchBarTextDidBeginEditing(const UISearchBarRef&) override { events.push_back("begin"); }
    void searchBarTextDidEndEditing(const UISearchBarRef&) override { events.push_back("end"); }
    void searchBarTextDidChange(const UISearchBarRef&, const std::string& text) override { events.push_back("text " + text); }
    void searchBarSearchButtonClicked(const UISearchBarRef&) override { events.push_back("search"); }
    void searchBarCancelButtonClicked(const UISearchBarRef&) override { events.push_back("cancel"); }
    std::vector<std::string> events;
    bool allowBegin = true;
};

class SearchBarTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        bar = addView<UISearchBar>(CGRectMake(40, 20, 280, 45));
        delegate = std::make_shared<RecordingSearchBarDelegate>();
        // The fixture keeps its own shared pointer to the delegate, so it lives as long as the
        // test whatever the bar holds.
        bar->setDelegate(delegate);
        bar->setPlaceholder("搜索");
        commit();
    }
    platform::KeyboardController& keyboard() { return *platform::KeyboardController::shared(); }
    std::shared_ptr<UISearchBar> bar;
    std::shared_ptr<RecordingSearchBarDelegate> delegate;
};

TEST_F(SearchBarTest, TheFieldsEditingIsTheBars) {
    EXPECT_TRUE(bar->becomeFirstResponder());
    EXPECT_TRUE(bar->isEditing());
    keyboard().typeText("医院");
    bar->setText("不报告");  // set from code: no change reported
    keyboard().pressReturn();
    EXPECT_EQ(bar->text(), "不报告");
    EXPECT_TRUE(bar->resignFirstResponder());
    EXPECT_FALSE(bar->isEditing());
    // Typing two characters gives two text events, each with the whole text so far. The later
    // setText leaves no entry between "text 医院" and "search".
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should begin", "begin", "text 医", "text 医院", "search", "end"}));
    // The delegate may keep the keyboard away.
    delegate->events.clear();
    delegate->allowBegin = false;
    EXPECT_FALSE(bar->becomeFirstResponder());
    EXPECT_EQ(delegate->events, std::vector<std::string>{"should begin"});
    EXPECT_EQ(bar->placeholder(), "搜索");
}

TEST_F(SearchBarTest, TheCancelButtonSlidesInWithItsTitle) {
    const double wide = bar->searchField()->frame().size.width;
    EXPECT_TRUE(bar->cancelButton()->isHidden());
    bar->setCancelButtonTitle("关闭");
    bar->setShowsCancelButton(true, true);
    EXPECT_FALSE(bar->cancelButton()->isHidden());
    // The field's frame is already narrower here, before any time has been advanced; only the
    // movement is left to run.
    EXPECT_LT(bar->searchField()->frame().size.width, wide);
    // Lets the slide finish and commits, so that the tap below lands on the button at its final
    // place.
    advance(0.3);
    commit();
    EXPECT_EQ(bar->cancelButton()->titleForState(UIControlStateNormal), "关闭");
    fingers.tap(bar->convertPointToView(bar->cancelButton()->center(), nullptr));
    EXPECT_EQ(delegate->events, std::vector<std::string>{"cancel"});
    bar->setShowsCancelButton(false, true);
    advance(0.3);
    // Checked only after the time has advanced, since the button may stay visible while it slides
    // out.
    EXPECT_TRUE(bar->cancelButton()->isHidden());
    EXPECT_DOUBLE_EQ(bar->searchField()->frame().size.width, wide);
}

TEST_F(SearchBarTest, AppearanceReachesTheFieldInsideSearchBarsOnly) {
    auto blue = UIColor::colorWithRed(0.9, 0.1, 0.1, 1);
    // Set before the second bar is created, so the rule is in place when that bar and its field
    // join the window. The plain field gets the same commit and serves as the counterexample.
    UIAppearance<UITextField>::appearanceWhenContainedIn<UISearchBar>().set("tintColor", &UIView::setTintColor, blue);
    auto other = addView<UITextField>(CGRectMake(0, 100, 100, 30));
    auto second = addView<UISearchBar>(CGRectMake(0, 200, 300, 44));
    commit();
    EXPECT_TRUE(second->searchField()->tintColor()->isEqual(blue.get()));
    EXPECT_FALSE(other->tintColor()->isEqual(blue.get()));
    // The minimal style draws no bar.
    second->setSearchBarStyle(UISearchBarStyleMinimal);
    EXPECT_EQ(second->searchBarStyle(), UISearchBarStyleMinimal);
}

}  // namespace
