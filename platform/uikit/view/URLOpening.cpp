/*
 * Keeps the one opener in a function-local static, built on first use, and passes each URL to it.
 */
#include "platform/uikit/view/URLOpening.h"

#include <string>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/net/NSURL.h"

namespace platform {
namespace {

URLOpener& installedURLOpener() {
    static URLOpener opener;
    return opener;
}

}  // namespace

URLOpener setURLOpener(URLOpener opener) {
    // After the swap the parameter holds the previous opener.
    std::swap(installedURLOpener(), opener);
    return opener;
}

bool openURLFromView(const std::shared_ptr<NSURL>& url) {
    if (!url) return false;
    // A copy, so a call that installs another opener cannot destroy the running one.
    const URLOpener opener = installedURLOpener();
    if (!opener) {
        logProblem("No application to open " + url->absoluteString());
        return false;
    }
    return opener(url);
}

}  // namespace platform
