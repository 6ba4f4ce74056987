/*
 * Simulates the system's text message composer as a navigation controller with a single page. The
 * app sets recipients and body, which are stored and copied into the page's labels once its view
 * is loaded. Appearing on screen makes the composer the active one, which the sms.finish command
 * looks up. The bar buttons and that command both end in finishWithResult(), which records the
 * message, passes a sent one to the carrier and then tells the delegate.
 */
#include "platform/services/messageui/MFMessageComposeViewController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(MFMessageComposeViewController) {}

namespace {

struct MessageComposerState : NSObject {
    bool canSendText = true;
    std::vector<platform::messageui::ComposedMessage> composed;
    // Weak, so this record does not keep a composer alive after the app has let go of it.
    std::weak_ptr<MFMessageComposeViewController> active;
    // May be empty; it is called only for messages that finish as sent.
    platform::messageui::Carrier carrier;
};

std::shared_ptr<MessageComposerState> messageComposerState() {
    return platform::Singleton<MessageComposerState>::shared();
}

// The composer's one page: the recipients and the text, "取消" and "发送" on its bar.
class MessageComposerPage : public UIViewController {
public:
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        // The recipients' line starts below the bar.
        setEdgesForExtendedLayout(UIRectEdgeNone);
        view()->setBackgroundColor(UIColor::whiteColor());
        navigationItem()->setTitle("新信息");
        to = alloc<UILabel>();
        to->initWithFrame(CGRectMake(15, 10, view()->bounds().size.width - 30, 30));
        to->setFont(UIFont::systemFontOfSize(15));
        view()->addSubview(to);
        text = alloc<UILabel>();
        text->initWithFrame(CGRectMake(15, 50, view()->bounds().size.width - 30, 200));
        // Zero means no limit on lines, so a long body wraps instead of being cut.
        text->setNumberOfLines(0);
        text->setFont(UIFont::systemFontOfSize(16));
        view()->addSubview(text);
        auto cancel = alloc<UIBarButtonItem>();
        cancel->initWithTitle("取消", UIBarButtonItemStylePlain, self<NSObject>(), SEL("cancel", &MessageComposerPage::cancel));
        navigationItem()->setLeftBarButtonItem(cancel);
        auto send = alloc<UIBarButtonItem>();
        send->initWithTitle("发送", UIBarButtonItemStyleDone, self<NSObject>(), SEL("send", &MessageComposerPage::send));
        navigationItem()->setRightBarButtonItem(send);
    }
    void cancel() { finish(MessageComposeResultCancelled); }
    void send() { finish(MessageComposeResultSent); }
    void finish(MessageComposeResult result) {
        // The page reaches its composer through the navigation stack; outside one the cast gives
        // null and the tap does nothing.
        if (auto composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(navigationController())) {
            composer->finishWithResult(result);
        }
    }
    // Both labels are null until viewDidLoad() has run, which is why refreshTexts() checks
    // isViewLoaded() first.
    std::shared_ptr<UILabel> to;
    std::shared_ptr<UILabel> text;
};

// The separator is added only once there is text before it: {"A", "B"} gives "A、B", and an empty
// list gives an empty string.
std::string messageComposerJoined(const std::vector<std::string>& recipients) {
    std::string out;
    for (const auto& r : recipients) out += (out.empty() ? "" : "、") + r;
    return out;
}

// The user finishes the composer on screen; not yet while none is shown, so a script waits for
// the app to open it.
[[maybe_unused]] const bool kMessageComposerDriverHooks = platform::registerBootHook("MFMessageCompose.driverHooks", 0, [] {
    platform::registerDriverCommand("sms.finish", "sms.finish sent|cancelled|failed", [](const std::vector<std::string>& args) {
        auto result = args.size() == 1 ? platform::messageui::resultNamed(args[0]) : std::nullopt;
        if (!result) return platform::DriverCommandResult::failed("sms.finish expects sent, cancelled or failed");
        auto composer = platform::messageui::activeComposer();
        if (!composer) return platform::DriverCommandResult::notYet("sms.finish: no message composer on screen");
        // The texts are copied before finishing, because the carrier and the delegate run inside
        // finishWithResult() and may change the composer.
        const std::string to = messageComposerJoined(composer->recipients());
        const std::string body = composer->body();
        composer->finishWithResult(*result);
        return platform::DriverCommandResult::done(args[0] + " to " + to + ": " + body);
    });
});

}  // namespace

