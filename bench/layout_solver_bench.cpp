// What the layout solver costs on a screen of 200 views (20 list cells of 9 subviews, each
// view with left/top/width/height, cells stacked one below the other): a full solve from
// scratch, and the cheap updates a layout pass makes (a constant moved, an intrinsic width
// changed, the screen resized, a constraint toggled). Also a table of 200 independent cells
// of three views each, the shape a table with constraint-laid-out cells gives.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/layout/solver/Solver.h"

namespace {

using platform::solver::Constraint;
using platform::solver::Expression;
using platform::solver::kPriorityRequired;
using platform::solver::Relation;
using platform::solver::Solver;
using platform::solver::Status;
using platform::solver::Variable;

struct View {
    explicit View(const std::string& name)
        : left(name + ".left"), top(name + ".top"), width(name + ".width"), height(name + ".height") {}
    Expression right() const { return left + width; }
    Expression bottom() const { return top + height; }
    Expression centerY() const { return top + 0.5 * height; }
    Variable left, top, width, height;
};

void solveAll(Solver& solver, const std::vector<Constraint>& constraints) {
    for (const Constraint& c : constraints)
        if (solver.addConstraint(c) != Status::Ok) std::abort();
    solver.updateVariables();
}

struct Screen {
    Variable screenWidth{"screen.width"};
    std::vector<std::unique_ptr<View>> views;
    std::vector<Constraint> constraints;
    std::vector<Constraint> cellSpacings;       // top of each cell below the previous one
    std::vector<Constraint> titleResistances;   // intrinsic width, >= at 750
    std::vector<Constraint> titleHuggings;      // intrinsic width, <= at 250

    Constraint& add(const Expression& a, Relation r, const Expression& b, double priority = kPriorityRequired) {
        constraints.emplace_back(a, r, b, priority);
        return constraints.back();
    }

    Screen() {
        constexpr int kCells = 20;
        add(screenWidth, Relation::Equal, 375, 100);  // overridden by an edit in the resize case
        const View* previous = nullptr;
        for (int c = 0; c < kCells; ++c) {
            const std::string p = "cell" + std::to_string(c);
            View& cell = make(p);
            View& icon = make(p + ".icon");
            View& title = make(p + ".title");
            View& subtitle = make(p + ".subtitle");
            View& badge = make(p + ".badge");
            View& accessory = make(p + ".accessory");
            View* footers[4];
            for (int f = 0; f < 4; ++f) footers[f] = &make(p + ".footer" + std::to_string(f));

            add(cell.left, Relation::Equal, 0);
            add(cell.width, Relation::Equal, screenWidth);
            cellSpacings.push_back(add(cell.top, Relation::Equal, previous ? previous->bottom() + 1 : Expression(64)));
            add(cell.bottom(), Relation::Equal, footers[0]->bottom() + 8);

            add(icon.left, Relation::Equal, cell.left + 15);
            add(icon.centerY(), Relation::Equal, cell.centerY());
            add(icon.width, Relation::Equal, 40);
            add(icon.height, Relation::Equal, icon.width);

            add(title.left, Relation::Equal, icon.right() + 10);
            add(title.top, Relation::Equal, cell.top + 8);
            titleResistances.push_back(add(title.width, Relation::GreaterOrEqual, 120, 750));
            titleHuggings.push_back(add(title.width, Relation::LessOrEqual, 120, 250));
            add(title.height, Relation::Equal, 20);

            add(subtitle.left, Relation::Equal, title.left);
            add(subtitle.top, Relation::Equal, title.bottom() + 4);
            add(subtitle.width, Relation::Equal, title.width);
            add(subtitle.height, Relation::Equal, 16);

            add(badge.right(), Relation::Equal, cell.right() - 15);
            add(badge.centerY(), Relation::Equal, title.centerY());
            add(badge.width, Relation::Equal, 30);
            add(badge.height, Relation::Equal, 20);

            // Sits between the title and the badge, giving way to the title.
            add(accessory.right(), Relation::LessOrEqual, badge.left - 8);
            add(accessory.left, Relation::GreaterOrEqual, title.right() + 8, 749);
            add(accessory.width, Relation::Equal, 60, 500);
            add(accessory.right(), Relation::Equal, badge.left - 8, 250);
            add(accessory.top, Relation::Equal, subtitle.top);
            add(accessory.height, Relation::Equal, 16);

            // A row of equal-width buttons across the cell.
            for (int f = 0; f < 4; ++f) {
                View& b = *footers[f];
                add(b.left, Relation::Equal, f == 0 ? cell.left + 15 : footers[f - 1]->right() + 8);
                if (f == 0)
                    add(b.top, Relation::Equal, subtitle.bottom() + 8);
                else
                    add(b.top, Relation::Equal, footers[0]->top);
                if (f == 0)
                    add(b.height, Relation::Equal, 30);
                else
                    add(b.width, Relation::Equal, footers[0]->width);
                if (f == 3) add(b.right(), Relation::Equal, cell.right() - 15);
                if (f > 0) add(b.height, Relation::Equal, footers[0]->height);
            }
            previous = &cell;
        }
    }

