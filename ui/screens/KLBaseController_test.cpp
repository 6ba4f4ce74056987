// The base screens: their own bar and content view, the back arrow, hiding the bar, the first
// layout, the bar items, constraints that named the layout guides, and the navigation
// controller that can refuse pushes.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/layout/UILayoutGuide.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLBarButtonItem.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/KLBaseTableController.h"

namespace {

// The window size that the expected frames are worked out for. Nothing here sets it, so a driver
// window of another size would fail these comparisons.
constexpr CGFloat kBaseTestWidth = 375;
constexpr CGFloat kBaseTestHeight = 667;

// A screen with a title and a label in its content view.
class BaseTestScreen : public KLBaseController {
public:
    // The title and the label take their text from name once, when the view loads, so name has to
    // be set before anything touches view(), contentView() or navigationBar().
    void viewDidLoad() override {
        KLBaseController::viewDidLoad();
        navigationItem()->setTitle(name);
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(20, 20, 200, 30));
        // The suffix makes the label's text differ from the title in the bar, so a search for it
        // proves that the content is showing and not only the bar.
        label->setText(name + "的内容");
        contentView()->addSubview(label);
    }
    std::string name = "屏幕";
};

// Sets the name before returning and leaves the view unloaded, so each test decides when loading
// happens, for example before or after the screen joins a stack.
std::shared_ptr<BaseTestScreen> baseTestScreen(const std::string& name) {
    auto screen = alloc<BaseTestScreen>();
    screen->name = name;
    screen->init();
    return screen;
}

// Gives a colour as "r,g,b" in 0 to 255, or "nil" when there is none or it can't be read as RGB.
// Alpha is left out, so two colours that differ only in opacity compare equal.
std::string baseTestColour(const UIColorRef& colour) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!colour || !colour->getRed(&r, &g, &b, &a)) return "nil";
    // Rounds instead of truncating: 163 / 255.0 * 255 may come out a hair under 163, and a plain
    // cast would then print 162.
    auto c = [](CGFloat v) { return std::to_string(static_cast<int>(std::lround(v * 255))); };
    return c(r) + "," + c(g) + "," + c(b);
}

class KLBaseControllerTest : public kelotest::UIDriverTest {
protected:
    // Makes root the only screen of a new stack and puts that stack in the window. It settles
    // before returning, so callers can read frames at once. Calling it again within a test
    // replaces the window's root.
    std::shared_ptr<KLBaseNavigationController> stackOf(const UIViewControllerRef& root) {
        auto navigation = alloc<KLBaseNavigationController>();
        navigation->initWithRootViewController(root);
        window->setRootViewController(navigation);
        ui.settle();
        return navigation;
    }
};

