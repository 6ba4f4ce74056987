// Constraints solved through views: placement, priorities, content sizes, cheap updates,
// conflicts, fitting sizes, translation of frames, the pass order and animation.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/view/UIView.h"
#include "tests/support/AutoLayoutTest.h"
#include "tests/support/ExpectProblem.h"

namespace {

using kelotest::SizedView;
using kelotest::WrappingView;

// Short names keep the constraint tables below close to equations. There is none for the equal
// relation, since equal and size use it by default.
constexpr auto Left = NSLayoutAttributeLeft;
constexpr auto Right = NSLayoutAttributeRight;
constexpr auto Top = NSLayoutAttributeTop;
constexpr auto Bottom = NSLayoutAttributeBottom;
constexpr auto Leading = NSLayoutAttributeLeading;
constexpr auto Trailing = NSLayoutAttributeTrailing;
constexpr auto Width = NSLayoutAttributeWidth;
constexpr auto Height = NSLayoutAttributeHeight;
constexpr auto CenterX = NSLayoutAttributeCenterX;
constexpr auto CenterY = NSLayoutAttributeCenterY;
constexpr auto Baseline = NSLayoutAttributeBaseline;
constexpr auto LE = NSLayoutRelationLessThanOrEqual;
constexpr auto GE = NSLayoutRelationGreaterThanOrEqual;

// The helpers take their numbers in different orders. equal ends with constant, then multiplier,
// so 10, 0.5 means half plus 10; relate ends with multiplier, then constant, so 1, -10 means ten
// less. size takes a constant, then optionally a relation and a priority, and is required unless
// told otherwise.
class AutoLayout : public kelotest::AutoLayoutTest {};

// ---- Placement --------------------------------------------------------------------------------

TEST_F(AutoLayout, ConstraintsPlaceViewsInTheirSuperviewsCoordinates) {
    // Two views a and b in the 300 x 400 container C (b inside a where a case says so).
    struct Scene {
        UIViewRef c, a, b;
    };
    struct Case {
        const char* name;
        // Picks b's parent. The expected frame of b is in that parent's coordinates, while
        // constraints may name views at other levels.
        bool bInsideA;
        std::function<void(Scene&)> build;
        CGRect a, b;
    };
    const std::vector<Case> cases = {
        {"pinned to the edges with insets", false,
         [](Scene& s) {
             // Right and bottom are positions measured from the left and top, so insets there are
             // negative: the right edge is 300 - 30 = 270, which leaves 260 from x 10, and the
             // bottom is 400 - 40 = 360, which leaves 340 from y 20.
             equal(s.a, Left, s.c, Left, 10);
             equal(s.a, Top, s.c, Top, 20);
             equal(s.a, Right, s.c, Right, -30);
             equal(s.a, Bottom, s.c, Bottom, -40);
             place(s.b, CGRectZero);
         },
         CGRectMake(10, 20, 260, 340), CGRectZero},
        {"centred with a fixed size", false,
         [](Scene& s) {
             // The container's centre is 150, 200; taking off half of 100 x 50 gives the origin
             // 100, 175.
             equal(s.a, CenterX, s.c, CenterX);
             equal(s.a, CenterY, s.c, CenterY);
             size(s.a, Width, 100);
             size(s.a, Height, 50);
             place(s.b, CGRectZero);
         },
         CGRectMake(100, 175, 100, 50), CGRectZero},
        {"centres scaled by a multiplier", false,
         [](Scene& s) {
             // The multiplier scales the position of the centre: 150 * 0.5 = 75 and 200 * 1.5 =
             // 300, less half of the 20-point size, gives 65 and 290.
             equal(s.a, CenterX, s.c, CenterX, 0, 0.5);
             equal(s.a, CenterY, s.c, CenterY, 0, 1.5);
             size(s.a, Width, 20);
             size(s.a, Height, 20);
             place(s.b, CGRectZero);
         },
         CGRectMake(65, 290, 20, 20), CGRectZero},
        {"sizes from the superview and across axes", false,
         [](Scene& s) {
             place(s.b, CGRectZero);
             equal(s.a, Left, s.c, Left);
             equal(s.a, Top, s.c, Top);
             // Half of 300 plus 10 is 160. The height then relates to the view's own width, 160 *
             // 0.5 = 80.
             equal(s.a, Width, s.c, Width, 10, 0.5);
             equal(s.a, Height, s.a, Width, 0, 0.5);
         },
         CGRectMake(0, 0, 160, 80), CGRectZero},
        {"a sibling below another, twice as wide", false,
         [](Scene& s) {
             place(s.a, CGRectMake(10, 10, 50, 30));
             // a ends at y 40, so b starts at 48; twice a's width of 50 makes 100.
             equal(s.b, Top, s.a, Bottom, 8);
             equal(s.b, Left, s.a, Left);
             equal(s.b, Width, s.a, Width, 0, 2);
             size(s.b, Height, 20);
         },
         CGRectMake(10, 10, 50, 30), CGRectMake(10, 48, 100, 20)},
        {"leading and trailing are left and right", false,
         [](Scene& s) {
             place(s.a, CGRectMake(10, 10, 50, 30));
             // a's right edge is 60, so b starts at 65; it ends at 295, which makes it 230 wide.
             equal(s.b, Leading, s.a, Trailing, 5);
             equal(s.b, Trailing, s.c, Trailing, -5);
             equal(s.b, Top, s.a, Top);
             equal(s.b, Height, s.a, Height);
         },
         CGRectMake(10, 10, 50, 30), CGRectMake(65, 10, 230, 30)},
        {"a nested view related to its grandparent", true,
         [](Scene& s) {
             place(s.a, CGRectMake(10, 10, 200, 200));
             // The container's x 50 is x 40 inside a, whose origin is 10, 10. The bottom is 400 -
             // 190 = 210, or 200 inside a, so a height of 10 puts the top at 190. a's right edge
             // is 200 in its own coordinates, which leaves a width of 160.
             equal(s.b, Left, s.c, Left, 50);
             equal(s.b, Bottom, s.c, Bottom, -190);
             equal(s.b, Right, s.a, Right);
             size(s.b, Height, 10);
         },
         CGRectMake(10, 10, 200, 200), CGRectMake(40, 190, 160, 10)},
        {"at most and at least bound an optional wish", false,
         [](Scene& s) {
             place(s.b, CGRectZero);
             equal(s.a, Left, s.c, Left);
             equal(s.a, Top, s.c, Top);
             // The wish for 400 is optional, so it pulls the width up to the bound of 250 and
             // stops there. In the same way the wish for a height of 0 stops at 30.
             size(s.a, Width, 200, GE);
             size(s.a, Width, 250, LE);
             size(s.a, Width, 400, NSLayoutRelationEqual, 750);
             size(s.a, Height, 30, GE);
             size(s.a, Height, 0, NSLayoutRelationEqual, 250);
         },
         CGRectMake(0, 0, 250, 30), CGRectZero},
        {"a required bound beats a wish", false,
         [](Scene& s) {
             place(s.b, CGRectZero);
             equal(s.a, Left, s.c, Left, 10);
             // The right edge may reach 290 at most; from x 10 that allows 280 of the 500 wished
             // for.
             relate(s.a, Right, LE, s.c, Right, 1, -10);
             size(s.a, Width, 500, NSLayoutRelationEqual, 750);
             equal(s.a, Top, s.c, Top);
             size(s.a, Height, 10);
         },
         CGRectMake(10, 0, 280, 10), CGRectZero},
        {"a higher priority wins outright", false,
         [](Scene& s) {
             place(s.b, CGRectZero);
             equal(s.a, Left, s.c, Left);
             equal(s.a, Top, s.c, Top);
             // The two wishes at 500 pull the other way together, yet they do not outweigh the
             // single one at 750, nor is a middle value taken.
             size(s.a, Width, 100, NSLayoutRelationEqual, 750);
             size(s.a, Width, 200, NSLayoutRelationEqual, 500);
             size(s.a, Width, 300, NSLayoutRelationEqual, 500);
             size(s.a, Height, 10);
         },
         CGRectMake(0, 0, 100, 10), CGRectZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s{container, placed(), nullptr};
        // Made after a, since a may be its parent.
        s.b = placed(c.bInsideA ? s.a : container);
        c.build(s);
        commit();
        EXPECT_EQ(s.a->frame(), c.a);
        EXPECT_EQ(s.b->frame(), c.b);
        // Both views go, and their ties to the container with them, so that the next case starts
        // from an empty container.
        s.a->removeFromSuperview();
        s.b->removeFromSuperview();
    }
    // An optional constraint that loses is not a conflict, so even the cases with unmet wishes
    // leave the count at 0.
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
    EXPECT_EQ(layoutProblems(), 0u);
}

TEST_F(AutoLayout, FramesAreRoundedToThePixelGrid) {
    // Three equal thirds of 100 points at scale 2: the edges land on half points.
    ASSERT_EQ(platform::settings().screenScale, 2);
    auto row = placed();
    place(row, CGRectMake(0, 0, 100, 10));
    std::vector<UIViewRef> thirds = {placed(row), placed(row), placed(row)};
    for (std::size_t i = 0; i < thirds.size(); ++i) {
        // Each third starts at the previous one's right edge and the first at the row's left, so
        // the fractions add up along the chain.
        equal(thirds[i], Left, i == 0 ? row : thirds[i - 1], i == 0 ? Left : Right);
        equal(thirds[i], Width, row, Width, 0, 1.0 / 3);
        equal(thirds[i], Top, row, Top);
        equal(thirds[i], Height, row, Height);
    }
    commit();
    // The edges are rounded and the sizes follow from them: 33.33 becomes 33.5 and 66.67 becomes
    // 66.5, so the widths are 33.5, 33 and 33.5. Rounding each width by itself would leave gaps or
    // overlaps.
    EXPECT_EQ(thirds[0]->frame(), CGRectMake(0, 0, 33.5, 10));
    EXPECT_EQ(thirds[1]->frame(), CGRectMake(33.5, 0, 33, 10));
    EXPECT_EQ(thirds[2]->frame(), CGRectMake(66.5, 0, 33.5, 10));
}

TEST_F(AutoLayout, BaselinesComeFromTheViewOrTheBottomEdge) {
    auto title = placed<SizedView>();
    title->baseline = 15;
    place(title, CGRectMake(10, 10, 100, 20));
    auto plain = placed<SizedView>();
    equal(plain, Baseline, title, Baseline);
    equal(plain, Left, title, Right, 5);
    size(plain, Width, 40);
    size(plain, Height, 30);
    auto other = placed<SizedView>();
    // The title's baseline is at y 25, so this one asks for a top of 21. It is added before the
    // top of 0 that comes with place, which makes that top the later one and so the one to be
    // broken.
    other->baseline = 4;
    equal(other, Baseline, title, Baseline);
    place(other, CGRectZero);  // left, top and size; the top gives way below
    // Declared before the commit, since the diagnostic is raised during it.
    kelotest::ExpectProblem broken("breaking SizedView.top == UIView.top");
    commit();
    // The plain view's baseline is its bottom: 10 + 15.
    EXPECT_EQ(plain->frame(), CGRectMake(115, -5, 40, 30));
    EXPECT_EQ(platform::layoutConflictCount(), 1u);  // other.top == 0 contradicts its baseline

    // A changed baseline moves what is aligned to it.
    title->baseline = 18;
    // baseline is a plain field, so writing it alone tells the layout nothing. The new baseline is
    // at y 28, which puts the top of the 30-point plain view at -2.
    title->invalidateIntrinsicContentSize();
    commit();
    EXPECT_EQ(plain->frame().origin.y, -2);
}

TEST_F(AutoLayout, AmbiguousLayoutsComeOutTheSameEveryTime) {
    std::vector<CGRect> results;
    for (int run = 0; run < 3; ++run) {
        auto a = placed();
        auto b = placed();
        // Only the sum of the widths and the order are fixed.
        equal(a, Left, container, Left);
        equal(b, Left, a, Right);
        equal(b, Right, container, Right);
        size(a, Height, 10);
        size(b, Height, 10);
        commit();
        // a's frames land at the even indices and b's at the odd ones, which is how the checks
        // below pair up the runs.
        results.push_back(a->frame());
        results.push_back(b->frame());
        a->removeFromSuperview();
        b->removeFromSuperview();
    }
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[0], results[4]);
    EXPECT_EQ(results[1], results[3]);
    // How the 300 points are shared out is left open; that they are used up is not.
    EXPECT_EQ(results[0].size.width + results[1].size.width, 300);
}

// ---- Content sizes ----------------------------------------------------------------------------

TEST_F(AutoLayout, HuggingAndCompressionResistanceDecideWhichOfTwoViewsGivesWay) {
    // Two views of intrinsic widths 80 and 60 side by side filling a row.
    struct Case {
        const char* name;
        CGFloat rowWidth;
        UILayoutPriority hugA, hugB, resistA, resistB;
        CGFloat widthA, widthB;
    };
    // The contents need 80 + 60 = 140. In a row of 200 one view takes the 60 to spare, giving 140
    // or 120; in a row of 100 one view gives up the 40 that are missing, leaving 40 or 20. The
    // other view keeps its own width. A difference of one in priority is enough to decide.
    const std::vector<Case> cases = {
        {"room to spare: the lower hugging grows (a)", 200, 250, 251, 750, 750, 140, 60},
        {"room to spare: the lower hugging grows (b)", 200, 251, 250, 750, 750, 80, 120},
        {"too little room: the lower resistance shrinks (b)", 100, 250, 250, 750, 749, 80, 20},
        {"too little room: the lower resistance shrinks (a)", 100, 250, 250, 749, 750, 40, 60},
        {"exact fit", 140, 250, 250, 750, 750, 80, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = placed();
        place(row, CGRectMake(0, 0, c.rowWidth, 50));
        auto a = placed<SizedView>(row);
        auto b = placed<SizedView>(row);
        a->setContentSize(CGSizeMake(80, 20));
        b->setContentSize(CGSizeMake(60, 24));
        a->setContentHuggingPriorityForAxis(c.hugA, UILayoutConstraintAxisHorizontal);
        b->setContentHuggingPriorityForAxis(c.hugB, UILayoutConstraintAxisHorizontal);
        a->setContentCompressionResistancePriorityForAxis(c.resistA, UILayoutConstraintAxisHorizontal);
        b->setContentCompressionResistancePriorityForAxis(c.resistB, UILayoutConstraintAxisHorizontal);
        // The three horizontal ties are required and leave no gap, so the contents' own priorities
        // must absorb the difference.
        equal(a, Left, row, Left);
        equal(b, Left, a, Right);
        equal(b, Right, row, Right);
        equal(a, Top, row, Top);
        equal(b, Top, row, Top);
        commit();
        // No height is constrained, so 20 and 24 come from the content sizes.
        EXPECT_EQ(a->frame(), CGRectMake(0, 0, c.widthA, 20));
        EXPECT_EQ(b->frame(), CGRectMake(c.widthA, 0, c.widthB, 24));
        row->removeFromSuperview();
    }
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(AutoLayout, IntrinsicSizesAndTheirPrioritiesFollowChanges) {
    auto v = placed<SizedView>();
    equal(v, Left, container, Left);
    equal(v, Top, container, Top);
    v->setContentSize(CGSizeMake(50, 20));
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 50, 20));

    v->setContentSize(CGSizeMake(70, 30));
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 70, 30));

    // An axis without an intrinsic size has none of its constraints.
    v->setContentSize(CGSizeMake(UIViewNoIntrinsicMetric, 12));
    // At 100 this is weaker than the default hugging of 250, so it can decide the width only
    // because the axis has no content size now.
    size(v, Width, 5, NSLayoutRelationEqual, 100);
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 5, 12));

    // Hugging below the wish lets the wish win; a raised hugging wins again.
    v->setContentSize(CGSizeMake(70, 12));
    // At 500 it beats the default hugging of 250 and so stretches the view. The default
    // compression resistance of 750 does not object, because it only keeps a view from becoming
    // smaller than its content.
    size(v, Width, 200, NSLayoutRelationEqual, 500);
    commit();
    EXPECT_EQ(v->frame().size.width, 200);
    v->setContentHuggingPriorityForAxis(600, UILayoutConstraintAxisHorizontal);
    commit();
    EXPECT_EQ(v->frame().size.width, 70);
    // Only the horizontal axis was changed; the vertical one still has its defaults.
    EXPECT_EQ(v->contentHuggingPriorityForAxis(UILayoutConstraintAxisHorizontal), 600);
    EXPECT_EQ(v->contentHuggingPriorityForAxis(UILayoutConstraintAxisVertical), 250);
    EXPECT_EQ(v->contentCompressionResistancePriorityForAxis(UILayoutConstraintAxisVertical), 750);
}

