/*
 * Connects the update dialog to the version check: it builds the alert view with itself as
 * delegate, and a button press comes back through the delegate call, which records the answer, may
 * open the address and dismisses the controller.
 */
#include "shell/app/KLVersionUpdateController.h"

#include "core/store/KLVersionUpdateManager.h"
#include "core/util/Version.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/app/UIApplication.h"
#include "ui/UIViewController+ModalPresent.h"

KELO_CLASS(KLVersionUpdateController) {}

bool KLVersionUpdateController::isOpenableUpdateAddress(const std::optional<std::string>& address) {
    if (!address) return false;
    auto url = NSURL::URLWithString(*address);
    if (!url) return false;
    const std::string scheme = NSString::lowercaseString(url->scheme().value_or(""));
    if (scheme == "itms-apps") return true;
    return (scheme == "http" || scheme == "https") && !url->host().value_or("").empty();
}

void KLVersionUpdateController::initWithVersion(const std::shared_ptr<Version>& version) {
    init();
    alertView_ = ZBUpdateVersionAlertView::initWithVersionDelegate(
        version, std::dynamic_pointer_cast<ZBUpdateVersionAlertViewDelegate>(self<NSObject>()));
    if (alertView_) setView(alertView_);
}

void KLVersionUpdateController::ZBUpdateVersionAlertViewClickedButtonAtIndexDownloadUrl(const std::shared_ptr<ZBUpdateVersionAlertView>&,
                                                                                        long index,
                                                                                        const std::optional<std::string>& url) {
    // Set before the index is looked at, so cancelling or a refused address also counts as
    // answered.
    KLVersionUpdateManager::sharedManager()->setHasChecked(true);
    if (index == 1) {
        if (isOpenableUpdateAddress(url)) {
            // The check above returns false for a missing address, so url holds a value here.
            UIApplication::sharedApplication()->openURL(NSURL::URLWithString(*url));
        } else {
            platform::logProblem("version: the update address is not a web or store address; not opened");
        }
    }
    UIViewController_ModalPresent::dismissModalController(self<UIViewController>());
}
