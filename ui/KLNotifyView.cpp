/*
 * Shows a toast through one shared manager, which holds a single current toast and clears it from
 * a delayed block on the main queue. A counter links each block to the toast it was queued for, so
 * a block left over from a replaced toast does nothing. Nothing here trims the record of texts,
 * which grows with each toast shown.
 */
#include "ui/KLNotifyView.h"

#include <algorithm>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"

std::shared_ptr<KLNotifyView> KLNotifyView::initWithMessage(std::string message) {
    return alloc<KLNotifyView>(std::move(message));
}

void KLNotifyView::show() {
    KLNotifyViewManager::sharedManager()->showNotifyView(self<KLNotifyView>());
}

std::shared_ptr<KLNotifyViewManager> KLNotifyViewManager::sharedManager() {
    return platform::Singleton<KLNotifyViewManager>::shared();
}

void KLNotifyViewManager::showNotifyView(const std::shared_ptr<KLNotifyView>& view) {
    if (!view) return;
    current_ = view;
    shown_.push_back(view->message());
    // With two toasts in a row the counter goes from 1 to 2; the first block still holds 1, finds
    // 2 and leaves the second toast up.
    unsigned generation = ++generation_;
    // The block holds the manager weakly, so a pending timer does not keep it alive.
    std::weak_ptr<KLNotifyViewManager> weak = self<KLNotifyViewManager>();
    // A negative or NaN show time ends at once; one too long to count stays.
    const std::int64_t delay = platform::secondsToNanos(std::max(0.0, view->showTime()));
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delay), dispatch_get_main_queue(), [weak, generation] {
        auto manager = weak.lock();
        if (manager && manager->generation_ == generation) manager->current_.reset();
    });
}
