#pragma once
// Calling a number and texting it: the invitation message of the contacts screen goes through
// the system's composer, presented from the screen that asked (remembered weakly by the one
// shared instance, which is the composer's delegate and shows "发送成功" once a message was
// sent). A device that cannot send text gets no composer and no message.
//
// The call-or-message chooser is an instance filled with the number to call, the message and
// its recipients and the presenting screen, shown as a popup ("打电话", "发短信");
// clickedButtonAtIndex closes the popup, then 0 calls and 1 composes; other indexes do nothing
// more. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/services/messageui/MFMessageComposeViewController.h"

class UIView;
class UIViewController;

class KLContactOperation : public NSObject, public MFMessageComposeViewControllerDelegate {
public:
    static std::shared_ptr<KLContactOperation> shareControl();

    static void sendSMS(const std::string& message, const std::vector<std::string>& recipientList,
                        const std::shared_ptr<UIViewController>& viewController);
    // "tel:<number>" through the application; the view is not used.
    static void callPhone(const std::string& phone, const std::shared_ptr<UIView>& view);

    void messageComposeViewControllerDidFinishWithResult(const std::shared_ptr<MFMessageComposeViewController>& controller,
                                                         MessageComposeResult result) override;

    // ---- The chooser ----
    const std::string& phone() const { return phone_; }
    void setPhone(const std::string& phone) { phone_ = phone; }
    const std::string& bodyOfMessage() const { return bodyOfMessage_; }
    void setBodyOfMessage(const std::string& body) { bodyOfMessage_ = body; }
    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(const std::vector<std::string>& recipients) { recipients_ = recipients; }
    std::shared_ptr<UIViewController> vc() const { return vc_.lock(); }
    void setVc(const std::shared_ptr<UIViewController>& vc) { vc_ = vc; }

    // The popup with "打电话" (0) and "发短信" (1), shown through ViewZoom.
    void showChooser();
    void clickedButtonAtIndex(long index);

private:
    std::string phone_;
    std::string bodyOfMessage_;
    std::vector<std::string> recipients_;
    std::weak_ptr<UIViewController> vc_;
};