// Follows one push and one pop. The first screen loads as the only one on its stack and so has no
// arrow; the second loads with two on the stack and gets one.
TEST_F(KLBaseControllerTest, PushedScreensHaveTheBackArrowAndTheFirstHasNone) {
    auto first = baseTestScreen("首页");
    auto navigation = stackOf(first);
    EXPECT_TRUE(navigation->isNavigationBarHidden());  // the screens draw their own
    EXPECT_EQ(first->leftItem(), nullptr);
    EXPECT_TRUE(first->navigationItem()->leftBarButtonItems().empty());
    EXPECT_TRUE(first->navigationItem()->hidesBackButton());

    // The screen's view is its root view: the bar in front, the content under it.
    EXPECT_EQ(first->view(), first->hackedView());
    EXPECT_EQ(first->contentView()->superview(), first->view());
    // The last subview is drawn in front, so this puts the bar above the content view.
    EXPECT_EQ(first->view()->subviews().back(), first->navigationBar());
    EXPECT_EQ(first->navigationBar()->frame(), CGRectMake(0, 0, kBaseTestWidth, 65));
    // The content starts where the bar ends and takes the rest of the height: 667 - 65 = 602.
    EXPECT_EQ(first->contentView()->frame(), CGRectMake(0, 65, kBaseTestWidth, kBaseTestHeight - 65));
    EXPECT_EQ(baseTestColour(first->contentView()->backgroundColor()), "245,245,245");
    EXPECT_TRUE(first->view()->clipsToBounds());
    EXPECT_EQ(first->navigationBar()->displayedTitle(), "首页");
    EXPECT_EQ(first->edgesForExtendedLayout(), UIRectEdgeBottom);
    EXPECT_FALSE(first->extendedLayoutIncludesOpaqueBars());
    EXPECT_TRUE(first->automaticallyAdjustsScrollViewInsets());
    EXPECT_TRUE(first->navigationBar()->hairlineView()->isHidden());

    auto second = baseTestScreen("详情");
    navigation->pushViewController(second, true);
    ui.settle();
    ASSERT_TRUE(second->leftItem());
    EXPECT_EQ(second->navigationItem()->leftBarButtonItems().size(), 1u);
    // The view the bar shows for the item. Finding the same view by its accessibility label next
    // proves that the label set in loadView reaches the element a user taps.
    auto arrow = second->navigationBar()->viewForItem(second->leftItem());
    ASSERT_TRUE(arrow);
    EXPECT_EQ(ui.find(ViewQuery::label("返回")), arrow);
    EXPECT_TRUE(shows("详情的内容"));
    ui.screenshot(kelotest::testOutputPath("shell", "base-screen-pushed.png"));

    check(ui.tap(arrow));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);  // popped at once...
    EXPECT_TRUE(navigation->isTransitioning());            // ...with animation
    ui.settle();
    EXPECT_TRUE(shows("首页的内容"));

    // goBack on the first screen of a stack: nothing happens.
    first->goBack();
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// Covers two parents that are not navigation controllers, a tab controller and a presenting
// screen. In both cases the hidden bar gives its 65 points back to the content.
TEST_F(KLBaseControllerTest, ScreensOutsideAStackStartWithoutBar) {
    // A tab's root.
    auto tabRoot = baseTestScreen("消息");
    auto tabs = alloc<UITabBarController>();
    tabs->init();
    tabs->setViewControllers({tabRoot});
    window->setRootViewController(tabs);
    ui.settle();
    EXPECT_TRUE(tabRoot->navigationBar()->isHidden());
    EXPECT_EQ(tabRoot->contentView()->frame().origin.y, 0);
    // Compared with the screen's own view and not with 667, so the check does not depend on how
    // the tab controller sizes its child.
    EXPECT_EQ(tabRoot->contentView()->frame().size.height, tabRoot->view()->bounds().size.height);

    // A presented screen: the same, and goBack dismisses it with animation.
    auto presented = baseTestScreen("弹出");
    // Presented without animation, so the transition still running after goBack can only be the
    // dismissal.
    tabRoot->presentViewController(presented, false);
    ui.settle();
    EXPECT_TRUE(presented->navigationBar()->isHidden());
    EXPECT_EQ(presented->contentView()->frame(), CGRectMake(0, 0, kBaseTestWidth, kBaseTestHeight));
    presented->goBack();
    EXPECT_TRUE(tabRoot->presentedViewController());  // still going
    ui.settle();
    EXPECT_FALSE(tabRoot->presentedViewController());
}

TEST_F(KLBaseControllerTest, TheFirstLayoutFollowsTheBarThenOnlyHidingMovesTheContent) {
    // Transparent before the first layout: the content starts at the top.
    auto clear = baseTestScreen("透明");
    // Asking for the bar loads the view before the screen is in the window, so the alpha is
    // already 0 when the first layout pass looks at it.
    clear->navigationBar()->setAlpha(0);
    stackOf(clear);
    EXPECT_EQ(clear->contentView()->frame(), CGRectMake(0, 0, kBaseTestWidth, kBaseTestHeight));

    // Transparent after it: nothing moves.
    auto later = baseTestScreen("之后");
    stackOf(later);
    later->navigationBar()->setAlpha(0);
    // Forces another layout pass, which calls the frame's firstLayout again. The content has to
    // stay at 65, because only the first pass chooses its place from the bar's alpha.
    later->view()->setNeedsLayout();
    ui.settle();
    EXPECT_EQ(later->contentView()->frame().origin.y, 65);

    // Hiding and showing move it at once.
    later->setHideNavigationBar(true);
    EXPECT_TRUE(later->navigationBar()->isHidden());
    // With the bar hidden, the content begins at the end of the top layout guide, whatever its
    // length is here, not at a fixed 0.
    EXPECT_EQ(later->contentView()->frame().origin.y, later->topLayoutGuide()->length());
    later->setHideNavigationBar(false);
    EXPECT_FALSE(later->navigationBar()->isHidden());
    EXPECT_EQ(later->contentView()->frame(), CGRectMake(0, 65, kBaseTestWidth, kBaseTestHeight - 65));
}