// ---- Cheap updates ----------------------------------------------------------------------------

TEST_F(AutoLayout, ConstantChangesMoveViewsAtTheNextPass) {
    auto a = placed();
    auto left = equal(a, Left, container, Left, 10);
    auto width = size(a, Width, 100);
    equal(a, Top, container, Top);
    size(a, Height, 10);
    auto b = placed();
    equal(b, Left, a, Right, 5);
    equal(b, Right, container, Right);
    equal(b, Top, a, Bottom);
    size(b, Height, 10);
    commit();
    // a ends at 110, so b starts at 115 and fills the remaining 185 points up to 300.
    EXPECT_EQ(b->frame(), CGRectMake(115, 10, 185, 10));

    left->setConstant(20);
    width->setConstant(50);
    EXPECT_EQ(a->frame().origin.x, 10);  // not before the pass
    // Setting a constant is enough to ask for a pass; the test does not mark any view itself.
    EXPECT_TRUE(platform::viewCommitRequested());
    commit();
    EXPECT_EQ(left->constant(), 20);
    EXPECT_EQ(a->frame(), CGRectMake(20, 0, 50, 10));
    // a now ends at 70, so b starts at 75 and has 225 points left, though none of its own
    // constraints changed.
    EXPECT_EQ(b->frame(), CGRectMake(75, 10, 225, 10));

    // Changes to an inactive constraint count once it is active again.
    left->setActive(false);
    left->setConstant(40);
    left->setActive(true);
    commit();
    EXPECT_EQ(a->frame().origin.x, 40);
}

