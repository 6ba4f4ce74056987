/*
 * Builds the two tabs of given reviews as two instances of the same list screen that differ in
 * role and title. They are made in init, before the view loads.
 */
#include "ratings/KLSendJudgeWrapController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "ratings/KLSendJudgeController.h"

KELO_CLASS(KLSendJudgeWrapController) {}

void KLSendJudgeWrapController::init() {
    KLSegementController::init();
    auto board = UIStoryboard::storyboardWithName("SendJudge", nullptr);
    auto tab = [&board](long role, const char* title) {
        auto list = std::dynamic_pointer_cast<KLSendJudgeController>(board ? board->instantiateInitialViewController() : nullptr);
        if (!list) {
            list = alloc<KLSendJudgeController>();
            list->init();
        }
        // Set before the list can appear, because its first request picks the path by role.
        list->setUserRole(role);
        list->setTitle(title);
        return list;
    };
    setControllers({tab(1, "给车主"), tab(2, "给乘客")});
}

void KLSendJudgeWrapController::viewDidLoad() {
    KLSegementController::viewDidLoad();
    if (auto bar = navigationBar()) bar->setClipsToBounds(true);
    setTitle("发出的评价");
}
