/*
 * An arriving push re-syncs the current user, while a tapped one of type 111, 113 or 119 lands on
 * the photo authentication screen.
 */
#include "shell/push/KLVerifyHandler.h"

#include "core/session/KLUser.h"
#include "core/util/ScreenOpening.h"
#include "platform/foundation/base/Singleton.h"
#include "shell/push/PushPayload.h"

std::shared_ptr<KLVerifyHandler> KLVerifyHandler::standarHandler() {
    return platform::Singleton<KLVerifyHandler>::shared();
}

void KLVerifyHandler::receiveNotification(const ValueDictionary&, const std::string&) { KLUser::currentUser()->sync(); }

void KLVerifyHandler::openNotification(const ValueDictionary&, const std::string& type) {
    const int t = KLPushPayload::typeValue(type);
    if (t == 111 || t == 113 || t == 119) goVerifyLandpage();
}

void KLVerifyHandler::goVerifyLandpage() {
    // Without a controller for the class name nothing is landed, so the user stays on the current
    // screen.
    if (auto page = ScreenOpening::controllerOfClass("KLAuthenticationPhotoViewController")) KLPushPayload::land(page);
}
