// What a secure text field pays for a long text: the bullets it draws (one per composed
// character) and where its caret goes, for a pasted text of 1,000 to 100,000 UTF-16 units of
// Latin letters, emoji and spaces. It should grow with the length, not its square.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/text/UITextField.h"

namespace {

std::shared_ptr<UITextField> secureField(int units) {
    kelo::bench::useAppResources();
    auto field = alloc<UITextField>();
    field->initWithFrame(CGRectMake(0, 0, 300, 40));
    field->setSecureTextEntry(true);
    std::string text;
    for (int i = 0; i < units / 5; ++i) text += "ab\U0001F600 ";  // 5 units each
    field->setText(text);
    return field;
}

void SecureBullets(benchmark::State& state) {
    auto field = secureField(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(field->displayedText());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SecureBullets)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

// Where the caret of a field that is not editing goes: its bullets laid out anew (the layout
// cache emptied each time) on one line cut at the tail.
void SecureCaretNotEditing(benchmark::State& state) {
    auto field = secureField(int(state.range(0)));
    const auto end = field->endOfDocument();
    for (auto _ : state) {
        state.PauseTiming();
        platform::clearTextLayoutCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(field->caretRectForPosition(end));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SecureCaretNotEditing)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
