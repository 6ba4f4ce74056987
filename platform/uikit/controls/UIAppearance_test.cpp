#include "platform/uikit/controls/UIAppearance.h"

#include <gtest/gtest.h>

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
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
    EXPECT_NE(s->onTintColor(), UIColor::orangeColor());
    window->addSubview(s);
    EXPECT_EQ(s->onTintColor(), UIColor::orangeColor());

    // Set by the instance: kept, even when it moves again.
    auto own = alloc<UISwitch>();
    own->initWithFrame(CGRectZero);
    own->setOnTintColor(UIColor::blueColor());
    window->addSubview(own);
    EXPECT_EQ(own->onTintColor(), UIColor::blueColor());
    own->removeFromSuperview();
    window->addSubview(own);
    EXPECT_EQ(own->onTintColor(), UIColor::blueColor());

    // Recording again replaces the rule for views entering later.
    UIAppearance<UISwitch>::appearance().set("onTintColor", &UISwitch::setOnTintColor, UIColor::redColor());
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
    auto inner = addView<UIPageControl>(CGRectZero, panel);
    auto deeper = addView<UIView>(CGRectZero, panel);
    auto deepest = addView<UIPageControl>(CGRectZero, deeper);
    EXPECT_EQ(inner->currentPageIndicatorTintColor(), UIColor::whiteColor());
    window->addSubview(panel);
    EXPECT_EQ(inner->currentPageIndicatorTintColor(), UIColor::orangeColor());
    EXPECT_EQ(deepest->currentPageIndicatorTintColor(), UIColor::orangeColor());

    auto seg = alloc<UISegmentedControl>();
    seg->initWithItems({"a", "b"});
    window->addSubview(seg);
    EXPECT_EQ(seg->titleTextAttributesForState(UIControlStateNormal)[NSFontAttributeName].object<UIFont>(), bold);
}

TEST_F(AppearanceTest, ButtonsInsideAContainerTakeItsTitleColours) {
    auto orange = UIColor::orangeColor();
    UIAppearance<UIButton>::appearanceWhenContainedIn<Panel>().set("titleColor.0", &UIButton::setTitleColor, orange,
                                                                   UIControlStateNormal);
    auto panel = addView<Panel>(CGRectMake(0, 0, 100, 100));
    auto plain = UIButton::buttonWithType(UIButtonTypeCustom);
    auto own = UIButton::buttonWithType(UIButtonTypeCustom);
    own->setTitleColor(UIColor::blueColor(), UIControlStateNormal);
    own->setTitleColor(UIColor::grayColor(), UIControlStateDisabled);  // another state: no bearing
    auto outside = UIButton::buttonWithType(UIButtonTypeCustom);
    panel->addSubview(plain);
    panel->addSubview(own);
    window->addSubview(outside);
    EXPECT_EQ(plain->titleColorForState(UIControlStateNormal), orange);
    EXPECT_EQ(own->titleColorForState(UIControlStateNormal), UIColor::blueColor());
    EXPECT_EQ(outside->titleColorForState(UIControlStateNormal), UIColor::whiteColor());
}

TEST_F(AppearanceTest, RulesDoNotOutliveTheTest) {
    auto s = addView<UISwitch>(CGRectZero);
    EXPECT_NE(s->onTintColor(), UIColor::orangeColor());
    EXPECT_NE(s->onTintColor(), UIColor::redColor());
}

}  // namespace
