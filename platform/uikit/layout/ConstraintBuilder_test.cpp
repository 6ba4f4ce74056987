// The constraint builder: what each attribute, target and modifier produces, where the
// constraints are installed, and make / update / remake / uninstall.

#include "platform/uikit/layout/ConstraintBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/layout/UILayoutGuide.h"
#include "tests/support/AutoLayoutTest.h"
#include "tests/support/ExpectProblem.h"

namespace {

using kelotest::SizedView;

// Drives the cb builder against a real layout pass: each test describes constraints on views in a
// 300 x 400 container, commits, and compares frames, holders, constants or active flags.
// Container, view creation, commit and the problem list come from the fixture. Frames are read
// only after a commit or an explicit layout, because describing constraints does not move a view
// by itself. Tests that provoke a report declare the expected text before the step that triggers
// it.
class ConstraintBuilder : public kelotest::AutoLayoutTest {};

TEST_F(ConstraintBuilder, AttributesTargetsAndModifiersPlaceTheView) {
    // v in the 300 x 400 container; o, another view of it at (0, 0, 100, 50) with its
    // baseline 12 below its top.
    struct Case {
        const char* name;
        // The views are parameters rather than captures because o is created anew for every case,
        // long after the table is built.
        std::function<void(cb::Maker&, const UIViewRef& container, const UIViewRef& o)> block;
        CGRect expected;
    };
    const std::vector<Case> cases = {
        {"edges with insets",
         [](cb::Maker& m, auto& c, auto&) { m.edges().equalTo(c).insets(UIEdgeInsetsMake(10, 20, 30, 40)); },
         CGRectMake(20, 10, 240, 360)},
        {"edges to the superview with one inset",
         [](cb::Maker& m, auto&, auto&) { m.edges().equalToSuperview().inset(5); },
         CGRectMake(5, 5, 290, 390)},
        {"sizes bounded by the superview's",
         [](cb::Maker& m, auto&, auto&) {
             m.left().top().equalToSuperview();
             // The bounds become 300 - 20 = 280 and 400 - 30 = 370.
             m.size().lessThanOrEqualToSuperview().sizeOffset(CGSizeMake(-20, -30));
             // Pulls the size up to its bounds. At low priority it may miss 1000 and settle at 280
             // x 370; as a required size it would conflict with them.
             m.size().equalTo(CGSizeMake(1000, 1000)).priorityLow();
         },
         CGRectMake(0, 0, 280, 370)},
        {"edges equal to insets",
         [](cb::Maker& m, auto&, auto&) { m.edges().equalTo(UIEdgeInsetsMake(1, 2, 3, 4)); },
         CGRectMake(2, 1, 294, 396)},
        {"chained attributes, a size value",
         [](cb::Maker& m, auto& c, auto&) {
             m.left().top().equalTo(c).offset(15);
             m.size().equalTo(CGSizeMake(40, 30));
         },
         CGRectMake(15, 15, 40, 30)},
        {"centre with an offset",
         [](cb::Maker& m, auto& c, auto&) {
             // The container's centre (150, 200) moves to (160, 180); half of 50 back from that
             // gives the origin (135, 155).
             m.center().equalTo(c).centerOffset(CGPointMake(10, -20));
             m.width().height().equalTo(50);
         },
         CGRectMake(135, 155, 50, 50)},
        {"centre equal to a point",
         [](cb::Maker& m, auto&, auto&) {
             // A point is counted from the superview's centre, not from its origin: (150 + 5, 200
             // + 5) is the centre, so a 10 x 10 view starts at (150, 200).
             m.center().equalTo(CGPointMake(5, 5));
             m.size().equalTo(CGSizeMake(10, 10));
         },
         CGRectMake(150, 200, 10, 10)},
        {"numbers count positions from the superview",
         [](cb::Maker& m, auto&, auto&) {
             m.left().equalTo(12);
             m.top().equalTo(7.5);
             m.width().equalTo(30);
             m.height().equalTo(20);
         },
         CGRectMake(12, 7.5, 30, 20)},
        {"another view's attribute, multiplied and divided",
         [](cb::Maker& m, auto&, auto& o) {
             // o ends at 50, so the top is 50 + 5 = 55.
             m.top().equalTo(cb::attr(o).bottom()).offset(5);
             m.left().equalTo(o);
             // The factor applies to o's same attribute: 100 * 2 = 200 wide, and below 50 / 5 = 10
             // high.
             m.width().equalTo(o).multipliedBy(2);
             m.height().equalTo(o).dividedBy(5);
         },
         CGRectMake(0, 55, 200, 10)},
        {"a size offset",
         [](cb::Maker& m, auto& c, auto&) {
             m.size().equalTo(c).sizeOffset(CGSizeMake(-100, -50));
             m.left().top().equalTo(c);
         },
         CGRectMake(0, 0, 200, 350)},
        {"bounds and priorities",
         [](cb::Maker& m, auto& c, auto&) {
             m.left().top().equalTo(c);
             m.width().lessThanOrEqualTo(100);
             // Wants 300 but yields to the required bound, ending as near as it can get, at 100.
             // The height works the other way round: 5 is wanted and the minimum of 20 holds.
             m.width().equalTo(300).priorityHigh();
             m.height().greaterThanOrEqualTo(20);
             m.height().equalTo(5).priorityLow();
         },
         CGRectMake(0, 0, 100, 20)},
        {"a priority value beats medium",
         [](cb::Maker& m, auto& c, auto&) {
             m.left().top().equalTo(c);
             // Both widths are optional and cannot hold together, so the higher priority decides:
             // 600 beats 500.
             m.width().equalTo(10).priority(600);
             m.width().equalTo(20).priorityMedium();
             m.height().equalTo(1);
         },
         CGRectMake(0, 0, 10, 1)},
        {"leading and trailing with insets",
         [](cb::Maker& m, auto& c, auto&) {
             // Leading takes the left inset and trailing the right one, which is subtracted: 300 -
             // 8 - 9 = 283 wide, starting at 8.
             m.leading().trailing().equalTo(c).insets(UIEdgeInsetsMake(0, 8, 0, 9));
             m.top().bottom().equalTo(c);
         },
         CGRectMake(8, 0, 283, 400)},
        {"the last constant modifier wins",
         [](cb::Maker& m, auto& c, auto&) {
             // A later modifier replaces the earlier one instead of adding to it, so left is 3,
             // not 53. The next line checks the opposite order: top is 4, not 54.
             m.left().equalTo(c).insets(UIEdgeInsetsMake(0, 50, 0, 0)).offset(3);
             m.top().equalTo(c).offset(50).insets(UIEdgeInsetsMake(4, 0, 0, 0));
             m.size().equalTo(CGSizeMake(1, 1));
         },
         CGRectMake(3, 4, 1, 1)},
        {"baselines",
         [](cb::Maker& m, auto&, auto& o) {
             // o's baseline lies at y = 12. The plain view's own baseline is its bottom edge, so
             // with a height of 10 its top lands at 12 - 10 = 2.
             m.baseline().equalTo(o);
             m.left().equalTo(cb::attr(o).right());
             m.size().equalTo(CGSizeMake(10, 10));
         },
         CGRectMake(100, 2, 10, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = addView<SizedView>(CGRectZero, container);
        o->baseline = 12;
        cb::make(o, [&](cb::Maker& m) {
            m.left().top().equalTo(container);
            m.size().equalTo(CGSizeMake(100, 50));
        });
        // The starting frame matches no expected result, so a case cannot pass merely because the
        // layout left the view alone.
        auto v = addView(CGRectMake(1, 2, 3, 4), container);
        cb::make(v, [&](cb::Maker& m) { c.block(m, container, o); });
        EXPECT_FALSE(v->translatesAutoresizingMaskIntoConstraints());
        commit();
        EXPECT_EQ(v->frame(), c.expected);
        // Both views leave the container so that the next case starts without their constraints.
        v->removeFromSuperview();
        o->removeFromSuperview();
    }
    // Checked after the whole table: optional constraints that lost to stronger ones in the cases
    // above must not count as conflicts.
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
    EXPECT_EQ(layoutProblems(), 0u);
}

TEST_F(ConstraintBuilder, ConstraintsAreInstalledOnTheNearestCommonAncestor) {
    auto panel = addView(CGRectMake(0, 0, 100, 100), container);
    auto inner = addView(CGRectZero, panel);
    auto sibling = addView(CGRectZero, container);
    auto made = cb::make(inner, [&](cb::Maker& m) {
        m.width().equalTo(10);               // a plain number: the view itself
        m.left().equalTo(panel);             // the superview
        m.top().equalTo(sibling);            // a view of another branch: their common ancestor
        m.height().equalTo(cb::attr(panel).height()).multipliedBy(0.5);
    });
    // One handle per statement in the block, in the order written; the indexes below rely on that.
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0]->layoutConstraints()[0]->holder(), inner);
    EXPECT_EQ(made[1]->layoutConstraints()[0]->holder(), panel);
    EXPECT_EQ(made[2]->layoutConstraints()[0]->holder(), container);
    EXPECT_EQ(made[3]->layoutConstraints()[0]->holder(), panel);
    const auto& height = made[3]->layoutConstraints()[0];
    EXPECT_EQ(height->firstItem(), inner);
    EXPECT_EQ(height->secondItem(), panel);
    EXPECT_EQ(height->secondAttribute(), NSLayoutAttributeHeight);
    EXPECT_EQ(height->multiplier(), 0.5);
    // The four constraints are held by three different views, yet all are found, because the
    // lookup goes by first item and not by holder.
    EXPECT_EQ(cb::installedConstraints(inner).size(), 4u);
}

TEST_F(ConstraintBuilder, UpdateChangesMatchingConstantsAndAddsTheRest) {
    auto v = addView(CGRectZero, container);
    auto other = addView(CGRectMake(0, 0, 10, 10), container);
    cb::make(v, [&](cb::Maker& m) {
        m.top().equalTo(container).offset(10);
        m.left().equalTo(container);
        m.size().equalTo(CGSizeMake(20, 20));
    });
    commit();
    // Keeps the constraint objects themselves, so the end of the test can tell a changed
    // constraint from a replaced one.
    const auto before = cb::installedConstraints(v);
    ASSERT_EQ(before.size(), 4u);

    struct Step {
        const char* name;
        std::function<void(cb::Maker&)> block;
        std::size_t installed;
        CGRect frame;
    };
    // The steps build on one another, so each count and frame includes what earlier steps left. In
    // the last one, left at 10 has only high priority and loses to the required left at 0, so x
    // stays 0.
    const std::vector<Step> steps = {
        {"same relation and items: the constant changes",
         [&](cb::Maker& m) { m.top().equalTo(container).offset(30); }, 4, CGRectMake(0, 30, 20, 20)},
        {"a size value updates both sides", [&](cb::Maker& m) { m.size().equalTo(CGSizeMake(5, 6)); }, 4,
         CGRectMake(0, 30, 5, 6)},
        {"another relation is added", [&](cb::Maker& m) { m.top().greaterThanOrEqualTo(container).offset(50); }, 5,
         CGRectMake(0, 30, 5, 6)},
        {"another second item is added",
         [&](cb::Maker& m) { m.left().equalTo(cb::attr(other).right()).priorityHigh(); }, 6,
         CGRectMake(0, 30, 5, 6)},
    };
    kelotest::ExpectProblem conflict("breaking UIView.top >= UIView.top + 50");
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        cb::update(v, s.block);
        commit();
        // The count reaches 6 even though one constraint was broken by then: breaking it does not
        // uninstall it.
        EXPECT_EQ(cb::installedConstraints(v).size(), s.installed);
        EXPECT_EQ(v->frame(), s.frame);
    }
    // The changed constraint is the one made first.
    EXPECT_EQ(cb::installedConstraints(v)[0], before[0]);
    EXPECT_EQ(before[0]->constant(), 30);
    // The conflicting top (>= 50 against == 30) broke the later one.
    EXPECT_EQ(platform::layoutConflictCount(), 1u);
}

