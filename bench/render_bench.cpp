// What a frame of the screen costs the renderer: a full screen (375 x 667 points at scale 2)
// of a 20-row list, each row a rounded avatar image view, a title and a subtitle label, a
// price label in a bordered tag and a hairline separator.
//
// Steady: frames of an unchanged tree (label bitmaps already drawn), what scrolling and
// animations pay. TextChanged: every label redrawn before the frame (the commit draws the
// text, the renderer composites); TextShare is the part of that frame spent in the commit's
// text drawing. Run with --benchmark_repetitions=N to read the median.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

struct ListScreen {
    std::shared_ptr<UIWindow> window;
    std::vector<std::shared_ptr<UILabel>> texts;

    ListScreen() {
        if (const char* resources = std::getenv("KELO_RESOURCES")) platform::settings().resourcesRoot = resources;
        window = alloc<UIWindow>();
        window->initWithFrame(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        auto avatar = UIImage::imageWithCGImage(platform::makeSolidImage(80, 80, {230, 120, 40, 255}), 2,
                                                UIImageOrientationUp);
        const auto title = UIFont::systemFontOfSize(16), detail = UIFont::systemFontOfSize(13);
        auto list = add(window, {0, 64, 375, 603});
        list->setClipsToBounds(true);
        for (int i = 0; i < 20; ++i) {
            auto row = add(list, {0, i * 60.0, 375, 60});
            row->setBackgroundColor(UIColor::whiteColor());
            auto image = alloc<UIImageView>();
            image->initWithImage(avatar);
            image->setFrame({12, 10, 40, 40});
            row->addSubview(image);
            image->layer()->setCornerRadius(20);
            image->setClipsToBounds(true);
            texts.push_back(line(row, {62, 10, 220, 22}, "王师傅 " + std::to_string(i + 1) + " 号车 北京西站", title));
            texts.push_back(line(row, {62, 34, 220, 18}, "明早 8:30 出发 · 还有 3 个座位", detail));
            auto tag = add(row, {300, 18, 60, 24});
            tag->layer()->setCornerRadius(4);
            tag->layer()->setBorderWidth(1);
            tag->layer()->setBorderColor(UIColor::orangeColor()->CGColor());
            texts.push_back(line(tag, {8, 3, 50, 18}, "¥35.5", detail));
            add(row, {62, 59.5, 313, 0.5})->setBackgroundColor(UIColor::lightGrayColor());
        }
        window->makeKeyAndVisible();
        platform::commitViewTree();
    }

    static UIViewRef add(const UIViewRef& parent, const CGRect& frame) {
        auto v = alloc<UIView>();
        v->initWithFrame(frame);
        parent->addSubview(v);
        return v;
    }
    static std::shared_ptr<UILabel> line(const UIViewRef& parent, const CGRect& frame, const std::string& text,
                                         const UIFontRef& font) {
        auto v = alloc<UILabel>();
        v->initWithFrame(frame);
        v->setText(text);
        v->setFont(font);
        parent->addSubview(v);
        return v;
    }
};

ListScreen& screen() {
    static ListScreen s;
    return s;
}

CGContextRef frameContext() {
    static CGContextRef c = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    return c;
}

void Steady(benchmark::State& state) {
    screen();
    auto context = frameContext();
    for (auto _ : state) platform::Renderer::renderScreen(context);
}
BENCHMARK(Steady)->Unit(benchmark::kMillisecond);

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
}
BENCHMARK(TextChanged)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
