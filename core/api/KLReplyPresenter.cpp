/*
 * Keeps one set of handlers in a shared object and forwards messages and returns to the first
 * screen to it.
 */
#include "core/api/KLReplyPresenter.h"

#include "platform/foundation/base/Singleton.h"

namespace {

struct InstalledPresenter : NSObject {
    KLReplyPresenter::Handlers handlers;
};

std::shared_ptr<InstalledPresenter> installedPresenter() {
    return platform::Singleton<InstalledPresenter>::shared();
}

}  // namespace

void KLReplyPresenter::install(Handlers handlers) {
    installedPresenter()->handlers = std::move(handlers);
}

void KLReplyPresenter::showMessage(const std::string& message) {
    // The handler is copied before the call, so it may itself install other handlers while
    // running.
    if (auto show = installedPresenter()->handlers.showMessage) show(message);
}

void KLReplyPresenter::popToRoot(bool animated) {
    if (auto pop = installedPresenter()->handlers.popToRoot) pop(animated);
}
