#pragma once
// The screen that proves the user holds a mobile number: the user types the number, asks the
// server for an SMS check code ("/User/sendCode"), types it and goes on ("/User/checkCode",
// then the delegate hears the code). After a code was sent the code button counts down 60 s;
// in the last 30 s an upstream check is offered: the server names a number and a text
// ("/User/generateUploadCheckCode"), the SMS composer opens with both, and once the user sent
// it the screen checks the code the server handed out. The base of the login, password and
// phone-number screens; booking uses it directly with type 3 (no request: the delegate gets
// the typed code at once; the user's own number, when the phone check accepts it, is filled in
// and fixed).
//
// Every "mpno" is the typed number DES-encrypted under the account key of the bundle's
// settings ("KeloAccountCipherKey"). Nothing typed is logged.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Json.h"
#include "platform/services/messageui/MFMessageComposeViewController.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/screens/KLBaseController.h"

class UIButton;
class UIView;
class KLCheckCodeController;
class NSNotification;

class CheckCodeDelegate {
public:
    virtual ~CheckCodeDelegate() = default;
    // A code was accepted (or, for type 3, typed).
    virtual void checkCodeFinished(const std::shared_ptr<KLCheckCodeController>& controller, const std::string& code) {
        (void)controller, (void)code;
    }
};

// Check-code purposes sent as "type".
inline constexpr long kCheckCodeTypeBooking = 3;
inline constexpr long kCheckCodeTypeLogin = 4;
inline constexpr long kCheckCodeTypePassword = 5;
inline constexpr long kCheckCodeTypeChangePhone = 6;

// The pieces the account scenes are built of.
namespace KLAccountScene {
// A text field: white, 44 points tall, 15-point text, the placeholder, the identifier scripts
// find it by.
UITextFieldRef makeField(const CGRect& frame, const std::string& placeholder, const std::string& identifier);
// The orange main button with white text.
std::shared_ptr<UIButton> makeMainButton(const CGRect& frame, const std::string& title);
}  // namespace KLAccountScene

class KLCheckCodeController : public KLBaseController,
                              public UITextFieldDelegate,
                              public MFMessageComposeViewControllerDelegate {
public:
    static constexpr const char* kStoryboardName = "Account";
    static constexpr const char* kSceneIdentifier = "checkCode";
    static constexpr double kCodePeriod = 60;
    // The default wait between a sent upstream SMS and the automatic check.
    static constexpr double kUploadDefaultWait = 8;

    // The number (or password) as the account requests carry it: DES under the account key,
    // Base64; nullopt when the cipher fails.
    static std::optional<std::string> encrypt(const std::string& text);

    long type() const { return type_; }
    void setType(long type) { type_ = type; }
    std::shared_ptr<CheckCodeDelegate> checkDelegate() const { return checkDelegate_.lock(); }
    void setCheckDelegate(const std::shared_ptr<CheckCodeDelegate>& delegate) { checkDelegate_ = delegate; }

    const UITextFieldRef& phoneField() const { return phoneField_; }
    const UITextFieldRef& codeField() const { return codeField_; }
    const std::shared_ptr<UIButton>& codeButton() const { return codeButton_; }
    const std::shared_ptr<UIButton>& registerButton() const { return registerButton_; }
    const std::shared_ptr<UIButton>& uploadBtn() const { return uploadBtn_; }
    // The panel holding the code field and the code button.
    const std::shared_ptr<UIView>& codePanel() const { return codePanel_; }

    double expiredTime() const { return expiredTime_; }
    long retry() const { return retry_; }

    ~KLCheckCodeController() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

    // Actions.
    void getCode();
    virtual void goNext();
    void getUpload();
    void goBack() override;
    void goLogin();
    void phoneChanged();
    void checkTime();
    void hanlderError(const Json& reply);

    void messageComposeViewControllerDidFinishWithResult(const std::shared_ptr<MFMessageComposeViewController>& controller,
                                                         MessageComposeResult result) override;

protected:
    // Builds the scene's views into the content view (fields, buttons, panels).
    virtual void buildScene();
    // The main button's title.
    virtual std::string mainButtonTitle() const { return "下一步"; }
    // Shows the failure of a reply: its usable message, else the error's description.
    static void showReplyFailure(const NSErrorPtr& error, const std::optional<Json>& reply);
    // The encrypted typed number ("" when the cipher fails).
    std::string encryptedPhone() const;

private:
    void startPeriod();
    void sendCodeFinished(const NSErrorPtr& error, const std::optional<Json>& reply);
    void checkFinished(const std::string& code, const NSErrorPtr& error, const std::optional<Json>& reply);
    void uploadFinished(const NSErrorPtr& error, const std::optional<Json>& reply);
    void cancelCountdown();
    void textDidChange(const std::shared_ptr<NSNotification>& notification);

    long type_ = 0;
    std::weak_ptr<CheckCodeDelegate> checkDelegate_;
    UITextFieldRef phoneField_;
    UITextFieldRef codeField_;
    std::shared_ptr<UIButton> codeButton_;
    std::shared_ptr<UIButton> registerButton_;
    std::shared_ptr<UIButton> uploadBtn_;
    std::shared_ptr<UIView> codePanel_;
    double expiredTime_ = 0;
    long retry_ = 0;
    std::string prePhone_;
    bool countdownPending_ = false;
};
using KLCheckCodeControllerRef = std::shared_ptr<KLCheckCodeController>;
