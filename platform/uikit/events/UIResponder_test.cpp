// The responder chain and the first responder.

#include "platform/uikit/events/UIResponder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"
#include "tests/support/UIKitTest.h"

namespace {

using ResponderTest = kelotest::UIKitTest;

// A view whose flags decide whether it takes and gives up the role, and which logs both changes.
class ResponderField : public UIView {
public:
    bool accepts = true;
    bool letsGo = true;
    std::vector<std::string>* log = nullptr;
    std::string name;
    bool canBecomeFirstResponder() const override { return accepts; }
    bool canResignFirstResponder() const override { return letsGo; }
    bool becomeFirstResponder() override {
        // Read before the base call, because afterwards the view holds the role either way; this
        // keeps a repeated call out of the log.
        const bool was = isFirstResponder();
        const bool ok = UIView::becomeFirstResponder();
        if (ok && !was && log) log->push_back(name + " became");
        return ok;
    }
    bool resignFirstResponder() override {
        // Logged before the base runs, and whether or not the view holds the role.
        if (log) log->push_back(name + " resigned");
        return UIView::resignFirstResponder();
    }
};

TEST_F(ResponderTest, OneFirstResponderAtATime) {
    std::vector<std::string> log;
    auto a = addView<ResponderField>(CGRectMake(0, 0, 10, 10));
    auto b = addView<ResponderField>(CGRectMake(0, 0, 10, 10));
    a->log = b->log = &log;
    a->name = "a";
    b->name = "b";
    EXPECT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(a->becomeFirstResponder());  // already: no change
    EXPECT_TRUE(b->becomeFirstResponder());
    // "a resigned" comes before "b became" because the base makes the old holder resign first and
    // b logs only after the base returns. The second call on a adds no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"a became", "a resigned", "b became"}));
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), b);

    // The holder refuses, so a's attempt stops at canResignFirstResponder and b keeps the role.
    b->letsGo = false;
    EXPECT_FALSE(a->becomeFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());
    b->letsGo = true;

    // Now b would let go, but a fails its own check first, so b is never asked.
    a->accepts = false;
    EXPECT_FALSE(a->becomeFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());

    // Ending editing in a view that holds it, and removing a holder from the tree.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(b->isFirstResponder());
    a->accepts = true;
    ASSERT_TRUE(a->becomeFirstResponder());
    // The local pointer still owns a, so the empty slot comes from the removal, not from the weak
    // reference expiring.
    a->removeFromSuperview();
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
}

// A bare responder with a settable next one, standing in for the application, its delegate and the
// controller. Its log must be set before a touch arrives, since touchesBegan uses it unchecked.
class Forwarder : public UIResponder {
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::shared_ptr<UIResponder> next;
    bool handles = false;
    std::shared_ptr<UIResponder> nextResponder() const override { return next; }
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override {
        log->push_back(name);
        if (!handles) UIResponder::touchesBegan(touches, event);
    }
};

// Logs and always passes the touch on, so every such view on the path shows up once per
// touch-down.
class PassingView : public UIView {
public:
    std::vector<std::string>* log = nullptr;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override {
        log->push_back("view");
        UIView::touchesBegan(touches, event);
    }
};

TEST_F(ResponderTest, TouchesTravelUpTheChainToTheApplication) {
    std::vector<std::string> log;
    auto app = alloc<Forwarder>();
    app->log = &log;
    app->name = "app";
    auto delegate = alloc<Forwarder>();
    delegate->log = &log;
    delegate->name = "delegate";
    // The delegate keeps the touch: it logs but does not call the base.
    delegate->handles = true;
    app->next = delegate;
    platform::setApplicationResponderProvider([app] { return app; });

    auto controller = alloc<Forwarder>();
    controller->log = &log;
    controller->name = "controller";
    auto root = addView<PassingView>(CGRectMake(0, 0, 200, 200));
    root->log = &log;
    // Puts the controller between root and the window in the chain, which the expected order below
    // relies on.
    root->setOwningViewController(controller);
    controller->next = window;  // a controller's next is its view's superview
    auto leaf = addView<PassingView>(CGRectMake(0, 0, 50, 50), root);
    leaf->log = &log;

    EXPECT_EQ(leaf->nextResponder(), root);
    EXPECT_EQ(root->nextResponder(), controller);
    EXPECT_EQ(window->nextResponder(), app);
    // The point (10, 10) lies in both views, and leaf is on top of root, so the touch starts at
    // leaf.
    fingers.tap({10, 10});
    // The two "view" entries are leaf, then root. The window is passed as well but logs nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"view", "view", "controller", "app", "delegate"}));

    // This action takes any NSObject, so the search stops at its starting point, leaf.
    SEL action("touchesBegan", [](NSObject&, const Value&) { return true; });
    EXPECT_EQ(UIResponder::targetForAction(leaf, action, nullptr), leaf);
}

}  // namespace
