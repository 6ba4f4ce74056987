// What a frame of the screen costs the renderer: a full screen (375 x 667 points at scale 2)
// under a title bar, a table of 20 rows filling the rest, each row a rounded avatar image, a
// title, a price on the right and a hairline separator (the table's own cells).
//
// Steady: frames of an unchanged tree (the labels' text already drawn), what scrolling and
// animations pay. TextChanged: every label of the rows redrawn before the frame (the commit
// draws the text, the renderer composites); TextShare is the part of that frame spent in the
// commit's text drawing. Each runs ten times and reports the median (and mean, spread) of
// the milliseconds per frame; the target is 8 ms.
//
// Window: the same screen in a real window at scale 2 (750 x 1334 pixels), run under a display
// (xvfb-run -s "-screen 0 1280x1400x24" bench/render_bench --benchmark_filter=Window, with no
// GPU: the driver's software path). WindowRowChanged changes one row's title before each frame,
// WindowUnchanged changes nothing; Present is what the frame spent past the drawing of the
// screen (Frame less Render, the same drawing into a context of its own), which the target
// of 4 ms a frame bounds for a row's change. Skipped where no window can be opened.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/host/Renderer.h"
#include "platform/host/SdlHost.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

constexpr int kRows = 20;
constexpr double kTop = 64;

class Trips : public UITableViewDataSource {
public:
    Trips() : avatar_(UIImage::imageWithCGImage(platform::makeSolidImage(48, 48, {230, 120, 40, 255}), 2,
                                                UIImageOrientationUp)) {}

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return kRows; }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& path) override {
        auto cell = table->dequeueReusableCellWithIdentifier("trip");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyleReuseIdentifier(UITableViewCellStyleValue1, "trip");
            cell->imageView()->layer()->setCornerRadius(12);
            cell->imageView()->setClipsToBounds(true);
            cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
            cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(13));
        }
        cell->imageView()->setImage(avatar_);
        cell->textLabel()->setText("王师傅 " + std::to_string(path.row() + 1) + " 号车 北京西站 → 望京");
        cell->detailTextLabel()->setText("¥35.5");
        return cell;
    }

private:
    UIImageRef avatar_;
};

struct TableScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<Trips> trips = std::make_shared<Trips>();
    std::vector<std::shared_ptr<UILabel>> texts;

    TableScreen() {
        kelo::bench::useAppResources();
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(screen);
        window->setBackgroundColor(UIColor::whiteColor());
        auto bar = alloc<UILabel>();
        bar->initWithFrame({0, 20, screen.size.width, kTop - 20});
        bar->setText("我的行程");
        bar->setTextAlignment(NSTextAlignmentCenter);
        bar->setFont(UIFont::boldSystemFontOfSize(17));
        window->addSubview(bar);
        texts.push_back(bar);
        table = alloc<UITableView>();
        table->initWithFrame({0, kTop, screen.size.width, screen.size.height - kTop});
        table->setRowHeight((screen.size.height - kTop) / kRows);
        table->setDataSource(trips);
        window->addSubview(table);
        window->makeKeyAndVisible();
        platform::commitViewTree();
        for (const auto& cell : table->visibleCells()) {
            texts.push_back(cell->textLabel());
            texts.push_back(cell->detailTextLabel());
        }
    }
};

TableScreen& screen() {
    static TableScreen s;
    return s;
}

CGContextRef frameContext() {
    static CGContextRef c = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    return c;
}

void Steady(benchmark::State& state) {
    auto& s = screen();
    auto context = frameContext();
    for (auto _ : state) platform::Renderer::renderScreen(context);
    state.counters["Rows"] = static_cast<double>(s.table->visibleCells().size());
}
BENCHMARK(Steady)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void TextChanged(benchmark::State& state) {
    auto& s = screen();
    auto context = frameContext();
    double textSeconds = 0, totalSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& t : s.texts) t->setNeedsDisplay();
        platform::commitViewTree();
        const auto drawn = std::chrono::steady_clock::now();
        platform::Renderer::renderScreen(context);
        const auto end = std::chrono::steady_clock::now();
        textSeconds += std::chrono::duration<double>(drawn - start).count();
        totalSeconds += std::chrono::duration<double>(end - start).count();
    }
    state.counters["TextShare"] = totalSeconds > 0 ? textSeconds / totalSeconds : 0;
    state.counters["Labels"] = static_cast<double>(s.texts.size());
}
BENCHMARK(TextChanged)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

platform::SdlHost* windowHost(std::string& problem) {
    static std::unique_ptr<platform::SdlHost> host;
    static std::string why;
    if (!host && why.empty()) {
        auto made = std::make_unique<platform::SdlHost>();
        if (made->open({2, "render_bench"}, why)) host = std::move(made);
        if (!host && why.empty()) why = "no window";
    }
    problem = why;
    return host.get();
}

// Frames of the window, `change` made before each; Frame, Render and Present in ms per frame.
void windowFrames(benchmark::State& state, const std::function<void(int)>& change) {
    auto& s = screen();
    std::string problem;
    auto* host = windowHost(problem);
    if (!host) {
        state.SkipWithError(("no window: " + problem).c_str());
        return;
    }
    auto context = frameContext();
    host->drawFrame();
    double frameSeconds = 0, renderSeconds = 0;
    int frame = 0;
    for (auto _ : state) {
        change(frame++);
        platform::commitViewTree();
        auto start = std::chrono::steady_clock::now();
        platform::Renderer::renderScreen(context);
        const auto rendered = std::chrono::steady_clock::now();
        host->drawFrame();
        const auto end = std::chrono::steady_clock::now();
        renderSeconds += std::chrono::duration<double>(rendered - start).count();
        frameSeconds += std::chrono::duration<double>(end - rendered).count();
    }
    const double frames = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["Frame"] = frameSeconds * 1000 / frames;
    state.counters["Render"] = renderSeconds * 1000 / frames;
    state.counters["Present"] = (frameSeconds - renderSeconds) * 1000 / frames;
    state.counters["Rows"] = static_cast<double>(s.table->visibleCells().size());
}

void WindowRowChanged(benchmark::State& state) {
    auto& s = screen();
    // The fifth row's title (texts[0] is the title bar; then title and price of each row).
    auto title = s.texts.at(1 + 2 * 4);
    windowFrames(state, [&](int frame) { title->setText(frame % 2 ? "王师傅 5 号车 北京西站 → 望京" : "李师傅 5 号车 北京南站 → 国贸"); });
}
BENCHMARK(WindowRowChanged)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void WindowUnchanged(benchmark::State& state) {
    windowFrames(state, [](int) {});
}
BENCHMARK(WindowUnchanged)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
BENCHMARK_MAIN();
