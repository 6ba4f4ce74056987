/*
 * Exercises a linear constraint solver whose constraints are required or carry a priority, through
 * the operations shown here: adding and removing constraints, changing a constant in place,
 * editing a variable and reading back a conflict. Small helpers turn pairs of expressions into
 * constraints, add them in bulk and read values after a solve. Solutions reach variables through
 * updateVariables, so tests call it, directly or through a helper, before reading results. Early
 * tests compare against numbers worked out by hand; later ones compare a solver changed step by
 * step with a fresh one given the final system.
 */
#include "platform/uikit/layout/solver/Solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace platform::solver {
namespace {

// Slack for comparing solved coordinates with hand-computed ones. Tests that check for identical
// behaviour, such as after a refusal, compare doubles exactly instead.
constexpr double kTolerance = 1e-6;

// A rectangle's horizontal and vertical variables, as views will have them.
struct Box {
    // The names matter beyond printing: the scene test finds its expected values by keys such as
    // "a.left", so the boxes of one scene need different names.
    explicit Box(const std::string& name)
        : left(name + ".left"), top(name + ".top"), width(name + ".width"), height(name + ".height") {}
    // Right, bottom and the centres are expressions, not variables, so a constraint on right()
    // really ties left and width together. With left 15 and width 345 it evaluates to 360.
    Expression right() const { return left + width; }
    Expression bottom() const { return top + height; }
    Expression centerX() const { return left + 0.5 * width; }
    Expression centerY() const { return top + 0.5 * height; }
    Variable left, top, width, height;
};

// The right side ends up subtracted from the left, so eq(x, 10) holds the expression x - 10 with
// constant -10. That is why the tests pass negated targets to setConstant. Plain numbers convert
// to constant expressions, and leaving out the priority makes the constraint required.
Constraint eq(const Expression& a, const Expression& b, double priority = kPriorityRequired) {
    return Constraint(a, Relation::Equal, b, priority);
}
Constraint ge(const Expression& a, const Expression& b, double priority = kPriorityRequired) {
    return Constraint(a, Relation::GreaterOrEqual, b, priority);
}
Constraint le(const Expression& a, const Expression& b, double priority = kPriorityRequired) {
    return Constraint(a, Relation::LessOrEqual, b, priority);
}

// Returns void because gtest's ASSERT macros can only be used in void functions. A failed
// assertion leaves this helper at the first refused constraint but does not by itself stop the
// calling test.
void addAll(Solver& solver, const std::vector<Constraint>& constraints) {
    for (const Constraint& c : constraints) ASSERT_EQ(solver.addConstraint(c), Status::Ok) << c.toString();
}

// Solves are published to the variables first and then read in the order asked for, so two result
// vectors can be compared index by index. The vector holds copies of the variables, which works
// because a copy sees the same value as its original.
std::vector<double> valuesOf(Solver& solver, const std::vector<Variable>& variables) {
    solver.updateVariables();
    std::vector<double> out;
    for (const Variable& v : variables) out.push_back(v.value());
    return out;
}

// ---------------------------------------------------------------- expressions

TEST(LayoutSolverExpression, BuildsAndPrints) {
    Variable x("x"), w("w");
    struct SolverCase {
        Expression expression;
        std::string text;
        double constant;
    };
    // Terms print in the order they were written and the constant always last, so 10 + x * 0.25
    // becomes "0.25 * x + 10". A factor of 1 is dropped, and a constant of 0 is not printed next
    // to terms. Division spreads over the whole sum: (x + 4) / 2 gives 0.5 * x + 2.
    const std::vector<SolverCase> cases = {
        {x + 2 * w - 10, "x + 2 * w - 10", -10},
        {-(x - w), "-x + w", 0},
        {(x + 4) / 2, "0.5 * x + 2", 2},
        {Expression(3.5), "3.5", 3.5},
        {10 + x * 0.25, "0.25 * x + 10", 10},
    };
    for (const SolverCase& c : cases) {
        EXPECT_EQ(c.expression.toString(), c.text);
        EXPECT_DOUBLE_EQ(c.expression.constant(), c.constant) << c.text;
    }
    x.setValue(3);
    w.setValue(4);
    // value() uses the variables' present values: 3 + 2 * 4 - 10 = 1.
    EXPECT_DOUBLE_EQ((x + 2 * w - 10).value(), 1);
}

TEST(LayoutSolverConstraint, PrintsRelationAndPriorityAndClampsPriority) {
    Variable x("x"), w("w");
    EXPECT_EQ(le(x + w, 320).toString(), "x + w <= 320");
    // Variables are gathered on the left and the constant on the right, so x == w + 15 prints as x
    // - w == 15. The priority suffix appears only on optional constraints.
    EXPECT_EQ(eq(x, w + 15, 750).toString(), "x - w == 15 @750");
    EXPECT_EQ(ge(x, 0, 250).toString(), "x >= 0 @250");
    // Priorities are clamped into 1 to 1000 rather than refused: 5000 becomes required and -3
    // becomes 1. NaN counts as required, while 999.5 stays optional because nothing is rounded up.
    EXPECT_EQ(eq(x, 1, 5000).priority(), kPriorityRequired);
    EXPECT_EQ(eq(x, 1, -3).priority(), 1);
    EXPECT_TRUE(eq(x, 1, NAN).isRequired());
    EXPECT_FALSE(eq(x, 1, 999.5).isRequired());
}

// ---------------------------------------------------------------- solved scenes

// A scene is a list of constraints over a container and a few boxes; the case lists the
// values expected after one solve.
struct SceneCase {
    const char* name;
    // A function rather than a ready list, because the boxes are created anew for each case and
    // the constraints must refer to those very variables.
    std::function<std::vector<Constraint>(const Box& sv, const Box& a, const Box& b)> build;
    std::vector<std::pair<std::string, double>> expected;
};

TEST(LayoutSolverScene, SolvesPinsCentresSizesInequalitiesAndPriorities) {
    const std::vector<SceneCase> cases = {
        {"edges pinned with insets",
         [](const Box& sv, const Box& a, const Box&) {
             // The right edge lands at 375 - 15 = 360, so the width is 360 - 15 = 345. The bottom
             // lands at 667 - 49 = 618, which leaves a height of 618 - 64 = 554.
             return std::vector<Constraint>{eq(sv.left, 0), eq(sv.top, 0), eq(sv.width, 375), eq(sv.height, 667),
                                            eq(a.left, sv.left + 15), eq(a.right(), sv.right() - 15),
                                            eq(a.top, sv.top + 64), eq(a.bottom(), sv.bottom() - 49)};
         },
         {{"a.left", 15}, {"a.width", 345}, {"a.top", 64}, {"a.height", 554}}},
        {"fixed size centred",
         [](const Box& sv, const Box& a, const Box&) {
             // The centre equations fix the position only together with the size: left = 187.5 -
             // 50 = 137.5 and top = 333.5 - 20 = 313.5. Results are not rounded to whole points.
             return std::vector<Constraint>{eq(sv.left, 0), eq(sv.top, 0), eq(sv.width, 375), eq(sv.height, 667),
                                            eq(a.width, 100), eq(a.height, 40), eq(a.centerX(), sv.centerX()),
                                            eq(a.centerY(), sv.centerY())};
         },
         {{"a.left", 137.5}, {"a.width", 100}, {"a.top", 313.5}, {"a.height", 40}}},
        {"chained below with multiplier",
         [](const Box& sv, const Box& a, const Box& b) {
             // Values flow along the chain: a.width = 150, b.left = 150 + 10 = 160, b.width = 300
             // - 160 = 140, and b.top = 20 + 30 + 8 = 58.
             return std::vector<Constraint>{eq(sv.left, 0), eq(sv.width, 300), eq(a.left, sv.left),
                                            eq(a.width, 0.5 * sv.width), eq(b.left, a.right() + 10),
                                            eq(b.right(), sv.right()), eq(a.top, 20), eq(a.height, 30),
                                            eq(b.top, a.bottom() + 8), eq(b.height, a.height * 2)};
         },
         {{"a.width", 150}, {"b.left", 160}, {"b.width", 140}, {"b.top", 58}, {"b.height", 60}}},
        {"at most 60, otherwise as tall as wanted",
         [](const Box&, const Box& a, const Box& b) {
             // The wish for 90 meets a cap of 60 and the wish for 20 meets a floor of 60. Each
             // optional equality settles on the nearest allowed value instead of being dropped.
             return std::vector<Constraint>{le(a.height, 60), eq(a.height, 90, 750), ge(b.height, 60),
                                            eq(b.height, 20, 750)};
         },
         {{"a.height", 60}, {"b.height", 60}}},
        {"required beats high beats low",
         [](const Box&, const Box& a, const Box& b) {
             // For a, the 750 wish for 20 overrules the 250 wish for 10, and the required cap then
             // stops it at 15. For b there is no cap, so the 750 wish is met in full.
             return std::vector<Constraint>{eq(a.width, 10, 250), eq(a.width, 20, 750), le(a.width, 15),
                                            eq(b.width, 10, 250), eq(b.width, 20, 750)};
         },
         {{"a.width", 15}, {"b.width", 20}}},
        {"999 outweighs 998 and any number of 998s",
         [](const Box&, const Box& a, const Box& b) {
             // Levels are strict, not weights: meeting the twelve constraints at 998 even partly
             // would cost something at 999, so a.width stays exactly 0. A solver that scaled
             // priorities into one weighted sum could tip over here.
             std::vector<Constraint> out{eq(a.width, 0, 999), eq(b.width, 0, 998), eq(b.width, 5, 999)};
             for (int i = 0; i < 12; ++i) out.push_back(eq(a.width, 100 + i, 998));
             return out;
         },
         {{"a.width", 0}, {"b.width", 5}}},
        {"fractional priorities are levels too",
         [](const Box&, const Box& a, const Box&) {
             return std::vector<Constraint>{eq(a.width, 10, 250.5), eq(a.width, 20, 250)};
         },
         {{"a.width", 10}}},
        {"optional inequality bends only as far as needed",
         [](const Box&, const Box& a, const Box&) {
             // The floor of 100 cannot be met under the required cap of 80, yet it still pulls the
             // width as high as it can go. The weaker wish for 0 has no say, since following it
             // would enlarge the miss at 500.
             return std::vector<Constraint>{ge(a.width, 100, 500), le(a.width, 80), eq(a.width, 0, 250)};
         },
         {{"a.width", 80}}},
        {"within a level violations add up",
         [](const Box&, const Box& a, const Box& b) {
             // a.width pulled to 10 by two constraints and to 40 by one: two outweigh one.
             return std::vector<Constraint>{eq(a.width, 10, 500), eq(a.width, 10, 500), eq(a.width, 40, 500),
                                            eq(b.left, a.width)};
         },
         {{"a.width", 10}, {"b.left", 10}}},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Box sv("sv"), a("a"), b("b");
        std::map<std::string, Variable> byName;
        // The map is filled before the solve and read after it. This works because a Variable copy
        // shares its value with the original.
        for (const Box* box : {&sv, &a, &b})
            for (const Variable* v : {&box->left, &box->top, &box->width, &box->height}) byName.emplace(v->name(), *v);
        Solver solver;
        addAll(solver, c.build(sv, a, b));
        solver.updateVariables();
        for (const auto& [name, value] : c.expected) EXPECT_NEAR(byName.at(name).value(), value, kTolerance) << name;
    }
}

// Two labels in a row inside a container: each wants its intrinsic width, hugging (<=)
// and compression resistance (>=) at their own priorities.
class TwoLabels : public ::testing::Test {
protected:
    struct Label {
        explicit Label(const std::string& name) : box(name) {}
        Box box;
        // Both are null until addLabel runs. They are kept so that setIntrinsic can later name the
        // very constraints the solver holds.
        std::unique_ptr<Constraint> hug, resist;
    };

