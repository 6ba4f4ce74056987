// What constraint-based layout costs through views: a 375 x 667 screen of 200 views (40 cards
// of an icon, a title, a detail text and a badge, stacked) held by 800 constraints, with
// intrinsic sizes on the texts. A full layout (the engine built from the tree and solved,
// frames set) and the cheap updates of a pass: a constant changed at the top (every card
// moves), one at the bottom (one card moves), an intrinsic size changed; and the fitting
// height of one card.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/view/UIView.h"

namespace {

// Stands in for a label: its intrinsic size is whatever the benchmark last gave it, so no text is
// measured and the timings hold layout work alone.
class TextView : public UIView {
public:
    void setContentSize(CGSize size) {
        size_ = size;
        // Without this call the layout engine has no notice that the value behind
        // intrinsicContentSize() changed, and a later pass could keep the old size.
        invalidateIntrinsicContentSize();
    }
    CGSize intrinsicContentSize() const override { return size_; }

private:
    // Until setContentSize runs, neither axis has an intrinsic size, so constraints alone must
    // size the view.
    CGSize size_{UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
};

template <class T = UIView>
std::shared_ptr<T> child(const UIViewRef& parent) {
    auto v = alloc<T>();
    v->initWithFrame(CGRectZero);
    // Left on, the zero frame would be turned into constraints of its own and conflict with the
    // ones set here.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The view joins the tree before it is constrained, because activating a constraint needs both
    // items under a common ancestor.
    parent->addSubview(v);
    return v;
}

// Builds a.aa (r) b.ba * 1 + constant and activates it at once. The returned reference lets a
// benchmark change the constant later.
NSLayoutConstraintRef on(const id& a, NSLayoutAttribute aa, NSLayoutRelation r, const id& b, NSLayoutAttribute ba,
                         CGFloat constant) {
    auto c = NSLayoutConstraint::constraintWithItem(a, aa, r, b, ba, 1, constant);
    c->setActive(true);
    return c;
}

NSLayoutConstraintRef eq(const id& a, NSLayoutAttribute aa, const id& b, NSLayoutAttribute ba, CGFloat constant = 0) {
    return on(a, aa, NSLayoutRelationEqual, b, ba, constant);
}

NSLayoutConstraintRef fixed(const id& a, NSLayoutAttribute aa, CGFloat value) {
    // A size has no second item, so the constant alone is the value.
    return on(a, aa, NSLayoutRelationEqual, nullptr, NSLayoutAttributeNotAnAttribute, value);
}

struct Screen {
    UIViewRef root;
    NSLayoutConstraintRef firstTop;
    NSLayoutConstraintRef lastIconTop;
    std::shared_ptr<TextView> lastTitle;
    UIViewRef lastCard;
    std::size_t views = 0;
    std::size_t constraints = 0;

