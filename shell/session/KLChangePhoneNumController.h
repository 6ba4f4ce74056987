#pragma once
// Moves the account to a new number: the user types it, gets a code sent to it (type 6) and
// submits both to "/User/changePhoneNumber" (the server checks the code with the change).
// Success ends the session and presents the login flow over the app. Presented modally from
// the settings; the "Account" storyboard's scene of the segue "ChangePhoneNum".

#include "shell/session/KLCheckCodeController.h"

class KLChangePhoneNumController : public KLCheckCodeController {
public:
    static constexpr const char* kSceneIdentifier = "changePhoneNum";

    ~KLChangePhoneNumController() override;
    void viewDidLoad() override;
    void setNavigation();
    void rightItemClick();
    void goBack() override;
    // False after the number's toast and focus.
    bool validateInputs();
    void textfiledChanged(const std::shared_ptr<NSNotification>& notification);
};