TEST_F(ConstraintBuilder, RemakeReplacesEverythingTheBuilderInstalledForTheView) {
    auto v = addView(CGRectZero, container);
    auto first = cb::make(v, [&](cb::Maker& m) {
        m.edges().equalTo(container);
    });
    // A constraint made by hand survives a remake.
    auto manual = NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeWidth, NSLayoutRelationLessThanOrEqual,
                                                         nullptr, NSLayoutAttributeNotAnAttribute, 1, 250);
    // At 800 it yields to the required edges, so the first width is 300. After the remake it
    // outranks the high-priority width of 500 and caps the view at 250.
    manual->setPriority(800);
    manual->setActive(true);
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 300, 400));
    auto second = cb::remake(v, [&](cb::Maker& m) {
        m.top().left().equalTo(container).offset(5);
        m.size().equalTo(CGSizeMake(500, 10)).priorityHigh();
    });
    commit();
    for (const auto& c : first[0]->layoutConstraints()) EXPECT_FALSE(c->isActive());
    EXPECT_FALSE(first[0]->isInstalled());
    EXPECT_TRUE(second[1]->isInstalled());
    EXPECT_TRUE(manual->isActive());
    // Top, left, width and height from the remake; the manual constraint is still active but is
    // not the builder's, so it is not counted.
    EXPECT_EQ(cb::installedConstraints(v).size(), 4u);
    EXPECT_EQ(v->frame(), CGRectMake(5, 5, 250, 10));
}