    // Must run before the other helpers, which need the constraints it creates. The margins of 10
    // on each side and the gap of 8 leave containerWidth - 28 for the two labels together.
    void layOut(double containerWidth, double hug1, double resist1, double hug2, double resist2) {
        // Assigning a new solver drops the constraints of an earlier layout, so one test can lay
        // out many cases. The boxes and their variables are reused.
        solver = Solver();
        width = std::make_unique<Constraint>(eq(sv.width, containerWidth));
        addAll(solver, {eq(sv.left, 0), *width, eq(one.box.left, sv.left + 10), eq(two.box.left, one.box.right() + 8),
                        eq(two.box.right(), sv.right() - 10)});
        addLabel(one, 100, hug1, resist1);
        addLabel(two, 80, hug2, resist2);
    }

    void addLabel(Label& l, double intrinsic, double hug, double resist) {
        l.hug = std::make_unique<Constraint>(le(l.box.width, intrinsic, hug));
        l.resist = std::make_unique<Constraint>(ge(l.box.width, intrinsic, resist));
        // The required floor of 0 keeps a squeezed label from getting a negative width, since its
        // resistance is only optional and can give way completely.
        addAll(solver, {ge(l.box.width, 0), *l.hug, *l.resist});
    }

    // An intrinsic width change moves both constants (expression `width - intrinsic`).
    void setIntrinsic(Label& l, double intrinsic) {
        // The two constants move one after the other, so for a moment the hugging limit and the
        // resistance floor disagree. That is accepted because both are optional in these tests; as
        // required constraints the first change could be refused.
        ASSERT_EQ(solver.setConstant(*l.hug, -intrinsic), Status::Ok);
        ASSERT_EQ(solver.setConstant(*l.resist, -intrinsic), Status::Ok);
    }

