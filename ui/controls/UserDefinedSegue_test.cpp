// The modal-layer segue by identifier, and the list-choosing scene of its storyboard.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "tests/support/UIKitTest.h"
#include "ui/ViewZoom.h"
#include "ui/controls/UserDefinedSegue.h"
#include "ui/screens/KLBaseController.h"

// A search screen that wants to know who opened it.
class SegueTestSearchController : public KLBaseController {
public:
    std::shared_ptr<NSObject> source() const { return source_; }
    void setSource(std::shared_ptr<NSObject> source) { source_ = std::move(source); }

private:
    std::shared_ptr<NSObject> source_;
};

// Declares the key that the segue looks for before it passes its source; a screen without this
// line would be shown but told nothing.
KELO_CLASS(SegueTestSearchController) {
    cls.property("sourceViewController", &Self::source, &Self::setSource);
}

namespace {

// Gives each test a root controller that serves both as the window's root and as the root of the
// ViewZoom layers, and helpers to run a segue and look for its result.
class UserDefinedSegueTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        root = alloc<KLBaseController>();
        root->init();
        window->setRootViewController(root);
        ViewZoom::setRootControllerToLaminatedLayer(root);
    }
    // Compares pointers, so layers left by earlier segues do not count as this controller.
    static bool shown(const UIViewControllerRef& controller) {
        auto all = ViewZoom::modalControllers();
        return std::find(all.begin(), all.end(), controller) != all.end();
    }
    static void perform(const std::string& identifier, const UIViewControllerRef& source, const UIViewControllerRef& destination) {
        auto segue = std::dynamic_pointer_cast<UserDefinedSegue>(NSClassFromString("UserDefinedSegue")->create());
        // A failed assertion here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(segue) << "storyboards make it by name";
        segue->initWithIdentifier(identifier, source, destination);
        segue->perform();
    }
    std::shared_ptr<KLBaseController> root;
};

// Identifiers must match exactly: upper case and the empty string show nothing. The destination is
// a plain controller, so the search row also covers a destination that is no navigation
// controller.
TEST_F(UserDefinedSegueTest, OnlyItsTwoIdentifiersShowALayer) {
    struct Case {
        const char* identifier;
        bool shows;
    };
    for (const Case& c : {Case{"carinfo", true}, Case{"searchpoisegue", true}, Case{"other", false}, Case{"", false},
                          Case{"CARINFO", false}}) {
        SCOPED_TRACE(c.identifier);
        auto destination = alloc<KLBaseController>();
        destination->init();
        perform(c.identifier, root, destination);
        EXPECT_EQ(shown(destination), c.shows);
        if (c.shows) {
            // Time is moved on before the position is read, so that the layer has reached the top.
            advance(0.2);
            EXPECT_EQ(destination->view()->frame().origin.y, 0) << "slid up";
        }
    }
}

// The search screen sits inside a navigation controller, and the two expectations look at
// different objects: the source arrives at the inner screen, while the layer shown is the
// navigation controller.
TEST_F(UserDefinedSegueTest, TheSearchScreenLearnsItsSource) {
    auto search = alloc<SegueTestSearchController>();
    search->init();
    auto navigation = alloc<UINavigationController>();
    navigation->initWithRootViewController(search);
    perform("searchpoisegue", root, navigation);
    EXPECT_EQ(search->source(), root);
    EXPECT_TRUE(shown(navigation));

    // A navigation controller whose top screen does not declare the key is shown all the same.
    auto plain = alloc<KLBaseController>();
    plain->init();
    auto other = alloc<UINavigationController>();
    other->initWithRootViewController(plain);
    perform("searchpoisegue", root, other);
    EXPECT_TRUE(shown(other));
}

TEST_F(UserDefinedSegueTest, TheListSelectionSceneHasItsTable) {
    auto storyboard = UIStoryboard::storyboardWithName(KLListSelectionController::kStoryboardName, nullptr);
    ASSERT_TRUE(storyboard);
    auto list = std::dynamic_pointer_cast<KLListSelectionController>(storyboard->instantiateInitialViewController());
    ASSERT_TRUE(list);
    // Asking for the view loads it, and with it the table that the scene's builder connects; so
    // this comes before the outlet is read.
    list->view();
    ASSERT_TRUE(list->tableView());
    // The table must hang directly in the view that the scene built.
    EXPECT_EQ(list->tableView()->superview(), list->contentView());
}

}  // namespace
