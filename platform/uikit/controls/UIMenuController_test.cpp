/*
 * Drives the shared edit menu against a bubble view that answers one standard and one custom
 * command. The first test walks through refused, shown, updated, chosen and dismissed states while
 * recording each notification, so its final check covers the order of the whole run. The second
 * gives the menu a target view that answers no command and expects it to stay hidden.
 */
#include "platform/uikit/controls/UIMenuController.h"

#include <gtest/gtest.h>

#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "tests/support/UIKitTest.h"

namespace {

using MenuTest = kelotest::UIKitTest;

// A chat bubble that copies its text and offers a custom command.
class Bubble : public UIView, public UIResponderStandardEditActions {
public:
    bool canBecomeFirstResponder() const override { return true; }
    // Copy is the one standard command accepted here, so the others must be missing from the list.
    // The custom answer follows offersQuickChat, which the test flips to change what the menu may
    // offer.
    bool canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const override {
        if (action.name() == "copy:") return true;
        if (action.name() == "addCustomQuickChat:") return offersQuickChat;
        (void)sender;
        return false;
    }
    void copy(const std::shared_ptr<NSObject>&) override { log.push_back("copy"); }
    // Logs the sender's class so the test can tell that the menu passes itself: the entry reads
    // "quick:UIMenuController".
    void addCustomQuickChat(const std::shared_ptr<NSObject>& sender) {
        log.push_back(std::string("quick:") + (sender ? sender->className() : "nil"));
    }
    bool offersQuickChat = true;
    std::vector<std::string> log;
};

std::vector<std::string> titles(const UIMenuController& menu) {
    std::vector<std::string> out;
    for (const auto& c : menu.visibleCommands()) out.push_back(c.title);
    return out;
}

TEST_F(MenuTest, ShowsWhatTheFirstResponderCanDoAndPerformsIt) {
    auto bubble = addView<Bubble>(CGRectMake(10, 100, 200, 40));
    ASSERT_TRUE(bubble->becomeFirstResponder());
    auto menu = UIMenuController::sharedMenuController();
    EXPECT_EQ(menu, UIMenuController::sharedMenuController());
    auto item = alloc<UIMenuItem>();
    item->initWithTitle("添加为快捷回复", SEL("addCustomQuickChat:", &Bubble::addCustomQuickChat));
    auto foreign = alloc<UIMenuItem>();
    // This selector is a bare name that Bubble refuses, so the item is set on the menu but must
    // not be listed.
    foreign->initWithTitle("举报", SEL("report:"));
    menu->setMenuItems({item, foreign});

    std::vector<std::string> posts;
    auto center = NSNotificationCenter::defaultCenter();
    std::vector<std::shared_ptr<NSObject>> tokens;
    // One vector collects the four names, which lets the test check their order relative to each
    // other.
    for (const char* name : {UIMenuControllerWillShowMenuNotification, UIMenuControllerDidShowMenuNotification,
                             UIMenuControllerWillHideMenuNotification, UIMenuControllerDidHideMenuNotification}) {
        tokens.push_back(center->addObserverForName(name, nullptr, nullptr,
                                                    [&posts](const auto& n) { posts.push_back(n->name()); }));
    }

    menu->setMenuVisible(true);  // no target yet
    EXPECT_FALSE(menu->isMenuVisible());
    menu->setTargetRect(CGRectMake(0, 0, 200, 40), bubble);
    // The target rect starts at the bubble's own origin, so (0, 0) in the view becomes (10, 100)
    // in the window.
    EXPECT_EQ(menu->menuFrame(), CGRectMake(10, 100, 200, 40));
    menu->setMenuVisible(true, true);
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"拷贝", "添加为快捷回复"}));

    bubble->offersQuickChat = false;
    menu->update();
    EXPECT_EQ(titles(*menu), std::vector<std::string>{"拷贝"});
    bubble->offersQuickChat = true;
    menu->update();

    // Choosing a title that is not shown must also leave the menu up, or the next choice would
    // fail.
    EXPECT_FALSE(menu->performCommandWithTitle("举报"));
    EXPECT_TRUE(menu->performCommandWithTitle("添加为快捷回复"));
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_EQ(bubble->log, std::vector<std::string>{"quick:UIMenuController"});

    menu->setMenuVisible(true);
    EXPECT_TRUE(menu->performCommandWithTitle("拷贝"));
    EXPECT_EQ(bubble->log.back(), "copy");
    menu->setMenuVisible(true);
    // The bubble covers x 10 to 210 and y 100 to 140, so this point lies outside it.
    fingers.tap({300, 600});      // a touch elsewhere hides it
    EXPECT_FALSE(menu->isMenuVisible());
    menu->setMenuVisible(false);  // already hidden: nothing posted
    const std::vector<std::string> round = {UIMenuControllerWillShowMenuNotification,
                                            UIMenuControllerDidShowMenuNotification,
                                            UIMenuControllerWillHideMenuNotification,
                                            UIMenuControllerDidHideMenuNotification};
    std::vector<std::string> expected;
    // Three rounds: the custom command, the copy and the tap elsewhere. The refused show at the
    // start and the repeated hide must add nothing.
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), round.begin(), round.end());
    EXPECT_EQ(posts, expected);
    // The observers write to the local posts vector, so they have to go before it does.
    for (const auto& t : tokens) center->removeObserver(t.get());
}

TEST_F(MenuTest, NothingToShowWithoutAnAnsweringResponder) {
    auto plain = addView<UIView>(CGRectMake(0, 0, 10, 10));
    auto menu = UIMenuController::sharedMenuController();
    menu->setTargetRect(CGRectMake(0, 0, 10, 10), plain);
    menu->setMenuVisible(true);
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_TRUE(menu->visibleCommands().empty());
}

}  // namespace
