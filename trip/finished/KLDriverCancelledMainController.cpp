/*
 * Turns a tap on the driver's cancelled page into a pushed web page: performAction() calls
 * toImprove(), which loads the web controller from its storyboard, gives it an address built from
 * the current session and pushes it.
 */
#include "trip/finished/KLDriverCancelledMainController.h"

#include "core/api/KLServerConfig.h"
#include "core/api/NSString+Encoding.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/routing/KLWebViewController.h"

KELO_CLASS(KLDriverCancelledMainController) {}

std::string KLDriverCancelledMainController::guideAddress(const std::string& userCid, const std::string& token) {
    // kGuidePath has no leading slash and none is added, so ApiHost() has to end with one.
    return KLServerConfig::ApiHost() + kGuidePath + "?user_cid=" + NSString_Encoding::ulrEncodeString(userCid) +
           "&token=" + NSString_Encoding::ulrEncodeString(token);
}

void KLDriverCancelledMainController::toImprove() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    // A missing storyboard and an initial controller of another type both give null here, and the
    // tap then does nothing.
    auto page = std::dynamic_pointer_cast<KLWebViewController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!page) return;
    page->setWebUrl(guideAddress(KLAuth::userCid().value_or(""), KLAuth::token().value_or("")));
    navigation->pushViewController(page, true);
}