    // Edits the required container width in place, negated because the stored expression is
    // sv.width minus the constant.
    void setContainerWidth(double w) { ASSERT_EQ(solver.setConstant(*width, -w), Status::Ok); }

    // Publishes the latest solution on each call, so it can be used straight after a change
    // without a separate update.
    std::pair<double, double> widths() {
        solver.updateVariables();
        return {one.box.width.value(), two.box.width.value()};
    }

    Solver solver;
    Box sv{"sv"};
    Label one{"one"}, two{"two"};
    std::unique_ptr<Constraint> width;
};

TEST_F(TwoLabels, LowerHuggingStretchesAndLowerResistanceCompresses) {
    layOut(400, 251, 750, 250, 749);
    // 372 points for 180 of text: the label hugging at 250 takes the rest.
    EXPECT_NEAR(widths().first, 100, kTolerance);
    // 400 - 28 = 372 to share, and 372 - 100 = 272.
    EXPECT_NEAR(widths().second, 272, kTolerance);

    // 122 points: the label resisting at 749 gives way.
    setContainerWidth(150);
    EXPECT_NEAR(widths().first, 100, kTolerance);
    // 150 - 28 = 122, less than the 180 wanted. The first label keeps 100 and the second gets the
    // remaining 22.
    EXPECT_NEAR(widths().second, 22, kTolerance);

    // Longer text in the first label: it keeps as much of it as there is room for.
    setIntrinsic(one, 130);
    EXPECT_NEAR(widths().first, 122, kTolerance);
    // The first label now wants 130 but only 122 is available. The second is already at its
    // required floor of 0, so the first has to fall short by 8.
    EXPECT_NEAR(widths().second, 0, kTolerance);

    // Widening again shows that squeezing left nothing behind: the first label returns to its new
    // intrinsic 130 and the second takes 372 - 130 = 242.
    setContainerWidth(400);
    EXPECT_NEAR(widths().first, 130, kTolerance);
    EXPECT_NEAR(widths().second, 242, kTolerance);
}

TEST_F(TwoLabels, PrioritiesDecideWhichLabelBends) {
    struct SolverCase {
        double hug1, resist1, hug2, resist2, containerWidth;
        double width1, width2;
    };
    // Hugging decides the cases with spare room and resistance those with too little. In the
    // first, 372 - 80 = 292 goes to the first label; in the third, 122 - 80 = 42 is left for it.
    // The exact fit has 208 - 28 = 180 = 100 + 80.
    const std::vector<SolverCase> cases = {
        {250, 750, 251, 750, 400, 292, 80},  // the first hugs less: it stretches
        {251, 750, 250, 750, 400, 100, 272},
        {250, 749, 250, 750, 150, 42, 80},  // the first resists less: it compresses
        {250, 750, 250, 749, 150, 100, 22},
        {250, 750, 250, 750, 208, 100, 80},  // exact fit: nobody bends
    };
    for (const SolverCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hug1 << "/" << c.resist1 << " vs " << c.hug2 << "/" << c.resist2
                                        << " in " << c.containerWidth);
        layOut(c.containerWidth, c.hug1, c.resist1, c.hug2, c.resist2);
        EXPECT_NEAR(widths().first, c.width1, kTolerance);
        EXPECT_NEAR(widths().second, c.width2, kTolerance);
    }
}

// ---------------------------------------------------------------- constant changes

