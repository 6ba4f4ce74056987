// What two UI kit widgets cost.
//
// Folding: BWDisplayView given a 3,000-character mixed Chinese and Latin text and folded to
// three lines at 343 points (the layout cache emptied first, as for a new text), against one
// layout of the whole text at that width (OneLayout). The target is Fold <= 2 x OneLayout: the
// trial layouts that shorten the last line only lay out the short folded text.
//
// Search: one keystroke of the pinyin search filter over 400 city names of two to four
// characters ("北京" ... ), after the first keystroke (readings are kept per character across
// keystrokes). The target is 2 ms a keystroke.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"
#include "ui/BWDisplayView.h"
#include "ui/NSArray+SearchFilter.h"
#include "ui/text/NSMutableAttributedString+CTFrameRef.h"

namespace {

constexpr CGFloat kUiKitBenchWidth = 343;

void useBundleFonts() {
    kelo::bench::useAppResources();
}

std::string mixedText(std::size_t characters) {
    const std::u16string pattern = u"今天下午三点从Software Park出发去Airport T3，还有两个空位，车费AA，欢迎同路的朋友一起拼车。";
    std::u16string text;
    while (text.size() < characters) text += pattern;
    text.resize(characters);
    return platform::utf8(text);
}

void Fold(benchmark::State& state) {
    useBundleFonts();
    const std::string text = mixedText(3000);
    for (auto _ : state) {
        state.PauseTiming();
        platform::clearTextLayoutCache();
        auto view = alloc<BWDisplayView>();
        view->initWithFrame(CGRectMake(0, 0, kUiKitBenchWidth, 0));
        view->setNumberOfLines(3);
        view->setOpenStringTextColor("全文", UIColor::blueColor());
        view->setText(text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(view->sizeThatFits(CGSizeMake(kUiKitBenchWidth, 0)));
    }
}

void OneLayout(benchmark::State& state) {
    useBundleFonts();
    auto text = NSMutableAttributedString::attributedStringWithString(
        mixedText(3000), {{NSFontAttributeName, UIFont::systemFontOfSize(15)}});
    for (auto _ : state) {
        state.PauseTiming();
        platform::clearTextLayoutCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(NSMutableAttributedString_CTFrameRef::prepareDisplayViewHeightWithWidth(text, kUiKitBenchWidth));
    }
}

std::vector<std::string> cityNames() {
    // Names of two to four ideographs cycled from a pool of common place-name characters.
    const std::u16string pool = u"北京上海广州深圳天津重庆成都武汉西安南京杭州苏州长沙郑州济南青岛大连沈阳哈尔滨长春石家庄太原呼和浩特兰州西宁银川乌鲁木齐拉萨昆明贵阳南宁海口福州厦门南昌合肥";
    std::vector<std::string> names;
    for (std::size_t i = 0; names.size() < 400; ++i) {
        const std::size_t length = 2 + i % 3;
        std::u16string name;
        for (std::size_t k = 0; k < length; ++k) name += pool[(i * 7 + k * 13) % pool.size()];
        names.push_back(platform::utf8(name));
    }
    return names;
}

void SearchKeystroke(benchmark::State& state) {
    const auto names = cityNames();
    const char* keys[] = {"b", "be", "bei", "beij", "beiji", "beijin", "beijing"};
    NSArray_SearchFilter::filterWithSearchContent(names, "x");  // the first keystroke learns the readings
    std::size_t key = 0;
    for (auto _ : state) benchmark::DoNotOptimize(NSArray_SearchFilter::filterWithSearchContent(names, keys[key++ % 7]));
}

BENCHMARK(Fold)->Unit(benchmark::kMillisecond);
BENCHMARK(OneLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