TEST_F(KLBaseControllerTest, BarItemsReplaceOrEmpty) {
    auto first = baseTestScreen("首页");
    auto navigation = stackOf(first);
    auto second = baseTestScreen("详情");
    navigation->pushViewController(second, false);
    ui.settle();
    ASSERT_TRUE(second->leftItem());

    // A titled left item: the only one, greyed.
    auto cancel = alloc<KLBarButtonItem>();
    // No target and an empty selector: only the item's place and looks are examined, and it is not
    // tapped.
    cancel->initWithTitle("取消", 0, nullptr, SEL());
    // The item takes the place of the back arrow that loading put there, which is why the count
    // below stays at 1 and does not become 2.
    second->setLeftItem(cancel);
    EXPECT_EQ(second->leftItem(), cancel);
    ASSERT_EQ(second->navigationItem()->leftBarButtonItems().size(), 1u);
    EXPECT_EQ(second->navigationItem()->leftBarButtonItem(), cancel);
    auto button = std::dynamic_pointer_cast<UIButton>(cancel->customView());
    // Only a custom view that is a button gets the grey title, so this has to hold before the
    // colour means anything.
    ASSERT_TRUE(button);
    EXPECT_EQ(baseTestColour(button->titleColorForState(UIControlStateNormal)), "163,162,161");

    auto done = alloc<KLBarButtonItem>();
    done->initWithTitle("完成", KLBarButtonItem::kFilledStyle, nullptr, SEL());
    second->setRightItem(done);
    EXPECT_EQ(second->navigationItem()->rightBarButtonItems().size(), 1u);
    ui.settle();
    // The bar is 65 high; its items sit in its lowest 44 points.
    auto shown = second->navigationBar()->viewForItem(done);
    ASSERT_TRUE(shown);
    // The lowest 44 points of the bar run from 21 to 65, so an item centred in them has its middle
    // at 43. Half a point is allowed for rounding.
    EXPECT_NEAR(CGRectGetMidY(shown->frame()), 65 - 22, 0.5);

    // Passing null clears the side completely. The back arrow does not return, so a screen that
    // wants it again has to set an item itself.
    second->setLeftItem(nullptr);
    second->setRightItem(nullptr);
    EXPECT_TRUE(second->navigationItem()->leftBarButtonItems().empty());
    EXPECT_TRUE(second->navigationItem()->rightBarButtonItems().empty());
    EXPECT_EQ(second->leftItem(), nullptr);
    EXPECT_EQ(second->rightItem(), nullptr);
}

// A scene whose view is tied to the controller's layout guides, as storyboards do.
class GuidedTestScreen : public KLBaseController {
public:
    // The scene builder stores its two views here, so the test can later recognise their
    // constraints by comparing the items themselves.
    UIViewRef top;
    UIViewRef bottom;
};

