// The app-wide appearance the application class sets when it loads: one row per setting.

#include "shell/app/KLApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UISegmentedControl.h"
#include "tests/support/UIKitTest.h"

namespace {

// Adds nothing to the base fixture; it gives these tests their own suite name.
class KLApplicationAppearanceTest : public kelotest::UIKitTest {};

// Turns a font into text such as "name 17", so that a comparison covers face and size at once. The
// size is cut to a whole number, and attributes without a font give "none".
std::string appearanceFont(const ValueDictionary& attributes) {
    auto font = attributes[NSFontAttributeName].object<UIFont>();
    if (!font) return "none";
    return font->fontName() + " " + std::to_string(static_cast<int>(font->pointSize()));
}

// False when either colour is missing, so an unset colour cannot pass as a match, not even against
// another unset one.
bool appearanceSameColor(const UIColorRef& a, const UIColorRef& b) { return a && b && a->isEqual(b.get()); }

TEST_F(KLApplicationAppearanceTest, EveryDefaultOfTheTable) {
    // Cleared first, so that the rows depend on the call below and not on defaults left by the
    // boot hook or another test.
    platform::resetAppearance();
    KLApplication::setAppearance();
    // The expected values are written out again here, so a changed shade in setAppearance makes a
    // row fail.
    const UIColorRef orange = UIColor::colorWithRed(1.0, 139.0 / 255.0, 15.0 / 255.0, 1.0);
    // Expected fonts go through the same helper as the actual ones, so no system font name is
    // spelled out.
    const std::string bold17 = appearanceFont({{NSFontAttributeName, Value(UIFont::boldSystemFontOfSize(17))}});
    const std::string bold14 = appearanceFont({{NSFontAttributeName, Value(UIFont::boldSystemFontOfSize(14))}});
    const std::string plain15 = appearanceFont({{NSFontAttributeName, Value(UIFont::systemFontOfSize(15))}});

    auto bar = addView<UINavigationBar>(CGRectMake(0, 20, 375, 44));
    // Placed inside the bar, because the button defaults apply only within a navigation bar; the
    // loose button below is the counterexample.
    auto button = addView<UIButton>(CGRectMake(0, 0, 60, 44), bar);
    auto segments = addView<UISegmentedControl>(CGRectMake(0, 100, 200, 30));
    auto loose = addView<UIButton>(CGRectMake(0, 200, 60, 44));
    // Bar items and tab items are not views, so they are created without being added to the
    // window.
    auto barItem = alloc<UIBarButtonItem>();
    barItem->initWithTitle("完成", UIBarButtonItemStylePlain, nullptr, SEL());
    auto tabItem = alloc<UITabBarItem>();
    tabItem->initWithTitle("首页", nullptr, 0);
    // UIKit applies appearance values as views enter a window, so the controls are in place and
    // committed before a row reads them.
    commit();

    // A row pairs a readable name with a check that runs later, when the loop calls it.
    struct Row {
        const char* setting;
        std::function<bool()> holds;
    };
    // The checks capture the local controls by reference, which is fine because the loop runs them
    // in this same scope.
    const Row rows[] = {
        {"navigation bar tint orange", [&] { return appearanceSameColor(bar->tintColor(), orange); }},
        {"navigation bar title bold 17", [&] { return appearanceFont(bar->titleTextAttributes()) == bold17; }},
        {"navigation bar title grey 0.2",
         [&] {
             return appearanceSameColor(bar->titleTextAttributes()[NSForegroundColorAttributeName].object<UIColor>(),
                                        UIColor::colorWithRed(0.2, 0.2, 0.2, 1.0));
         }},
        {"bar button normal font 15", [&] { return appearanceFont(barItem->titleTextAttributesForState(UIControlStateNormal)) == plain15; }},
        {"segments normal bold 14", [&] { return appearanceFont(segments->titleTextAttributesForState(UIControlStateNormal)) == bold14; }},
        {"segments selected bold 14", [&] { return appearanceFont(segments->titleTextAttributesForState(UIControlStateSelected)) == bold14; }},
        {"bar button shadow clear", [&] { return appearanceSameColor(button->titleShadowColorForState(UIControlStateNormal), UIColor::clearColor()); }},
        {"bar button title orange", [&] { return appearanceSameColor(button->titleColorForState(UIControlStateNormal), orange); }},
        {"bar button disabled grey 216",
         [&] {
             // 216/255 is about 0.847; the expected colour uses the same fraction as the setting,
             // so rounding cannot separate them.
             return appearanceSameColor(button->titleColorForState(UIControlStateDisabled),
                                        UIColor::colorWithRed(216.0 / 255.0, 216.0 / 255.0, 216.0 / 255.0, 1.0));
         }},
        {"a button outside bars keeps its colour", [&] { return !appearanceSameColor(loose->titleColorForState(UIControlStateNormal), orange); }},
        {"tab item normal grey 0.4",
         [&] {
             // This colour is for the normal state; the next row reads the selected state, so
             // mixing up the two would fail.
             return appearanceSameColor(tabItem->titleTextAttributesForState(UIControlStateNormal)[NSForegroundColorAttributeName].object<UIColor>(),
                                        UIColor::colorWithRed(0.4, 0.4, 0.4, 1.0));
         }},
        {"tab item selected orange",
         [&] {
             return appearanceSameColor(tabItem->titleTextAttributesForState(UIControlStateSelected)[NSForegroundColorAttributeName].object<UIColor>(),
                                        orange);
         }},
    };
    // EXPECT lets the loop go on after a failure, so one run reports each broken setting by name.
    for (const Row& row : rows) EXPECT_TRUE(row.holds()) << row.setting;
}

}  // namespace
