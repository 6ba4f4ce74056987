/*
 * Shows a range of whole numbers as cells of a horizontal collection view, one number per item.
 * The chooser is the collection view's data source and delegate: it derives the item count from
 * the two limits and a cell's number from the minimum plus the item's index, so no list of numbers
 * is stored. Snapping and enlarging are left to the line layout. Changing a limit later only
 * stores it, so the collection view needs reloadData() to show the new range.
 */
#include "ui/controls/KLNumberScrollChooseView.h"

#include <limits>
#include <string>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLNumberScrollLineLayout.h"

KELO_CLASS(KLNumberScrollChooseView) {}
KELO_CLASS(KLNumberScrollCellCollectionViewCell) {}

void KLNumberScrollChooseView::initWithFrameMinNumberMaxNumber(const CGRect& frame, std::uint64_t minNumber,
                                                               std::uint64_t maxNumber) {
    initWithFrame(frame);
    // The limits are stored before the collection view is made, since its questions about count
    // and cells are answered from them.
    minNumber_ = minNumber;
    maxNumber_ = maxNumber;
    auto layout = alloc<KLNumberScrollLineLayout>();
    layout->init();
    collectionView_ = alloc<UICollectionView>();
    collectionView_->initWithFrameCollectionViewLayout(bounds(), layout);
    collectionView_->setBackgroundColor(UIColor::clearColor());
    auto me = self<UIView>();
    // The pointer is typed as a plain UIView here, which is unrelated to the data source and
    // delegate interfaces, so reaching them takes a cross cast at run time.
    collectionView_->setDataSource(std::dynamic_pointer_cast<UICollectionViewDataSource>(me));
    collectionView_->setDelegate(std::dynamic_pointer_cast<UICollectionViewDelegate>(me));
    collectionView_->setAlwaysBounceHorizontal(true);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->registerClassForCellWithReuseIdentifier<KLNumberScrollCellCollectionViewCell>(kCellIdentifier);
    addSubview(collectionView_);
}

std::optional<NSInteger> KLNumberScrollChooseView::numberOfSectionsInCollectionView(const UICollectionViewRef&) { return 1; }

NSInteger KLNumberScrollChooseView::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    // Must come before the subtraction: the limits are unsigned, so 1 - 7 would wrap round to a
    // huge span.
    if (maxNumber_ < minNumber_) return 0;
    const std::uint64_t span = maxNumber_ - minNumber_;
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<NSInteger>::max());
    // The span is tested before 1 is added, because the full 64-bit range has a span whose + 1
    // would wrap to 0. For 1 to 7 the span is 6 and the count 7.
    return span >= kLargest ? std::numeric_limits<NSInteger>::max() : static_cast<NSInteger>(span + 1);
}

UICollectionViewCellRef KLNumberScrollChooseView::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view,
                                                                                       const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLNumberScrollCellCollectionViewCell>(
        view->dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    if (!cell) return nullptr;
    // Cells are reused, so the block is set on every dequeue and replaces one left from before.
    cell->setTapBlock([](const std::shared_ptr<KLNumberScrollCellCollectionViewCell>&) {});
    // With a minimum of 1, item 2 shows 3.
    cell->configCell(minNumber_ + static_cast<std::uint64_t>(indexPath.item()));
    return cell;
}

void KLNumberScrollCellCollectionViewCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    fontSize_ = 20;
    numberLabel_ = alloc<UILabel>();
    numberLabel_->initWithFrame(bounds());
    // The label gets its frame once, from the bounds at creation; the mask makes it follow when
    // the cell is resized.
    numberLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    numberLabel_->setTextAlignment(NSTextAlignmentCenter);
    numberLabel_->setTextColor(KLPalette::accent());
    numberLabel_->setFont(UIFont::systemFontOfSize(fontSize_));
    contentView()->addSubview(numberLabel_);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapHandler", &KLNumberScrollCellCollectionViewCell::tapHandler));
    contentView()->addGestureRecognizer(tap);
}

void KLNumberScrollCellCollectionViewCell::configCell(std::uint64_t number) {
    number_ = number;
    numberLabel_->setText(std::to_string(number));
}

void KLNumberScrollCellCollectionViewCell::tapHandler() {
    // The cell hands itself to the block, so a block need not capture the cell and thereby keep it
    // alive.
    if (tapBlock_) tapBlock_(self<KLNumberScrollCellCollectionViewCell>());
}

void KLNumberScrollCellCollectionViewCell::setFontSize(double size) {
    fontSize_ = size;
    numberLabel_->setFont(numberLabel_->font()->fontWithSize(size));
}
