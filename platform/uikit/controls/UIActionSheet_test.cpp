// Action sheets: button numbering, presenting over the window, clicks versus dismissals in
// code and the delegate's order of calls, and what a tap above the sheet lands on.

#include "platform/uikit/controls/UIActionSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/controls/UIButton.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/UIKitTest.h"

namespace {

using Strings = std::vector<std::string>;

// Writes each callback as text into one list, so a test can check order and index with a single
// comparison.
class SheetRecorder : public UIActionSheetDelegate {
public:
    void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>&, long index) override {
        calls.push_back("clicked " + std::to_string(index));
    }
    void willPresentActionSheet(const std::shared_ptr<UIActionSheet>&) override { calls.push_back("willPresent"); }
    void didPresentActionSheet(const std::shared_ptr<UIActionSheet>&) override { calls.push_back("didPresent"); }
    void actionSheetWillDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>&, long index) override {
        calls.push_back("willDismiss " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>&, long index) override {
        calls.push_back("didDismiss " + std::to_string(index));
    }
    Strings calls;
};

class ActionSheetTest : public kelotest::UIKitTest {
protected:
    // The recorder is the delegate of each sheet made here, so several sheets in one test share
    // its call list.
    std::shared_ptr<UIActionSheet> sheet(const std::string& title, std::optional<std::string> cancel,
                                         std::optional<std::string> destructive, const Strings& others) {
        auto s = alloc<UIActionSheet>();
        s->initWithTitle(title, recorder, cancel, destructive, others);
        return s;
    }
    // Taps the button's centre in window coordinates, going through touch delivery instead of
    // calling the action. The sheet must be up and at rest, or the point is not where the button
    // will be. A failed ASSERT_NE leaves only this helper, not the calling test.
    void tapButton(const std::shared_ptr<UIActionSheet>& s, long index) {
        auto button = s->buttonAtIndex(index);
        ASSERT_NE(button, nullptr);
        const CGRect r = button->convertRectToView(button->bounds(), window);
        fingers.tap({CGRectGetMidX(r), CGRectGetMidY(r)});
    }

    // The sheet holds its delegate weakly, so the fixture has to own the recorder for the
    // callbacks to arrive.
    std::shared_ptr<SheetRecorder> recorder = std::make_shared<SheetRecorder>();
};

