#include "shell/app/KLRootNavigation.h"

#include "platform/foundation/base/Singleton.h"

namespace {

struct PopToRootHandler : NSObject {
    std::function<void(bool)> handler;
};

std::shared_ptr<PopToRootHandler> holder() {
    return platform::Singleton<PopToRootHandler>::shared();
}

}  // namespace

void KLRootNavigation::popToRootViewControllerAnimated(bool animated) {
    auto handler = holder()->handler;
    if (handler) handler(animated);
}

void KLRootNavigation::setPopToRootHandler(std::function<void(bool animated)> handler) {
    holder()->handler = std::move(handler);
}
