#pragma once
// The invite code screen "邀请码" (initial scene of "InviteCodeView"): one field, a submit
// button and a link to the invite rules. An empty code is handed back at once (it clears the
// code); any other is sent to the server as typed ("V3/User/checkInviteCode") and handed back
// only when the server takes it. A refusal or a transport error is a toast and the code stays
// in the field. Leaving by the back arrow hands nothing back.

#include <memory>
#include <string>

#include "ui/screens/KLBaseController.h"

class UIButton;
class UITextField;

class KLInviteCodeViewControllerDelegate {
public:
    virtual ~KLInviteCodeViewControllerDelegate() = default;
    virtual void didInviteCodeSubmitBtn(const std::string& code) { (void)code; }
};

class KLInviteCodeViewController : public KLBaseController {
public:
    static constexpr const char* kStoryboard = "InviteCodeView";

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<KLInviteCodeViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLInviteCodeViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UITextField> inviteCodeTextField() const { return inviteCodeTextField_.lock(); }
    std::shared_ptr<UIButton> submitBtn() const { return submitBtn_.lock(); }

    void back();
    void clickSubmitBtn();
    void checkInviteCodeValid();
    void checkInviteCodeInfo();

private:
    std::weak_ptr<KLInviteCodeViewControllerDelegate> delegate_;
    std::weak_ptr<UITextField> inviteCodeTextField_;
    std::weak_ptr<UIButton> submitBtn_;
};