    Screen() {
        root = alloc<UIView>();
        // The root keeps its autoresizing translation, so this frame anchors the whole chain of
        // cards.
        root->initWithFrame(CGRectMake(0, 0, 375, 667));
        UIViewRef previous;
        const auto le = NSLayoutRelationLessThanOrEqual;
        for (int i = 0; i < 40; ++i) {
            auto card = child(root);
            auto icon = child(card);
            auto title = child<TextView>(card);
            auto detail = child<TextView>(card);
            auto badge = child(card);
            title->setContentSize(CGSizeMake(100 + i % 5 * 20, 20));
            // Widths cycle through 150, 250 and 350. The space from 65 to 360 is 295 points, so
            // every third detail meets its right limit and must give up intrinsic width.
            detail->setContentSize(CGSizeMake(150 + i % 3 * 100, 16));
            eq(card, NSLayoutAttributeLeft, root, NSLayoutAttributeLeft);
            eq(card, NSLayoutAttributeRight, root, NSLayoutAttributeRight);
            // Each card hangs from the one above, so moving the first moves the rest.
            auto top = previous ? eq(card, NSLayoutAttributeTop, previous, NSLayoutAttributeBottom, 8)
                                : eq(card, NSLayoutAttributeTop, root, NSLayoutAttributeTop, 8);
            if (!previous) firstTop = top;
            // The icon gives the card its height: 10 above, 40 of icon, 10 below, 60 in all.
            eq(card, NSLayoutAttributeBottom, icon, NSLayoutAttributeBottom, 10);
            eq(icon, NSLayoutAttributeLeft, card, NSLayoutAttributeLeft, 15);
            // Overwritten on each turn, so it ends as the last card's constraint.
            lastIconTop = eq(icon, NSLayoutAttributeTop, card, NSLayoutAttributeTop, 10);
            fixed(icon, NSLayoutAttributeWidth, 40);
            fixed(icon, NSLayoutAttributeHeight, 40);
            eq(title, NSLayoutAttributeLeft, icon, NSLayoutAttributeRight, 10);
            eq(title, NSLayoutAttributeTop, icon, NSLayoutAttributeTop);
            // Offsets from a right or bottom edge are negative: the title ends at least 8 points
            // before the badge.
            on(title, NSLayoutAttributeRight, le, badge, NSLayoutAttributeLeft, -8);
            fixed(title, NSLayoutAttributeHeight, 20);
            eq(detail, NSLayoutAttributeLeft, title, NSLayoutAttributeLeft);
            eq(detail, NSLayoutAttributeTop, title, NSLayoutAttributeBottom, 4);
            on(detail, NSLayoutAttributeRight, le, card, NSLayoutAttributeRight, -15);
            // Just satisfied: the detail starts at 10 + 20 + 4 = 34 and is 16 high, ending at 50,
            // which is 60 - 10.
            on(detail, NSLayoutAttributeBottom, le, card, NSLayoutAttributeBottom, -10);
            eq(badge, NSLayoutAttributeRight, card, NSLayoutAttributeRight, -15);
            eq(badge, NSLayoutAttributeCenterY, title, NSLayoutAttributeCenterY);
            fixed(badge, NSLayoutAttributeWidth, 24);
            fixed(badge, NSLayoutAttributeHeight, 16);
            previous = card;
            lastTitle = title;
            lastCard = card;
            views += 5;
            constraints += 20;
        }
    }
};

void FullLayout(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that reset() can destroy the tree while the clock is paused; a local
        // object would be destroyed after timing resumed.
        auto screen = std::make_unique<Screen>();
        state.ResumeTiming();
        screen->root->layoutIfNeeded();
        state.PauseTiming();
        // Cards repeat every 68 points (60 high, 8 apart), so the last should start at 8 + 39 * 68
        // = 2660; a value under 1000 means the constraints were not solved.
        if (screen->lastCard->frame().origin.y < 1000) state.SkipWithError("the cards did not stack");
        screen.reset();
        state.ResumeTiming();
    }
    // Literals for 40 cards of 5 views and 20 constraints; they must follow any change to Screen's
    // loop.
    state.counters["views"] = 200;
    state.counters["constraints"] = 800;
}
BENCHMARK(FullLayout)->Unit(benchmark::kMillisecond);

// Takes the constraint as a pointer to member, so both constant benchmarks share one loop. The
// first layout is done before it, leaving only updates to be timed.
void change(benchmark::State& state, const NSLayoutConstraintRef Screen::*which) {
    Screen screen;
    screen.root->layoutIfNeeded();
    const NSLayoutConstraintRef& c = screen.*which;
    CGFloat constant = c->constant();
    for (auto _ : state) {
        // Every iteration must set a different value, or the pass would have nothing to solve. The
        // icon's constant goes 10, 11, 10; the first card's goes 8, 10, 11.
        constant = constant == 10 ? 11 : 10;
        c->setConstant(constant);
        screen.root->layoutIfNeeded();
    }
}

void ConstantChangeMovingAllCards(benchmark::State& state) { change(state, &Screen::firstTop); }
void ConstantChangeInTheLastCard(benchmark::State& state) { change(state, &Screen::lastIconTop); }
BENCHMARK(ConstantChangeMovingAllCards)->Unit(benchmark::kMillisecond);
BENCHMARK(ConstantChangeInTheLastCard)->Unit(benchmark::kMillisecond);

void IntrinsicSizeChange(benchmark::State& state) {
    Screen screen;
    screen.root->layoutIfNeeded();
    CGFloat width = 100;
    for (auto _ : state) {
        // The last title starts 180 wide (39 % 5 is 4), so the first turn's 120 is already a
        // change. Its height is fixed, so only the width varies.
        width = width == 100 ? 120 : 100;
        screen.lastTitle->setContentSize(CGSizeMake(width, 20));
        screen.root->layoutIfNeeded();
    }
}
BENCHMARK(IntrinsicSizeChange)->Unit(benchmark::kMillisecond);

void FittingHeightOfOneCard(benchmark::State& state) {
    Screen screen;
    screen.root->layoutIfNeeded();
    for (auto _ : state) {
        // Width 375 is required, while height 0 is only a weak wish, so the answer is the least
        // height the card's constraints allow, about 60. DoNotOptimize keeps the unused result
        // from being dropped.
        benchmark::DoNotOptimize(screen.lastCard->systemLayoutSizeFittingSize(
            CGSizeMake(375, 0), UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel));
    }
}
BENCHMARK(FittingHeightOfOneCard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
