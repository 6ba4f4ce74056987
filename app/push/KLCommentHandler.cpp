/*
 * Turns rating pushes into a comments dot or a screen, judged by the push type alone; the payload
 * is not read. An arriving push only sets one of two dots. An opened push goes to goLandPage,
 * which picks and prepares a screen and hands it to KLPushPayload::land, unless there is no root
 * navigation or reviews are already on top.
 */
#include "app/push/KLCommentHandler.h"

#include "app/start/AppScreens.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "ratings/KLAllJudgementsViewController.h"
#include "ratings/KLSendJudgeController.h"
#include "ratings/KLSendJudgeWrapController.h"
#include "shell/push/PushPayload.h"
#include "shell/session/KLReddotInfo.h"

std::shared_ptr<KLCommentHandler> KLCommentHandler::standarHandler() {
    return platform::Singleton<KLCommentHandler>::shared();
}

void KLCommentHandler::receiveNotification(const ValueDictionary&, const std::string& type) {
    auto badges = KLReddotInfo::shareInfo();
    if (KLPushPayload::typeValue(type) == 130) {
        badges->setPassengerComments(true);
    } else {
        // Any type other than 130 ends up here, so the caller must pass rating types only.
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
    if (std::dynamic_pointer_cast<KLAllJudgementsViewController>(top) || std::dynamic_pointer_cast<KLSendJudgeController>(top)) return;
    UIViewControllerRef screen;
    if (type == 136 || type == 137) {
        auto given = AppScreens::make<KLSendJudgeWrapController>();
        // Type 136 opens the tab at index 1, type 137 the one at index 0.
        if (given) given->setSelectedIndex(type == 136 ? 1 : 0);
        screen = given;
    } else if (type == 129 || type == 130 || type == 135 || type == 138) {
        auto reviews = AppScreens::scene(KLScreenNames::kReviewsOfUser);
        if (reviews) {
            reviews->setValueForKey(Value(KLAuth::userCid().value_or("")), "userCid");
            // Type 130 selects role 2; 129, 135 and 138 select role 1.
            reviews->setValueForKey(Value(static_cast<std::int64_t>(type == 130 ? 2 : 1)), "currentRole");
            reviews->setValueForKey(Value(true), "isJudgingMe");
        }
        screen = reviews;
    } else {
        return;
    }
    KLPushPayload::land(screen);
}
