// The option menu: its layout, the selection rule with the delegate's calls in order, the
// panels rising out of a bottom strip or dropping under a navigation bar, and the dimmed area.

#include <gtest/gtest.h>

#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIToolbar.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLOptionMenu.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// Logs each delegate call as a verb plus the item's title, so a test can compare one vector and
// check both which calls came and in what order.
class OptionMenuRecorder : public NSObject, public OptionMenuDelegate {
public:
    // Gives a definite yes or no for each item, so the header's nullopt answer is not exercised
    // here. The question is logged before the answer, which is why a vetoed tap still leaves its
    // "should" entry.
    std::optional<bool> optionMenuShouldSelect(const std::shared_ptr<KLOptionMenu>&, const KLOptionMenuItemRef& item) override {
        calls.push_back("should " + item->title());
        return item->title() != vetoed;
    }
    void optionMenuDidSelected(const std::shared_ptr<KLOptionMenu>&, const KLOptionMenuItemRef& item) override {
        calls.push_back("selected " + item->title());
    }
    void optionMenuDidDeselected(const std::shared_ptr<KLOptionMenu>&, const KLOptionMenuItemRef& item) override {
        calls.push_back("deselected " + item->title());
    }
    std::vector<std::string> calls;
    std::string vetoed;
};

class KLOptionMenuTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        // The menu holds its delegate through a weak_ptr, so the fixture's own reference is what
        // keeps the recorder alive during a test.
        recorder = alloc<OptionMenuRecorder>();
    }
    // A panel of the given height with one button in it.
    std::shared_ptr<UIViewController> panel(CGFloat height, const std::string& text) {
        auto controller = alloc<UIViewController>();
        controller->init();
        // The height set here is what the menu later works from: 300 opens at that height, while
        // 900 is cut to the 623 points above the strip.
        controller->view()->setFrame(CGRectMake(0, 0, 375, height));
        controller->view()->setBackgroundColor(UIColor::whiteColor());
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(20, 10, 200, 30));
        button->setTitle(text, UIControlStateNormal);
        button->setTitleColor(KLPalette::textMain(), UIControlStateNormal);
        // Counts taps that reach a control inside the panel, which shows that the dimmed area's
        // tap did not swallow them.
        button->addAction([this](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++panelTaps; },
                          UIControlEventTouchUpInside);
        controller->view()->addSubview(button);
        return controller;
    }
    // A null controller makes an option without a panel: it can still be selected, but nothing
    // opens.
    KLOptionMenuItemRef item(const std::string& title, const std::shared_ptr<UIViewController>& controller) {
        auto i = alloc<KLOptionMenuItem>();
        i->initWithMenuController(controller);
        i->setTitle(title);
        return i;
    }
    // A strip along the bottom of a 667-point screen.
    std::shared_ptr<KLOptionMenu> bottomMenu(const std::vector<KLOptionMenuItemRef>& items) {
        // 623 + 44 = 667, so the strip ends at the screen's bottom edge and leaves 623 points
        // above it for panels.
        auto menu = addView<KLOptionMenu>(CGRectMake(0, 623, 375, 44));
        menu->setMenuDelegate(recorder);
        menu->setItems(items);
        commit();
        return menu;
    }
    CGRect itemFrame(const std::shared_ptr<KLOptionMenu>& menu, const KLOptionMenuItemRef& i) const {
        // The button sits inside other views of the strip, so its own frame would be relative to
        // its superview. Converting its bounds gives positions comparable across items and with
        // the menu's edges.
        return i->content()->convertRectToView(i->content()->bounds(), menu.get());
    }

    std::shared_ptr<OptionMenuRecorder> recorder;
    int panelTaps = 0;
};

TEST_F(KLOptionMenuTest, OneItemIsCentredSeveralSitTenFromTheEdges) {
    auto sort = item("排序", nullptr);
    auto one = bottomMenu({sort});
    // Half of the 375-point strip is 187.5.
    EXPECT_NEAR(CGRectGetMidX(itemFrame(one, sort)), 187.5, 0.5);
    one->removeFromSuperview();

    auto a = item("时间", nullptr), b = item("距离", nullptr), c = item("地图", nullptr);
    auto three = bottomMenu({a, b, c});
    const CGRect fa = itemFrame(three, a), fb = itemFrame(three, b), fc = itemFrame(three, c);
    EXPECT_NEAR(CGRectGetMinX(fa), 10, 0.5);
    // 375 - 10 = 365, the right-hand counterpart of the first item's left edge at 10.
    EXPECT_NEAR(CGRectGetMaxX(fc), 365, 0.5);
    // Compares the gaps between neighbouring buttons rather than their midpoints, so the check
    // holds even when the titles give the buttons different widths.
    EXPECT_NEAR(CGRectGetMinX(fb) - CGRectGetMaxX(fa), CGRectGetMinX(fc) - CGRectGetMaxX(fb), 0.5) << "equal spaces";
    EXPECT_EQ(three->indexOfItem(b), 1);
    EXPECT_EQ(three->indexOfItem(item("其他", nullptr)), -1);
    // The button's look.
    EXPECT_EQ(a->content()->titleLabel()->font()->pointSize(), 14);
    EXPECT_TRUE(a->content()->titleColorForState(UIControlStateSelected)->isEqual(KLPalette::accent().get()));
    EXPECT_TRUE(a->content()->titleColorForState(UIControlStateNormal)->isEqual(KLPalette::textSecondary().get()));
}