TEST_F(AutoLayout, ConstantChangesInAnAnimationBlockAnimateTheFrames) {
    auto a = placed();
    auto top = equal(a, Top, container, Top, 0);
    equal(a, Left, container, Left);
    size(a, Width, 100);
    size(a, Height, 40);
    commit();
    bool finished = false;
    UIView::animateWithDuration(
        0.3,
        [&] {
            top->setConstant(100);
            // The pass has to run inside the block, since the frame changes during the pass.
            // Without this line the constant would change here, but the frame would follow in a
            // later pass, outside the animation.
            container->layoutIfNeeded();
        },
        [&](bool done) { finished = done; });
    // The frame already has its final value; the movement is carried by the layer's animation.
    EXPECT_EQ(a->frame().origin.y, 100);
    EXPECT_NE(a->layer()->animationForKey("position"), nullptr);
    advance(0.3);
    EXPECT_TRUE(finished);
}

// ---- Conflicts ----------------------------------------------------------------------------------

TEST_F(AutoLayout, AnUnsatisfiableConstraintIsBrokenWithADiagnostic) {
    auto a = placed();
    a->setAccessibilityIdentifier("box");
    place(a, CGRectMake(0, 0, 100, 10));
    // place has already made the width 100, also as a required constraint. This one comes later,
    // so it is the one to break.
    auto second = size(a, Width, 50);
    second->setIdentifier("too narrow");
    // The text is built from the view's accessibility identifier and the constraint's own, which
    // is why both are set above.
    kelotest::ExpectProblem broken("breaking UIView(box).width == 50 [too narrow]");
    commit();
    EXPECT_EQ(a->frame().size.width, 100);
    ASSERT_EQ(platform::layoutConflictCount(), 1u);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].brokenConstraint, second);
    EXPECT_EQ(conflicts[0].broken, "UIView(box).width == 50 [too narrow]");
    // The set names just the two widths that contradict each other and leaves out the position and
    // the height, which play no part in it.
    EXPECT_EQ(conflicts[0].conflicting,
              (std::vector<std::string>{"UIView(box).width == 100", "UIView(box).width == 50 [too narrow]"}));
    ASSERT_EQ(layoutProblems(), 1u);
    EXPECT_NE(problems.back().find("breaking UIView(box).width == 50 [too narrow]"), std::string::npos);
    EXPECT_TRUE(second->isActive());  // still held, left out of the solution
}

