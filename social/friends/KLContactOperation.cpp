/*
 * Lets the user phone or text someone. The chooser's two buttons lead to clickedButtonAtIndex(),
 * which closes the popup and passes the stored phone or text on to callPhone() or sendSMS().
 * Texting goes through the shared operation whichever one was asked: it is the composer's delegate
 * and remembers the presenting screen, so that it can close the composer when the user is done.
 */
#include "social/friends/KLContactOperation.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/ViewZoom.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLContactOperation) {}

namespace {

constexpr CGFloat kChooserWidth = 270;
constexpr CGFloat kChooserRowHeight = 50;

// The chooser's popup; it keeps its operation alive while it is shown.
class KLContactChooserView : public UIView {
public:
    std::shared_ptr<KLContactOperation> operation;
    // The local copy is needed because clickedButtonAtIndex() clears the popup's reference while
    // it runs, and that may be the last one to the operation.
    void call() { if (auto keep = operation) keep->clickedButtonAtIndex(0); }
    void message() { if (auto keep = operation) keep->clickedButtonAtIndex(1); }
};

}  // namespace

std::shared_ptr<KLContactOperation> KLContactOperation::shareControl() {
    return platform::Singleton<KLContactOperation>::shared();
}

void KLContactOperation::sendSMS(const std::string& message, const std::vector<std::string>& recipientList,
                                 const std::shared_ptr<UIViewController>& viewController) {
    auto shared = shareControl();
    shared->vc_ = viewController;
    // The composer draws its own bar, without the app's bar picture.
    UIAppearance<UINavigationBar>::appearance().set("backgroundImage.0", &UINavigationBar::setBackgroundImage,
                                                    std::shared_ptr<UIImage>(), UIBarMetricsDefault);
    // Without a device that can text, or a screen to present on, nothing opens and the caller
    // isn't told.
    if (!MFMessageComposeViewController::canSendText() || !viewController) return;
    auto composer = alloc<MFMessageComposeViewController>();
    composer->init();
    composer->setBody(message);
    composer->setRecipients(recipientList);
    // A message composer doesn't own its delegate, so the shared operation is used, which outlives
    // the composer.
    composer->setMessageComposeDelegate(shared);
    viewController->presentViewController(composer, true);
}

void KLContactOperation::callPhone(const std::string& phone, const std::shared_ptr<UIView>&) {
    // Logged before the address is built, so the event counts the attempt even when the phone
    // makes no valid address and no call starts.
    UsageAnalytics::primary()->event("taxi_driver_checkphone");
    if (auto url = NSURL::URLWithString("tel:" + phone)) UIApplication::sharedApplication()->openURL(url);
}

void KLContactOperation::messageComposeViewControllerDidFinishWithResult(
    const std::shared_ptr<MFMessageComposeViewController>& controller, MessageComposeResult result) {
    // The screen that presented the composer closes it; if that screen is gone, the composer is
    // asked itself.
    if (auto presenter = vc()) presenter->dismissViewControllerAnimated(true);
    else if (controller) controller->dismissViewControllerAnimated(true);
    // Cancelled and failed messages close without a word.
    if (result == MessageComposeResultSent) KLNotifyView::showMessage("发送成功");
}

void KLContactOperation::showChooser() {
    auto view = alloc<KLContactChooserView>();
    view->initWithFrame(CGRectMake(0, 0, kChooserWidth, kChooserRowHeight * 2));
    view->setBackgroundColor(UIColor::whiteColor());
    view->layer()->setCornerRadius(5);
    view->setClipsToBounds(true);
    view->operation = self<KLContactOperation>();
    // The order on screen, from the top; each method passes the index that clickedButtonAtIndex()
    // expects.
    const std::pair<const char*, SEL> buttons[] = {{"打电话", SEL("call", &KLContactChooserView::call)},
                                                   {"发短信", SEL("message", &KLContactChooserView::message)}};
    CGFloat y = 0;
    for (const auto& [title, action] : buttons) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(0, y, kChooserWidth, kChooserRowHeight));
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(KLPalette::textMain(), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        button->addTarget(view, action, UIControlEventTouchUpInside);
        view->addSubview(button);
        // Draws the line between the rows: y is 0 for the first button and 50 for the second, so
        // only the second has one above it.
        if (y > 0) {
            auto line = alloc<UIView>();
            line->initWithFrame(CGRectMake(0, y, kChooserWidth, 0.5));
            line->setBackgroundColor(KLPalette::separator());
            view->addSubview(line);
        }
        y += kChooserRowHeight;
    }
    ViewZoom::showPopupView(view);
}

void KLContactOperation::clickedButtonAtIndex(long index) {
    if (auto shown = std::dynamic_pointer_cast<KLContactChooserView>(ViewZoom::currentPopupView())) {
        // Only this operation's own popup is released; one shown by another operation keeps its
        // reference.
        if (shown->operation.get() == this) shown->operation.reset();
    }
    // Holds the operation through the dismissal, since its phone, text and recipients are still
    // read below.
    auto keep = self<KLContactOperation>();
    ViewZoom::dismissPopView();
    auto presenter = vc();
    if (index == 0) {
        UsageAnalytics::primary()->event("taxi_checkphone_call");
        callPhone(phone_, presenter ? presenter->view() : nullptr);
    } else if (index == 1) {
        UsageAnalytics::primary()->event("taxi_checkphone_message");
        sendSMS(bodyOfMessage_, recipients_, presenter);
    }
}