TEST(LayoutSolverConstant, ChangesMoveTheSolutionLikeAFreshSolve) {
    // Each relation kind, required and optional, changed in place; the result must equal a
    // fresh solve of the changed system.
    struct SolverCase {
        const char* name;
        Relation relation;
        double priority;
        double from, to;
    };
    const std::vector<SolverCase> cases = {
        {"required equality", Relation::Equal, 1000, 20, 35},
        {"required >=", Relation::GreaterOrEqual, 1000, 20, 90},
        {"required <=", Relation::LessOrEqual, 1000, 200, 30},
        {"optional equality", Relation::Equal, 750, 20, 35},
        {"optional >=", Relation::GreaterOrEqual, 750, 20, 90},
        {"optional <=", Relation::LessOrEqual, 750, 200, 30},
    };
    for (const SolverCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the same system over any solver and boxes and returns the constraint to be
        // changed. The copy returned still identifies the one the solver holds.
        auto scene = [&](Solver& solver, Box& a, Box& b, double constant) {
            Constraint changing(a.width, c.relation, constant, c.priority);
            addAll(solver, {eq(a.left, 10), ge(a.width, 0), eq(a.width, 50, 250), eq(b.left, a.right() + 8),
                            le(b.right(), 300), eq(b.width, 500, 100), changing});
            return changing;
        };
        Box a("a"), b("b");
        Solver solver;
        Constraint changing = scene(solver, a, b, c.from);
        // For the required equality going from 20 to 35, b.left moves from 38 to 10 + 35 + 8 = 53.
        // With b.right() capped at 300, b.width shrinks from 262 to 247, so the change has to
        // reach variables the constraint never mentions.
        ASSERT_EQ(solver.setConstant(changing, -c.to), Status::Ok);
        // The new constant is visible through the caller's own constraint object, not just inside
        // the solver.
        EXPECT_DOUBLE_EQ(changing.expression().constant(), -c.to);
        std::vector<double> changed = valuesOf(solver, {a.width, b.left, b.width});

        Box a2("a"), b2("b");
        Solver fresh;
        // This reference system is given the final constant from the start, so it never goes
        // through a change in place.
        scene(fresh, a2, b2, c.to);
        std::vector<double> expected = valuesOf(fresh, {a2.width, b2.left, b2.width});
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(changed[i], expected[i], kTolerance) << i;
    }
}

TEST(LayoutSolverConstant, UnknownOrInvalidChangesAreRefused) {
    Variable x("x");
    Solver solver;
    Constraint held = eq(x, 10);
    ASSERT_EQ(solver.addConstraint(held), Status::Ok);
    // The constraint passed here was never added, so there is nothing to change, even though it
    // uses the same variable as the held one.
    EXPECT_EQ(solver.setConstant(eq(x, 3), -5), Status::UnknownConstraint);
    EXPECT_EQ(solver.setConstant(held, NAN), Status::InvalidValue);
    EXPECT_EQ(solver.setConstant(held, INFINITY), Status::InvalidValue);
    // A refused value must leave both the constraint's constant and the solution as they were.
    EXPECT_DOUBLE_EQ(held.expression().constant(), -10);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 10);
}

// ---------------------------------------------------------------- edit variables

TEST(LayoutSolverEdit, SuggestionsMoveTheVariableWithinRequiredBounds) {
    Box a("a");
    Solver solver;
    // The required bounds confine the width: at least 10, and at most 320 - 20 = 300. Height is
    // twice the width and follows every step.
    addAll(solver, {eq(a.left, 20), ge(a.width, 10), le(a.right(), 320), eq(a.height, 2 * a.width)});
    ASSERT_EQ(solver.addEditVariable(a.width, 999), Status::Ok);
    struct Step {
        double suggestion, width, height;
    };
    // Suggestions outside the bounds are accepted and met as nearly as possible: 5 gives 10 and
    // 1000 gives 300. The final 42 checks that going past a bound does not leave the variable
    // stuck there.
    for (const Step& s : std::vector<Step>{{100, 100, 200}, {5, 10, 20}, {300, 300, 600}, {1000, 300, 600}, {42, 42, 84}}) {
        ASSERT_EQ(solver.suggestValue(a.width, s.suggestion), Status::Ok);
        solver.updateVariables();
        EXPECT_NEAR(a.width.value(), s.width, kTolerance) << s.suggestion;
        EXPECT_NEAR(a.height.value(), s.height, kTolerance) << s.suggestion;
    }
    // An edit of a lower priority than a competing constraint loses to it.
    ASSERT_EQ(solver.removeEditVariable(a.width), Status::Ok);
    ASSERT_EQ(solver.addConstraint(eq(a.width, 77, 500)), Status::Ok);
    ASSERT_EQ(solver.addEditVariable(a.width, 400), Status::Ok);
    ASSERT_EQ(solver.suggestValue(a.width, 150), Status::Ok);
    solver.updateVariables();
    EXPECT_NEAR(a.width.value(), 77, kTolerance);
}

TEST(LayoutSolverEdit, StartsAtTheCurrentValueAndLeavesNoTraceWhenRemoved) {
    Box a("a");
    Solver solver;
    addAll(solver, {eq(a.left, 0), eq(a.width, 50, 250)});
    // The edit at 750 outranks the wish for 50 at 250, so any starting suggestion other than the
    // current solution would show as a jump. No updateVariables call comes before it in this test.
    ASSERT_EQ(solver.addEditVariable(a.width, 750), Status::Ok);
    solver.updateVariables();
    EXPECT_NEAR(a.width.value(), 50, kTolerance);  // added without a jump
    ASSERT_EQ(solver.suggestValue(a.width, 120), Status::Ok);
    solver.updateVariables();
    EXPECT_NEAR(a.width.value(), 120, kTolerance);
    ASSERT_EQ(solver.removeEditVariable(a.width), Status::Ok);
    EXPECT_FALSE(solver.hasEditVariable(a.width));
    solver.updateVariables();
    // With the edit gone, the 250 constraint decides again and the suggested 120 is forgotten.
    EXPECT_NEAR(a.width.value(), 50, kTolerance);
    EXPECT_EQ(solver.constraintCount(), 2u);
}

TEST(LayoutSolverEdit, MisuseIsReported) {
    Variable x("x");
    Solver solver;
    EXPECT_EQ(solver.suggestValue(x, 1), Status::UnknownEditVariable);
    EXPECT_EQ(solver.removeEditVariable(x), Status::UnknownEditVariable);
    // An edit has to be optional, since a required one could contradict other required constraints
    // on any suggestion. This refusal and the NaN one register nothing, which is why the add at
    // 500 below succeeds instead of counting as a duplicate.
    EXPECT_EQ(solver.addEditVariable(x, 1000), Status::RequiredEditVariable);
    EXPECT_EQ(solver.addEditVariable(x, NAN), Status::InvalidValue);
    ASSERT_EQ(solver.addEditVariable(x, 500), Status::Ok);
    EXPECT_EQ(solver.addEditVariable(x, 600), Status::DuplicateEditVariable);
    // A bad suggestion is turned down but the edit itself stays registered.
    EXPECT_EQ(solver.suggestValue(x, NAN), Status::InvalidValue);
    EXPECT_TRUE(solver.hasEditVariable(x));
}

