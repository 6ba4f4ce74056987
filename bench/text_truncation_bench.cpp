// What truncating one long unbreakable line costs: 1,000 to 100,000 UTF-16 units of Latin
// letters (no space, so no word break) at 15 pt, laid out anew each time (the layout cache
// emptied before every layout) with its tail cut to fit 300 pt, the way a label or a text field
// that is not editing shows it; on one line, and wrapped with the last of three lines cut.
// It should grow with the length, not its square.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"

namespace {

const ValueDictionary& attributes() {
    static const ValueDictionary a{{NSFontAttributeName, UIFont::systemFontOfSize(15)}};
    return a;
}

void useBundleFonts() {
    kelo::bench::useAppResources();
}

std::string unbreakable(int units) {
    std::string s;
    s.reserve(static_cast<std::size_t>(units));
    for (int i = 0; i < units; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

void layOut(benchmark::State& state, NSUInteger lines) {
    useBundleFonts();
    const NSAttributedString text(unbreakable(int(state.range(0))), attributes());
    platform::TextLayoutOptions o;
    o.width = 300;
    o.maximumNumberOfLines = lines;
    o.lineBreakMode = NSLineBreakByTruncatingTail;
    o.truncatesLastVisibleLine = true;
    o.singleLineTruncatingParagraphs = lines == 1;
    for (auto _ : state) {
        state.PauseTiming();
        platform::clearTextLayoutCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(platform::textLayout(text, o));
    }
    state.SetComplexityN(state.range(0));
}

void TruncateTailOneLine(benchmark::State& state) { layOut(state, 1); }
void TruncateTailThirdLine(benchmark::State& state) { layOut(state, 3); }
BENCHMARK(TruncateTailOneLine)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(TruncateTailThirdLine)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
