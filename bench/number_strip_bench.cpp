// What dragging the number strip of the booking sheets costs per frame: the thanks-fee strip
// of 30 numbers (0 and 5 to 145 in steps of 5) in the sheet at the bottom of a 375 x 667 screen
// (scale 2); each frame moves the offset a fifth of a cell (the scroll handling that resizes
// the numbers nearest the ring), lays the tree out and renders the screen. The strip crosses
// all 30 numbers and back. The target is 4 ms a frame.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "booking/KLSettingChooseView.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

constexpr int kNumberStripSteps = 5;  // frames a cell

struct StripScreen {
    std::shared_ptr<UIWindow> window;
    KLSettingChooseViewRef sheet;
    CGContextRef context;

    StripScreen() {
        kelo::bench::useAppResources();
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(screen);
        window->setBackgroundColor(UIColor::whiteColor());
        auto fees = alloc<KLNumberChooseInterCityPriceMetaData>();
        fees->setMinNum(5);
        fees->setMaxNum(145);
        fees->setGranularity(5);
        fees->setCurrentNum(0);
        sheet = KLSettingChooseView::initWithNumberChooseMetaDataStyle(fees, KLSettingChooseView::StyleThanksFee);
        CGRect frame = sheet->frame();
        frame.origin.y = screen.size.height - frame.size.height;
        sheet->setFrame(frame);
        window->addSubview(sheet);
        window->makeKeyAndVisible();
        platform::commitViewTree();
        context = platform::makeImageContext(screen.size, true, 2);
    }
};

void DragAcross(benchmark::State& state) {
    static StripScreen s;
    auto strip = s.sheet->chooseView();
    const CGFloat w = strip->numberViewCellWidth();
    const long count = static_cast<long>(strip->numberDataArr().size());
    long step = 0;
    for (auto _ : state) {
        // Across and back: a triangle over the cells.
        const long span = (count - 1) * kNumberStripSteps;
        const long at = step % (2 * span);
        const long offset = at <= span ? at : 2 * span - at;
        strip->scrollView()->setContentOffset(CGPointMake(offset * w / kNumberStripSteps, 0));
        platform::commitViewTree();
        platform::Renderer::renderScreen(s.context);
        ++step;
    }
    state.counters["Numbers"] = static_cast<double>(count);
}
BENCHMARK(DragAcross)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
