/*
 * Checks the behaviour of UIView by building small view trees and comparing tags, frames, callback
 * logs, counters or pixels with worked-out values. Many tests are tables: a case names a setup or
 * an action, and the loop rebuilds its views so that cases do not affect one another. Detached
 * trees are enough for tree order, geometry, tint and hit testing, which answer at once. Layout
 * and drawing need the fixture's window and a turn of the run loop, since marks are collected and
 * served at the commit. Small recording subclasses override one hook or several and log or count
 * what the platform calls.
 */
#include "platform/uikit/view/UIView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/view/UIWindow.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/UIKitTest.h"

namespace {

using ViewTest = kelotest::UIKitTest;

// Runs both creation phases and leaves the view detached, so no run-loop pass lays it out or draws
// it. The tag gives each view a short identity to compare in place of pointers.
UIViewRef makeView(const CGRect& frame, long tag = 0) {
    auto v = alloc<UIView>();
    v->initWithFrame(frame);
    v->setTag(tag);
    return v;
}

// Reads the order from the view's own list, back to front. It is one half of the comparison with
// layerTagsOf.
std::vector<long> tagsOf(const UIView& v) {
    std::vector<long> tags;
    for (const auto& s : v.subviews()) tags.push_back(s->tag());
    return tags;
}

// The tags of the subviews in the order their layers are drawn.
std::vector<long> layerTagsOf(const UIView& v) {
    // Sublayers form the outer loop, so the result follows the layer order and not the order of
    // subviews(). A subview whose layer is absent adds no tag, and one whose layer is listed twice
    // adds two; either makes the list differ from the expected one.
    std::vector<long> tags;
    for (const auto& layer : v.layer()->sublayers()) {
        for (const auto& s : v.subviews()) {
            if (s->layer() == layer) tags.push_back(s->tag());
        }
    }
    return tags;
}

// ---- Tree ----------------------------------------------------------------------------------

TEST_F(ViewTest, SubviewOrderAndLayerOrderStayTogether) {
    // A view's subview list and its layer's sublayer list are two separate records of the same
    // order. A change to one without the other would make what is drawn on top differ from what is
    // touched first, so both are compared after each operation.
    struct Case {
        const char* name;
        std::function<void(UIView& parent, std::vector<UIViewRef>& v)> op;
        std::vector<long> expected;
    };
    // The moves start from 1, 2, 3 with the view already in the parent, so its removal shifts the
    // later indexes. For "insert below a later one", taking out 1 leaves 2, 3 and the sibling 3
    // slides from index 2 to 1; inserting there gives 2, 1, 3. Using the index found before the
    // removal would give 2, 3, 1.
    const std::vector<Case> cases = {
        {"add in order", [](UIView&, auto&) {}, {1, 2, 3}},
        {"insert at index", [](UIView& p, auto& v) { p.insertSubviewAtIndex(v[2], 0); }, {3, 1, 2}},
        {"insert past the end", [](UIView& p, auto& v) { p.insertSubviewAtIndex(v[0], 99); }, {2, 3, 1}},
        {"insert below", [](UIView& p, auto& v) { p.insertSubviewBelowSubview(v[2], v[1]); }, {1, 3, 2}},
        {"insert below a later one", [](UIView& p, auto& v) { p.insertSubviewBelowSubview(v[0], v[2]); }, {2, 1, 3}},
        {"insert above", [](UIView& p, auto& v) { p.insertSubviewAboveSubview(v[0], v[1]); }, {2, 1, 3}},
        {"bring to front", [](UIView& p, auto& v) { p.bringSubviewToFront(v[0]); }, {2, 3, 1}},
        {"send to back", [](UIView& p, auto& v) { p.sendSubviewToBack(v[2]); }, {3, 1, 2}},
        {"exchange", [](UIView& p, auto&) { p.exchangeSubviewAtIndexWithSubviewAtIndex(0, 2); }, {3, 2, 1}},
        {"exchange out of range", [](UIView& p, auto&) { p.exchangeSubviewAtIndexWithSubviewAtIndex(0, 3); }, {1, 2, 3}},
        {"re-add moves to top", [](UIView& p, auto& v) { p.addSubview(v[0]); }, {2, 3, 1}},
        {"remove", [](UIView&, auto& v) { v[1]->removeFromSuperview(); }, {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = makeView(CGRectMake(0, 0, 100, 100));
        // The vector holds strong references of its own, so a view that an operation takes out of
        // the parent stays alive for the rest of the case.
        std::vector<UIViewRef> v = {makeView(CGRectZero, 1), makeView(CGRectZero, 2), makeView(CGRectZero, 3)};
        for (auto& s : v) parent->addSubview(s);
        c.op(*parent, v);
        EXPECT_EQ(tagsOf(*parent), c.expected);
        EXPECT_EQ(layerTagsOf(*parent), c.expected);
    }
}

// Superviews hold their subviews strongly, so a cycle in the tree would keep its views alive for
// good and would never end a walk up or down. Both forms are tried: a parent under its child, and
// a view under itself.
TEST_F(ViewTest, AddingAnAncestorOrItselfIsRefused) {
    auto a = makeView(CGRectZero, 1);
    auto b = makeView(CGRectZero, 2);
    a->addSubview(b);
    kelotest::ExpectProblem refused("UIView: adding an ancestor as a subview is ignored");
    b->addSubview(a);
    a->addSubview(a);
    // The refused calls must leave the earlier relation as it was: a is still the root, and b is
    // still its child.
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(b->superview(), a);
    EXPECT_TRUE(b->subviews().empty());
}

// The tree is 5 over 1 and 7, with another 7 under 1. The duplicate tag tells the search orders
// apart: depth first meets a1 inside the first branch, while breadth first would return b.
TEST_F(ViewTest, ViewWithTagSearchesDepthFirstSelfFirst) {
    auto root = makeView(CGRectZero, 5);
    auto a = makeView(CGRectZero, 1);
    auto a1 = makeView(CGRectZero, 7);
    auto b = makeView(CGRectZero, 7);
    root->addSubview(a);
    a->addSubview(a1);
    root->addSubview(b);
    EXPECT_EQ(root->viewWithTag(5), root);
    EXPECT_EQ(root->viewWithTag(7), a1);  // inside the first subview before the second
    EXPECT_EQ(root->viewWithTag(9), nullptr);
    EXPECT_TRUE(a1->isDescendantOfView(root));
    EXPECT_TRUE(a1->isDescendantOfView(a1));
    EXPECT_FALSE(root->isDescendantOfView(a1));
}

// Writes each tree callback as "name.callback". The suffix "(nil)" marks a move out of a superview
// or a window. Callbacks that arrive before log is set are dropped, so creation leaves no entries.
class RecordingView : public UIView {
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    void add(const std::string& what) {
        if (log) log->push_back(name + "." + what);
    }
    void willMoveToSuperview(const UIViewRef& s) override { add(s ? "willMoveToSuperview" : "willMoveToSuperview(nil)"); }
    void didMoveToSuperview() override { add("didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<UIWindow>& w) override { add(w ? "willMoveToWindow" : "willMoveToWindow(nil)"); }
    // This callback has no argument, so the window is asked for here. The entry therefore also
    // shows that window() already gives the new state when the callback runs.
    void didMoveToWindow() override { add(window() ? "didMoveToWindow" : "didMoveToWindow(nil)"); }
    void didAddSubview(const UIViewRef&) override { add("didAddSubview"); }
    void willRemoveSubview(const UIViewRef&) override { add("willRemoveSubview"); }
};

TEST_F(ViewTest, MoveCallbacksComeInOrderAndReachTheSubtree) {
    std::vector<std::string> log;
    auto make = [&](const std::string& name) {
        auto v = alloc<RecordingView>();
        v->initWithFrame(CGRectZero);
        v->log = &log;
        v->name = name;
        return v;
    };
    auto parent = make("parent");
    auto child = make("child");
    auto grandchild = make("grandchild");
    window->addSubview(parent);
    child->addSubview(grandchild);
    // Building the tree has logged callbacks of its own; clearing them leaves just those of the
    // move under test.
    log.clear();

    parent->addSubview(child);
    // The grandchild hears only the window callbacks, because its own superview stays the same.
    // Both willMoveToWindow calls come before the first didMoveToWindow: the whole subtree is
    // warned before the move takes effect.
    EXPECT_EQ(log, (std::vector<std::string>{"child.willMoveToSuperview", "child.willMoveToWindow",
                                             "grandchild.willMoveToWindow", "child.didMoveToWindow",
                                             "grandchild.didMoveToWindow", "child.didMoveToSuperview",
                                             "parent.didAddSubview"}));
    log.clear();
    child->removeFromSuperview();
    // The old superview speaks first, while the child is still among its subviews. No callback
    // tells it that the removal is complete.
    EXPECT_EQ(log, (std::vector<std::string>{"parent.willRemoveSubview", "child.willMoveToSuperview(nil)",
                                             "child.willMoveToWindow(nil)", "grandchild.willMoveToWindow(nil)",
                                             "child.didMoveToWindow(nil)", "grandchild.didMoveToWindow(nil)",
                                             "child.didMoveToSuperview"}));
    log.clear();
    // Within one detached tree the window does not change: no window callbacks.
    auto other = make("other");
    other->addSubview(child);
    // The child was taken out above and has no old superview, so no willRemoveSubview comes before
    // these entries.
    EXPECT_EQ(log, (std::vector<std::string>{"child.willMoveToSuperview", "child.didMoveToSuperview",
                                             "other.didAddSubview"}));
}

// The inner view is the one watched because v holds it strongly: if anything kept v alive, inner
// would stay alive with it. One check thus covers both views.
TEST_F(ViewTest, RemovedViewsAreReleased) {
    std::weak_ptr<UIView> weak;
    {
        auto v = addView(CGRectMake(0, 0, 10, 10));
        auto inner = addView(CGRectMake(0, 0, 5, 5), v);
        weak = inner;
        // A commit while the views are in the window takes them through layout and drawing first,
        // so references left behind by those passes would show up as well.
        commit();
        v->removeFromSuperview();
    }
    // The local references ended with the block above; running the loop until idle lets work
    // already queued finish before the weak pointer is checked.
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
}

// ---- Geometry ------------------------------------------------------------------------------

TEST_F(ViewTest, FrameIsTheBoundingBoxOfTheTransformedBounds) {
    auto v = makeView(CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(v->center(), CGPointMake(60, 45));
    EXPECT_EQ(v->bounds(), CGRectMake(0, 0, 100, 50));
    v->setTransform(CGAffineTransformMakeScale(2, 2));
    // Twice the size about (60, 45) is 200 x 100, with its origin at 60 - 100 = -40 and 45 - 50 =
    // -5.
    EXPECT_EQ(v->frame(), CGRectMake(-40, -5, 200, 100));
    EXPECT_EQ(v->bounds().size, CGSizeMake(100, 50));  // the bounds do not change
    v->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    const CGRect f = v->frame();
    // A quarter turn swaps the sides to 50 x 100, so the origin is 60 - 25 = 35 and 45 - 50 = -5.
    // The comparison allows a tolerance because the cosine of M_PI / 2 is not exactly zero in
    // floating point.
    EXPECT_NEAR(f.origin.x, 35, 1e-9);
    EXPECT_NEAR(f.origin.y, -5, 1e-9);
    EXPECT_NEAR(f.size.width, 50, 1e-9);
    EXPECT_NEAR(f.size.height, 100, 1e-9);
    // Setting the frame of a scaled view sizes its bounds so the box matches.
    v->setTransform(CGAffineTransformMakeScale(2, 2));
    // The asked frame is divided by the scale: 40 / 2 = 20 for each side of the bounds. Reading
    // the frame back multiplies again and gives the 40 x 40 that was set.
    v->setFrame(CGRectMake(0, 0, 40, 40));
    EXPECT_EQ(v->bounds().size, CGSizeMake(20, 20));
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 40, 40));
}

// Going up a level takes off the superview's bounds origin, applies the transform about the centre
// and adds the centre. Plain: x is 1 + 5 + 30 + 10 = 46. Scrolled: the bounds origin of 50 turns y
// from 67 into 17. Turned: the child's point (5, 5) lies (-45, -45) from its centre; a quarter
// turn makes that (45, -45), and with the centre at (90, 110) in the window it lands on (135, 65).
TEST_F(ViewTest, ConvertsPointsThroughOffsetsBoundsOriginsAndTransforms) {
    struct Case {
        const char* name;
        CGAffineTransform childTransform;
        CGPoint parentBoundsOrigin;
        CGPoint pointInGrandchild;
        CGPoint expectedInWindow;
    };
    // parent at (10, 20) 200x200; child at (30, 40) 100x100; grandchild at (5, 5) 20x20.
    const std::vector<Case> cases = {
        {"plain", CGAffineTransformIdentity, {0, 0}, {1, 2}, {46, 67}},
        {"scrolled parent", CGAffineTransformIdentity, {0, 50}, {1, 2}, {46, 17}},
        {"scaled child", CGAffineTransformMakeScale(2, 2), {0, 0}, {1, 2}, {10 + 80 + 2 * (6 - 50), 20 + 90 + 2 * (7 - 50)}},
        {"turned child", CGAffineTransformMakeRotation(M_PI / 2), {0, 0}, {0, 0}, {10 + 80 + 45, 20 + 90 - 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = addView(CGRectMake(10, 20, 200, 200));
        // The size stays 200 x 200 and only the origin changes, which is how scrolling shifts the
        // content. No subview is resized by it.
        parent->setBounds({c.parentBoundsOrigin, {200, 200}});
        auto child = addView(CGRectMake(30, 40, 100, 100), parent);
        child->setTransform(c.childTransform);
        auto grandchild = addView(CGRectMake(5, 5, 20, 20), child);
        const CGPoint inWindow = grandchild->convertPointToView(c.pointInGrandchild, nullptr);
        EXPECT_NEAR(inWindow.x, c.expectedInWindow.x, 1e-9);
        EXPECT_NEAR(inWindow.y, c.expectedInWindow.y, 1e-9);
        // And back, from the window and through a sibling branch.
        const CGPoint back = grandchild->convertPointFromView(inWindow, nullptr);
        EXPECT_NEAR(back.x, c.pointInGrandchild.x, 1e-9);
        EXPECT_NEAR(back.y, c.pointInGrandchild.y, 1e-9);
        auto sibling = addView(CGRectMake(100, 100, 10, 10));
        // The two views meet only at the window, so the point goes up one branch and down the
        // other. The sibling sits at (100, 100), hence the 100 taken from each window coordinate.
        const CGPoint viaSibling = sibling->convertPointFromView(c.pointInGrandchild, grandchild);
        EXPECT_NEAR(viaSibling.x, c.expectedInWindow.x - 100, 1e-9);
        EXPECT_NEAR(viaSibling.y, c.expectedInWindow.y - 100, 1e-9);
        parent->removeFromSuperview();
        sibling->removeFromSuperview();
    }
}

// A turned rectangle converts to the upright box around it. The centre is (120, 110) and the sides
// 40 x 20 become 20 x 40, so the origin is 120 - 10 = 110 and 110 - 20 = 90.
TEST_F(ViewTest, ConvertsRectsAsBoundingBoxesAndAcrossWindows) {
    auto v = addView(CGRectMake(100, 100, 40, 20));
    v->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    const CGRect r = v->convertRectToView(v->bounds(), nullptr);
    EXPECT_NEAR(r.origin.x, 110, 1e-9);
    EXPECT_NEAR(r.origin.y, 90, 1e-9);
    EXPECT_NEAR(r.size.width, 20, 1e-9);
    EXPECT_NEAR(r.size.height, 40, 1e-9);

    auto second = alloc<UIWindow>();
    second->initWithFrame(CGRectMake(0, 300, 375, 100));
    auto inSecond = addView(CGRectMake(10, 10, 10, 10), second);
    auto inFirst = addView(CGRectMake(10, 310, 10, 10));
    // The path leads through the screen: (1, 1) is (11, 11) in the second window and, that window
    // starting at y = 300, (11, 311) on the screen. Less the (10, 310) of the other view, this is
    // (1, 1) again.
    EXPECT_EQ(inSecond->convertPointToView(CGPointMake(1, 1), inFirst), CGPointMake(1, 1));
    // Without a target window the result is in screen coordinates, so the window's own origin
    // comes out. The reverse direction on the next line subtracts the same 300.
    EXPECT_EQ(second->convertPointToWindow(CGPointMake(0, 0), nullptr), CGPointMake(0, 300));
    EXPECT_EQ(second->convertPointFromWindow(CGPointMake(0, 0), window), CGPointMake(0, -300));
}

// The parent grows by 100 across and 30 down, and the flexible parts share the growth in
// proportion to their old lengths. Across, the parts are 20, 60 and 20. With both margins
// flexible, the left one gets 100 * 20 / 40 = 50 and the child moves to x = 70. With mask 63, the
// six flags together, each part across doubles to 40, 120 and 40, while down the 10 and 30 of 50
// become 16 and 48.
TEST_F(ViewTest, AutoresizingMasksShareTheChangeAmongFlexibleParts) {
    struct Case {
        const char* name;
        UIViewAutoresizing mask;
        CGRect expected;  // the child (20, 10, 60, 30) after the parent goes 100x50 -> 200x80
    };
    const std::vector<Case> cases = {
        {"none", UIViewAutoresizingNone, CGRectMake(20, 10, 60, 30)},
        {"width", UIViewAutoresizingFlexibleWidth, CGRectMake(20, 10, 160, 30)},
        {"left margin", UIViewAutoresizingFlexibleLeftMargin, CGRectMake(120, 10, 60, 30)},
        {"right margin", UIViewAutoresizingFlexibleRightMargin, CGRectMake(20, 10, 60, 30)},
        {"both margins", UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin,
         CGRectMake(20 + 100.0 * 20 / 40, 10, 60, 30)},
        {"width and height", UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight,
         CGRectMake(20, 10, 160, 60)},
        {"all", 63, CGRectMake(40, 16, 120, 48)},
        {"bottom margin", UIViewAutoresizingFlexibleTopMargin, CGRectMake(20, 40, 60, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = makeView(CGRectMake(0, 0, 100, 50));
        auto child = makeView(CGRectMake(20, 10, 60, 30));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The masks act on a change of the parent's size, so the child must have been added
        // before. The child's new frame is in place when setFrame returns, with no layout pass in
        // between.
        parent->setFrame(CGRectMake(0, 0, 200, 80));
        EXPECT_NEAR(child->frame().origin.x, c.expected.origin.x, 1e-9);
        EXPECT_NEAR(child->frame().origin.y, c.expected.origin.y, 1e-9);
        EXPECT_NEAR(child->frame().size.width, c.expected.size.width, 1e-9);
        EXPECT_NEAR(child->frame().size.height, c.expected.size.height, 1e-9);
    }
    // Off when the parent does not resize its subviews.
    auto parent = makeView(CGRectMake(0, 0, 100, 50));
    parent->setAutoresizesSubviews(false);
    auto child = makeView(CGRectMake(20, 10, 60, 30));
    child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(child);
    parent->setFrame(CGRectMake(0, 0, 200, 80));
    EXPECT_EQ(child->frame(), CGRectMake(20, 10, 60, 30));
}

// The layer's opacity is a float, and 0.3 does not survive the trip through a float unchanged. The
// view must therefore keep the double it was given to return exactly 0.3.
TEST_F(ViewTest, AlphaAndBackgroundReadBackAsSet) {
    auto v = makeView(CGRectZero);
    v->setAlpha(0.3);
    EXPECT_EQ(v->alpha(), 0.3);
    EXPECT_FLOAT_EQ(v->layer()->opacity(), 0.3f);
    // An opacity set on the layer directly must win over the alpha the view remembers. The value
    // 0.5 is exact as a float, so a strict comparison is possible here.
    v->layer()->setOpacity(0.5f);
    EXPECT_EQ(v->alpha(), 0.5);
    auto red = UIColor::redColor();
    v->setBackgroundColor(red);
    EXPECT_EQ(v->backgroundColor(), red);
    v->setBackgroundColor(nullptr);
    EXPECT_EQ(v->backgroundColor(), nullptr);
    EXPECT_EQ(v->layer()->backgroundColor(), nullptr);
}

// Values beyond the range are pulled to the nearest end rather than refused: 1.5 reads as 1 and
// -0.5 as 0. The layer gets the same values directly too, since its opacity can be set without
// going through the view.
TEST_F(ViewTest, AlphaOutsideZeroToOneIsClamped) {
    struct Case {
        CGFloat set;
        CGFloat read;
    };
    const std::vector<Case> cases = {{1.5, 1}, {-0.5, 0}, {0.25, 0.25}, {1e9, 1}, {-1e9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        auto v = makeView(CGRectZero);
        v->setAlpha(c.set);
        EXPECT_EQ(v->alpha(), c.read);
        EXPECT_EQ(v->layer()->opacity(), static_cast<float>(c.read));
        v->layer()->setOpacity(static_cast<float>(c.set));
        EXPECT_EQ(v->layer()->opacity(), static_cast<float>(c.read));
    }
}

// A view without a tint of its own looks it up through its superviews at the time of asking, so a
// colour set on the parent shows in the child at once. A tint set on the child then takes
// precedence.
TEST_F(ViewTest, TintColorIsInheritedUntilSet) {
    auto parent = makeView(CGRectZero);
    auto child = makeView(CGRectZero);
    parent->addSubview(child);
    CGFloat r, g, b, a;
    ASSERT_TRUE(child->tintColor()->getRed(&r, &g, &b, &a));
    EXPECT_NEAR(g, 122.0 / 255, 1e-9);  // the system blue at the root
    parent->setTintColor(UIColor::redColor());
    EXPECT_EQ(child->tintColor(), UIColor::redColor());
    child->setTintColor(UIColor::greenColor());
    EXPECT_TRUE(child->tintColor()->isEqual(UIColor::greenColor().get()));
}

// Counts the notices of a changed tint, so a test can tell a needed notice from a superfluous one.
class TintRecordingView : public UIView {
public:
    int tintChanges = 0;
    void tintColorDidChange() override { ++tintChanges; }
};

TEST_F(ViewTest, MovingUnderAnotherTintTellsTheSubtree) {
    auto red = makeView(CGRectZero);
    red->setTintColor(UIColor::redColor());
    auto plain = makeView(CGRectZero);
    auto otherPlain = makeView(CGRectZero);
    auto view = alloc<TintRecordingView>();
    view->initWithFrame(CGRectZero);
    auto inner = alloc<TintRecordingView>();
    inner->initWithFrame(CGRectZero);
    view->addSubview(inner);
    auto own = alloc<TintRecordingView>();  // keeps a tint of its own
    own->initWithFrame(CGRectZero);
    own->setTintColor(UIColor::greenColor());
    view->addSubview(own);
    // Setting a tint and building the tree may already have sent notices; the counts start from
    // zero once the subtree is complete.
    own->tintChanges = inner->tintChanges = 0;

    struct Step {
        const char* name;
        std::function<void()> move;
        int expected;  // changes heard by view and inner so far
    };
    // The steps share one tree and must run in this order, and the expected counts add up from
    // step to step. A notice depends on the inherited colour, not on the move itself: going from
    // plain to otherPlain keeps the default tint and leaves the count at 2. Being taken out of red
    // is a change back to the default, hence the fourth.
    const std::vector<Step> steps = {
        {"under a red superview", [&] { red->addSubview(view); }, 1},
        {"moved to a superview of the default tint", [&] { plain->addSubview(view); }, 2},
        {"moved within the same tint", [&] { otherPlain->addSubview(view); }, 2},
        {"back under red", [&] { red->addSubview(view); }, 3},
        {"taken out", [&] { view->removeFromSuperview(); }, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.move();
        EXPECT_EQ(view->tintChanges, step.expected);
        EXPECT_EQ(inner->tintChanges, step.expected);
        // This view has its own tint, so what it sees never changes, whatever its ancestors
        // inherit.
        EXPECT_EQ(own->tintChanges, 0);
    }
}

class EditingView : public UIView {
public:
    bool canBecomeFirstResponder() const override { return true; }
};

// The first responder sits inside the view that moves, so the check for a lost window has to cover
// the subtree. Removal is only one way out of a window; being added elsewhere has the same effect,
// while a move within one window must not interrupt editing.
TEST_F(ViewTest, LeavingTheWindowEndsEditingHoweverTheViewMoves) {
    struct Case {
        const char* name;
        std::function<void(const UIViewRef& box, const UIViewRef& elsewhere)> move;
        bool stillEditing;
    };
    const std::vector<Case> cases = {
        {"removed", [](auto& box, auto&) { box->removeFromSuperview(); }, false},
        {"moved under a view in no window", [](auto& box, auto&) { makeView(CGRectZero)->addSubview(box); }, false},
        {"moved into another window", [](auto& box, auto& elsewhere) { elsewhere->addSubview(box); }, false},
        {"moved within its window", [this](auto& box, auto&) { addView(CGRectZero)->addSubview(box); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = alloc<UIWindow>();
        other->initWithFrame(CGRectMake(0, 0, 100, 100));
        // Windows start hidden, so this one has to be shown before it can serve as a visible
        // target for the move.
        other->setHidden(false);
        auto box = addView(CGRectZero);
        auto field = alloc<EditingView>();
        field->initWithFrame(CGRectZero);
        box->addSubview(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        c.move(box, other);
        EXPECT_EQ(field->isFirstResponder(), c.stillEditing);
        // In the case that keeps editing, the field is still first responder here; it resigns so
        // that the next case starts with none.
        field->resignFirstResponder();
    }
}

// ---- Hit testing ---------------------------------------------------------------------------

class PassingButton : public UIControl {};

// A skipped view takes its whole subtree with it, and the search goes on with what lies behind.
// Point (65, 65) is (15, 15) in front and (5, 5) in inner, so all three views contain it and the
// tag shows which was skipped. Scaled by a half about (100, 100), front covers 75 to 125 and (60,
// 60) misses it. A zero scale has no inverse, so no point can be converted into such a view and it
// must be skipped outright.
TEST_F(ViewTest, HitTestingSkipsWhatCannotTakeTouches) {
    struct Case {
        const char* name;
        std::function<void(UIView& back, UIView& front, UIView& inner)> setup;
        CGPoint point;
        long expectedTag;  // 0: nothing
    };
    // back (1) fills 0..200; front (2) at 50..150 above it; inner (3) at 60..80 inside front.
    const std::vector<Case> cases = {
        {"the deepest view", [](auto&, auto&, auto&) {}, {65, 65}, 3},
        {"front over back", [](auto&, auto&, auto&) {}, {100, 100}, 2},
        {"outside front", [](auto&, auto&, auto&) {}, {20, 20}, 1},
        {"hidden front", [](auto&, UIView& f, auto&) { f.setHidden(true); }, {65, 65}, 1},
        {"transparent front", [](auto&, UIView& f, auto&) { f.setAlpha(0.005); }, {65, 65}, 1},
        {"nearly transparent front", [](auto&, UIView& f, auto&) { f.setAlpha(0.02); }, {65, 65}, 3},
        {"front without interaction", [](auto&, UIView& f, auto&) { f.setUserInteractionEnabled(false); }, {65, 65}, 1},
        {"inner without interaction", [](auto&, auto&, UIView& i) { i.setUserInteractionEnabled(false); }, {65, 65}, 2},
        {"inner sticking out is not reached", [](auto&, auto&, UIView& i) { i.setFrame(CGRectMake(-40, -40, 30, 30)); },
         {20, 20}, 1},
        {"tap passing front", [](auto&, UIView& f, auto&) { f.setPassesTouchesThrough(true); }, {100, 100}, 1},
        {"tap passing front keeps its subviews", [](auto&, UIView& f, auto&) { f.setPassesTouchesThrough(true); },
         {65, 65}, 3},
        {"tap passing front over an inner view without interaction",
         [](auto&, UIView& f, UIView& i) {
             // A view that passes touches on counts as hit only through a subview that takes them.
             // With inner's interaction off there is none, so front must not return itself and
             // back gets the touch.
             f.setPassesTouchesThrough(true);
             i.setUserInteractionEnabled(false);
         },
         {65, 65}, 1},
        {"tap passing front over a hidden inner view",
         [](auto&, UIView& f, UIView& i) {
             f.setPassesTouchesThrough(true);
             i.setHidden(true);
         },
         {65, 65}, 1},
        {"scaled front", [](auto&, UIView& f, auto&) { f.setTransform(CGAffineTransformMakeScale(0.5, 0.5)); },
         {60, 60}, 1},
        {"scaled front centre", [](auto&, UIView& f, auto&) { f.setTransform(CGAffineTransformMakeScale(0.5, 0.5)); },
         {100, 100}, 2},
        {"front scaled to nothing, far from it",
         [](auto&, UIView& f, auto&) { f.setTransform(CGAffineTransformMakeScale(0, 0)); }, {20, 20}, 1},
        {"front scaled to nothing, at its centre",
         [](auto&, UIView& f, auto&) { f.setTransform(CGAffineTransformMakeScale(0, 0)); }, {100, 100}, 1},
        {"front squashed flat", [](auto&, UIView& f, auto&) { f.setTransform(CGAffineTransformMakeScale(0, 1)); },
         {60, 60}, 1},
        {"outside everything", [](auto&, auto&, auto&) {}, {300, 300}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto back = makeView(CGRectMake(0, 0, 200, 200), 1);
        auto front = makeView(CGRectMake(50, 50, 100, 100), 2);
        auto inner = makeView(CGRectMake(10, 10, 20, 20), 3);
        back->addSubview(front);
        front->addSubview(inner);
        c.setup(*back, *front, *inner);
        auto hit = back->hitTest(c.point, nullptr);
        // A null result is mapped to 0, which is unambiguous because the three views carry the
        // tags 1 to 3.
        EXPECT_EQ(hit ? hit->tag() : 0, c.expectedTag);
    }
}

// The point lies in both views. The enabled control on top takes it; once disabled, the control is
// passed over and its superview is returned in its place.
TEST_F(ViewTest, DisabledControlsPassTouchesOn) {
    auto back = makeView(CGRectMake(0, 0, 100, 100), 1);
    auto control = alloc<PassingButton>();
    control->initWithFrame(CGRectMake(0, 0, 50, 50));
    control->setTag(2);
    back->addSubview(control);
    EXPECT_EQ(back->hitTest(CGPointMake(10, 10), nullptr)->tag(), 2);
    control->setEnabled(false);
    EXPECT_EQ(back->hitTest(CGPointMake(10, 10), nullptr)->tag(), 1);
}

// Point (5, 5) lies in all three windows, while (5, 200) is below the alert window, which is only
// 100 high. A higher level goes in front; at the same level the window shown later does.
// visibleWindows lists them back to front, the reverse of the order in which they are hit.
TEST_F(ViewTest, WindowsAreHitFrontToBackByLevel) {
    auto alert = alloc<UIWindow>();
    alert->initWithFrame(CGRectMake(0, 0, 375, 100));
    alert->setWindowLevel(UIWindowLevelAlert);
    alert->setTag(20);
    auto normal = alloc<UIWindow>();
    normal->initWithFrame(CGRectMake(0, 0, 375, 667));
    normal->setTag(10);
    window->setTag(1);

    EXPECT_EQ(UIWindow::hitTestScreen(CGPointMake(5, 5), nullptr).first, window);  // others hidden
    normal->setHidden(false);
    alert->setHidden(false);
    EXPECT_EQ(UIWindow::hitTestScreen(CGPointMake(5, 5), nullptr).first, alert);
    EXPECT_EQ(UIWindow::hitTestScreen(CGPointMake(5, 200), nullptr).first, normal);  // shown after the key window
    EXPECT_EQ(UIWindow::visibleWindows(), (std::vector<std::shared_ptr<UIWindow>>{window, normal, alert}));

    EXPECT_TRUE(window->isKeyWindow());
    alert->makeKeyWindow();
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_EQ(UIWindow::keyWindow(), alert);
    // Hiding the key window leaves no key window at all: the role does not pass to another visible
    // one by itself.
    alert->setHidden(true);
    EXPECT_EQ(UIWindow::keyWindow(), nullptr);
}

// ---- Layout ----------------------------------------------------------------------------------

class LayoutView : public UIView {
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void(LayoutView&)> onLayout;
    int layouts = 0;
    // The name is logged before the callback runs, so entries a callback causes come after this
    // view's own. The base is not called, so a constraint solution would not be applied by these
    // views.
    void layoutSubviews() override {
        ++layouts;
        if (log) log->push_back(name);
        if (onLayout) onLayout(*this);
    }
};

// The views made here share one log and are attached to the window, or to a parent inside it, so
// the pass at the end of a run-loop turn reaches them. Being new, they start marked.
class LayoutTest : public ViewTest {
protected:
    std::shared_ptr<LayoutView> make(const std::string& name, const UIViewRef& parent = nullptr) {
        auto v = alloc<LayoutView>();
        v->initWithFrame(CGRectMake(0, 0, 100, 100));
        v->log = &log;
        v->name = name;
        (parent ? parent : UIViewRef(window))->addSubview(v);
        return v;
    }
    std::vector<std::string> log;
};

TEST_F(LayoutTest, MarksAreCoalescedAndLaidOutTopDownOncePerPass) {
    auto a = make("a");
    auto b = make("b", a);
    auto c = make("c", b);
    auto d = make("d", a);
    runUntilIdle();
    // New views are marked, so the first pass visits the whole tree. It goes depth first: c, below
    // b, comes before b's sibling d.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
    log.clear();

    c->setNeedsLayout();
    a->setNeedsLayout();
    c->setNeedsLayout();
    EXPECT_TRUE(log.empty());  // nothing until the end of the pass
    runUntilIdle();
    // The order follows the tree and not the order of the marks: c was marked first and twice, yet
    // a comes first and c appears once. The unmarked b is passed through to reach c, but not laid
    // out itself.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    log.clear();
    runUntilIdle();
    EXPECT_TRUE(log.empty());
}

TEST_F(LayoutTest, LayoutIfNeededStartsAtTheHighestMarkedAncestor) {
    auto a = make("a");
    auto b = make("b", a);
    auto c = make("c", b);
    runUntilIdle();
    log.clear();

    a->setNeedsLayout();
    b->setNeedsLayout();
    c->setNeedsLayout();
    // The call on the deepest view must begin at a, because the layout of an ancestor may still
    // change the frames below it.
    c->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    log.clear();

    b->setNeedsLayout();
    c->setNeedsLayout();
    a->layoutIfNeeded();  // a itself is clean; its marked subtree is laid out
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));
    log.clear();
    c->layoutIfNeeded();
    EXPECT_TRUE(log.empty());
}

TEST_F(LayoutTest, ParentsMarkingChildrenInLayoutAreSeenInTheSamePass) {
    auto a = make("a");
    auto b = make("b", a);
    runUntilIdle();
    log.clear();
    // The pass decides whether to lay out b only after a is done, so a mark set here is still
    // picked up. The size goes from 100 x 100 to 50 x 50; a change of position alone would not
    // mark b.
    a->onLayout = [&](LayoutView&) { b->setFrame(CGRectMake(0, 0, 50, 50)); };  // a size change marks b
    a->setNeedsLayout();
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

// A view that marks itself during its own layout could otherwise hold the pass in an endless loop.
// The mark stays set, but it neither repeats the layout in this pass nor keeps the run loop from
// becoming idle.
TEST_F(LayoutTest, AViewMarkingItselfWaitsForTheNextPass) {
    auto a = make("a");
    runUntilIdle();
    a->layouts = 0;
    a->onLayout = [](LayoutView& v) { v.setNeedsLayout(); };
    a->setNeedsLayout();
    runUntilIdle();  // the loop settles: the commit does not count as work
    EXPECT_EQ(a->layouts, 1);
    // The empty block is there only to give the loop a reason to turn once more; the commit at the
    // end of that turn serves the mark left over, and the count rises to 2.
    dispatch_async(dispatch_get_main_queue(), [] {});
    runUntilIdle();
    EXPECT_EQ(a->layouts, 2);
}

TEST_F(LayoutTest, SizeChangesAndTreeChangesMark) {
    auto parent = make("parent");
    auto child = make("child", parent);
    runUntilIdle();
    log.clear();
    child->setFrame(CGRectMake(5, 5, 100, 100));  // a move only
    runUntilIdle();
    EXPECT_TRUE(log.empty());
    child->setFrame(CGRectMake(5, 5, 80, 100));
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"child"}));
    log.clear();
    child->removeFromSuperview();
    runUntilIdle();
    // Only the old superview is laid out. The removed child is in no window, so the pass does not
    // reach it.
    EXPECT_EQ(log, (std::vector<std::string>{"parent"}));
    log.clear();
    parent->addSubview(child);
    runUntilIdle();
    // Adding marks the parent as well as the child, even though the child comes back with the size
    // it had.
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
}

TEST_F(LayoutTest, PostLayoutHooksRunAfterLayoutSubviews) {
    auto a = make("a");
    a->addPostLayoutHook("dot", [&](UIView& v) { log.push_back("hook:" + std::to_string(v.bounds().size.width)); });
    // This list belongs to the class and is called for every view that is laid out, so the hook
    // filters for a. It also refers to locals of this test, which is why it is removed again
    // further down.
    UIView::postLayoutHooks().add("global", 0, [&](UIView& v) {
        if (&v == a.get()) log.push_back("global");
    });
    runUntilIdle();
    // The view's own layout comes first, then the hooks attached to it, then the hooks common to
    // all views. The width reads 100.000000 because std::to_string writes six decimals.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "hook:100.000000", "global"}));
    UIView::postLayoutHooks().remove("global");
    log.clear();
    a->removePostLayoutHook("dot");
    a->setNeedsLayout();
    a->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

// The pass at the end of a run-loop turn starts from the windows, so a detached view keeps its
// mark until layoutIfNeeded is called on it directly.
TEST_F(LayoutTest, ViewsOutsideWindowsWaitForLayoutIfNeeded) {
    auto detached = alloc<LayoutView>();
    detached->initWithFrame(CGRectMake(0, 0, 10, 10));
    runUntilIdle();
    EXPECT_EQ(detached->layouts, 0);
    detached->layoutIfNeeded();
    EXPECT_EQ(detached->layouts, 1);
}

TEST_F(LayoutTest, SizeToFitUsesSizeThatFits) {
    class Fitting : public UIView {
    public:
        CGSize sizeThatFits(CGSize) const override { return {42, 17}; }
    };
    auto v = alloc<Fitting>();
    v->initWithFrame(CGRectMake(3, 4, 100, 100));
    // The size comes from the override, 42 x 17, while the origin (3, 4) stays put. A plain view
    // answers with its current size, so for it the call changes nothing.
    v->sizeToFit();
    EXPECT_EQ(v->frame(), CGRectMake(3, 4, 42, 17));
    auto plain = makeView(CGRectMake(1, 2, 30, 40));
    plain->sizeToFit();
    EXPECT_EQ(plain->frame(), CGRectMake(1, 2, 30, 40));
    kelotest::ExpectProblem notANumber("CALayer setFrame: a frame with non-finite numbers is ignored");
    // One number that is not finite makes the whole frame be refused, so the valid parts of it are
    // not applied either.
    plain->setFrame(CGRectMake(NAN, 0, 1, 1));  // ignored
    EXPECT_EQ(plain->frame(), CGRectMake(1, 2, 30, 40));
    EXPECT_EQ(plain->intrinsicContentSize(), CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric));
}

// ---- Drawing ---------------------------------------------------------------------------------

class DrawingView : public UIView {
public:
    int draws = 0;
    bool paint = true;
    void drawRect(const CGRect& rect) override {
        ++draws;
        // Returning before any fill leaves the bitmap empty, while the call has already been
        // counted. A test can thus tell "drew nothing" from "was not asked to draw".
        if (!paint) return;
        UIColor::redColor()->setFill();
        // Only the left half is painted. A view 20 points wide gives 40 pixels, with 0 to 19 red
        // and 20 to 39 clear, so both kinds of pixel can be checked.
        UIRectFill(CGRectMake(0, 0, rect.size.width / 2, rect.size.height));
    }
};

// A drawing that leaves a single pixel is kept wherever that pixel lies, also for a view that
// reaches the base drawRect (a layer with nothing drawn keeps no contents).
class SpotView : public UIView {
public:
    CGPoint spot{};
    bool callsSuper = false;
    void drawRect(const CGRect& rect) override {
        // Reaching the base drawRect must not make the platform treat the view as one that draws
        // nothing; the spot painted afterwards still has to be kept.
        if (callsSuper) UIView::drawRect(rect);
        UIColor::blueColor()->setFill();
        UIRectFill(CGRectMake(spot.x, spot.y, 0.5, 0.5));
    }
};

// The spots are the four corners and the middle of a bitmap of 40 x 20 pixels. A half point at
// scale 2 is one pixel, so (19.5, 9.5) fills (39, 19), the very last one. A check for emptiness
// that stopped short of the last row or column would throw these drawings away.
TEST_F(ViewTest, AOnePixelDrawingIsKeptWhereverItLies) {
    struct Case {
        CGPoint spot;
        int x, y;  // the pixel it fills at the screen scale of 2
    } cases[] = {{{0, 0}, 0, 0}, {{19.5, 9.5}, 39, 19}, {{10, 5}, 20, 10}, {{19.5, 0}, 39, 0}, {{0, 9.5}, 0, 19}};
    for (bool callsSuper : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "spot " << c.spot.x << "," << c.spot.y << " super " << callsSuper);
            auto v = addView<SpotView>(CGRectMake(0, 0, 20, 10));
            v->spot = c.spot;
            v->callsSuper = callsSuper;
            runUntilIdle();
            auto image = std::dynamic_pointer_cast<CGImage>(v->layer()->contents());
            // The cast gives null both for missing contents and for contents of another type, and
            // the assertion stops the test before the pointer is used.
            ASSERT_NE(image, nullptr);
            EXPECT_NE(image->pixel(c.x, c.y), 0u);
            v->removeFromSuperview();
        }
    }
}

// A drawing that asks for no context leaves no contents; when it draws again, it shows.
TEST_F(ViewTest, ADrawingThatSometimesDrawsNothingStillShowsWhenItDraws) {
    auto v = addView<DrawingView>(CGRectMake(0, 0, 20, 10));
    v->paint = false;
    runUntilIdle();
    EXPECT_EQ(v->draws, 1);
    EXPECT_EQ(v->layer()->contents(), nullptr);
    v->paint = true;
    // Changing paint means nothing to the platform; without this mark the view would not be drawn
    // again and would keep having no contents.
    v->setNeedsDisplay();
    runUntilIdle();
    EXPECT_EQ(v->draws, 2);
    auto image = std::dynamic_pointer_cast<CGImage>(v->layer()->contents());
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->pixel(0, 0), 0u);
    v->paint = false;
    v->setNeedsDisplay();
    runUntilIdle();
    EXPECT_EQ(v->draws, 3);
    // The image of the previous drawing must go as well: an empty drawing replaces it with nothing
    // and does not leave the old picture on screen.
    EXPECT_EQ(v->layer()->contents(), nullptr);
}

TEST_F(ViewTest, DrawingHappensAtCommitsIntoTheLayerContents) {
    auto v = addView<DrawingView>(CGRectMake(0, 0, 20, 10));
    auto plain = addView(CGRectMake(0, 0, 20, 10));
    // Being added does not draw at once; the first drawing waits for the commit.
    EXPECT_EQ(v->draws, 0);
    runUntilIdle();
    EXPECT_EQ(v->draws, 1);
    auto image = std::dynamic_pointer_cast<CGImage>(v->layer()->contents());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 40);  // the screen scale
    EXPECT_NE(image->pixel(0, 0), 0u);
    EXPECT_EQ(image->pixel(39, 0), 0u);
    EXPECT_EQ(plain->layer()->contents(), nullptr);

    runUntilIdle();
    // A further turn without a mark draws nothing, and the two marks that follow add up to one
    // drawing, not two.
    EXPECT_EQ(v->draws, 1);
    v->setNeedsDisplay();
    v->setNeedsDisplay();
    runUntilIdle();
    EXPECT_EQ(v->draws, 2);
    // A drawing that leaves nothing keeps no contents.
    v->paint = false;
    v->setNeedsDisplay();
    runUntilIdle();
    EXPECT_EQ(v->layer()->contents(), nullptr);
    // A view whose class does not draw keeps the contents it is given.
    auto given = std::make_shared<CGImage>(1, 1, platform::PixelWords{0xff0000ffu}, true);
    // This class has no drawRect of its own, so the drawing pass must leave the layer alone;
    // running it would replace the given image with an empty result.
    class Plain : public UIView {};
    auto sprite = addView<Plain>(CGRectMake(0, 0, 10, 10));
    sprite->layer()->setContents(given);
    runUntilIdle();
    EXPECT_EQ(sprite->layer()->contents(), given);
    EXPECT_EQ(sprite->description().find("<Plain: 0x"), 0u);
    // A resize redraws only for the redraw content mode.
    v->setFrame(CGRectMake(0, 0, 30, 10));
    runUntilIdle();
    EXPECT_EQ(v->draws, 3);
    v->setContentMode(UIViewContentModeRedraw);
    v->setFrame(CGRectMake(0, 0, 40, 10));
    runUntilIdle();
    EXPECT_EQ(v->draws, 4);
}

// A view that keeps a cached layout hears every redraw request, the platform's own too.
class CachingView : public DrawingView {
public:
    int requests = 0;
    void setNeedsDisplay() override {
        // Counts the request and passes it on. Without the call to the base the view would never
        // be marked, and its drawing would stay out of date.
        ++requests;
        DrawingView::setNeedsDisplay();
    }
};

TEST_F(ViewTest, EveryRedrawRequestReachesAnOverride) {
    auto v = addView<CachingView>(CGRectMake(0, 0, 20, 10));
    v->setNeedsDisplay();
    v->setNeedsDisplayInRect(CGRectMake(0, 0, 1, 1));
    // The count is exactly 2: setNeedsDisplayInRect goes through the override, while making and
    // adding the view sends no request that way.
    EXPECT_EQ(v->requests, 2);
    v->setContentMode(UIViewContentModeRedraw);
    v->setFrame(CGRectMake(0, 0, 30, 10));
    // The request arrives during setFrame itself, with no run-loop turn in between, so a cache is
    // dropped before the next drawing can use it.
    EXPECT_EQ(v->requests, 3) << "a size change under the redraw mode";
    v->setFrame(CGRectMake(5, 5, 30, 10));
    EXPECT_EQ(v->requests, 3) << "a move does not redraw";
}

}  // namespace