bool MFMessageComposeViewController::canSendText() { return messageComposerState()->canSendText; }

void MFMessageComposeViewController::init() {
    auto page = alloc<MessageComposerPage>();
    page->init();
    page_ = page;
    UINavigationController::init();
    // Pushed without animation, as the page is the stack's root and has nothing to slide over.
    pushViewController(page, false);
}

void MFMessageComposeViewController::setBody(const std::string& body) {
    body_ = body;
    refreshTexts();
}

void MFMessageComposeViewController::setRecipients(const std::vector<std::string>& recipients) {
    recipients_ = recipients;
    refreshTexts();
}

void MFMessageComposeViewController::refreshTexts() {
    auto page = std::dynamic_pointer_cast<MessageComposerPage>(page_);
    // Returns early rather than loading the view; the values are already stored and
    // viewDidAppear() applies them later.
    if (!page || !page->isViewLoaded()) return;
    page->to->setText("收件人：" + messageComposerJoined(recipients_));
    page->text->setText(body_);
    // The text starts right under the recipients, however long it is.
    CGRect frame = page->text->frame();
    // Only the height changes: a body that needs 80 points keeps its top at 50 and its width, and
    // gets a frame 80 high. Heights are measured against a limit of 10000.
    frame.size.height = page->text->sizeThatFits(CGSizeMake(frame.size.width, 10000)).height;
    page->text->setFrame(frame);
}

void MFMessageComposeViewController::viewDidAppear(bool animated) {
    UINavigationController::viewDidAppear(animated);
    // Asking for the view forces it to load, so the refresh that follows finds the labels.
    if (page_) page_->view();
    refreshTexts();
    // A composer that has already finished does not become active again if it reappears.
    if (!finished_) messageComposerState()->active = self<MFMessageComposeViewController>();
}

void MFMessageComposeViewController::finishWithResult(MessageComposeResult result) {
    if (finished_) return;
    // Set before any callback, so a second tap or a call from the delegate returns at once and the
    // message is recorded only once.
    finished_ = true;
    auto state = messageComposerState();
    // Another composer may have appeared since and become the active one; it must stay registered.
    if (state->active.lock().get() == this) state->active.reset();
    const platform::messageui::ComposedMessage message{recipients_, body_, result};
    // Recorded for every result and before the callbacks, so a carrier or delegate that reads
    // composedMessages() already finds it.
    state->composed.push_back(message);
    if (result == MessageComposeResultSent && state->carrier) state->carrier(message);
    // Nothing here dismisses the composer; the delegate is told last and leaving the screen is
    // left to the app.
    if (auto delegate = messageComposeDelegate()) {
        delegate->messageComposeViewControllerDidFinishWithResult(self<MFMessageComposeViewController>(), result);
    }
}

namespace platform::messageui {

void setCanSendText(bool can) { messageComposerState()->canSendText = can; }

std::vector<ComposedMessage> composedMessages() { return messageComposerState()->composed; }

void setCarrier(Carrier carrier) { messageComposerState()->carrier = std::move(carrier); }

// Null when no unfinished composer has appeared or the last one is already destroyed; the returned
// pointer keeps it alive for the caller.
std::shared_ptr<MFMessageComposeViewController> activeComposer() { return messageComposerState()->active.lock(); }

// Matches exact lower-case names; anything else gives nullopt, which sms.finish reports as a usage
// error.
std::optional<MessageComposeResult> resultNamed(const std::string& name) {
    if (name == "sent") return MessageComposeResultSent;
    if (name == "cancelled") return MessageComposeResultCancelled;
    if (name == "failed") return MessageComposeResultFailed;
    return std::nullopt;
}

}  // namespace platform::messageui