TEST_F(ConstraintBuilder, KeptHandlesChangeOffsetsAndInstallAgain) {
    auto v = addView(CGRectZero, container);
    cb::ConstraintRef height;
    cb::ConstraintRef edges;
    cb::make(v, [&](cb::Maker& m) {
        m.left().top().width().equalTo(container);
        height = m.height().equalTo(0);
        // Hidden while the required height is installed; it shows through as 77 once that one is
        // uninstalled.
        m.height().equalTo(77).priorityLow();
    });
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 300, 0));
    height->setOffset(120);
    commit();
    EXPECT_EQ(v->frame().size.height, 120);
    height->uninstall();
    EXPECT_FALSE(height->isInstalled());
    commit();
    EXPECT_EQ(v->frame().size.height, 77);
    height->install();
    EXPECT_TRUE(height->isInstalled());
    commit();
    // The handle keeps its changed constant across uninstall and install, so the height returns to
    // 120 and not to the original 0.
    EXPECT_EQ(v->frame().size.height, 120);

    // A group handle moves every constant of its attributes.
    auto inner = addView(CGRectZero, v);
    cb::make(inner, [&](cb::Maker& m) { edges = m.edges().equalTo(v).insets(UIEdgeInsetsMake(1, 2, 3, 4)); });
    commit();
    // Measured inside v, now 300 x 120: the width is 300 - 2 - 4 = 294 and the height 120 - 1 - 3
    // = 116.
    EXPECT_EQ(inner->frame(), CGRectMake(2, 1, 294, 116));
    edges->setInsets(UIEdgeInsetsMake(10, 10, 10, 10));
    commit();
    EXPECT_EQ(inner->frame(), CGRectMake(10, 10, 280, 100));
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(ConstraintBuilder, TargetsCanBeLayoutGuides) {
    auto guide = alloc<UILayoutGuide>();
    guide->setAnchoredEdge(UIRectEdgeTop);
    guide->setLength(64);
    container->addLayoutGuide(guide);
    auto v = addView(CGRectZero, container);
    cb::make(v, [&](cb::Maker& m) {
        // The guide covers the top 64 points, so the view starts at 64 + 10 = 74; half the guide's
        // height makes it 32 high.
        m.top().equalTo(cb::attr(guide).bottom()).offset(10);
        m.left().right().equalTo(guide);
        m.height().equalTo(guide).multipliedBy(0.5);
    });
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(0, 74, 300, 32));
    EXPECT_EQ(guide->layoutFrame(), CGRectMake(0, 0, 300, 64));
}