    View& make(const std::string& name) {
        views.push_back(std::make_unique<View>(name));
        return *views.back();
    }

    void solveInto(Solver& solver) const { solveAll(solver, constraints); }
};

void setCounters(benchmark::State& state, std::size_t views, std::size_t constraints) {
    state.counters["views"] = static_cast<double>(views);
    state.counters["constraints"] = static_cast<double>(constraints);
}

void FullSolve(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        Solver solver;
        screen.solveInto(solver);
        benchmark::DoNotOptimize(screen.views.back()->top.value());
    }
    setCounters(state, screen.views.size(), screen.constraints.size());
}
BENCHMARK(FullSolve)->Unit(benchmark::kMillisecond);

// One update per iteration on a solved screen, alternating between two states, followed by
// reading the values back.
void measureUpdates(benchmark::State& state, const std::function<Status(Solver&, const Screen&, bool)>& update,
                    const std::function<Status(Solver&, const Screen&)>& prepare = {}) {
    Screen screen;
    Solver solver;
    screen.solveInto(solver);
    if (prepare && prepare(solver, screen) != Status::Ok) std::abort();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (update(solver, screen, flip) != Status::Ok) std::abort();
        solver.updateVariables();
    }
    setCounters(state, screen.views.size(), screen.constraints.size());
}

// A spacing constant near the top moves every cell below it: many rows change, no pivots.
void ConstantChange(benchmark::State& state) {
    measureUpdates(state, [](Solver& solver, const Screen& screen, bool flip) {
        return solver.setConstant(screen.cellSpacings[1], flip ? -12 : -1);
    });
}
BENCHMARK(ConstantChange)->Unit(benchmark::kMicrosecond);

// A title's text grows past the room it has: compression takes over (dual simplex pivots).
void IntrinsicWidthChange(benchmark::State& state) {
    measureUpdates(state, [](Solver& solver, const Screen& screen, bool flip) {
        const double width = flip ? 400 : 120;
        Status status = solver.setConstant(screen.titleResistances[10], -width);
        return status != Status::Ok ? status : solver.setConstant(screen.titleHuggings[10], -width);
    });
}
BENCHMARK(IntrinsicWidthChange)->Unit(benchmark::kMicrosecond);

// The screen width through an edit variable: every cell and its contents resize.
void ScreenResize(benchmark::State& state) {
    measureUpdates(
        state,
        [](Solver& solver, const Screen& screen, bool flip) {
            return solver.suggestValue(screen.screenWidth, flip ? 320 : 375);
        },
        [](Solver& solver, const Screen& screen) { return solver.addEditVariable(screen.screenWidth, 999); });
}
BENCHMARK(ScreenResize)->Unit(benchmark::kMicrosecond);

// One constraint deactivated, then activated again.
void RemoveAndAddOne(benchmark::State& state) {
    measureUpdates(state, [](Solver& solver, const Screen& screen, bool flip) {
        const Constraint& c = screen.constraints[screen.constraints.size() / 2];
        return flip ? solver.removeConstraint(c) : solver.addConstraint(c);
    });
}
BENCHMARK(RemoveAndAddOne)->Unit(benchmark::kMicrosecond);

// 200 cells at fixed offsets, each a cell view with a title (intrinsic width at 750/250)
// and a trailing detail view filling the rest.
void TableFullSolve(benchmark::State& state) {
    std::vector<std::unique_ptr<View>> views;
    std::vector<Constraint> constraints;
    auto add = [&](const Expression& a, Relation r, const Expression& b, double priority = kPriorityRequired) {
        constraints.emplace_back(a, r, b, priority);
    };
    for (int i = 0; i < 200; ++i) {
        const std::string p = "row" + std::to_string(i);
        View& cell = *views.emplace_back(std::make_unique<View>(p));
        View& title = *views.emplace_back(std::make_unique<View>(p + ".title"));
        View& detail = *views.emplace_back(std::make_unique<View>(p + ".detail"));
        add(cell.left, Relation::Equal, 0);
        add(cell.top, Relation::Equal, 44.0 * i);
        add(cell.width, Relation::Equal, 375);
        add(cell.bottom(), Relation::Equal, title.bottom() + 8);
        add(title.left, Relation::Equal, cell.left + 15);
        add(title.top, Relation::Equal, cell.top + 8);
        add(title.width, Relation::GreaterOrEqual, 100, 750);
        add(title.width, Relation::LessOrEqual, 100, 250);
        add(title.height, Relation::Equal, 20);
        add(detail.left, Relation::Equal, title.right() + 8);
        add(detail.right(), Relation::Equal, cell.right() - 15);
        add(detail.top, Relation::Equal, title.top);
        add(detail.height, Relation::Equal, title.height);
        add(detail.width, Relation::GreaterOrEqual, 40);
    }
    for (auto _ : state) {
        Solver solver;
        solveAll(solver, constraints);
        benchmark::DoNotOptimize(views.back()->top.value());
    }
    setCounters(state, views.size(), constraints.size());
}
BENCHMARK(TableFullSolve)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
