#pragma once
// The system's SMS composer, as the app sees it: a screen presented modally with the
// recipients and the text filled in (below its bar), which the user sends or cancels; its
// delegate hears the result and dismisses it. Tests and scripted runs play the user
// (finishWithResult, the buttons "发送" and "取消", or the driver command "sms.finish"), and
// every finished message is recorded. A sent message goes to the carrier, when the environment
// set one (the simulation server's, in its runs), before the delegate hears of it; otherwise
// nothing leaves the machine. Whether the device can send text at all is a setting
// (setCanSendText; a phone can).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/controllers/UINavigationController.h"

class MFMessageComposeViewController;

enum MessageComposeResult {
    MessageComposeResultCancelled = 0,
    MessageComposeResultSent = 1,
    MessageComposeResultFailed = 2,
};

class MFMessageComposeViewControllerDelegate {
public:
    virtual ~MFMessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(
        const std::shared_ptr<MFMessageComposeViewController>& controller, MessageComposeResult result) = 0;
};

class MFMessageComposeViewController : public UINavigationController {
public:
    static bool canSendText();

    void init() override;

    const std::string& body() const { return body_; }
    void setBody(const std::string& body);
    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(const std::vector<std::string>& recipients);
    std::shared_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate() const {
        return messageComposeDelegate_.lock();
    }
    void setMessageComposeDelegate(const std::shared_ptr<MFMessageComposeViewControllerDelegate>& delegate) {
        messageComposeDelegate_ = delegate;
    }

    // What the user does: records the message with its result and tells the delegate (once;
    // later calls do nothing).
    void finishWithResult(MessageComposeResult result);
    bool isFinished() const { return finished_; }

    void viewDidAppear(bool animated) override;

private:
    void refreshTexts();

    std::string body_;
    std::vector<std::string> recipients_;
    std::weak_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate_;
    bool finished_ = false;
    std::shared_ptr<UIViewController> page_;
};

namespace platform::messageui {

void setCanSendText(bool can);

struct ComposedMessage {
    std::vector<std::string> recipients;
    std::string body;
    MessageComposeResult result = MessageComposeResultCancelled;
};
// Every finished composer, oldest first.
std::vector<ComposedMessage> composedMessages();
// The network a sent message goes into; none by default.
using Carrier = std::function<void(const ComposedMessage&)>;
void setCarrier(Carrier carrier);
// The composer on screen and not yet finished, or nullptr.
std::shared_ptr<MFMessageComposeViewController> activeComposer();
// "sent", "cancelled" or "failed" (as the driver command takes them); nullopt for others.
std::optional<MessageComposeResult> resultNamed(const std::string& name);

}  // namespace platform::messageui