// ---------------------------------------------------------------- removal

TEST(LayoutSolverRemove, RemovingConstraintsRestoresEarlierSolutions) {
    Box sv("sv"), a("a"), b("b");
    const std::vector<Variable> vars = {a.left, a.width, b.left, b.width, b.top, b.height};
    Solver solver;
    // Weak anchors make every intermediate system's solution unique.
    addAll(solver, {eq(sv.left, 0), eq(sv.width, 320)});
    for (const Variable& v : vars) addAll(solver, {eq(v, 0, 1)});
    // The order matters, since many steps change what an earlier one achieved. When b.width must
    // reach 250 with b.right() at 310, b.left drops to 60 and a.width from 100 to 60 - 8 - 10 =
    // 42.
    const std::vector<Constraint> steps = {
        eq(a.left, sv.left + 10, 750),
        eq(a.width, 100, 250),
        eq(b.left, a.right() + 8),
        eq(b.right(), sv.right() - 10, 500),
        ge(b.width, 250, 600),  // squeezes a
        le(a.width, 30),        // required cap
        eq(b.top, 5),
        eq(b.height, b.width * 0.5, 300),
        eq(b.width, 200, 900),  // overrides the 600
        eq(a.left, 0),          // required pin beating the 750 one
    };
    std::vector<std::vector<double>> history;
    for (const Constraint& c : steps) {
        // Recorded before the step is added, so history[i] is the solution with steps 0 to i - 1
        // in place.
        history.push_back(valuesOf(solver, vars));
        ASSERT_EQ(solver.addConstraint(c), Status::Ok) << c.toString();
    }
    // Undoes the steps last to first. Taking out step i must bring back exactly the system that
    // history[i] was read from. The decrement sits in the condition because the index is unsigned
    // and could not go below zero.
    for (std::size_t i = steps.size(); i-- > 0;) {
        ASSERT_EQ(solver.removeConstraint(steps[i]), Status::Ok) << steps[i].toString();
        std::vector<double> now = valuesOf(solver, vars);
        for (std::size_t k = 0; k < vars.size(); ++k)
            EXPECT_NEAR(now[k], history[i][k], kTolerance)
                << "after removing " << steps[i].toString() << ": " << vars[k].name();
    }
    // What remains is the two container constraints and one anchor for each variable.
    EXPECT_EQ(solver.constraintCount(), 2u + vars.size());
    EXPECT_EQ(solver.removeConstraint(steps[0]), Status::UnknownConstraint);
}

TEST(LayoutSolverRemove, RedundantRequiredCopiesSurviveEachOther) {
    // The same pin twice (say, from two sources); removing either leaves the other in force,
    // including for constraints derived from it.
    for (int removeFirst : {0, 1}) {
        SCOPED_TRACE(removeFirst);
        Variable x("x"), y("y");
        Solver solver;
        // Equal content, yet two separate constraints: both are accepted, and each can be removed
        // or changed on its own.
        Constraint one = eq(x, 10), two = eq(x, 10);
        addAll(solver, {one, two, eq(y, x + 5), eq(x, 99, 900)});
        ASSERT_EQ(solver.removeConstraint(removeFirst ? one : two), Status::Ok);
        Constraint& kept = removeFirst ? two : one;
        solver.updateVariables();
        EXPECT_NEAR(x.value(), 10, kTolerance);
        EXPECT_NEAR(y.value(), 15, kTolerance);
        // Works only because the other copy is gone; with both in force the move to 40 would
        // contradict it. y follows to 40 + 5 = 45.
        ASSERT_EQ(solver.setConstant(kept, -40), Status::Ok);
        solver.updateVariables();
        EXPECT_NEAR(y.value(), 45, kTolerance);
        ASSERT_EQ(solver.removeConstraint(kept), Status::Ok);
        solver.updateVariables();
        // With no required pin left, the optional wish at 900 finally takes effect.
        EXPECT_NEAR(x.value(), 99, kTolerance);
    }
}

TEST(LayoutSolverRemove, DuplicateAndInvalidConstraintsAreRefused) {
    Variable x("x");
    Solver solver;
    Constraint c = eq(x, 1);
    ASSERT_EQ(solver.addConstraint(c), Status::Ok);
    // Adding the very same constraint object again is a duplicate, unlike a second one with equal
    // content.
    EXPECT_EQ(solver.addConstraint(c), Status::DuplicateConstraint);
    // Both the coefficients and the constant must be finite, for optional constraints as well as
    // required ones. Neither refusal changes the count.
    EXPECT_EQ(solver.addConstraint(eq(x * NAN, 1)), Status::InvalidValue);
    EXPECT_EQ(solver.addConstraint(eq(x, INFINITY, 500)), Status::InvalidValue);
    EXPECT_EQ(solver.constraintCount(), 1u);
    EXPECT_TRUE(solver.hasConstraint(c));
}

// ---------------------------------------------------------------- conflicts

