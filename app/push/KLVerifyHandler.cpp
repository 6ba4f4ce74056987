/*
 * Reloads the current user when a certification push arrives, and opens the photo page for some
 * tapped ones.
 */
#include "app/push/KLVerifyHandler.h"

#include "app/start/AppScreens.h"
#include "certification/KLAuthenticationPhotoViewController.h"

#include "core/session/KLUser.h"
#include "platform/foundation/base/Singleton.h"
#include "shell/push/PushPayload.h"

std::shared_ptr<KLVerifyHandler> KLVerifyHandler::standarHandler() {
    return platform::Singleton<KLVerifyHandler>::shared();
}

// The reload does not depend on the type or the payload.
void KLVerifyHandler::receiveNotification(const ValueDictionary&, const std::string&) { KLUser::currentUser()->sync(); }

void KLVerifyHandler::openNotification(const ValueDictionary&, const std::string& type) {
    const int t = KLPushPayload::typeValue(type);
    // Taps on the other registered types, such as 110, open no page.
    if (t == 111 || t == 113 || t == 119) goVerifyLandpage();
}

void KLVerifyHandler::goVerifyLandpage() {
    if (auto page = AppScreens::make<KLAuthenticationPhotoViewController>()) KLPushPayload::land(page);
}
