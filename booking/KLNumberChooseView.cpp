/*
 * Turns the metadata's numbers into a row of labels and turns scroll positions and taps back into
 * a number written to the metadata. numbers_ and labels_ are filled together and share their
 * indexes; index i rests at offset i * cellWidth_, on which the scaling, the snap and the tap all
 * rely. Scroll callbacks rescale the fonts while the strip moves and snap it when it stops.
 * initWithFrame must come first, then setMetaData, because updateViewWithMetaData builds no
 * labels.
 */
#include "booking/KLNumberChooseView.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLNumberChooseView) {}

void KLNumberChooseView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    const CGFloat width = frame.size.width;
    // A width of 375 gives cells of 75 and a ring 93 across, centred at 187.5.
    cellWidth_ = width / 5;
    const CGFloat side = cellWidth_ + kRingMargin;
    circleView_ = alloc<UIView>();
    circleView_->initWithFrame(CGRectMake(0, 0, side, side));
    circleView_->setCenter(CGPointMake(width / 2, frame.size.height / 2));
    circleView_->setBackgroundColor(UIColor::clearColor());
    circleView_->layer()->setBorderWidth(1);
    circleView_->layer()->setBorderColor(KLPalette::accent()->CGColor());
    circleView_->layer()->setCornerRadius(side / 2);
    circleView_->setClipsToBounds(true);
    addSubview(circleView_);

    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(bounds());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setBackgroundColor(UIColor::clearColor());
    scrollView_->setDelegate(self<KLNumberChooseView>());
    // Added after the ring, so it lies above it; its clear background lets the ring show through.
    addSubview(scrollView_);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self(), SEL("tapSelfHandler:", &KLNumberChooseView::tapSelfHandler));
    scrollView_->addGestureRecognizer(tap);
}

std::shared_ptr<UILabel> KLNumberChooseView::labelAtIndex(std::size_t index) const {
    return index < labels_.size() ? labels_[index] : nullptr;
}

long KLNumberChooseView::indexForNumber(std::int64_t number) const {
    if (numbers_.empty()) return -1;
    // The scan stops at the first number that is large enough, so numbers_ must be in ascending
    // order. With 10, 20, 30, asking for 15 gives index 1 and asking for 40 gives 2.
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        if (numbers_[i] >= number) return static_cast<long>(i);
    }
    return static_cast<long>(numbers_.size()) - 1;
}

void KLNumberChooseView::buildUpNumbers() {
    // The old labels must leave the scroll view before the list is cleared, or they would stay on
    // screen among the new ones.
    for (auto& label : labels_) label->removeFromSuperview();
    labels_.clear();
    numbers_ = metaData_ ? metaData_->numbers() : std::vector<std::int64_t>{};
    const CGFloat height = scrollView_->bounds().size.height;
    scrollView_->setContentSize(CGSizeMake(static_cast<CGFloat>(numbers_.size() + 4) * cellWidth_, height));
    const long current = metaData_ ? indexForNumber(metaData_->currentNum()) : -1;
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(static_cast<CGFloat>(i + 2) * cellWidth_, (height - kLabelHeight) / 2, cellWidth_, kLabelHeight));
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setText(std::to_string(numbers_[i]));
        label->setTag(100 + static_cast<long>(i));
        label->setFont(UIFont::systemFontOfSize(static_cast<long>(i) == current ? maxFontSize_ : minFontSize_));
        if (static_cast<long>(i) == current) enlarged_ = label;
        scrollView_->addSubview(label);
        labels_.push_back(label);
    }
}

void KLNumberChooseView::moveToCurrentNumber() {
    if (!metaData_) return;
    const long index = indexForNumber(metaData_->currentNum());
    if (index < 0) return;
    metaData_->setCurrentNum(numbers_[static_cast<std::size_t>(index)]);
    // The label starts at (index + 2) cells, so this offset leaves it two cells from the left
    // edge, the middle one of five.
    scrollView_->setContentOffset(CGPointMake(static_cast<CGFloat>(index) * cellWidth_, 0), false);
}

void KLNumberChooseView::setMetaData(const KLNumberChooseMetaDataRef& metaData) {
    metaData_ = metaData;
    buildUpNumbers();
    moveToCurrentNumber();
    recolour();
}

void KLNumberChooseView::updateViewWithMetaData(const KLNumberChooseMetaDataRef& metaData) {
    // numbers_ is not reloaded here: the new metadata is matched against the list from the last
    // setMetaData, so a changed list needs that call instead.
    metaData_ = metaData;
    moveToCurrentNumber();
    if (metaData_) setMinNumCanSelect(metaData_->minNumberCanSelect());
}

void KLNumberChooseView::recolour() {
    const std::int64_t least = metaData_ ? metaData_->minNumberCanSelect() : 0;
    for (std::size_t i = 0; i < labels_.size() && i < numbers_.size(); ++i) {
        labels_[i]->setTextColor(numbers_[i] < least ? KLPalette::textPlaceholder() : KLPalette::accent());
    }
}