// Checks the index of each role for every mix of present and absent titles, then the lookups just
// outside the range.
TEST_F(ActionSheetTest, ButtonsAreNumberedDestructiveOthersCancel) {
    struct Case {
        const char* name;
        std::optional<std::string> cancel, destructive;
        Strings others;
        Strings titles;
        long cancelIndex, destructiveIndex, firstOther;
    };
    // In the first row the destructive title takes 0, the two others 1 and 2, and cancel 3, so the
    // first other is 1. With only a destructive button the search for another finds none and gives
    // -1. An empty cancel title differs from nullopt: it still makes a button at 0.
    const std::vector<Case> cases = {
        {"all kinds", "取消", "删除", {"拍照", "从相册选择"}, {"删除", "拍照", "从相册选择", "取消"}, 3, 0, 1},
        {"no destructive", "取消", std::nullopt, {"拍照"}, {"拍照", "取消"}, 1, -1, 0},
        {"no cancel", std::nullopt, "删除", {}, {"删除"}, -1, 0, -1},
        {"an empty title is still a button", "", std::nullopt, {}, {""}, 0, -1, -1},
        {"nothing", std::nullopt, std::nullopt, {}, {}, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = sheet("", c.cancel, c.destructive, c.others);
        ASSERT_EQ(s->numberOfButtons(), static_cast<long>(c.titles.size()));
        for (long i = 0; i < s->numberOfButtons(); ++i) {
            EXPECT_EQ(s->buttonTitleAtIndex(i), c.titles[static_cast<std::size_t>(i)]);
            EXPECT_EQ(s->buttonAtIndex(i)->titleForState(UIControlStateNormal), c.titles[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(s->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(s->destructiveButtonIndex(), c.destructiveIndex);
        EXPECT_EQ(s->firstOtherButtonIndex(), c.firstOther);
        EXPECT_EQ(s->buttonTitleAtIndex(-1), "");
        EXPECT_EQ(s->buttonTitleAtIndex(s->numberOfButtons()), "");
        EXPECT_EQ(s->buttonAtIndex(s->numberOfButtons()), nullptr);
    }
    // Buttons added later follow the cancel button.
    auto s = sheet("", "取消", std::nullopt, {"拍照"});
    // The first button has 0 and cancel 1, so the new one gets 2 and the cancel index does not
    // shift.
    EXPECT_EQ(s->addButtonWithTitle("更多"), 2);
    EXPECT_EQ(s->cancelButtonIndex(), 1);
}

TEST_F(ActionSheetTest, ItRisesFromTheBottomOverADimmedWindow) {
    // Deliberately smaller than the window and off its origin, so an area sized to this view would
    // fail the frame checks below.
    auto host = addView(CGRectMake(20, 100, 200, 200));
    auto s = sheet("选择头像", "取消", std::nullopt, {"拍照", "从相册选择"});
    s->showInView(host);
    EXPECT_TRUE(s->isVisible());
    // didPresent is missing here because it comes from the animation's completion, which needs the
    // clock to advance.
    EXPECT_EQ(recorder->calls, (Strings{"willPresent"}));
    const CGRect screen = window->bounds();
    auto dimming = s->superview();
    ASSERT_NE(dimming, nullptr);
    EXPECT_EQ(dimming->superview(), window);  // over the whole window, not just the view
    EXPECT_EQ(dimming->frame(), screen);

    advance(UIActionSheet::kAnimationDuration);
    EXPECT_EQ(recorder->calls, (Strings{"willPresent", "didPresent"}));
    const CGRect f = s->frame();
    EXPECT_EQ(CGRectGetMaxY(f), screen.size.height);
    EXPECT_EQ(f.size, s->sizeThatFits(screen.size));
    // Title, two buttons in one group, the cancel button below in its own.
    auto cancel = s->buttonAtIndex(1 + 1);
    // The two others hold 0 and 1, so 1 is the last row of the upper group and 2 is cancel.
    auto last = s->buttonAtIndex(1);
    const CGRect cancelRect = cancel->convertRectToView(cancel->bounds(), s);
    const CGRect lastRect = last->convertRectToView(last->bounds(), s);
    EXPECT_EQ(cancelRect.origin.y, CGRectGetMaxY(lastRect) + UIActionSheet::kMargin);
    // Together with the check before it, this ties the height from sizeThatFits to the rows that
    // layoutSubviews placed: a difference between the two would show up as a wrong bottom margin.
    EXPECT_EQ(CGRectGetMaxY(cancelRect), f.size.height - UIActionSheet::kMargin);
    EXPECT_EQ(cancelRect.size, CGSizeMake(screen.size.width - 2 * UIActionSheet::kMargin, UIActionSheet::kRowHeight));

    // A point above the sheet has a negative y in its coordinates and lands on the dimmed area,
    // which does nothing of itself.
    const CGPoint above{100, f.origin.y - 40};
    // The dimmed area starts at the window's origin, so 40 above the sheet's top becomes -40 in
    // the sheet's coordinates.
    EXPECT_LT(dimming->convertPointToView(above, s).y, 0);
    fingers.tap(above);
    advance(1);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(recorder->calls.size(), 2u);

    // Shown already: a second show is ignored.
    s->showInView(window);
    // The same superview shows that the second call made no new dimmed area.
    EXPECT_EQ(s->superview(), dimming);
}

// Guards against ownership cycles among the sheet, its dimmed area, its buttons and the animation
// callbacks.
TEST_F(ActionSheetTest, ASheetLeftShownGoesWithItsDimmedArea) {
    std::weak_ptr<UIActionSheet> watch;
    {
        // The inner scope drops the test's own reference, so after it only a leftover strong
        // capture could keep the sheet alive.
        auto s = sheet("", "取消", std::nullopt, {"拍照"});
        watch = s;
        s->showInView(window);
        advance(UIActionSheet::kAnimationDuration);
        // The window lets go of the dimmed area, as when it is torn down, with the sheet still up.
        s->superview()->removeFromSuperview();
    }
    EXPECT_TRUE(watch.expired());
}

TEST_F(ActionSheetTest, AClickTellsTheDelegateThenDismissesButCodeOnlyDismisses) {
    auto s = sheet("", "取消", "删除", {"举报"});
    s->showInView(window);
    advance(UIActionSheet::kAnimationDuration);
    // Forgets the two presenting calls, so the lists below hold only the click and the dismissal.
    recorder->calls.clear();
    auto dimming = s->superview();

    tapButton(s, 1);
    // Both calls arrive during the tap itself, while didDismiss waits for the slide to end.
    EXPECT_EQ(recorder->calls, (Strings{"clicked 1", "willDismiss 1"}));
    EXPECT_FALSE(s->isVisible());
    // The sheet slides away, then goes.
    EXPECT_EQ(s->superview(), dimming);
    advance(UIActionSheet::kAnimationDuration);
    EXPECT_EQ(recorder->calls, (Strings{"clicked 1", "willDismiss 1", "didDismiss 1"}));
    EXPECT_EQ(s->superview(), nullptr);
    EXPECT_EQ(dimming->superview(), nullptr);

    // In code: no click; at once when not animated; nothing when not shown.
    recorder->calls.clear();
    // The sheet is already down, so the visible_ check returns before the delegate hears anything.
    s->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(recorder->calls.empty());
    s->showInView(window);
    recorder->calls.clear();
    // No time has passed since the show, so this also covers a dismissal during the rise. Both
    // delegate calls come before it returns.
    s->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(recorder->calls, (Strings{"willDismiss 0", "didDismiss 0"}));
    EXPECT_EQ(s->superview(), nullptr);

    // Shown again while the last dismissal still runs: the new showing stays.
    s->showInView(window);
    // The second show moves the sheet to a new dimmed area before this dismissal's completion
    // runs. That completion must then remove only the old area, which is why it compares
    // superviews.
    s->dismissWithClickedButtonIndex(2, true);
    s->showInView(window);
    advance(UIActionSheet::kAnimationDuration);
    EXPECT_TRUE(s->isVisible());
    ASSERT_NE(s->superview(), nullptr);
    // The new dimmed area must still be in the window too, not just hold the sheet.
    EXPECT_EQ(s->superview()->superview(), window);
}

TEST_F(ActionSheetTest, ShowingWithoutAViewOrDelegateIsHarmless) {
    auto s = alloc<UIActionSheet>();
    // With a null delegate each notification is skipped, and the sheet has a single button, cancel
    // at 0.
    s->initWithTitle("", nullptr, "取消", std::nullopt, {});
    // The text must match what showInView logs for a null view.
    kelotest::ExpectProblem noView("UIActionSheet: showInView without a view");
    s->showInView(nullptr);
    EXPECT_FALSE(s->isVisible());
    // A view in no window hosts the sheet itself.
    auto loose = alloc<UIView>();
    loose->initWithFrame(CGRectMake(0, 0, 300, 400));
    // With no window to find, showInView falls back to the view it was given, and its bounds set
    // the size of the dimmed area.
    s->showInView(loose);
    ASSERT_NE(s->superview(), nullptr);
    EXPECT_EQ(s->superview()->superview(), loose);
    s->dismissWithClickedButtonIndex(s->cancelButtonIndex(), true);
    advance(UIActionSheet::kAnimationDuration);
    EXPECT_EQ(s->superview(), nullptr);
}

}  // namespace
