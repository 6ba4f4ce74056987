// What measuring a label's text costs: a 30-character mixed Chinese/Latin text at 15 pt,
// laid out anew each time (cold: the layout cache emptied before every measure) and answered
// from the layout cache (what a label asking again for the same text pays), on one line and
// wrapped at 100 pt; and drawing the cached layout at the screen's scale of 2.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/TextLayout.h"

namespace {

const std::string kLabel = "可洛拼车 Kelo 到北京西站 ¥35.5 明早8:30出发";  // 30 characters

const ValueDictionary& attributes() {
    static const ValueDictionary a{{NSFontAttributeName, UIFont::systemFontOfSize(15)}};
    return a;
}

void useBundleFonts() {
    // Without the bundle's fonts.conf the same pinned files are added directly.
    kelo::bench::useAppResources();
}

void measure(benchmark::State& state, CGFloat width, bool cold) {
    useBundleFonts();
    const CGSize box = CGSizeMake(width, 1e7);
    benchmark::DoNotOptimize(
        NSStringDrawing::boundingRectWithSize(kLabel, box, NSStringDrawingUsesLineFragmentOrigin, attributes()));
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            platform::clearTextLayoutCache();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(
            NSStringDrawing::boundingRectWithSize(kLabel, box, NSStringDrawingUsesLineFragmentOrigin, attributes()));
    }
}

void MeasureOneLineCold(benchmark::State& state) { measure(state, 1e7, true); }
void MeasureOneLineCached(benchmark::State& state) { measure(state, 1e7, false); }
void MeasureWrappedCold(benchmark::State& state) { measure(state, 100, true); }
void MeasureWrappedCached(benchmark::State& state) { measure(state, 100, false); }
BENCHMARK(MeasureOneLineCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureOneLineCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureWrappedCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureWrappedCached)->Unit(benchmark::kMicrosecond);

void DrawCachedAtScale2(benchmark::State& state) {
    useBundleFonts();
    platform::TextLayoutOptions o;
    o.width = 100;
    auto layout = platform::textLayout(NSAttributedString(kLabel, attributes()), o);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 200);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    for (auto _ : state) {
        layout->draw(cr, CGPointMake(10, 10));
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(DrawCachedAtScale2)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
