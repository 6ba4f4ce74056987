/*
 * Keeps cards for the page at the scroll offset and its two neighbours, moving them between a
 * visible and a reuse list. Both reloadDatas and a new offset end in
 * updateSubviewWithConentOffset, which first frees distant cards and then fills the missing pages.
 * One lock covers the changes to both lists; takeCard and pageOf do not take it themselves and are
 * called with it held.
 */
#include "matching/KLOrderInfoScrollView.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "matching/KLOrderMapInfoView.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/UIBezierPath.h"

KELO_CLASS(KLOrderInfoScrollView) {}

// The second remainder makes negative pages positive. With 3 orders, page -1 gives (-1 + 3) % 3 =
// 2 and page 4 gives (1 + 3) % 3 = 1. The early return avoids a division by zero.
long KLOrderInfoScrollView::orderIndexForPage(long page) const {
    const long count = static_cast<long>(datas_.size());
    if (count == 0) return -1;
    return ((page % count) + count) % count;
}

std::vector<std::shared_ptr<KLOrderMapInfoView>> KLOrderInfoScrollView::visibleCards() const {
    std::lock_guard lock(cardsLock_);
    return visible_;
}

void KLOrderInfoScrollView::reloadDatas(const std::vector<Json>& orders) {
    datas_ = orders;
    {
        // The lock ends with this block because updateSubviewWithConentOffset takes the same
        // mutex, which is not recursive.
        std::lock_guard lock(cardsLock_);
        for (auto& card : visible_) {
            // Cards really leave the strip here, so after a reload with no orders none stays on
            // screen.
            card->removeFromSuperview();
            reusable_.push_back(card);
        }
        visible_.clear();
    }
    const CGSize size = bounds().size;
    setContentSize(CGSizeMake(static_cast<CGFloat>(datas_.size()) * size.width, size.height));
    updateSubviewWithConentOffset(contentOffset());
}

void KLOrderInfoScrollView::scrollToIndex(long index) {
    setContentOffset(CGPointMake(static_cast<CGFloat>(index) * bounds().size.width, contentOffset().y));
}

long KLOrderInfoScrollView::pageOf(const std::shared_ptr<KLOrderMapInfoView>& card) const {
    // Under a transform the frame is not the card's own position, so the transform is put aside
    // for the reading and restored afterwards.
    const CGAffineTransform kept = card->transform();
    card->setTransform(CGAffineTransformIdentity);
    const CGFloat x = card->frame().origin.x;
    card->setTransform(kept);
    // Rounding down matters left of zero: at width 300 the card of page -1 stands at x -298, and
    // cutting off the fraction would give page 0.
    return static_cast<long>(std::floor(x / bounds().size.width));
}

std::shared_ptr<KLOrderMapInfoView> KLOrderInfoScrollView::takeCard() {
    if (!reusable_.empty()) {
        auto card = reusable_.back();
        reusable_.pop_back();
        // A leftover transform would distort the frame that the caller sets next.
        card->setTransform(CGAffineTransformIdentity);
        return card;
    }
    auto card = KLOrderMapInfoView::loadFromNib();
    if (!card) return nullptr;
    ++cardsMade_;
    const CGSize size = bounds().size;
    card->layer()->setCornerRadius(2);
    card->layer()->setShadowColor(UIColor::darkGrayColor()->CGColor());
    card->layer()->setShadowOpacity(0.4f);
    card->layer()->setShadowRadius(1);
    card->layer()->setShadowOffset(CGSizeMake(0, 1));
    card->layer()->setShadowPath(UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, size.width - 4, size.height - 4), 2)->CGPath());
    return card;
}

void KLOrderInfoScrollView::updateSubviewWithConentOffset(CGPoint offset) {
    const CGFloat width = bounds().size.width;
    // Before the strip has a width there are no pages, and the division below would fail.
    if (width <= 0) return;
    std::lock_guard lock(cardsLock_);
    const long current = static_cast<long>(std::floor(offset.x / width));
    // Cards more than a page away go to the reuse list (they stay subviews, out of sight).
    for (auto it = visible_.begin(); it != visible_.end();) {
        // Freeing comes before filling, so a card that has just scrolled away can serve the new
        // page in the same pass.
        if (std::labs(pageOf(*it) - current) > 1) {
            reusable_.push_back(*it);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    // Checked after the freeing, and needed because orderIndexForPage gives -1 without orders,
    // which is no valid index.
    if (datas_.empty()) return;
    const CGFloat height = bounds().size.height;
    // At width 300, offset 450 is page 1, so pages 0, 1 and 2 get cards. With a single order all
    // three show that order.
    for (long page = current - 1; page <= current + 1; ++page) {
        const bool shown = std::any_of(visible_.begin(), visible_.end(), [&](const auto& card) { return pageOf(card) == page; });
        if (shown) continue;
        auto card = takeCard();
        if (!card) continue;
        // Cards freed by scrolling are still subviews; new ones and those taken out by reloadDatas
        // have to be added.
        if (!card->superview()) addSubview(card);
        card->setFrame(CGRectMake(static_cast<CGFloat>(page) * width + 2, 22, width - 4, height - 24));
        card->configWithOrder(datas_[static_cast<std::size_t>(orderIndexForPage(page))]);
        visible_.push_back(card);
    }
}
