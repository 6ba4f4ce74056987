/*
 * Holds one shared slot for the callback that pops to the first screen and forwards each request
 * to it. A boot hook also gives the reply presenter its toast and pop callbacks; the pop one looks
 * the slot up at call time, so a handler set later is still found.
 */
#include "shell/app/KLRootNavigation.h"

#include "core/api/KLReplyPresenter.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

struct PopToRootHandler : NSObject {
    std::function<void(bool)> handler;
};

std::shared_ptr<PopToRootHandler> holder() {
    return platform::Singleton<PopToRootHandler>::shared();
}

}  // namespace

void KLRootNavigation::popToRootViewControllerAnimated(bool animated) {
    // Calling a copy keeps the closure alive even if it replaces the stored handler while it runs.
    auto handler = holder()->handler;
    if (handler) handler(animated);
}

void KLRootNavigation::setPopToRootHandler(std::function<void(bool animated)> handler) {
    holder()->handler = std::move(handler);
}

namespace {

// The reply road's toasts and its return to the first screen are the shell's to show.
[[maybe_unused]] const bool presenterInstalled = platform::registerBootHook("KLRootNavigation.replyPresenter", 0, [] {
    KLReplyPresenter::install({.showMessage = [](const std::string& message) { KLNotifyView::showMessage(message); },
                               .popToRoot = [](bool animated) { KLRootNavigation::popToRootViewControllerAnimated(animated); }});
});

}  // namespace
