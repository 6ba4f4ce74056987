/*
 * Checks which value ends up on a view or bar item when appearance rules, container rules and the
 * instance's own setters compete. The tests record rules first, then build objects and bring them
 * into the fixture's window, since entering it is what replays rules on a view; bar items are
 * checked through their init member and through the tab bar that shows them. Panel exists only as
 * a container class to match against. The last test looks for rules left behind by the others.
 */
#include "platform/uikit/controls/UIAppearance.h"

#include <gtest/gtest.h>

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/controls/UISegmentedControl.h"
#include "platform/uikit/controls/UISwitch.h"
#include "tests/support/UIKitTest.h"

namespace {

using AppearanceTest = kelotest::UIKitTest;

// A container class to scope rules by.
class Panel : public UIView {};

TEST_F(AppearanceTest, DefaultsReachNewViewsWhenTheyEnterAWindow) {
    UIAppearance<UISwitch>::appearance().set("onTintColor", &UISwitch::setOnTintColor, UIColor::orangeColor());
    auto s = alloc<UISwitch>();
    s->initWithFrame(CGRectZero);
    // Recording and init alone change nothing on a view: the colour is compared before and after
    // addSubview to pin the moment the rule is applied.
    EXPECT_NE(s->onTintColor(), UIColor::orangeColor());
    window->addSubview(s);
    EXPECT_EQ(s->onTintColor(), UIColor::orangeColor());

    // Set by the instance: kept, even when it moves again.
    auto own = alloc<UISwitch>();
    own->initWithFrame(CGRectZero);
    own->setOnTintColor(UIColor::blueColor());
    window->addSubview(own);
    EXPECT_EQ(own->onTintColor(), UIColor::blueColor());
    // Leaving and entering again runs the hook a second time. The note made by setOnTintColor
    // stays with the object, so the orange rule is skipped on both entries.
    own->removeFromSuperview();
    window->addSubview(own);
    EXPECT_EQ(own->onTintColor(), UIColor::blueColor());

    // Recording again replaces the rule for views entering later.
    UIAppearance<UISwitch>::appearance().set("onTintColor", &UISwitch::setOnTintColor, UIColor::redColor());
    // This switch enters after the second recording. The key (class, containers and property) is
    // the same as before, so the orange rule is gone rather than competing with the red one.
    auto late = addView<UISwitch>(CGRectZero);
    EXPECT_EQ(late->onTintColor(), UIColor::redColor());
    // A view of another class is untouched.
    auto page = addView<UIPageControl>(CGRectZero);
    EXPECT_EQ(page->currentPageIndicatorTintColor(), UIColor::whiteColor());
}

TEST_F(AppearanceTest, ContainedRulesWinInsideTheirContainerOnly) {
    const auto bold = UIFont::boldSystemFontOfSize(14);
    UIAppearance<UIPageControl>::appearance().set("currentPageIndicatorTintColor",
                                                  &UIPageControl::setCurrentPageIndicatorTintColor,
                                                  UIColor::grayColor());
    // One container against none: inside a Panel this rule would win in either recording order,
    // and outside one it does not match at all.
    UIAppearance<UIPageControl>::appearanceWhenContainedIn<Panel>().set(
        "currentPageIndicatorTintColor", &UIPageControl::setCurrentPageIndicatorTintColor, UIColor::orangeColor());
    UIAppearance<UISegmentedControl>::appearance().set(
        "titleTextAttributes.0", &UISegmentedControl::setTitleTextAttributes,
        ValueDictionary{{NSFontAttributeName, Value(bold)}}, UIControlStateNormal);

    auto outside = addView<UIPageControl>(CGRectZero);
    EXPECT_EQ(outside->currentPageIndicatorTintColor(), UIColor::grayColor());

    // Built off-window inside a panel: the contained rule applies when the panel enters.
    auto panel = alloc<Panel>();
    panel->initWithFrame(CGRectMake(0, 0, 100, 100));
    // The panel has no window yet, so adding views to it does not run the hook; both page controls
    // are still white at the check below.
    auto inner = addView<UIPageControl>(CGRectZero, panel);
    auto deeper = addView<UIView>(CGRectZero, panel);
    auto deepest = addView<UIPageControl>(CGRectZero, deeper);
    EXPECT_EQ(inner->currentPageIndicatorTintColor(), UIColor::whiteColor());
    // Adding the panel alone brings its whole subtree into the window, so the rule reaches inner
    // and deepest without either being added again.
    window->addSubview(panel);
    EXPECT_EQ(inner->currentPageIndicatorTintColor(), UIColor::orangeColor());
    // A plain UIView sits between this control and the panel. The container need only be somewhere
    // among the ancestors, not the direct superview.
    EXPECT_EQ(deepest->currentPageIndicatorTintColor(), UIColor::orangeColor());

    auto seg = alloc<UISegmentedControl>();
    seg->initWithItems({"a", "b"});
    window->addSubview(seg);
    EXPECT_EQ(seg->titleTextAttributesForState(UIControlStateNormal)[NSFontAttributeName].object<UIFont>(), bold);
}

TEST_F(AppearanceTest, ButtonsInsideAContainerTakeItsTitleColours) {
    auto orange = UIColor::orangeColor();
    // The name has to be exactly what the setter notes. setTitleColor builds "titleColor." plus
    // the state's number, and the normal state is 0, so "titleColor.0" lets the rule see that a
    // button chose its own colour. Under another name the blue set below would be overwritten.
    UIAppearance<UIButton>::appearanceWhenContainedIn<Panel>().set("titleColor.0", &UIButton::setTitleColor, orange,
                                                                   UIControlStateNormal);
    auto panel = addView<Panel>(CGRectMake(0, 0, 100, 100));
    auto plain = UIButton::buttonWithType(UIButtonTypeCustom);
    auto own = UIButton::buttonWithType(UIButtonTypeCustom);
    own->setTitleColor(UIColor::blueColor(), UIControlStateNormal);
    own->setTitleColor(UIColor::grayColor(), UIControlStateDisabled);  // another state: no bearing
    auto outside = UIButton::buttonWithType(UIButtonTypeCustom);
    // The panel is already in the window, so each button meets the rules as it is added, with the
    // panel as its superview by then.
    panel->addSubview(plain);
    panel->addSubview(own);
    window->addSubview(outside);
    EXPECT_EQ(plain->titleColorForState(UIControlStateNormal), orange);
    EXPECT_EQ(own->titleColorForState(UIControlStateNormal), UIColor::blueColor());
    // No rule matches here, so white is titleColorForState's own default for a custom button with
    // no colour set.
    EXPECT_EQ(outside->titleColorForState(UIControlStateNormal), UIColor::whiteColor());
}

TEST_F(AppearanceTest, BarsAndBarItemsKeepWhatTheySetThemselves) {
    const auto orange = UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1);
    const ValueDictionary grey{{NSForegroundColorAttributeName, Value(UIColor::colorWithWhite(0.4, 1))}};
    const ValueDictionary own{{NSForegroundColorAttributeName, Value(UIColor::blackColor())}};
    // An inherited setter records as well as the class's own.
    UIAppearance<UINavigationBar>::appearance().set("tintColor", &UINavigationBar::setTintColor, orange);
    UIAppearance<UINavigationBar>::appearance().set("titleTextAttributes", &UINavigationBar::setTitleTextAttributes, grey);
    UIAppearance<UIPageControl>::appearance().set("tintColor", &UIPageControl::setTintColor, orange);
    UIAppearance<UITabBarItem>::appearance().set("titleTextAttributes.0", &UITabBarItem::setTitleTextAttributes, grey,
                                                 UIControlStateNormal);