TEST_F(ConstraintBuilder, IncompleteDescriptionsAreReportedAndSkipped) {
    auto loose = alloc<UIView>();
    loose->initWithFrame(CGRectZero);
    kelotest::ExpectProblem noTarget("cb: a constraint without a target is ignored", 1);
    kelotest::ExpectProblem noSuperview("cb: a relation to the superview needs a superview", 2);
    auto made = cb::make(loose, [&](cb::Maker& m) {
        m.left();                  // no target
        m.top().equalTo(5);        // a position needs a superview
        m.height().equalToSuperview();
        m.width().equalTo(40);     // fine
    });
    // Skipped descriptions still return a handle, with no layout constraints in it, so positions
    // keep matching the statements.
    ASSERT_EQ(made.size(), 4u);
    EXPECT_TRUE(made[0]->layoutConstraints().empty());
    EXPECT_TRUE(made[1]->layoutConstraints().empty());
    EXPECT_TRUE(made[2]->layoutConstraints().empty());
    EXPECT_EQ(made[3]->layoutConstraints().size(), 1u);
    // One missing target plus two missing superviews. This is read before the layout below, which
    // is expected to report a conflict of its own.
    EXPECT_EQ(problems.size(), 3u);
    // Laid out on its own the view is the root, which keeps its size: the width gives way.
    kelotest::ExpectProblem rootKeepsItsSize("breaking UIView.width == 40");
    loose->layoutIfNeeded();
    EXPECT_EQ(loose->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize).width, 40);
}

TEST_F(ConstraintBuilder, HandlesAndConstraintsDoNotKeepViewsAlive) {
    std::weak_ptr<UIView> watch;
    cb::ConstraintRef kept;
    {
        auto v = addView(CGRectZero, container);
        watch = v;
        cb::make(v, [&](cb::Maker& m) {
            kept = m.edges().equalTo(container);
            // Relates the view to itself, which would keep it alive if a constraint owned its
            // items.
            m.width().equalTo(cb::attr(v).height()).priorityLow();
        });
        commit();
        v->removeFromSuperview();
        commit();
    }
    EXPECT_TRUE(watch.expired());
    // The handle outlives its view, and must answer without it even though nobody called
    // uninstall.
    EXPECT_FALSE(kept->isInstalled());
}

}  // namespace
