#include "ui/KLNotifyView.h"

#include "platform/foundation/base/Singleton.h"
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
    unsigned generation = ++generation_;
    std::weak_ptr<KLNotifyViewManager> weak = self<KLNotifyViewManager>();
    auto delay = static_cast<std::int64_t>(view->showTime() * static_cast<double>(NSEC_PER_SEC));
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delay), dispatch_get_main_queue(), [weak, generation] {
        auto manager = weak.lock();
        if (manager && manager->generation_ == generation) manager->current_.reset();
    });
}