// Runs one menu through a chain of taps. Each row starts from the state the previous row left, so
// rows can't be reordered or removed without recomputing the ones after them.
TEST_F(KLOptionMenuTest, SelectionSequencesAndTheDelegatesCalls) {
    auto pa = panel(200, "按时间"), pb = panel(300, "按距离");
    auto a = item("时间", pa), b = item("距离", pb), plain = item("地图", nullptr);
    auto menu = bottomMenu({a, b, plain});
    struct Step {
        KLOptionMenuItemRef tapped;
        std::vector<std::string> calls;
        std::vector<bool> selected;  // a, b, plain
        std::shared_ptr<UIViewController> open;
    };
    // Matches none of the three titles, so each selection in the table is allowed.
    recorder->vetoed = "none";
    // The rows cover opening, swapping two panels, closing by a second tap, and moving between an
    // option with a panel and one without, in both directions. Closing by a second tap expects no
    // "should" call: the delegate is asked about selections, not about deselections.
    const std::vector<Step> steps = {
        {a, {"should 时间", "selected 时间"}, {true, false, false}, pa},
        {b, {"should 距离", "deselected 时间", "selected 距离"}, {false, true, false}, pb},
        {b, {"deselected 距离"}, {false, false, false}, nullptr},
        {plain, {"should 地图", "selected 地图"}, {false, false, true}, nullptr},
        {a, {"should 时间", "deselected 地图", "selected 时间"}, {true, false, false}, pa},
        {plain, {"should 地图", "deselected 时间", "selected 地图"}, {false, false, true}, nullptr},
        {plain, {"deselected 地图"}, {false, false, false}, nullptr},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        recorder->calls.clear();
        check(ui.tap(steps[i].tapped->content()));
        // Longer than the 0.25 s slide, so a closing panel has already left the view tree when its
        // superview is checked below.
        advance(0.3);
        EXPECT_EQ(recorder->calls, steps[i].calls);
        EXPECT_EQ((std::vector<bool>{a->isSelected(), b->isSelected(), plain->isSelected()}), steps[i].selected);
        for (const auto& p : {pa, pb}) {
            const bool shown = p->view()->superview() != nullptr;
            EXPECT_EQ(shown, p == steps[i].open) << (p == pa ? "a's panel" : "b's panel");
        }
        // The item's flag and its button's state must agree, since the button's selected colour
        // depends on the latter.
        EXPECT_EQ(a->content()->isSelected(), a->isSelected());
    }

    // A vetoed selection changes nothing.
    recorder->calls.clear();
    // The table ended with nothing selected, so the lone "should" entry and the unselected item
    // show that the refused tap had no further effect.
    recorder->vetoed = "距离";
    check(ui.tap(b->content()));
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"should 距离"});
    EXPECT_FALSE(b->isSelected());
}

TEST_F(KLOptionMenuTest, SwitchingClosesTheOldPanelAtOnceAndSlidesTheNewIn) {
    auto pa = panel(200, "按时间"), pb = panel(300, "按距离");
    auto a = item("时间", pa), b = item("距离", pb);
    auto menu = bottomMenu({a, b});
    check(ui.tap(a->content()));
    // Exactly the slide's duration, so the first panel is at rest before the switch begins.
    advance(0.25);
    check(ui.tap(b->content()));
    // No time has passed since the tap, so the old panel must be removed without an animation of
    // its own.
    EXPECT_EQ(pa->view()->superview(), nullptr) << "at once";
    EXPECT_EQ(pb->view()->superview(), menu->maskView());
    // The view's frame takes its final value as soon as an animation starts; the presentation
    // layer shows where the panel is drawn now. 623 is the strip's top edge, so the panel starts
    // just below the visible space.
    EXPECT_NEAR(pb->view()->layer()->presentationLayer()->frame().origin.y, 623, 1) << "from the strip";
    advance(0.25);
    // The panel's bottom rests on the strip: 623 - 300 = 323.
    EXPECT_EQ(pb->view()->frame(), CGRectMake(0, 323, 375, 300));
    EXPECT_EQ(menu->maskView()->alpha(), 1) << "the dimmed area stays";
}