TEST(LayoutSolverConflict, TheLaterRequiredConstraintIsRefusedAndNamed) {
    Box sv("sv"), a("a"), b("b");
    struct SolverCase {
        const char* name;
        std::vector<Constraint> accepted;
        Constraint refused;
        std::vector<int> conflicting;  // indexes into accepted; the refused one comes last
    };
    Constraint svLeft = eq(sv.left, 0), svWidth = eq(sv.width, 320), aLeft = eq(a.left, sv.left + 10),
               aRight = eq(a.right(), sv.right() - 10), bWidth = eq(b.width, 44), aWidthLow = eq(a.width, 5, 250);
    // The accepted pins force a.width to 320 - 10 - 10 = 300, so asking for 100, or for at least
    // 301, must fail. sv.left cancels out of that sum, which is why svLeft is not named. The sum
    // with b.width is 344 against a limit of 200, which also brings in bWidth. The optional
    // aWidthLow is never blamed.
    const std::vector<SolverCase> cases = {
        {"equalities", {svLeft, svWidth, aLeft, aRight, bWidth, aWidthLow}, eq(a.width, 100), {1, 2, 3}},
        {"an inequality", {svLeft, svWidth, aLeft, aRight, bWidth, aWidthLow}, ge(a.width, 301), {1, 2, 3}},
        {"an inequality over two views",
         {svLeft, svWidth, aLeft, aRight, bWidth, aWidthLow},
         le(a.width + b.width, 200),
         {1, 2, 3, 4}},
        {"no variables at all", {svLeft, bWidth}, eq(Expression(0), 5), {}},
        {"a negative constant", {svLeft}, ge(Expression(-1), 0), {}},
    };
    for (const SolverCase& c : cases) {
        SCOPED_TRACE(c.name);
        Solver solver;
        addAll(solver, c.accepted);
        const std::vector<Variable> vars = {a.left, a.width, b.width, sv.width};
        std::vector<double> before = valuesOf(solver, vars);

        EXPECT_EQ(solver.addConstraint(c.refused), Status::Unsatisfiable);
        EXPECT_FALSE(solver.hasConstraint(c.refused));
        std::vector<Constraint> expected;
        for (int i : c.conflicting) expected.push_back(c.accepted[static_cast<std::size_t>(i)]);
        expected.push_back(c.refused);
        ASSERT_EQ(solver.conflict().size(), expected.size());
        // Compared position by position, so the order of the report counts too: earlier
        // constraints first and the refused one last.
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(solver.conflict()[i] == expected[i]) << solver.conflict()[i].toString();

        // Exact equality, with no tolerance: a refusal must put the earlier solution back, not one
        // close to it.
        EXPECT_EQ(valuesOf(solver, vars), before);
        // Still working: the solver accepts further changes and clears the report.
        ASSERT_EQ(solver.addConstraint(eq(b.left, 7)), Status::Ok);
        EXPECT_TRUE(solver.conflict().empty());
    }
}

TEST(LayoutSolverConflict, ARefusedConstraintLeavesNoTrace) {
    // After a refusal the solver behaves exactly like one that never saw the constraint,
    // ambiguous variables included (that needs the phase-one pivots undone, not just a
    // re-optimisation).
    auto build = [](Solver& solver, std::vector<Variable>& vars, bool withRefused) {
        Variable x("x"), y("y"), z("z"), w("w");
        vars = {x, y, z, w};
        // The first two inequalities add up to x + 2y + z >= 14, so the later limit of 5 on that
        // same sum cannot hold. The rest leaves plenty of freedom, so a changed internal state
        // could show as a different solution.
        addAll(solver, {ge(x + y, 10), ge(y + z, 4), le(x - z, 3), ge(w, x + 2 * z), ge(z, 0)});
        if (withRefused) {
            EXPECT_EQ(solver.addConstraint(le(x + 2 * y + z, 5)), Status::Unsatisfiable);
        }
        // Added after the refusal, so that leftovers would also show in how later constraints are
        // solved, not just in the values right after it.
        addAll(solver, {eq(w, 20, 250), ge(x, 1)});
    };
    Solver plain, refused;
    std::vector<Variable> plainVars, refusedVars;
    build(plain, plainVars, false);
    build(refused, refusedVars, true);
    EXPECT_EQ(valuesOf(refused, refusedVars), valuesOf(plain, plainVars));
}

