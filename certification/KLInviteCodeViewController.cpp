/*
 * Lays out a screen with one text field and two buttons and carries what was typed to a delegate.
 * A tap on submit enters clickSubmitBtn, which finishes by itself when the field is empty and
 * otherwise passes on to checkInviteCodeValid, whose reply handler then finishes or shows a toast.
 * Both endings fetch the delegate and the text first, pop the screen, and call the delegate last.
 * The view tree owns the field and the submit button; the members watch them weakly, so the
 * methods that use the field check that it is still there.
 */
#include "certification/KLInviteCodeViewController.h"

#include "booking/KLBookingWebPages.h"
#include "certification/CertificationPages.h"

#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/api/KLServerConfig.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ImageUtil.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextField.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLInviteCodeViewController) {}

namespace {

// The constant exists for its initialiser: running the lambda during static initialisation
// registers the scene before a caller asks for the storyboard by name. Its value is never read,
// hence maybe_unused.
[[maybe_unused]] const bool kInviteCodeStoryboardRegistered = [] {
    platform::registerStoryboard(KLInviteCodeViewController::kStoryboard)
        .scene("inviteCode", [] { return alloc<KLInviteCodeViewController>(); })
        .initialScene("inviteCode");
    return true;
}();

}  // namespace

// Builds the views by hand from top to bottom: the input row covers 15 to 60, the submit button 85
// to 129 and the rules link 145 to 175.
void KLInviteCodeViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    contentView()->setBackgroundColor(KLPalette::pageBackground());
    auto me = self<UIViewController>();
    ZBNavigationController::setNavigationBarLeftItem(0, me, SEL("back", &KLInviteCodeViewController::back));
    setTitle("邀请码");

    // The width is taken once, at load. The flexible-width masks below make the views follow later
    // changes, keeping 15 points free at both sides: a width of 375 gives a field of 345.
    const CGFloat width = contentView()->bounds().size.width;
    auto row = alloc<UIView>();
    row->initWithFrame(CGRectMake(0, 15, width, 45));
    row->setBackgroundColor(UIColor::whiteColor());
    row->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    contentView()->addSubview(row);
    auto field = alloc<UITextField>();
    field->initWithFrame(CGRectMake(15, 0, width - 30, 45));
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    field->setFont(UIFont::systemFontOfSize(15));
    field->setTextColor(KLPalette::rgb(61, 61, 61));
    field->setPlaceholder("请输入推荐人的邀请码");
    field->setKeyboardType(UIKeyboardTypeASCIICapable);
    // Capitals are only a help from the keyboard. The code itself is not converted, so pasted
    // lower-case letters or a trailing space go to the server as they are.
    field->setAutocapitalizationType(UITextAutocapitalizationTypeAllCharacters);
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    row->addSubview(field);
    // A weak reference is enough, since the row has just taken the field as a subview and keeps it
    // alive after this method ends.
    inviteCodeTextField_ = field;

    auto submit = UIButton::buttonWithType(UIButtonTypeCustom);
    submit->setFrame(CGRectMake(15, 85, width - 30, 44));
    submit->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    submit->setTitle("提交", UIControlStateNormal);
    submit->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    submit->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    submit->layer()->setCornerRadius(3);
    // Corner radius alone does not cut the background images set below; clipping is what makes
    // their corners round.
    submit->setClipsToBounds(true);
    submit->setBackgroundImage(ImageUtil::imageWithColor(KLPalette::accent(), submit->frame().size), UIControlStateNormal);
    submit->setBackgroundImage(ImageUtil::imageWithColor(KLPalette::rgb(179, 179, 179, 0.6), submit->frame().size),
                               UIControlStateDisabled);
    submit->addTarget(self<NSObject>(), SEL("clickSubmitBtn:", &KLInviteCodeViewController::clickSubmitBtn),
                      UIControlEventTouchUpInside);
    contentView()->addSubview(submit);
    submitBtn_ = submit;

    auto rules = UIButton::buttonWithType(UIButtonTypeCustom);
    rules->setFrame(CGRectMake(15, 145, width - 30, 30));
    rules->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    rules->setTitle("查看邀请规则", UIControlStateNormal);
    rules->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    rules->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    rules->addTarget(self<NSObject>(), SEL("checkInviteCodeInfo:", &KLInviteCodeViewController::checkInviteCodeInfo),
                     UIControlEventTouchUpInside);
    contentView()->addSubview(rules);
}

// Focus is asked for here and not in viewDidLoad, because a field can become first responder only
// once it is in a window. It runs on each appearance, so the keyboard also returns after a visit
// to the rules page.
void KLInviteCodeViewController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    // The keyboard is up when the screen shows.
    if (auto field = inviteCodeTextField()) field->becomeFirstResponder();
}

void KLInviteCodeViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLInviteCodeViewController::clickSubmitBtn() {
    auto field = inviteCodeTextField();
    // A field that is gone reads as an empty code and so takes the path without a request.
    const std::string code = field ? field->text() : std::string();
    if (!code.empty()) return checkInviteCodeValid();
    // The delegate is held before the pop, and called after it, so it runs when this screen is
    // already on its way out.
    auto d = delegate();
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    if (d) d->didInviteCodeSubmitBtn(code);
}

// Asks the server about the code. Until the reply arrives the screen stays where it is, with the
// keyboard down.
void KLInviteCodeViewController::checkInviteCodeValid() {
    auto field = inviteCodeTextField();
    if (!field) return;
    field->resignFirstResponder();
    const std::string code = field->text();
    auto user = GlobalObj::userInfoEntity();
    // Without a user the request still goes out, with an empty user_cid.
    ValueDictionary params{{"user_cid", user ? user->cid : std::string()}, {"invite_code", code}};
    // The handler must not keep the screen alive. If the user has left before the reply comes, the
    // lock fails and the reply is dropped, with no toast and no call to the delegate.
    std::weak_ptr<KLInviteCodeViewController> weak = weakSelf<KLInviteCodeViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/checkInviteCode", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>&, const ErrorEntityPtr& status) {
            auto self = weak.lock();
            if (!self) return;
            // Any code other than 0 is a refusal, such as 215 for an unknown code; a reply without
            // a status counts as accepted. Returning here leaves screen and field untouched, so
            // the code can be corrected and sent again.
            if (status && status->code() != 0) {
                KLNotifyView::showMessage(status->message().value_or(""));
                return;
            }
            auto d = self->delegate();
            auto typed = self->inviteCodeTextField();
            const std::string text = typed ? typed->text() : std::string();
            if (auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
            if (d) d->didInviteCodeSubmitBtn(text);
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            // This handler captures nothing of the screen, so the toast for a failed request
            // appears even when the user has already gone back.
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        });
}

void KLInviteCodeViewController::checkInviteCodeInfo() {
    KLBookingWebPages::open(navigationController(), kInviteRulesPage);
}