TEST_F(KLBaseControllerTest, ConstraintsOnTheGuidesAreTiedToTheContentView) {
    platform::registerStoryboard("BaseTestBoard").scene("guided", [] { return alloc<GuidedTestScreen>(); })
        .sceneView("guided", [](UIViewController& owner) {
            // A cast to a reference throws for a controller of another type, so a wrongly wired
            // scene fails here and not later on an empty view.
            auto& screen = dynamic_cast<GuidedTestScreen&>(owner);
            auto root = alloc<UIView>();
            root->initWithFrame(CGRectMake(0, 0, kBaseTestWidth, kBaseTestHeight));
            owner.setView(root);
            screen.top = alloc<UIView>();
            screen.top->init();
            screen.bottom = alloc<UIView>();
            screen.bottom->init();
            // Left edge, width and height are fixed for both views, which leaves the vertical
            // position to the guide constraints alone. If those were lost in the move, the frames
            // at the end would be wrong.
            for (const auto& v : {screen.top, screen.bottom}) {
                v->setTranslatesAutoresizingMaskIntoConstraints(false);
                root->addSubview(v);
                root->addConstraint(NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeLeft, NSLayoutRelationEqual,
                                                                          root, NSLayoutAttributeLeft, 1, 0));
                root->addConstraint(NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeWidth, NSLayoutRelationEqual,
                                                                          nullptr, NSLayoutAttributeNotAnAttribute, 1, 100));
                root->addConstraint(NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeHeight, NSLayoutRelationEqual,
                                                                          nullptr, NSLayoutAttributeNotAnAttribute, 1, 40));
            }
            root->addConstraint(NSLayoutConstraint::constraintWithItem(screen.top, NSLayoutAttributeTop, NSLayoutRelationEqual,
                                                                      owner.topLayoutGuide(), NSLayoutAttributeBottom, 1, 10));
            // Here the guide is the first item and the view the second, the reverse of the
            // constraint above, so the retying is tested on either side of a constraint.
            root->addConstraint(NSLayoutConstraint::constraintWithItem(owner.bottomLayoutGuide(), NSLayoutAttributeTop,
                                                                      NSLayoutRelationEqual, screen.bottom,
                                                                      NSLayoutAttributeBottom, 1, 0));
            return root;
        })
        .initialScene("guided");
    auto screen = std::dynamic_pointer_cast<GuidedTestScreen>(
        UIStoryboard::storyboardWithName("BaseTestBoard", nullptr)->instantiateInitialViewController());
    ASSERT_TRUE(screen);
    stackOf(screen);
    auto content = screen->contentView();
    // Counts the constraints that were found retied. Without it the loop would pass just as well
    // if they had vanished, since its other checks only rule out the guides.
    int tied = 0;
    for (const auto& c : content->constraints()) {
        EXPECT_NE(c->firstItem(), screen->topLayoutGuide());
        EXPECT_NE(c->secondItem(), screen->topLayoutGuide());
        EXPECT_NE(c->firstItem(), screen->bottomLayoutGuide());
        // The left constraint also joins the top view to the content view, so it is skipped by its
        // attribute. What remains is the former guide constraint: the guide's bottom has become
        // the content's top, with the constant 10 unchanged.
        if (c->firstItem() == screen->top && c->secondItem() == content && c->firstAttribute() != NSLayoutAttributeLeft) {
            EXPECT_EQ(c->firstAttribute(), NSLayoutAttributeTop);
            EXPECT_EQ(c->secondAttribute(), NSLayoutAttributeTop);
            EXPECT_EQ(c->constant(), 10);
            ++tied;
        }
        // Only the former bottom guide constraint has the content view first. The guide's top edge
        // has turned into the content view's bottom.
        if (c->firstItem() == content && c->secondItem() == screen->bottom) {
            EXPECT_EQ(c->firstAttribute(), NSLayoutAttributeBottom);
            EXPECT_EQ(c->secondAttribute(), NSLayoutAttributeBottom);
            ++tied;
        }
    }
    EXPECT_EQ(tied, 2);
    // And the views sit by the content view.
    EXPECT_EQ(screen->top->frame().origin.y, 10);
    // Frames are in the content view's coordinates, so the top view sits at 10 and not at 75, and
    // the bottom view ends at the content's height, not the screen's.
    EXPECT_EQ(CGRectGetMaxY(screen->bottom->frame()), content->bounds().size.height);
    // The board was registered by name outside the fixture, so it is removed by hand to keep it
    // from later tests.
    platform::unregisterStoryboard("BaseTestBoard");
}

