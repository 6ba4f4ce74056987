#pragma once
// The first-time form "设置昵称": a logged-in user without a nickname or gender gives both,
// and they are saved at once through the current user ("/User/updateUserInfo" with
// {"gender": 1 or 2, "nick_name"}). The root tabs present it (storyboard "Account", scene
// "nameGenderWraper": a navigation controller around the form) each time they come on screen
// while the user lacks either. The nickname follows KLNicknameFormController's rules, strictly:
// only letters, digits and CJK characters. A server refusal or a transport error is shown as a
// toast and the form stays with what was typed; a save dismisses it.

#include <memory>

#include "shell/session/KLNicknameFormController.h"

class NSNotification;

class KLNameGenderController : public KLNicknameFormController {
public:
    static constexpr const char* kWrapperScene = "nameGenderWraper";
    static constexpr const char* kScene = "nameGender";

    void viewDidLoad() override;

    // Actions.
    void modifyResponse(const std::shared_ptr<NSNotification>& notification);
    void submit();
    bool validateInputs();
};