TEST(LayoutSolverConflict, AConstantChangeBreakingRequiredConstraintsIsRefused) {
    Box a("a");
    struct SolverCase {
        const char* name;
        // Called once per case, so each starts with new constraints; setConstant alters the
        // constant in place and would otherwise carry over.
        std::function<std::vector<Constraint>()> build;  // the last one changes
        double constant;
        std::vector<int> conflicting;
        double satisfiable;  // a constant that can be set afterwards
    };
    // First case: at least 150 against at most 100. Second: the copy asks for 11 while the first
    // pin says 10, and the sum row is left out of the report. Third: 20 + 190 = 210 breaks the
    // limit of 200, while a width of 180 fits it exactly.
    const std::vector<SolverCase> cases = {
        {"inequalities",
         [&] { return std::vector<Constraint>{eq(a.width, 50, 250), le(a.width, 100), ge(a.width, 10)}; },
         -150,
         {1, 2},
         -50},
        {"redundant equalities",
         [&] { return std::vector<Constraint>{eq(a.left, 5), eq(a.width, 10), eq(a.left + a.width, 15), eq(a.width, 10)}; },
         -11,
         {1, 3},  // the redundant copy against the first
         -10},
        {"equality against inequality",
         [&] { return std::vector<Constraint>{ge(a.left, 0), le(a.right(), 200), eq(a.left, 20), eq(a.width, 100)}; },
         -190,
         {1, 2, 3},
         -180},
    };
    for (const SolverCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Constraint> constraints = c.build();
        Solver solver;
        addAll(solver, constraints);
        const std::vector<Variable> vars = {a.left, a.width};
        std::vector<double> before = valuesOf(solver, vars);
        const Constraint& changing = constraints.back();
        const double oldConstant = changing.expression().constant();

        EXPECT_EQ(solver.setConstant(changing, c.constant), Status::Unsatisfiable);
        // The constant seen by the caller must be the old one too, otherwise constraint and solver
        // would disagree after a refusal.
        EXPECT_EQ(changing.expression().constant(), oldConstant);
        EXPECT_EQ(valuesOf(solver, vars), before);
        std::vector<Constraint> expected;
        for (int i : c.conflicting) expected.push_back(constraints[static_cast<std::size_t>(i)]);
        ASSERT_EQ(solver.conflict().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(solver.conflict()[i] == expected[i]) << solver.conflict()[i].toString();

        // A satisfiable change still goes through afterwards.
        EXPECT_EQ(solver.setConstant(changing, c.satisfiable), Status::Ok);
        EXPECT_TRUE(solver.conflict().empty());
    }
}

// ---------------------------------------------------------------- determinism and stability

TEST(LayoutSolverDeterminism, AmbiguousSystemsResolveTheSameWayEveryTime) {
    // Under-constrained: widths only bounded, positions related by a sum. Heap addresses
    // differ between runs (the padding shifts them), the result must not.
    auto solve = [](int padding) {
        // The allocations stay alive while the boxes and the solver are built, so those get
        // different addresses from run to run. An ordering based on addresses could then pick
        // another of the many valid solutions.
        std::vector<std::shared_ptr<int>> pad;
        for (int i = 0; i < padding; ++i) pad.push_back(std::make_shared<int>(i));
        Box a("a"), b("b"), c("c");
        Solver solver;
        addAll(solver, {eq(a.left + b.left + c.left, 90), ge(a.width, 10), ge(b.width, 10), le(a.width + b.width, 300),
                        eq(c.width, a.width, 400), eq(c.width, b.width, 400), ge(a.top, 0), ge(b.top, a.bottom())});
        return valuesOf(solver, {a.left, b.left, c.left, a.width, b.width, c.width, a.top, b.top, a.height});
    };
    const std::vector<double> first = solve(0);
    // Exact comparison, since the same choices in the same order give the same doubles.
    for (int padding : {1, 7, 64}) EXPECT_EQ(solve(padding), first) << padding;
}

TEST(LayoutSolverStability, ThousandsOfSuggestionsDoNotDrift) {
    Box sv("sv"), a("a"), b("b"), c("c");
    // Adds up to sv.width = 46 + 2 * a.width + c.width. At 1000 the optional ratio holds, with
    // a.width 238.5 and c.width 477. Below 126 the ratio would push c.width under its floor of 40,
    // so at 100 a.width is 7 and c.width 40. Sweeping the width therefore keeps changing which
    // constraints are active.
    auto build = [&](Solver& solver) {
        addAll(solver, {eq(sv.left, 0), ge(sv.width, 100), le(sv.width, 1000), eq(a.left, sv.left + 15),
                        eq(b.left, a.right() + 8), eq(c.left, b.right() + 8), eq(c.right(), sv.right() - 15),
                        eq(a.width, b.width), eq(c.width, b.width * 2, 750), ge(c.width, 40), eq(b.height, a.width / 3),
                        le(a.height, 80), eq(a.height, b.height, 500)});
    };
    const std::vector<Variable> vars = {sv.width, a.width, b.left, c.left, c.width, a.height, b.height};
    Solver solver;
    build(solver);
    ASSERT_EQ(solver.addEditVariable(sv.width, 900), Status::Ok);
    std::mt19937 random(1234);
    // Reaches past the required range of 100 to 1000 on both sides, so many suggestions run into a
    // bound.
    std::uniform_real_distribution<double> width(-200, 1400);
    double last = 0;
    for (int i = 0; i < 5000; ++i) {
        // Rounded to quarters, which doubles hold exactly, so the inputs themselves add no
        // rounding error.
        last = std::round(width(random) * 4) / 4;
        ASSERT_EQ(solver.suggestValue(sv.width, last), Status::Ok);
    }
    // Must be read before the fresh solver publishes, because both solvers write to the same
    // variables.
    std::vector<double> drifted = valuesOf(solver, vars);

    Solver fresh;
    build(fresh);
    ASSERT_EQ(fresh.addEditVariable(sv.width, 900), Status::Ok);
    ASSERT_EQ(fresh.suggestValue(sv.width, last), Status::Ok);
    std::vector<double> expected = valuesOf(fresh, vars);
    // Much tighter than kTolerance: small errors piling up over the 5000 steps would show here.
    for (std::size_t i = 0; i < vars.size(); ++i) EXPECT_NEAR(drifted[i], expected[i], 1e-9) << vars[i].name();
}

// Random systems changed incrementally must reach the same optimum as a fresh solve of the
// final system: required constraints hold and the violation at every priority level is the
// same (values may differ where the optimum is not unique).
class RandomSystems : public ::testing::TestWithParam<unsigned> {};

// A constraint described by variable indexes instead of variables, so that the same system can be
// built over two separate sets. Terms hold pairs of index and coefficient, and an index may occur
// twice.
struct SolverCase {
    std::vector<std::pair<int, double>> terms;
    Relation relation;
    double constant;
    double priority;
};

Constraint makeConstraint(const SolverCase& s, const std::vector<Variable>& vars) {
    Expression e(s.constant);
    for (const auto& [v, k] : s.terms) e += k * vars[static_cast<std::size_t>(v)];
    // The right side is 0, so the constraint's constant is exactly s.constant, and a value given
    // to setConstant can be stored back in the case unchanged.
    return Constraint(e, s.relation, 0, s.priority);
}

// Misses are summed per priority, which is the quantity the solver keeps small at each level. For
// x - 100 >= 0 at x = 80 the value is -20 and the miss 20. The variables must already hold the
// solution when this is called.
std::map<double, double> violationByLevel(const std::vector<Constraint>& constraints, bool* requiredHeld) {
    std::map<double, double> out;
    *requiredHeld = true;
    for (const Constraint& c : constraints) {
        double v = c.expression().value();
        double miss = c.relation() == Relation::Equal ? std::fabs(v)
                      : c.relation() == Relation::GreaterOrEqual ? std::max(0.0, -v)
                                                                 : std::max(0.0, v);
        if (c.isRequired()) {
            if (miss > 1e-6) *requiredHeld = false;
        } else {
            // Creates the entry even for a miss of 0, so every optional level in use appears in
            // the map and the sizes of two maps can be compared.
            out[c.priority()] += miss;
        }
    }
    return out;
}

TEST_P(RandomSystems, IncrementalChangesReachTheFreshOptimum) {
    std::mt19937 random(GetParam());
    const int n = 8;
    std::vector<double> point;  // a point every required constraint passes through
    for (int i = 0; i < n; ++i) point.push_back(std::uniform_int_distribution<int>(-50, 50)(random));
    // The repeated entries set the odds: three draws in eight are required.
    const double priorities[] = {1000, 1000, 1000, 900, 750, 750, 250, 100};
    auto randomCase = [&]() {
        SolverCase s;
        int count = std::uniform_int_distribution<int>(1, 3)(random);
        // The coefficients come out as -0.75, -0.25, 0.25, 0.75 or 1.25, so no single term is ever
        // zero.
        for (int t = 0; t < count; ++t)
            s.terms.emplace_back(std::uniform_int_distribution<int>(0, n - 1)(random),
                                 std::uniform_int_distribution<int>(-2, 2)(random) * 0.5 + 0.25);
        s.relation = static_cast<Relation>(std::uniform_int_distribution<int>(0, 2)(random));
        s.priority = priorities[std::uniform_int_distribution<int>(0, 7)(random)];
        double at = 0;
        for (const auto& [v, k] : s.terms) at += k * point[static_cast<std::size_t>(v)];
        double margin = s.relation == Relation::Equal ? 0 : std::uniform_int_distribution<int>(0, 20)(random);
        // At the point, the expression's value equals the margin: 0 for equalities, 0 or more for
        // >= and 0 or less for <=. New required constraints therefore agree with each other until
        // a constant change moves one away from the point.
        if (s.relation == Relation::LessOrEqual) margin = -margin;
        // Required ones hold at the point; optional ones get an arbitrary target.
        s.constant = s.priority >= 1000 ? -at + margin : std::uniform_int_distribution<int>(-80, 80)(random);
        return s;
    };

    std::vector<Variable> vars;
    for (int i = 0; i < n; ++i) vars.emplace_back("v" + std::to_string(i));
    Solver solver;
    std::vector<Constraint> live;
    // Runs parallel to live: both lists grow, shrink and change at the same index, or the fresh
    // system would not match the incremental one.
    std::vector<SolverCase> liveCases;
    for (int step = 0; step < 150; ++step) {
        int action = std::uniform_int_distribution<int>(0, 9)(random);
        // Half of the draws add, two in ten remove and three in ten change a constant. An empty
        // list always adds, which also keeps live.size() - 1 below from wrapping around.
        if (action < 5 || live.empty()) {
            SolverCase s = randomCase();
            Constraint c = makeConstraint(s, vars);
            Status status = solver.addConstraint(c);
            // Only a required constraint may be refused. An optional one can always be violated
            // instead, so anything but Ok for it is an error.
            ASSERT_TRUE(status == Status::Ok || (status == Status::Unsatisfiable && c.isRequired()));
            if (status == Status::Ok) {
                live.push_back(c);
                liveCases.push_back(s);
            }
        } else if (action < 7) {
            std::size_t i = std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(random);
            ASSERT_EQ(solver.removeConstraint(live[i]), Status::Ok);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
            liveCases.erase(liveCases.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            std::size_t i = std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(random);
            double constant = live[i].expression().constant() + std::uniform_int_distribution<int>(-30, 30)(random);
            Status status = solver.setConstant(live[i], constant);
            ASSERT_TRUE(status == Status::Ok || (status == Status::Unsatisfiable && live[i].isRequired()));
            // After a refusal the solver keeps the old constant, so the case must keep it as well.
            if (status == Status::Ok) liveCases[i].constant = constant;
        }
    }

    solver.updateVariables();
    bool held = false;
    std::map<double, double> incremental = violationByLevel(live, &held);
    EXPECT_TRUE(held);

    std::vector<Variable> freshVars;
    for (int i = 0; i < n; ++i) freshVars.emplace_back("v" + std::to_string(i));
    Solver fresh;
    std::vector<Constraint> freshConstraints;
    for (const SolverCase& s : liveCases) {
        freshConstraints.push_back(makeConstraint(s, freshVars));
        // Every constraint must be accepted here, since the incremental solver already holds all
        // of them together.
        ASSERT_EQ(fresh.addConstraint(freshConstraints.back()), Status::Ok);
    }
    fresh.updateVariables();
    std::map<double, double> expected = violationByLevel(freshConstraints, &held);
    EXPECT_TRUE(held);
    ASSERT_EQ(incremental.size(), expected.size());
    // Compares the misses per level and not the variables, because different solutions can be
    // equally good.
    for (const auto& [priority, miss] : expected) EXPECT_NEAR(incremental[priority], miss, 1e-6) << priority;

    // Emptied, the solver must act like a new one: nothing of the old system may linger.
    for (const Constraint& c : live) ASSERT_EQ(solver.removeConstraint(c), Status::Ok);
    EXPECT_EQ(solver.constraintCount(), 0u);
    // Pins v0 to 0 and each other variable to v0 + 3 * i, so v7 is 21. The optional wish for v0 to
    // be 11 must lose.
    auto pinned = [&](Solver& target, const std::vector<Variable>& vs) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(target.addConstraint(eq(vs[static_cast<std::size_t>(i)], (i == 0 ? Expression(0) : Expression(vs[0])) + 3 * i)), Status::Ok);
        ASSERT_EQ(target.addConstraint(eq(vs[0], 11, 500)), Status::Ok);
    };
    pinned(solver, vars);
    Solver again;
    pinned(again, freshVars);
    // Exact equality, so even rounding caused by remains of the 150 random steps would be noticed.
    EXPECT_EQ(valuesOf(solver, vars), valuesOf(again, freshVars));
}

// The end of the range is exclusive, so the seeds are 1 to 40, each giving its own sequence of
// changes.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSystems, ::testing::Range(1u, 41u));

}  // namespace
}  // namespace platform::solver