TEST_F(AutoLayout, AConstantChangeThatConflictsBreaksTheLatestAddedOfTheSet) {
    auto a = placed();
    auto left = equal(a, Left, container, Left, 10);
    // Tied to the container's left edge, so the constant is the right edge itself: 110 - 10 agrees
    // with the width of 100.
    auto right = equal(a, Right, container, Left, 110);
    auto width = size(a, Width, 100);
    equal(a, Top, container, Top);
    size(a, Height, 10);
    commit();
    ASSERT_EQ(platform::layoutConflictCount(), 0u);

    // The width was added last: changing it breaks it, the edges stay.
    kelotest::ExpectProblem broken("layout: unable to satisfy the constraints", 2);
    width->setConstant(120);
    commit();
    EXPECT_EQ(platform::layoutConflictCount(), 1u);
    EXPECT_EQ(conflicts.back().brokenConstraint, width);
    EXPECT_EQ(a->frame(), CGRectMake(10, 0, 100, 10));

    // While the width is out, the edges move freely.
    left->setConstant(30);
    commit();
    // With the width left out, the edges alone decide: 110 - 30 = 80.
    EXPECT_EQ(a->frame(), CGRectMake(30, 0, 80, 10));
    EXPECT_EQ(platform::layoutConflictCount(), 1u);

    // A broken constraint is tried again when its constant changes; then a change of an
    // older one breaks it, as the latest added of the set.
    width->setConstant(80);
    commit();
    EXPECT_EQ(a->frame(), CGRectMake(30, 0, 80, 10));
    EXPECT_EQ(platform::layoutConflictCount(), 1u);
    right->setConstant(130);  // the right edge was added before the width: the width gives way
    commit();
    EXPECT_EQ(platform::layoutConflictCount(), 2u);
    EXPECT_EQ(conflicts.back().brokenConstraint, width);
    // From 30 to 130 the edges leave 100, and the width of 80 is out once more.
    EXPECT_EQ(a->frame(), CGRectMake(30, 0, 100, 10));
}

