#pragma once
// The strip of order cards under the nearby orders map: a looping horizontal scroll view (it
// loops from two orders on), one page per order, that keeps at most three cards on screen —
// the current page and one on each side — and reuses the cards that scroll away, so paging
// through any number of orders makes only a handful of cards. Page i shows order i modulo the
// number of orders (taken non-negative: page -1 is the last order).

#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/values/Json.h"
#include "ui/LoopScrollView.h"

class KLOrderMapInfoView;

class KLOrderInfoScrollView : public LoopScrollView {
public:
    // Replaces the orders; the cards on screen go to the reuse list.
    void reloadDatas(const std::vector<Json>& orders);
    // Scrolls to a page at once.
    void scrollToIndex(long index);
    void updateSubviewWithConentOffset(CGPoint offset) override;

    const std::vector<Json>& datas() const { return datas_; }
    std::vector<std::shared_ptr<KLOrderMapInfoView>> visibleCards() const;
    const std::vector<std::shared_ptr<KLOrderMapInfoView>>& reusableCards() const { return reusable_; }
    // Cards made over the strip's life (a card is made only when none can be reused).
    std::size_t cardsMade() const { return cardsMade_; }
    // The order of a page (non-negative remainder), or -1 without orders.
    long orderIndexForPage(long page) const;

private:
    std::shared_ptr<KLOrderMapInfoView> takeCard();
    long pageOf(const std::shared_ptr<KLOrderMapInfoView>& card) const;

    std::vector<Json> datas_;
    mutable std::mutex cardsLock_;
    std::vector<std::shared_ptr<KLOrderMapInfoView>> visible_;
    std::vector<std::shared_ptr<KLOrderMapInfoView>> reusable_;
    std::size_t cardsMade_ = 0;
};