// A table screen: the table is its content view; it makes no back arrow of its own.
TEST_F(KLBaseControllerTest, TableScreensWrapTheirTable) {
    // A first screen is needed so that the table is pushed second. That is the position in which a
    // KLBaseController would get its arrow, so the empty left side below is a real difference.
    auto first = baseTestScreen("首页");
    auto navigation = stackOf(first);
    auto table = alloc<KLBaseTableController>();
    table->init();
    navigation->pushViewController(table, false);
    ui.settle();
    EXPECT_EQ(table->contentView(), table->tableView());
    EXPECT_EQ(table->tableView()->superview(), table->view());
    EXPECT_EQ(table->tableView()->frame(), CGRectMake(0, 65, kBaseTestWidth, kBaseTestHeight - 65));
    EXPECT_TRUE(table->navigationItem()->leftBarButtonItems().empty());
    // KLBaseController sets this to true while loading; the table screen leaves it alone.
    EXPECT_FALSE(table->navigationItem()->hidesBackButton());
    auto item = alloc<KLBarButtonItem>();
    item->initWithTitle("编辑", 0, nullptr, SEL());
    table->setRightItem(item);
    EXPECT_EQ(table->navigationItem()->rightBarButtonItem(), item);
    // Hidden and then shown again, the table has to come back to 65, directly under the bar. The
    // table is itself the view that moves.
    table->setHideNavigationBar(true);
    EXPECT_TRUE(table->navigationBar()->isHidden());
    table->setHideNavigationBar(false);
    EXPECT_EQ(table->tableView()->frame().origin.y, 65);
}

// A screen that shows the stack's own bar (a photo library opened on the app's stack) leaves it
// visible; each base screen that comes on after it, pushed or uncovered, hides it again and
// shows one title: its own bar's.
TEST_F(KLBaseControllerTest, BaseScreensHideTheStacksBarWhateverCameBefore) {
    auto first = baseTestScreen("首页");
    auto navigation = stackOf(first);
    // A plain controller does nothing about the stack's bar, so the bar stays visible once it has
    // been shown over it.
    auto plain = alloc<UIViewController>();
    plain->init();
    navigation->pushViewController(plain, false);
    navigation->setNavigationBarHidden(false);
    ui.settle();
    ASSERT_FALSE(navigation->navigationBar()->isHidden());
    auto table = alloc<KLBaseTableController>();
    table->init();
    auto screen = baseTestScreen("摇一摇");
    // Runs the same check for both base classes, which do not share their loading behaviour. The
    // stack grows to first, plain, screen and table.
    for (const UIViewControllerRef& next : {UIViewControllerRef(screen), UIViewControllerRef(table)}) {
        SCOPED_TRACE(next->className());
        // The previous round ended with the bar hidden, so it is shown again each time; otherwise
        // the second round would pass without the screen doing anything.
        navigation->setNavigationBarHidden(false);
        navigation->pushViewController(next, false);
        ui.settle();
        EXPECT_TRUE(navigation->isNavigationBarHidden());
        EXPECT_TRUE(navigation->navigationBar()->isHidden());
    }
    EXPECT_FALSE(table->navigationBar()->isHidden()) << "its own bar shows the title";
    // Going back to the first screen takes plain off the stack, so the same controller can be
    // pushed once more.
    navigation->popToViewController(first, false);
    navigation->setNavigationBarHidden(false);
    navigation->pushViewController(plain, false);
    // Removing plain uncovers the first screen, whose view loaded long ago. Only its
    // viewWillAppear runs again, so hiding the bar has to happen there and not in loadView.
    navigation->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_TRUE(navigation->isNavigationBarHidden()) << "uncovered again";
}

TEST_F(KLBaseControllerTest, PushesAreDroppedWhileDisabled) {
    auto first = baseTestScreen("首页");
    auto navigation = stackOf(first);
    navigation->setPushDisabled(true);
    // The screen is passed straight in and not kept, since nothing is expected to come of it.
    navigation->pushViewController(baseTestScreen("一"), true);
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    navigation->setPushDisabled(false);
    navigation->pushViewController(baseTestScreen("二"), false);
    // Two and not three: the push refused earlier was dropped, not held back until pushes were
    // allowed again.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

}  // namespace