TEST_F(KLOptionMenuTest, APanelRisesOutOfABottomStripCutToTheSpaceAbove) {
    // Taller than the 623 points available, to force the cut.
    auto tall = panel(900, "全部订单");
    auto a = item("筛选", tall);
    auto menu = bottomMenu({a, item("地图", nullptr)});
    check(ui.tap(a->content()));
    const auto& mask = menu->maskView();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->frame(), CGRectMake(0, 0, 375, 623)) << "from the top down to the strip";
    EXPECT_TRUE(mask->backgroundColor()->isEqual(UIColor::colorWithWhite(0.1, 0.4).get()));
    // Read before any time passes: the dimmed area fades in from fully transparent.
    EXPECT_NEAR(mask->layer()->presentationValueForKeyPath("opacity").number(), 0, 1e-6);
    advance(0.25);
    EXPECT_EQ(tall->view()->frame(), CGRectMake(0, 0, 375, 623)) << "cut to the space";
    check(ui.screenshot(kelotest::testOutputPath("ui", "option-menu-bottom.png")));

    // A tap inside the panel works there and keeps it; one on the dimmed area closes it.
    auto button = tall->view()->subviews().front();
    check(ui.tap(button));
    EXPECT_EQ(panelTaps, 1);
    EXPECT_TRUE(a->isSelected());
    recorder->calls.clear();
    // The cut panel covers the whole dimmed area, so it is shrunk by hand to y 300 to 623. The tap
    // at y 100 then falls in the uncovered part.
    tall->view()->setFrame(CGRectMake(0, 300, 375, 323));  // leave some dimmed area to tap
    ui.tap(CGPointMake(187, 100));
    // The deselection is reported during the tap, before the panel has finished sliding out.
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"deselected 筛选"});
    EXPECT_FALSE(a->isSelected());
    advance(0.25);
    // The menu keeps its mask object after closing and just takes it out of the view tree, so the
    // reference taken above is still usable here.
    EXPECT_EQ(mask->superview(), nullptr);
    EXPECT_EQ(tall->view()->superview(), nullptr);
}

TEST_F(KLOptionMenuTest, InANavigationBarThePanelDropsUnderTheBar) {
    auto navigation = kelotest::makePlainNavigation();
    window->setRootViewController(navigation);
    ui.settle();
    auto bar = navigation->navigationBar();
    auto menu = alloc<KLOptionMenu>();
    menu->initWithFrame(CGRectMake(0, 0, 200, 44));
    menu->setMenuDelegate(recorder);
    // Must come before setItems, because the items take their bold style from the menu already
    // being in a bar.
    menu->setShowInNavigationBar(bar);
    auto list = panel(250, "收入");
    auto filter = item("全部", list);
    filter->setImage(UIImage::imageNamed("B1_icon_arrow_small"));
    menu->setItems({filter});
    EXPECT_EQ(menu->hostBar(), bar);
    // One point less than the menu's own height of 44.
    EXPECT_EQ(menu->appreanceBar()->frame().size.height, 43);
    EXPECT_TRUE(menu->appreanceBar()->clipsToBounds());
    EXPECT_EQ(filter->content()->titleLabel()->font()->pointSize(), 17);
    // The selected colour is the same as the normal one, unlike the accent colour used in a strip.
    EXPECT_TRUE(filter->content()->titleColorForState(UIControlStateSelected)->isEqual(KLPalette::textSecondary().get()));
    navigation->topViewController()->navigationItem()->setTitleView(menu);
    ui.settle();

    check(ui.tap(filter->content()));
    // The bar's bottom edge in its superview's coordinates. The mask begins there and takes the
    // rest of the 667-point screen.
    const CGFloat b = CGRectGetMaxY(bar->frame());
    EXPECT_EQ(menu->maskView()->superview(), bar->superview());
    EXPECT_EQ(menu->maskView()->frame(), CGRectMake(0, b, 375, 667 - b));
    // The panel starts one full height above the mask's top edge, at -250, and slides down to 0.
    EXPECT_NEAR(list->view()->layer()->presentationLayer()->frame().origin.y, -250, 1) << "from under the bar";
    advance(0.25);
    EXPECT_EQ(list->view()->frame(), CGRectMake(0, 0, 375, 250));
    check(ui.screenshot(kelotest::testOutputPath("ui", "option-menu-navigation-bar.png")));

    menu->dismissPopmenu();
    // The item is deselected at once, although its panel still has to slide away.
    EXPECT_FALSE(filter->isSelected());
    // Half of the 0.25 s slide, so the panel is still in the view tree and its direction can be
    // checked.
    advance(0.125);
    EXPECT_LT(list->view()->frame().origin.y, 0) << "goes back up";
    // Brings the total to 0.325 s, past the end of the slide, when the mask must be gone.
    advance(0.2);
    EXPECT_EQ(menu->maskView()->superview(), nullptr);
}

}  // namespace
