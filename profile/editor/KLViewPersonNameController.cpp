/*
 * Builds a one-field form in code and applies the nickname rules twice: on text-change
 * notifications while typing, and to the whole text when the save button is pressed. viewDidLoad
 * creates the field and the button that the later handlers work on. The field is held weakly,
 * since its superview owns it, so the handlers fetch it through nameInputView() and check for
 * null. A name leaves only through confirm, which calls the delegate before the screen is
 * dismissed.
 */
#include "profile/editor/KLViewPersonNameController.h"

#include "core/api/NSString+Encoding.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/text/UITextInput.h"
#include "profile/editor/ProfileFieldScreens.h"
#include "shell/session/KLNicknameFormController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLViewPersonNameController) {
    cls.property("userName", &Self::userName, &Self::setUserName);
}

namespace {

// Runs during static initialisation, so the scene is known without an explicit call. The bool
// exists only to give the lambda an initialiser to run in.
[[maybe_unused]] const bool kPersonNameSceneRegistered = [] {
    platform::registerStoryboard(kMyMaterialStoryboard).scene(KLViewPersonNameController::kScene, [] {
        return alloc<KLViewPersonNameController>();
    });
    return true;
}();

// Counts encoded bytes, not characters: eight Chinese characters make exactly 16 and pass, a ninth
// makes 18.
bool personNameTooLong(const std::string& name) {
    return NSString_Encoding::encodingLength(name) > KLNicknameFormController::kNicknameMaxBytes;
}

}  // namespace

KLViewPersonNameController::~KLViewPersonNameController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void KLViewPersonNameController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("昵称");
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("back", &KLViewPersonNameController::back));
    saveBtn_ = alloc<KLBarButtonItem>();
    saveBtn_->initWithTitle("保存", KLBarButtonItem::kFilledStyle, self(), SEL("confirm:", &KLViewPersonNameController::confirm));
    // Stays disabled even when a stored name fills the field below, until modifyResponse sees a
    // change.
    saveBtn_->setEnable(false);
    setRightItem(saveBtn_);

    const CGFloat width = content->bounds().size.width;
    bgView_ = alloc<UIView>();
    bgView_->initWithFrame(CGRectMake(10, 15, width - 20, 44));
    bgView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bgView_->setBackgroundColor(UIColor::whiteColor());
    bgView_->layer()->setCornerRadius(2);
    bgView_->layer()->setBorderWidth(0.5);
    bgView_->layer()->setBorderColor(KLPalette::separator()->CGColor());
    content->addSubview(bgView_);
    auto field = alloc<UITextField>();
    field->initWithFrame(CGRectMake(10, 0, width - 40, 44));
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    field->setFont(UIFont::systemFontOfSize(15));
    field->setTextColor(KLPalette::textMain());
    field->setPlaceholder("请输入昵称");
    field->setAccessibilityIdentifier("nickname");
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    field->setText(userName_);
    field->setDelegate(std::dynamic_pointer_cast<UITextFieldDelegate>(self<UIViewController>()));
    bgView_->addSubview(field);
    inputView_ = field;
    // No object filter is given, so changes of other text fields arrive too and modifyResponse
    // drops them. Registering after setText keeps the initial fill from being handled as an edit.
    NSNotificationCenter::defaultCenter()->addObserver(self(), SEL("modifyResponse:", &KLViewPersonNameController::modifyResponse),
                                                       UITextFieldTextDidChangeNotification, nullptr);
}

void KLViewPersonNameController::modifyResponse(const std::shared_ptr<NSNotification>& notification) {
    auto field = nameInputView();
    if (!field || !notification || notification->object().get() != field.get() || trimming_) return;
    const std::string text = field->text();
    const auto marked = field->markedTextRange();
    const bool composing = marked && !marked->isEmpty();
    // The empty check comes first because front() needs a character. Only the length rule waits
    // for composition: seven Chinese characters plus a composed "bai" are 17 bytes, yet may be
    // committed as eight characters, which fit.
    if (!text.empty() && ((!composing && personNameTooLong(text)) || text.front() == ' ' ||
                          ApplicationUtils::stringContainsEmoji(text))) {
        // Once, even though the deletion reports a change of its own.
        trimming_ = true;
        field->deleteBackward();
        trimming_ = false;
    }
    // Reads the text again, because the deletion above may have emptied the field.
    if (saveBtn_) saveBtn_->setEnable(!field->text().empty());
}

// Range and replacement are ignored: the keyboard alone decides, and without a field or an input
// mode the edit is allowed.
std::optional<bool> KLViewPersonNameController::textFieldShouldChangeCharactersInRangeReplacementString(
    const UITextFieldRef& field, NSRange, const std::string&) {
    auto mode = field ? field->textInputMode() : nullptr;
    return !(mode && mode->primaryLanguage() == "emoji");
}

void KLViewPersonNameController::confirm() {
    auto field = nameInputView();
    if (!field) return;
    std::string name = KLNicknameFormController::trimmedNickname(field->text());
    // Written back before the checks, so the trimmed text shows even when the name is then
    // refused.
    field->setText(name);
    if (name.empty()) {
        KLNotifyView::showMessage("昵称不能为空");
        field->becomeFirstResponder();
        return;
    }
    // Ten Chinese characters, 20 bytes, lose two here. The return leaves the shortened name on
    // screen, and a further press is needed to hand it over.
    if (personNameTooLong(name)) {
        while (!name.empty() && personNameTooLong(name)) name = KLNicknameFormController::withoutLastCharacter(name);
        field->setText(name);
        field->becomeFirstResponder();
        return;
    }
    if (ApplicationUtils::stringContainsEmoji(name)) {
        KLNotifyView::showMessage("昵称仅支持汉字、中英文、数字、标点符号");
        field->becomeFirstResponder();
        return;
    }
    // The delegate is weak: if it is gone, the screen still closes and the name goes nowhere.
    if (auto d = delegate()) d->comitBtnClickreturnName(name);
    ProfileFieldScreens::dismiss(self<UIViewController>());
}

void KLViewPersonNameController::back() {
    if (auto field = nameInputView()) field->endEditing(true);
    ProfileFieldScreens::dismiss(self<UIViewController>());
}

void KLViewPersonNameController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    if (auto field = nameInputView()) field->resignFirstResponder();
    KLBaseController::touchesBegan(touches, event);
}