TEST_F(AutoLayout, ConstraintsThatCannotTakePartAreReportedOnce) {
    auto a = placed();
    place(a, CGRectMake(5, 5, 10, 10));
    // Kept out of the container's tree, which is what makes the last case invalid.
    auto loose = alloc<UIView>();
    loose->initWithFrame(CGRectZero);
    struct Case {
        const char* name;
        NSLayoutConstraintRef constraint;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a position equal to a number",
         NSLayoutConstraint::constraintWithItem(a, Left, NSLayoutRelationEqual, nullptr, NSLayoutAttributeNotAnAttribute, 1, 5),
         "a position cannot equal a plain number"},
        {"positions of two axes",
         NSLayoutConstraint::constraintWithItem(a, Left, NSLayoutRelationEqual, container, Top, 1, 0),
         "positions along different axes cannot relate"},
        {"a position and a size",
         NSLayoutConstraint::constraintWithItem(a, Left, NSLayoutRelationEqual, container, Width, 1, 0),
         "a position cannot relate to a size"},
        {"an item outside the tree",
         NSLayoutConstraint::constraintWithItem(a, Width, NSLayoutRelationEqual, loose, Width, 1, 0),
         "its items are not in the tree being laid out"},
    };
    // One report per case is expected, however many passes run.
    kelotest::ExpectProblem ignored("layout: constraint ignored", int(cases.size()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the record, so that problems[0] below belongs to the current case.
        problems.clear();
        container->addConstraint(c.constraint);
        commit();
        // The second pass meets the same constraint again and must not report it a second time.
        commit();
        ASSERT_EQ(layoutProblems(), 1u);
        EXPECT_NE(problems[0].find(c.reason), std::string::npos) << problems[0];
        // The constraint is skipped as a whole, so the frame set by place stays as it was.
        EXPECT_EQ(a->frame(), CGRectMake(5, 5, 10, 10));
        container->removeConstraint(c.constraint);
    }
    EXPECT_EQ(platform::invalidLayoutConstraintCount(), cases.size());
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

// ---- Fitting sizes ------------------------------------------------------------------------------

TEST_F(AutoLayout, FittingSizesComeFromTheContentWithoutMovingAnything) {
    // Not added to any window: the size has to come out without a pass over a tree on screen.
    auto cell = alloc<UIView>();
    cell->initWithFrame(CGRectMake(0, 0, 320, 44));
    auto text = placed<WrappingView>(cell);
    text->setTextWidth(350);
    auto icon = placed<SizedView>(cell);
    icon->setContentSize(CGSizeMake(30, 30));
    equal(icon, Left, cell, Left, 10);
    equal(icon, Top, cell, Top, 10);
    equal(text, Left, icon, Right, 10);
    equal(text, Top, cell, Top, 10);
    equal(text, Right, cell, Right, -10);
    // Required, together with the same rule for the icon, so the cell is at least 10 points taller
    // than the lower of the two.
    relate(text, Bottom, LE, cell, Bottom, 1, -10);
    relate(icon, Bottom, LE, cell, Bottom, 1, -10);
    // Draws the cell's bottom up to the text, but only as a wish. With one line of text this would
    // make 10 + 20 + 10 = 40, and the icon's required 10 + 30 + 10 = 50 wins. It outranks the
    // fitting level, so the expanded target does not make the cell taller either.
    equal(cell, Bottom, text, Bottom, 10, 1)->setPriority(UILayoutPriorityDefaultLow);

    struct Case {
        const char* name;
        CGFloat preferredWidth;
        CGSize target;
        UILayoutPriority horizontal;
        CGSize expected;
    };
    const std::vector<Case> cases = {
        // One line of 350: 10 + 30 + 10 + 350 + 10 wide, the text 20 high.
        {"compressed, one line", 0, UILayoutFittingCompressedSize, UILayoutPriorityFittingSizeLevel, {410, 50}},
        {"expanded, one line", 0, UILayoutFittingExpandedSize, UILayoutPriorityFittingSizeLevel, {410, 50}},
        // Wrapped at 100: four lines.
        {"compressed, wrapped", 100, UILayoutFittingCompressedSize, UILayoutPriorityFittingSizeLevel, {160, 100}},
        {"a required width", 100, CGSizeMake(320, 0), UILayoutPriorityRequired, {320, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text->setPreferredWidth(c.preferredWidth);
        EXPECT_EQ(cell->systemLayoutSizeFittingSize(c.target, c.horizontal, UILayoutPriorityFittingSizeLevel), c.expected);
    }
    // The call without priorities gives the result of the fitting level on both axes. The text
    // still has the preferred width of 100 from the last case.
    EXPECT_EQ(cell->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize), CGSizeMake(160, 100));
    EXPECT_EQ(cell->frame(), CGRectMake(0, 0, 320, 44));
    // Measuring has placed nothing: the text still has the empty frame it was made with.
    EXPECT_EQ(text->frame(), CGRectZero);
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(AutoLayout, AFittingPassLeavesTheWindowsLayoutAlone) {
    auto box = addView(CGRectMake(0, 0, 200, 100), container);
    auto inner = placed<SizedView>(box);
    inner->setContentSize(CGSizeMake(40, 20));
    equal(inner, CenterX, box, CenterX);
    equal(inner, CenterY, box, CenterY);
    // Centring alone would let the content stick out of a small box. These two bounds are what
    // make the box at least as large as its content when it is measured.
    relate(inner, Left, GE, box, Left);
    relate(inner, Top, GE, box, Top);
    commit();
    EXPECT_EQ(inner->frame(), CGRectMake(80, 40, 40, 20));
    // The box's own frame of 200 x 100 does not count in the measurement; the content's 40 x 20
    // does.
    EXPECT_EQ(box->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize), CGSizeMake(40, 20));
    inner->setContentSize(CGSizeMake(60, 20));
    commit();
    // The ordinary pass still uses the box's real frame: (200 - 60) / 2 = 70.
    EXPECT_EQ(inner->frame(), CGRectMake(70, 40, 60, 20));
    // A view with no constraints of its own fits to its intrinsic size, or to nothing.
    auto bare = alloc<SizedView>();
    bare->initWithFrame(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(bare->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize), CGSizeZero);
    bare->setContentSize(CGSizeMake(33, 11));
    EXPECT_EQ(bare->systemLayoutSizeFittingSize(UILayoutFittingExpandedSize), CGSizeMake(33, 11));
}

// ---- Frames of views that translate their mask -------------------------------------------------

TEST_F(AutoLayout, TranslatedFramesHoldAndMoveWhatIsTiedToThem) {
    // addView leaves translation on, so the frame itself acts as constraints that other views can
    // be tied to.
    auto fixed = addView(CGRectMake(20, 30, 100, 50), container);
    EXPECT_TRUE(fixed->translatesAutoresizingMaskIntoConstraints());
    auto follower = placed();
    equal(follower, Left, fixed, Right, 10);
    equal(follower, CenterY, fixed, CenterY);
    size(follower, Width, 10);
    size(follower, Height, 10);
    commit();
    EXPECT_EQ(fixed->frame(), CGRectMake(20, 30, 100, 50));
    // The fixed view's right edge is 120 and its centre is at y 55; adding 10 and taking off half
    // of the follower's height gives 130 and 50.
    EXPECT_EQ(follower->frame(), CGRectMake(130, 50, 10, 10));

    fixed->setFrame(CGRectMake(0, 100, 50, 20));
    commit();
    // The new right edge is 50 and the new centre y 110, which gives 60 and 105.
    EXPECT_EQ(follower->frame(), CGRectMake(60, 105, 10, 10));

    // A constraint against the frame is the latest added: it gives way.
    kelotest::ExpectProblem broken("breaking UIView.width == 70");
    size(fixed, Width, 70);
    commit();
    EXPECT_EQ(fixed->frame(), CGRectMake(0, 100, 50, 20));
    EXPECT_EQ(platform::layoutConflictCount(), 1u);
    // The frame's share in the conflict is listed too, marked as coming from a frame, and stands
    // first as the older one.
    EXPECT_NE(conflicts[0].conflicting[0].find("(frame)"), std::string::npos);

    // Turning translation off lets the constraints place the view.
    fixed->setTranslatesAutoresizingMaskIntoConstraints(false);
    equal(fixed, Left, container, Left, 1);
    equal(fixed, Top, container, Top, 2);
    size(fixed, Height, 3);
    commit();
    EXPECT_EQ(fixed->frame(), CGRectMake(1, 2, 70, 3));
    // The right edge is now 71, so the follower starts at 81. Its centre is 2 + 1.5 = 3.5, so its
    // top is -1.5, which lies on the half-point grid.
    EXPECT_EQ(follower->frame(), CGRectMake(81, -1.5, 10, 10));
}

TEST_F(AutoLayout, AutoresizingInsideAConstrainedViewSettlesInOnePass) {
    // A constrained panel; inside it a strip that translates a flexible width; a badge tied
    // to the strip's right edge.
    auto panel = placed();
    equal(panel, Left, container, Left);
    equal(panel, Top, container, Top);
    auto width = size(panel, Width, 100);
    size(panel, Height, 40);
    // The panel needs its width of 100 before the strip is added, because the strip's margins of
    // 10 on both sides are measured against it.
    commit();
    auto strip = addView(CGRectMake(10, 0, 80, 10), panel);
    strip->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto badge = placed(panel);
    equal(badge, Left, strip, Right);
    equal(badge, Top, strip, Bottom);
    size(badge, Width, 5);
    size(badge, Height, 5);
    commit();
    EXPECT_EQ(badge->frame(), CGRectMake(90, 10, 5, 5));

    width->setConstant(200);
    // A single pass has to carry the change from the panel to the strip, by its mask, and on to
    // the badge, by its constraints. The strip keeps its margins, 200 - 20 = 180, and so the badge
    // moves to 190.
    commit();
    EXPECT_EQ(strip->frame(), CGRectMake(10, 0, 180, 10));
    EXPECT_EQ(badge->frame(), CGRectMake(190, 10, 5, 5));
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(AutoLayout, ConstraintsFromInsideAScrollingViewMeasureItsContent) {
    class Scroller : public UIView {
    public:
        // Makes the scroller's edges stand for its content area when a view inside it is tied to
        // them, while its width and height still mean the frame.
        bool layoutMeasuresContentArea() const override { return true; }
        void contentSizeFromLayout(std::optional<CGFloat> width, std::optional<CGFloat> height) override {
            ++reports;
            // An axis without a measured size shows up as -1, which cannot be mistaken for a real
            // size.
            contentSize = CGSizeMake(width.value_or(-1), height.value_or(-1));
        }
        CGSize contentSize{};
        int reports = 0;
    };
    auto scroller = addView<Scroller>(CGRectMake(0, 0, 300, 400), container);
    auto content = placed(scroller);
    // Edges to the content area; the width from the frame; at least one point taller than
    // the frame, so that it always scrolls.
    for (auto a : {Left, Top, Right, Bottom}) equal(content, a, scroller, a);
    equal(content, Width, scroller, Width);
    relate(content, Height, GE, scroller, Height, 1, 1);
    // A weak wish for no height at all: it takes the content down to the bound of 400 + 1, so the
    // height is not left open.
    size(content, Height, 0, NSLayoutRelationEqual, UILayoutPriorityDefaultLow);
    commit();
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 300, 401));
    EXPECT_EQ(scroller->contentSize, CGSizeMake(300, 401));
    EXPECT_EQ(scroller->reports, 1);

    // Taller content makes the content area taller; the frame stays.
    size(content, Height, 900);
    commit();
    EXPECT_EQ(scroller->contentSize, CGSizeMake(300, 900));
    EXPECT_EQ(scroller->frame(), CGRectMake(0, 0, 300, 400));
    // Nothing has changed since the last pass, so the size is not reported again and the count
    // stays at 2.
    commit();
    EXPECT_EQ(scroller->reports, 2);
}

// ---- Tree changes --------------------------------------------------------------------------------

TEST_F(AutoLayout, RemovingAViewDropsTheConstraintsThatTiedItToTheRest) {
    auto a = placed();
    place(a, CGRectMake(0, 0, 10, 10));
    // Outlives the inner block, so it can tell whether anything still holds b once the local
    // references are gone.
    std::weak_ptr<UIView> watch;
    {
        auto b = placed();
        watch = b;
        auto tie = equal(b, Left, a, Right);
        auto own = size(b, Width, 20);
        equal(b, Top, a, Top);
        size(b, Height, 5);
        commit();
        EXPECT_EQ(b->frame(), CGRectMake(10, 0, 20, 5));
        b->removeFromSuperview();
        // A tie between two siblings is held by their common parent, so it ends when one of them
        // leaves.
        EXPECT_FALSE(tie->isActive());
        EXPECT_TRUE(own->isActive());  // held by the view itself: it moves with it
        // place put a's width and height on a itself, so they are not counted here.
        EXPECT_EQ(container->constraints().size(), 2u);  // a's left and top
        // Lets the layout take in the removal before the check for leftover references.
        commit();
    }
    // b, tie and own are gone with the block, so a reference kept by the container or by the
    // layout would show up here.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(AutoLayout, ADetachedTreeLaysOutOnItsOwn) {
    auto root = alloc<UIView>();
    root->initWithFrame(CGRectMake(0, 0, 100, 100));
    auto child = placed(root);
    equal(child, CenterX, root, CenterX);
    equal(child, CenterY, root, CenterY);
    size(child, Width, 10);
    size(child, Height, 20);
    // There is no window to commit, so the root runs the pass itself. The centre 50, 50 less half
    // of 10 x 20 gives 45, 40.
    root->layoutIfNeeded();
    EXPECT_EQ(child->frame(), CGRectMake(45, 40, 10, 20));
    // Moved into the window, the window's engine takes over.
    container->addSubview(root);
    root->setFrame(CGRectMake(0, 0, 50, 50));
    commit();
    // The same constraints now give 25 - 5 and 25 - 10, without having been added again.
    EXPECT_EQ(child->frame(), CGRectMake(20, 15, 10, 20));
}

// ---- Passes -------------------------------------------------------------------------------------

TEST_F(AutoLayout, APassUpdatesConstraintsBottomUpThenSolvesThenLaysOutTopDown) {
    // Static because the local class below cannot use the test's automatic variables. It is set
    // back to null at the end, so it does not outlive the log that it points to.
    static std::vector<std::string>* events = nullptr;
    std::vector<std::string> log;
    events = &log;
    class Recorder : public UIView {
    public:
        std::string name;
        std::function<void(Recorder&)> onUpdate;
        void updateConstraints() override {
            events->push_back("update " + name);
            if (onUpdate) onUpdate(*this);
            UIView::updateConstraints();
        }
        void setFrame(const CGRect& frame) override {
            // Only real changes are logged; a pass that sets the same frame again leaves no entry.
            if (frame != this->frame()) events->push_back("frame " + name);
            UIView::setFrame(frame);
        }
        void layoutSubviews() override {
            events->push_back("layout " + name);
            UIView::layoutSubviews();
        }
    };
    auto outer = addView<Recorder>(CGRectMake(0, 0, 100, 100), container);
    outer->name = "outer";
    auto inner = addView<Recorder>(CGRectZero, outer);
    inner->name = "inner";
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraintRef height;
    inner->onUpdate = [&](Recorder& self) {
        // The update may run more than once, so the constraints are made the first time only.
        // place adds the height last, which is why back() finds it.
        if (!height) {
            place(self.self<UIView>(), CGRectMake(1, 2, 3, 4));
            height = self.constraints().back();
        }
    };
    log.clear();
    commit();
    // The updates go from the child to the parent and the layouts from the parent to the child,
    // with the solved frame set in between. outer keeps its frame and so has no frame entry.
    EXPECT_EQ(log, (std::vector<std::string>{"update inner", "update outer", "frame inner", "layout outer", "layout inner"}));
    EXPECT_EQ(inner->frame(), CGRectMake(1, 2, 3, 4));

    // updateConstraints runs again only when asked; a constant it changes counts this pass.
    log.clear();
    inner->onUpdate = [&](Recorder&) { height->setConstant(30); };
    inner->setNeedsUpdateConstraints();
    commit();
    // outer was not asked to update, so its update is missing, but it is laid out again before the
    // child whose frame changed.
    EXPECT_EQ(log, (std::vector<std::string>{"update inner", "frame inner", "layout outer", "layout inner"}));
    EXPECT_EQ(inner->frame().size.height, 30);
    events = nullptr;
}

TEST_F(AutoLayout, ConstraintsChangedInLayoutSubviewsCountInTheSamePass) {
    // The multi-line label pattern: the wrap width follows the width the layout gave.
    class Card : public UIView {
    public:
        std::shared_ptr<WrappingView> text;
        void layoutSubviews() override {
            // The first call gives the text its width; the second one takes in the height that
            // follows from wrapping at that width. Without the second call the card would keep the
            // height for a single line until a later pass.
            UIView::layoutSubviews();
            text->setPreferredWidth(text->frame().size.width);
            UIView::layoutSubviews();
        }
    };
    auto card = placed<Card>();
    equal(card, Left, container, Left);
    equal(card, Top, container, Top);
    size(card, Width, 100);
    card->text = placed<WrappingView>(card);
    card->text->setTextWidth(250);
    equal(card->text, Left, card, Left);
    equal(card->text, Right, card, Right);
    equal(card->text, Top, card, Top);
    // The card has no height of its own; its bottom follows the text.
    equal(card, Bottom, card->text, Bottom);
    commit();
    // 250 wrapped at 100 makes three lines of 20.
    EXPECT_EQ(card->text->frame(), CGRectMake(0, 0, 100, 60));
    EXPECT_EQ(card->frame(), CGRectMake(0, 0, 100, 60));
}

// ---- Scale ----------------------------------------------------------------------------------------

TEST_F(AutoLayout, ATableOfTwoHundredCellsLaysOut) {
    auto table = addView(CGRectMake(0, 0, 375, 667), container);
    struct Cell {
        UIViewRef view, avatar, title, detail, badge;
        NSLayoutConstraintRef height;
    };
    std::vector<Cell> cells;
    UIViewRef previous;
    // Each row adds five views, about a thousand in all, held by one connected set of constraints.
    for (int i = 0; i < 200; ++i) {
        Cell c;
        c.view = placed(table);
        c.avatar = placed<SizedView>(c.view);
        c.title = placed<SizedView>(c.view);
        c.detail = placed<SizedView>(c.view);
        c.badge = placed<SizedView>(c.view);
        // Seven widths, from 120 to 180 in steps of 10, so that neighbouring rows do not have the
        // same content.
        std::static_pointer_cast<SizedView>(c.title)->setContentSize(CGSizeMake(120 + i % 7 * 10, 20));
        std::static_pointer_cast<SizedView>(c.detail)->setContentSize(CGSizeMake(400, 16));
        std::static_pointer_cast<SizedView>(c.badge)->setContentSize(CGSizeMake(24, 16));
        equal(c.view, Left, table, Left);
        equal(c.view, Right, table, Right);
        // Each row hangs on the bottom of the one above it, so the last row depends on the height
        // of every other.
        equal(c.view, Top, previous ? previous : table, previous ? Bottom : Top);
        c.height = size(c.view, Height, 60);
        equal(c.avatar, Left, c.view, Left, 15);
        equal(c.avatar, CenterY, c.view, CenterY);
        size(c.avatar, Width, 40);
        size(c.avatar, Height, 40);
        equal(c.title, Left, c.avatar, Right, 10);
        equal(c.title, Top, c.avatar, Top);
        equal(c.detail, Left, c.title, Left);
        equal(c.detail, Bottom, c.avatar, Bottom);
        // A required limit against a content width of 400, which is more than the row has room
        // for, so in each row the content has to give way.
        relate(c.detail, Right, LE, c.view, Right, 1, -15);
        equal(c.badge, Right, c.view, Right, -15);
        equal(c.badge, CenterY, c.title, CenterY);
        relate(c.title, Right, LE, c.badge, Left, 1, -8);
        cells.push_back(c);
        previous = c.view;
    }
    commit();
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
    EXPECT_EQ(layoutProblems(), 0u);
    // The first two rows, one in the middle and the last, so that an error which grows along the
    // chain shows up.
    for (int i : {0, 1, 99, 199}) {
        SCOPED_TRACE(i);
        const Cell& c = cells[static_cast<std::size_t>(i)];
        EXPECT_EQ(c.view->frame(), CGRectMake(0, 60.0 * i, 375, 60));
        EXPECT_EQ(c.avatar->frame(), CGRectMake(15, 10, 40, 40));
        EXPECT_EQ(c.title->frame(), CGRectMake(65, 10, 120 + i % 7 * 10, 20));
        // The right edge is 375 - 15 = 360, less 24 gives 336. The title's centre is at y 20, less
        // half of 16 gives 12.
        EXPECT_EQ(c.badge->frame(), CGRectMake(336, 12, 24, 16));
        // The long detail text is squeezed to the room there is.
        EXPECT_EQ(c.detail->frame(), CGRectMake(65, 34, 295, 16));
    }
    // A constant change near the top moves every cell below.
    cells[0].height->setConstant(80);
    commit();
    // The first row grew from 60 to 80, so the last one, after 199 rows, sits 20 points lower than
    // before.
    EXPECT_EQ(cells[199].view->frame().origin.y, 60.0 * 199 + 20);
}

}  // namespace
