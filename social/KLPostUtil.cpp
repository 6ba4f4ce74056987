/*
 * Counts the start-up checks for unsent posts and shows publishing statuses in one shared
 * status-bar banner, keeping both the count and the banner in a singleton.
 */
#include "social/KLPostUtil.h"

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/extras/StatusBarBanner.h"

namespace {

struct KLPostUtilState : NSObject {
    int checks = 0;
    std::shared_ptr<StatusBarBanner> banner;
};

}  // namespace

void KLPostUtil::checkAndSendAllCachedPostWithSuccess(std::function<void()> success, std::function<void()>) {
    // Counted before the callback runs, so a callback that reads checkCount() finds its own check
    // included.
    ++platform::Singleton<KLPostUtilState>::shared()->checks;
    if (success) success();  // nothing cached: all sent
}

int KLPostUtil::checkCount() { return platform::Singleton<KLPostUtilState>::shared()->checks; }

std::shared_ptr<StatusBarBanner> KLPostUtil::postStatusBanner() {
    auto state = platform::Singleton<KLPostUtilState>::shared();
    // Made and coloured once; later calls return the same banner.
    if (!state->banner) {
        state->banner = alloc<StatusBarBanner>();
        state->banner->setLabelBackgroundColor(UIColor::colorWithRed(255 / 255.0, 139 / 255.0, 15 / 255.0, 1));
        state->banner->setLabelTextColor(UIColor::whiteColor());
    }
    return state->banner;
}

void KLPostUtil::judgeAndDealPostNotification(const std::shared_ptr<UILocalNotification>& notification) {
    // The banner is reached only past these checks, so a notification without a non-empty text
    // status does not even create it.
    if (!notification) return;
    const Value status = notification->userInfo()[kPostPublishStatusKey];
    if (!status.string() || status.string()->empty()) return;
    postStatusBanner()->displayMessage(*status.string(), 2.5);
}