void KLNumberChooseView::setMinNumCanSelect(std::int64_t number) {
    if (!metaData_) return;
    const long index = indexForNumber(number);
    metaData_->setMinNumberCanSelect(index < 0 ? number : numbers_[static_cast<std::size_t>(index)]);
    recolour();
    UIEdgeInsets insets = scrollView_->contentInset();
    // A negative left inset raises the smallest offset. For index 2 and cells of 75 it is -150, so
    // the strip stops at offset 150, where index 2 is in the ring.
    insets.left = -static_cast<CGFloat>(index < 0 ? 0 : index) * cellWidth_;
    scrollView_->setContentInset(insets);
}

void KLNumberChooseView::scrollViewDidScroll(const UIScrollViewRef&) {
    // Shrunk first, because a fast scroll can carry this label outside the three visited below,
    // and it would then keep its large font.
    if (auto last = enlarged_.lock()) last->setFont(UIFont::systemFontOfSize(minFontSize_));
    enlarged_.reset();
    const long count = static_cast<long>(labels_.size());
    if (count > 0 && cellWidth_ > 0) {
        const CGFloat x = scrollView_->contentOffset().x;
        const CGFloat W = bounds().size.width;
        const CGFloat w = cellWidth_;
        long k = static_cast<long>(std::trunc(x / w));
        if (static_cast<long>(std::trunc(x - w * std::trunc(x / w))) != 0) k += 1;
        k = std::max(0L, std::min(k, count - 1));
        for (long i = k - 1; i <= k + 1; ++i) {
            if (i < 0 || i >= count) continue;
            auto& label = labels_[static_cast<std::size_t>(i)];
            const CGFloat r = label->frame().origin.x - x;
            CGFloat size = minFontSize_;
            if (W / 2 - w < r && r < W / 2) {
                // The size falls evenly from the maximum at the resting place, r = W/2 - w/2, to
                // the minimum half a cell away. With W 375, w 75 and x 90, label 1 has r 135, 15
                // short of 150: (37.5 - 15) * 2 / 75 = 0.6, so 18 + 0.6 * 12 = 25.2.
                size = minFontSize_ + ((w / 2 - std::fabs(r - (W / 2 - w / 2))) * 2 / w) * (maxFontSize_ - minFontSize_);
                enlarged_ = label;
            }
            label->setFont(UIFont::systemFontOfSize(size));
        }
    }
    if (auto d = delegate()) d->numberChooseViewDidScroll(self<KLNumberChooseView>());
}

void KLNumberChooseView::scrollViewWillBeginDragging(const UIScrollViewRef&) {
    if (auto d = delegate()) d->numberChooseViewWillBeginDragging();
}

void KLNumberChooseView::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) {
    // If the strip is still gliding, the snap waits for scrollViewDidEndDecelerating.
    if (!decelerate) returnToBasicPositionWithDistance(scrollView->contentOffset().x);
}

void KLNumberChooseView::scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) {
    returnToBasicPositionWithDistance(scrollView->contentOffset().x);
}

void KLNumberChooseView::scrollViewDidEndScrollingAnimation(const UIScrollViewRef&) {
    if (auto d = delegate()) d->numberChooseViewDidEndScrolling(self<KLNumberChooseView>());
}

void KLNumberChooseView::returnToBasicPositionWithDistance(CGFloat x) {
    const long count = static_cast<long>(numbers_.size());
    if (count == 0 || !metaData_ || cellWidth_ <= 0) return;
    const CGFloat w = cellWidth_;
    long i = static_cast<long>(std::trunc(x / w));
    const long rest = static_cast<long>(std::trunc(x - w * std::trunc(x / w)));
    // With w 75, x 120 leaves 45, more than 37.5, and goes on to index 2; x 110 leaves 35 and
    // stays at 1. Overscroll at either end is caught by the clamp.
    if (rest != 0 && rest > w / 2) i += 1;
    i = std::max(0L, std::min(i, count - 1));
    metaData_->setCurrentNum(numbers_[static_cast<std::size_t>(i)]);
    if (metaData_->currentNum() < metaData_->minNumberCanSelect()) {
        i = std::max(0L, indexForNumber(metaData_->minNumberCanSelect()));
        metaData_->setCurrentNum(numbers_[static_cast<std::size_t>(i)]);
    }
    scrollView_->setContentOffset(CGPointMake(static_cast<CGFloat>(i) * w, 0), true);
    if (auto d = delegate()) d->numberChooseViewDidEndScrolling(self<KLNumberChooseView>());
}

void KLNumberChooseView::tapSelfHandler(std::shared_ptr<UITapGestureRecognizer> recognizer) {
    if (!recognizer || !metaData_ || cellWidth_ <= 0) return;
    // The point is in content coordinates, so the scroll offset must not be added. With cells of
    // 75, x 400 gives (400 - 150) / 75 = 3.33, index 3.
    const CGFloat x = recognizer->locationInView(scrollView_).x;
    // floor, not truncation: the two empty lead cells give negative indexes and are ignored.
    const long i = static_cast<long>(std::floor((x - 2 * cellWidth_) / cellWidth_));
    const long count = static_cast<long>(numbers_.size());
    const long least = std::max(0L, indexForNumber(metaData_->minNumberCanSelect()));
    // Without numbers count is 0, so this also stops a tap on an empty strip before numbers_ is
    // indexed.
    if (i < least || i >= count) return;
    metaData_->setCurrentNum(numbers_[static_cast<std::size_t>(i)]);
    scrollView_->setContentOffset(CGPointMake(static_cast<CGFloat>(i) * cellWidth_, 0), true);
}
