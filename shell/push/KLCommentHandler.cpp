/*
 * Turns review pushes into red dots and screens. A push that arrives while the app runs sets one
 * of two flags in KLReddotInfo; a tapped one goes through goLandPage, which picks a screen and
 * hands it to KLPushPayload::land. The payload is not read on either path: the type text, turned
 * into a number, decides alone.
 */
#include "shell/push/KLCommentHandler.h"

#include "home/KLReddotInfo.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "ratings/KLAllJudgementsViewController.h"
#include "ratings/KLSendJudgeController.h"
#include "ratings/KLSendJudgeWrapController.h"
#include "shell/push/PushPayload.h"
#include "core/session/KLAuth.h"

std::shared_ptr<KLCommentHandler> KLCommentHandler::standarHandler() {
    return platform::Singleton<KLCommentHandler>::shared();
}

void KLCommentHandler::receiveNotification(const ValueDictionary&, const std::string& type) {
    auto badges = KLReddotInfo::shareInfo();
    // Only 130 marks the passenger side; any other type routed here, 136 and 137 included, raises
    // the driver flag.
    if (KLPushPayload::typeValue(type) == 130) {
        badges->setPassengerComments(true);
    } else {
        badges->setDriverComments(true);
    }
}

void KLCommentHandler::openNotification(const ValueDictionary&, const std::string& type) {
    goLandPage(KLPushPayload::typeValue(type));
}

void KLCommentHandler::goLandPage(int type) {
    auto root = KLPushPayload::rootNavigation();
    if (!root) return;
    auto top = root->topViewController();
    // Reviews already on top stay.
    if (std::dynamic_pointer_cast<KLAllJudgementsViewController>(top) ||
        std::dynamic_pointer_cast<KLSendJudgeController>(top))
        return;
    UIViewControllerRef screen;
    if (type == 136 || type == 137) {
        auto given = alloc<KLSendJudgeWrapController>();
        given->init();
        // The two types share one screen and differ in the index: 136 gives 1, 137 gives 0.
        given->setSelectedIndex(type == 136 ? 1 : 0);
        screen = given;
    } else if (type == 129 || type == 130 || type == 135 || type == 138) {
        auto board = UIStoryboard::storyboardWithName("AllJudge", nullptr);
        auto reviews = std::dynamic_pointer_cast<KLAllJudgementsViewController>(
            board ? board->instantiateViewControllerWithIdentifier("allJudgementsViewController") : nullptr);
        if (reviews) {
            reviews->setUserCid(KLAuth::userCid().value_or(""));
            // 130 gives role 2, matching its own flag in receiveNotification; 129, 135 and 138
            // give role 1.
            reviews->setCurrentRole(type == 130 ? 2 : 1);
            reviews->setIsJudgingMe(true);
        }
        screen = reviews;
    } else {
        // An unlisted number leaves the navigation as it is.
        return;
    }
    KLPushPayload::land(screen);
}
