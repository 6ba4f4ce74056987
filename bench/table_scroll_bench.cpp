// What scrolling a 1,000-row table of self-sizing rows costs per frame of layout work: the
// table scrolls one screen (667 points) in 40 frames, each frame moving the offset and laying
// the table out (rows coming into view are asked for cells, configured, and - the first time -
// measured through their fitting height: the constraints of a multi-line label solved at the
// table's width, which measures the label's text). "First pass" meets every
// row for the first time (each row's text is its own, so its measure is not cached yet); "warm"
// scrolls over rows whose heights are already known, so only cell reuse and configuration
// remain. The counter reads seconds per frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIWindow.h"

namespace {

constexpr int kRows = 1000;
constexpr int kFramesPerScreen = 40;
constexpr CGFloat kScreen = 667;

// A row of wrapped text: a multi-line label held 10 points inside the content view by
// constraints, so the row's height is what the constraints give at the table's width.
class TextCell : public UITableViewCell {
public:
    std::shared_ptr<UILabel> body;

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& id) override {
        UITableViewCell::initWithStyleReuseIdentifier(style, id);
        body = alloc<UILabel>();
        body->initWithFrame(CGRectZero);
        body->setNumberOfLines(0);
        body->setFont(UIFont::systemFontOfSize(15));
        contentView()->addSubview(body);
        cb::make(body, [](cb::Maker& m) { m.edges().equalToSuperview().insets(UIEdgeInsetsMake(10, 15, 10, 15)); });
    }
};

class Rows : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
public:
    std::vector<std::string> texts;
    Rows() {
        const std::string pieces[] = {"明早8:30从望京出发去北京西站，", "顺路可接 Kelo 乘客两位，", "车费 ¥35.5，",
                                      "到达后请在出口等候。"};
        for (int i = 0; i < kRows; ++i) {
            std::string t;
            for (int j = 0; j <= i % 7; ++j) t += pieces[(i + j) % 4];
            texts.push_back(t + " #" + std::to_string(i));  // no two rows measure the same text
        }
    }
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return kRows; }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tv, const NSIndexPath& ip) override {
        auto cell = std::static_pointer_cast<TextCell>(tv->dequeueReusableCellWithIdentifier("text", ip));
        cell->body->setText(texts[std::size_t(ip.row())]);
        return cell;
    }
};

struct Screen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<Rows> rows = alloc<Rows>();

    Screen() {
        kelo::bench::useAppResources();
        window = alloc<UIWindow>();
        window->initWithFrame(CGRectMake(0, 0, 375, kScreen));
        table = alloc<UITableView>();
        table->initWithFrameStyle(window->bounds(), UITableViewStylePlain);
        table->registerClassForCellReuseIdentifier<TextCell>("text");
        table->setRowHeight(UITableViewAutomaticDimension);
        table->setEstimatedRowHeight(60);
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        table->layoutIfNeeded();
    }
    // One screen down in frames (wrapping to the top at the end).
    void scrollOneScreen() {
        for (int f = 0; f < kFramesPerScreen; ++f) {
            CGFloat y = table->contentOffset().y + kScreen / kFramesPerScreen;
            if (y > table->maximumContentOffset().y) y = 0;
            table->setContentOffset({0, y});
            table->layoutIfNeeded();
        }
    }
};

void perFrame(benchmark::State& state) {
    state.counters["s_per_frame"] = benchmark::Counter(
        kFramesPerScreen, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ScrollOneScreenFirstPass(benchmark::State& state) {
    auto screen = std::make_unique<Screen>();
    CGFloat done = 0;
    for (auto _ : state) {
        // A fresh table once the rows ahead have all been met.
        if (done + 2 * kScreen > screen->table->contentSize().height) {
            state.PauseTiming();
            screen = std::make_unique<Screen>();
            done = 0;
            state.ResumeTiming();
        }
        screen->scrollOneScreen();
        done += kScreen;
    }
    perFrame(state);
}
BENCHMARK(ScrollOneScreenFirstPass)->Unit(benchmark::kMillisecond);

void ScrollOneScreenWarm(benchmark::State& state) {
    Screen screen;
    // Meet every row once so that all heights are known.
    while (screen.table->contentOffset().y + kScreen < screen.table->maximumContentOffset().y) screen.scrollOneScreen();
    screen.table->setContentOffset({0, 0});
    screen.table->layoutIfNeeded();
    for (auto _ : state) screen.scrollOneScreen();
    perFrame(state);
}
BENCHMARK(ScrollOneScreenWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
