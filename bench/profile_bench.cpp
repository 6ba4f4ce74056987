// The tag cloud's layout pass: 1,000 chips in a 345-point-wide cloud, prepared by the chips'
// left-aligned layout and by the base flow layout over the same items. The goal is a chips pass
// within twice the base pass: the chips' frames come from one walk over the base frames.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "ratings/tags/KLImpressionTagView.h"
#include "ratings/tags/KLImpressionTagsFlowlayout.h"

namespace {

// The item count and the length of the size table both come from this, so every index the layout
// asks about has a size.
constexpr int kChips = 1000;
constexpr CGFloat kCloudWidth = 345;

// Serves as both data source and delegate. The chips are measured once in the constructor, which
// keeps text measuring out of the timed loop.
class ChipSource : public NSObject, public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    ChipSource() {
        const char* words[] = {"靠谱", "准时", "健谈", "车技好", "热情", "车内干净", "守时", "安静的乘客"};
        for (int i = 0; i < kChips; ++i)
            sizes.push_back(KLImpressionTagView::tagSizeWithModelHideAgreedTimes(makeImpressionTag(words[i % 8], i), false));
    }
    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) override { return kChips; }
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef&, const NSIndexPath&) override {
        return nullptr;
    }
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(const UICollectionViewRef&,
                                                                     const std::shared_ptr<UICollectionViewLayout>&,
                                                                     const NSIndexPath& indexPath) override {
        // A plain lookup by item; the section is not looked at, so this holds for a single section
        // only.
        return sizes[static_cast<std::size_t>(indexPath.item())];
    }
    std::vector<CGSize> sizes;
};

template <class Layout>
void layoutPass(benchmark::State& state) {
    auto source = alloc<ChipSource>();
    auto layout = alloc<Layout>();
    // The chips' layout sets itself up in init(), while the base layout is given its inset and
    // spacings by hand. With 0 on the left and 10 on the right, a base line has 345 - 10 = 335
    // points for chips.
    if constexpr (std::is_same_v<Layout, KLImpressionTagsFlowlayout>) {
        layout->init();
    } else {
        layout->setSectionInset(UIEdgeInsetsMake(10, 0, 10, 10));
        layout->setMinimumLineSpacing(10);
        layout->setMinimumInteritemSpacing(10);
    }
    auto view = alloc<UICollectionView>();
    view->initWithFrameCollectionViewLayout(CGRectMake(0, 0, kCloudWidth, 400), layout);
    view->setDataSource(source);
    view->setDelegate(source);
    // Asked once before timing, after the source is set, so that the first count is not charged to
    // an iteration.
    view->numberOfItemsInSection(0);
    for (auto _ : state) {
        // Without invalidating first, a pass could reuse the frames of the one before and measure
        // nothing.
        layout->invalidateLayout();
        layout->prepareLayout();
        // Reading the content size gives the pass a result that the compiler must keep.
        benchmark::DoNotOptimize(layout->collectionViewContentSize());
    }
    state.counters["Chips"] = kChips;
}

void BM_ChipsLayoutPass(benchmark::State& state) { layoutPass<KLImpressionTagsFlowlayout>(state); }
void BM_BaseFlowLayoutPass(benchmark::State& state) { layoutPass<UICollectionViewFlowLayout>(state); }

BENCHMARK(BM_BaseFlowLayoutPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChipsLayoutPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
