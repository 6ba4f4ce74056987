/*
 * Checks the menu bubble from four sides: the commands the UI driver reads and taps, the computed
 * geometry, the rendered pixels, and mouse events sent through SdlInput. Each test first puts a
 * view on the screen and opens the shared menu on it with show, then compares what the menu, the
 * layout or the view's log says. The view logs the commands it receives, which tells a command
 * that ran from a menu that merely closed.
 */
#include "platform/host/MenuBubble.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/graphics/CGImage.h"
#include "platform/host/Renderer.h"
#include "platform/host/SdlInput.h"
#include "platform/uikit/controls/UIMenuController.h"
#include "tests/support/UIDriverTest.h"

namespace {

using platform::menuBubbleLayout;
using platform::Renderer;

// A chat bubble that copies and offers a custom command.
class Bubble : public UIView, public UIResponderStandardEditActions {
public:
    bool canBecomeFirstResponder() const override { return true; }
    // Refusing all other selectors drops the rest of the standard commands, so the menu holds
    // exactly copy and the custom item.
    bool canPerformAction(const SEL& action, const std::shared_ptr<NSObject>&) const override {
        return action.name() == "copy:" || action.name() == "quote:";
    }
    void copy(const std::shared_ptr<NSObject>&) override { log.push_back("copy"); }
    void quote(const std::shared_ptr<NSObject>&) { log.push_back("quote"); }
    std::vector<std::string> log;
};

class MenuBubbleTest : public kelotest::UIDriverTest {
protected:
    // The view becomes first responder before the menu opens, since it is the one that answers for
    // the commands. The return type has to be void for the ASSERT macros, which return from this
    // helper and not from the calling test.
    void show(const CGRect& frame) {
        bubble = addView<Bubble>(frame);
        ASSERT_TRUE(bubble->becomeFirstResponder());
        auto menu = UIMenuController::sharedMenuController();
        auto item = alloc<UIMenuItem>();
        item->initWithTitle("引用", SEL("quote:", &Bubble::quote));
        menu->setMenuItems({item});
        menu->setTargetRect(bubble->bounds(), bubble);
        menu->setMenuVisible(true);
        ASSERT_TRUE(menu->isMenuVisible());
    }
    std::string copyTitle() const { return UIMenuController::standardCommands()[1].title; }

    std::shared_ptr<Bubble> bubble;
};

TEST_F(MenuBubbleTest, TheDriverReadsAndChoosesTheShownCommands) {
    EXPECT_TRUE(ui.menuItems().empty());
    show({20, 300, 200, 40});
    EXPECT_EQ(ui.menuItems(), (std::vector<std::string>{copyTitle(), "引用"}));
    auto error = ui.tapMenuItem("删除");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedDescription(), "the edit menu shows no \"删除\"");
    check(ui.tapMenuItem("引用"));
    EXPECT_EQ(bubble->log, std::vector<std::string>{"quote"});
    EXPECT_TRUE(ui.menuItems().empty()) << "a chosen command hides the menu";
}

TEST_F(MenuBubbleTest, TheBubblePointsAtItsTargetAndStaysOnTheScreen) {
    show({20, 300, 200, 40});
    auto above = menuBubbleLayout();
    ASSERT_TRUE(above);
    EXPECT_TRUE(above->pointsDown);
    EXPECT_LT(CGRectGetMaxY(above->bubble), 300);
    // The target spans x 20 to 220 with its top at 300, hence a tip at (120, 300).
    EXPECT_EQ(above->arrowTip, (CGPoint{120, 300}));
    EXPECT_NEAR(CGRectGetMidX(above->bubble), 120, 1);

    // Near the top: below the target; near the edge: pulled in.
    UIMenuController::sharedMenuController()->setTargetRect({0, 0, 20, 20}, bubble);
    // The target rect is in the view's coordinates, so moving the view afterwards moves the target
    // too. Its top at 25 leaves no room for the 46 points of bubble and arrow, and its centre at
    // 355 pushes the bubble against the right margin.
    bubble->setFrame({345, 25, 20, 20});
    auto below = menuBubbleLayout();
    ASSERT_TRUE(below);
    EXPECT_FALSE(below->pointsDown);
    EXPECT_GT(CGRectGetMinY(below->bubble), 45);
    EXPECT_LE(CGRectGetMaxX(below->bubble), 375 - 8);
}

TEST_F(MenuBubbleTest, TheScreenShowsTheBubble) {
    window->setBackgroundColor(UIColor::whiteColor());
    show({20, 300, 200, 40});
    auto layout = menuBubbleLayout();
    auto image = Renderer::screenImage(1);
    const CGRect first = layout->commands[0].second;
    // Three points in lies within the 12 point padding, clear of the title. White 0.1 at alpha 0.9
    // over a white window gives 0.19, about 48 of 255, under the limit of 60.
    const auto edge = platform::pixelAt(image, static_cast<int>(first.origin.x + 3), static_cast<int>(CGRectGetMidY(first)));
    EXPECT_LT(edge.r, 60) << "the dark bubble";
    int white = 0;
    for (int x = static_cast<int>(first.origin.x); x < CGRectGetMaxX(first); ++x) {
        for (int y = static_cast<int>(first.origin.y); y < CGRectGetMaxY(first); ++y) {
            white += platform::pixelAt(image, x, y).r > 200;
        }
    }
    EXPECT_GT(white, 10) << "its white title";
}

TEST_F(MenuBubbleTest, AClickOnACommandChoosesItWithoutTouchingTheApp) {
    show({20, 300, 200, 40});
    const CGRect copy = menuBubbleLayout()->commands[0].second;
    platform::SdlInput input;
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = static_cast<int>(CGRectGetMidX(copy));
    press.button.y = static_cast<int>(CGRectGetMidY(copy));
    // The release copies the press, so button and place agree and the command under the press is
    // the one chosen.
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    input.handle(press);
    EXPECT_TRUE(UIMenuController::sharedMenuController()->isMenuVisible()) << "the press itself does not hide it";
    EXPECT_EQ(input.handle(release), platform::SdlInput::Outcome::Handled);
    EXPECT_EQ(bubble->log, std::vector<std::string>{"copy"});
    EXPECT_FALSE(UIMenuController::sharedMenuController()->isMenuVisible());
}

}  // namespace
