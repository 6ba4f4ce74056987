/*
 * Builds the address of a static page on the web host and pushes a web screen showing it onto the
 * given navigation stack.
 */
#include "booking/KLBookingWebPages.h"

#include "core/api/KLServerConfig.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/routing/KLWebViewController.h"

std::string KLBookingWebPages::address(const std::string& path) {
    // The path component appended by hand: a URL's "//" must not collapse.
    std::string base = KLServerConfig::WebHost();
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The path must bring its own leading slash: "/a.html" gives "/static/a.html" after the host.
    return base + "/static" + path;
}

void KLBookingWebPages::open(const std::shared_ptr<UINavigationController>& navigation, const std::string& path) {
    if (!navigation) return;
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    auto page = std::dynamic_pointer_cast<KLWebViewController>(board ? board->instantiateInitialViewController() : nullptr);
    // A missing storyboard or a first screen of another class ends here, and nothing opens.
    if (!page) return;
    page->setWebUrl(address(path));
    navigation->pushViewController(page, true);
}
