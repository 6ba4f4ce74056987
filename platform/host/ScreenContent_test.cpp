/*
 * Checks which texts, images and spinners screenContentBelowBars counts for a screen, and where it
 * says the area below the top bars begins. SetUp builds one screen with an empty page and its
 * bars, and each table case fills that page before the result is read and compared. The cases
 * share the screen, so the loop empties the page and lets go of the toast window before each fill.
 * The second test rearranges the bars instead.
 */
#include "platform/host/ScreenContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "tests/support/UIDriverTest.h"

namespace {

using Strings = std::vector<std::string>;

// A screen's frame as pushed screens have it: the status bar (20 points), a navigation bar
// with its title, and a tab bar with its titles; the content goes in `page`.
class ScreenContentTest : public kelotest::UIDriverTest {
protected:
    // The bars get titles of their own so that a case fails if text inside a bar is ever counted.
    // The navigation bar covers y 20 to 64, which is where the expected 64 comes from.
    void SetUp() override {
        UIDriverTest::SetUp();
        launch();
        page = addView({0, 0, 375, 667});
        auto bar = addView<UINavigationBar>({0, 20, 375, 44});
        label("标题", {150, 10, 80, 20}, bar);
        auto tabs = addView<UITabBar>({0, 618, 375, 49});
        label("首页", {20, 5, 40, 20}, tabs);
    }
    std::shared_ptr<UILabel> label(const std::string& text, const CGRect& frame, const UIViewRef& parent) {
        auto l = addView<UILabel>(frame, parent);
        l->setText(text);
        return l;
    }
    // What the picture shows does not matter: the count asks only whether an image is set.
    static UIImageRef picture() {
        return UIImage::imageWithCGImage(platform::makeSolidImage(4, 4, {255, 0, 0, 255}), 1, UIImageOrientationUp);
    }

    UIViewRef page;
    // Held by the fixture because the lambda that makes the window has returned by the time the
    // content is read.
    std::shared_ptr<UIWindow> toast;
};

TEST_F(ScreenContentTest, OnlyTextsAndImagesBelowTheTopBarsCount) {
    struct Case {
        const char* name;
        std::function<void()> fill;
        Strings texts;
        std::size_t images;
    };
    // The edge cases turn on where a label ends: one at y 50 and 20 high ends at 70, past 64, and
    // counts; one at y 30 ends at 50 and does not.
    const std::vector<Case> cases = {
        {"nothing but the bars", []  {}, {}, 0},
        {"one label", [this] { label("暂无订单", {20, 300, 100, 20}, page); }, {"暂无订单"}, 0},
        {"one image",
         [this] { addView<UIImageView>({20, 300, 40, 40}, page)->setImage(picture()); }, {}, 1},
        {"a button's image",
         [this] {
             // The expected count is 1: the button is counted, and its inner image view is not
             // counted again.
             auto button = addView<UIButton>({20, 300, 40, 40}, page);
             button->setImage(picture(), UIControlStateNormal);
         },
         {}, 1},
        {"a label reaching below the navigation bar",
         [this] { label("半行", {20, 50, 100, 20}, page); }, {"半行"}, 0},
        {"a label under the status bar only",
         [this] { label("12:00", {20, 0, 100, 20}, page); }, {}, 0},
        {"a label behind the navigation bar only",
         [this] { label("遮住", {20, 30, 100, 20}, page); }, {}, 0},
        {"a hidden label", [this] { label("隐藏", {20, 300, 100, 20}, page)->setHidden(true); }, {}, 0},
        {"a label without text",
         [this] { label(" ", {20, 300, 100, 20}, page); }, {}, 0},
        {"an image view without an image",
         [this] { addView<UIImageView>({20, 300, 40, 40}, page); }, {}, 0},
        {"a toast in a window of its own",
         [this] {
             // The window is shown but not made key, so the walk, which starts from the key
             // window, does not reach its label.
             toast = alloc<UIWindow>();
             toast->initWithFrame({0, 0, 375, 667});
             toast->setWindowLevel(UIWindowLevelAlert);
             toast->setHidden(false);
             label("缺少订单ID", {100, 300, 175, 40}, toast);
         },
         {}, 0},
        {"a spinner",
         [this] {
             // The ring holds a picture, yet 0 images are expected: the walk leaves a view that
             // turns without end before it looks for images.
             auto ring = addView<UIImageView>({160, 300, 40, 40}, page);
             ring->setImage(picture());
             auto turn = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
             turn->setToValue(Value(6.283));
             turn->setDuration(1);
             // An infinite repeat count leaves the animation without a finite end, which is what
             // marks a spinner.
             turn->setRepeatCount(HUGE_VALF);
             ring->layer()->addAnimation(turn, "turn");
         },
         {}, 0},
        {"a label off the screen",
         [this] { label("外面", {400, 300, 100, 20}, page); }, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& sub : page->subviews()) sub->removeFromSuperview();
        toast.reset();
        c.fill();
        const platform::ScreenContent content = platform::screenContentBelowBars();
        EXPECT_EQ(content.barsBottom, 64);
        EXPECT_EQ(content.texts, c.texts);
        EXPECT_EQ(content.images, c.images);
        EXPECT_EQ(content.isBlank(), c.texts.empty() && c.images == 0);
        EXPECT_EQ(content.spinners, std::string(c.name) == "a spinner" ? 1u : 0u);
    }
}

// Without a navigation bar the content starts under the status bar; a bar lower down is part
// of the page's own layout and does not move where the content starts.
TEST_F(ScreenContentTest, TheContentAreaStartsBelowTheBarsAtTheTop) {
    // A hidden bar no longer moves the content's start, so it falls back to 20. With the bar
    // shown, the label below, ending at y 45, would be left out.
    for (const auto& sub : window->subviews()) {
        if (dynamic_cast<UINavigationBar*>(sub.get())) sub->setHidden(true);
    }
    label("搜索", {20, 25, 100, 20}, page);
    // Its top, 300, is far below the status bar's edge at 20, so it does not count as a top bar.
    addView<UINavigationBar>({0, 300, 375, 44});
    const auto content = platform::screenContentBelowBars();
    EXPECT_EQ(content.barsBottom, 20);
    EXPECT_EQ(content.texts, Strings{"搜索"});
}

}  // namespace
