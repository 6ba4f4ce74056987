// What a push costs on the app's navigation controller, which renders the stack into a
// screenshot (for drag-back) before every push: a push over a full screen of a 20-row table
// screen at scale 2, against rendering that table screen alone into an image at scale 2. Each
// iteration pushes a small screen over the table screen (not animated) and pops it again,
// then renders the table screen; a frame is drawn on screen (untimed) before each, as the app
// draws one after every change. Counters: PushMs, RenderMs and Ratio = PushMs / RenderMs; the
// target is a ratio of at most 1.3.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseTableController.h"
#include "ui/screens/ZBNavigationController.h"

namespace {

constexpr int kPushBenchRows = 20;

class PushBenchTable : public KLBaseTableController {
public:
    void viewDidLoad() override {
        KLBaseTableController::viewDidLoad();
        navigationItem()->setTitle("我的行程");
        tableView()->setRowHeight((UIScreen::mainScreen()->bounds().size.height - 65) / kPushBenchRows);
    }
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return kPushBenchRows; }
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
        cell->imageView()->setImage(avatar);
        cell->textLabel()->setText("王师傅 " + std::to_string(path.row() + 1) + " 号车 北京西站 → 望京");
        cell->detailTextLabel()->setText("¥35.5");
        return cell;
    }
    UIImageRef avatar = UIImage::imageWithCGImage(platform::makeSolidImage(48, 48, {230, 120, 40, 255}), 2, UIImageOrientationUp);
};

struct PushBenchScene {
    std::string root;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<ZBNavigationController> navigation;
    std::shared_ptr<PushBenchTable> table;
    CGContextRef frame;

    PushBenchScene() {
        char pattern[] = "/tmp/kelo-bench-XXXXXX";
        root = ::mkdtemp(pattern) ? pattern : "/tmp";
        platform::loadSettings({"--data-dir", root});
        kelo::bench::useAppResources();
        platform::Renderer::install();
        window = alloc<UIWindow>();
        window->initWithFrame(UIScreen::mainScreen()->bounds());
        auto first = alloc<KLBaseController>();
        first->init();
        navigation = alloc<ZBNavigationController>();
        navigation->initWithRootViewController(first);
        navigation->setNavigationBarHidden(true);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        table = alloc<PushBenchTable>();
        table->init();
        navigation->pushViewController(table, false);
        frame = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
        platform::Renderer::renderScreen(frame);
    }
    ~PushBenchScene() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

PushBenchScene& pushBenchScene() {
    static PushBenchScene scene;
    return scene;
}

// The table screen alone, into an image context as the screenshot is made.
void pushBenchRenderTable(PushBenchScene& scene) {
    auto view = scene.table->view();
    UIGraphicsBeginImageContextWithOptions(view->bounds().size, view->isOpaque(), 2);
    view->layer()->renderInContext(UIGraphicsGetCurrentContext());
    benchmark::DoNotOptimize(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
}

void PushVersusRender(benchmark::State& state) {
    auto& scene = pushBenchScene();
    double pushSeconds = 0, renderSeconds = 0;
    long rounds = 0;
    for (auto _ : state) {
        auto over = alloc<KLBaseController>();
        over->init();
        // Both while the table screen is on top and drawn, as the screenshot sees it.
        const auto start = std::chrono::steady_clock::now();
        scene.navigation->pushViewController(over, false);
        const auto pushed = std::chrono::steady_clock::now();
        state.PauseTiming();
        scene.navigation->popViewControllerAnimated(false);
        // A frame on screen after the change, as the app draws one.
        platform::Renderer::renderScreen(scene.frame);
        state.ResumeTiming();
        const auto again = std::chrono::steady_clock::now();
        pushBenchRenderTable(scene);
        const auto rendered = std::chrono::steady_clock::now();
        pushSeconds += std::chrono::duration<double>(pushed - start).count();
        renderSeconds += std::chrono::duration<double>(rendered - again).count();
        ++rounds;
    }
    if (rounds == 0) return;
    state.counters["PushMs"] = pushSeconds * 1000 / static_cast<double>(rounds);
    state.counters["RenderMs"] = renderSeconds * 1000 / static_cast<double>(rounds);
    state.counters["Ratio"] = renderSeconds > 0 ? pushSeconds / renderSeconds : 0;
}
BENCHMARK(PushVersusRender)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
BENCHMARK_MAIN();