    // A standalone bar set up before it enters the window keeps its own choices.
    auto bar = alloc<UINavigationBar>();
    bar->initWithFrame(CGRectMake(0, 0, 375, 65));
    // Only tintColor is noted as the bar's own. The choice is made per property, so the grey title
    // attributes still arrive when the bar enters the window.
    bar->setTintColor(UIColor::whiteColor());
    window->addSubview(bar);
    EXPECT_EQ(bar->tintColor(), UIColor::whiteColor());
    EXPECT_EQ(bar->titleTextAttributes(), grey);
    auto plain = addView<UINavigationBar>(CGRectMake(0, 0, 375, 44));
    EXPECT_EQ(plain->tintColor(), orange);
    EXPECT_EQ(addView<UIPageControl>(CGRectZero)->tintColor(), orange);
    auto dots = alloc<UIPageControl>();
    dots->initWithFrame(CGRectZero);
    dots->setTintColor(UIColor::blueColor());
    window->addSubview(dots);
    EXPECT_EQ(dots->tintColor(), UIColor::blueColor());

    // Tab items take the defaults when made, or when shown if they were made bare.
    auto made = alloc<UITabBarItem>();
    // The item never enters a window: the init member itself applies the rules, so the grey is
    // there at once.
    made->initWithTitle("首页", nullptr, nullptr);
    EXPECT_EQ(made->titleTextAttributesForState(UIControlStateNormal), grey);
    auto bare = alloc<UITabBarItem>();
    auto chosen = alloc<UITabBarItem>();
    // Set with no init member called, so the note exists before any rule has been applied to this
    // item.
    chosen->setTitleTextAttributes(own, UIControlStateNormal);
    auto tabs = addView<UITabBar>(CGRectMake(0, 618, 375, 49));
    // The bar applies the rules as it takes the items. That gives bare its grey, while the note on
    // chosen makes its rule be skipped.
    tabs->setItems({made, bare, chosen});
    EXPECT_EQ(bare->titleTextAttributesForState(UIControlStateNormal), grey);
    EXPECT_EQ(chosen->titleTextAttributesForState(UIControlStateNormal), own);

    // A controller's own item is made with the defaults, and what the screen sets later wins.
    auto screen = alloc<UIViewController>();
    screen->init();
    EXPECT_EQ(screen->tabBarItem()->titleTextAttributesForState(UIControlStateNormal), grey);
    screen->tabBarItem()->setTitleTextAttributes(own, UIControlStateNormal);
    // Showing the item is a second chance for the rules to run. The setter call above came from
    // outside the appearance, so it was noted and the item's own attributes stay.
    tabs->setItems({screen->tabBarItem()});
    EXPECT_EQ(screen->tabBarItem()->titleTextAttributesForState(UIControlStateNormal), own);
}

// Orange and red are the colours the first test records for UISwitch. Run after it in the same
// process, this shows that the rules went away with that test's singletons.
TEST_F(AppearanceTest, RulesDoNotOutliveTheTest) {
    auto s = addView<UISwitch>(CGRectZero);
    EXPECT_NE(s->onTintColor(), UIColor::orangeColor());
    EXPECT_NE(s->onTintColor(), UIColor::redColor());
}

}  // namespace
