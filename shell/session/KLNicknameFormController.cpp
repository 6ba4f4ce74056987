/*
 * Runs a nickname and gender form, from typing to saving. buildForm creates the controls and
 * subscribes the subclass's selector to the name field's text changes; that handler is expected to
 * call applyTypingRule, which corrects the text lightly while the user types. On submission
 * validateNickname makes the full check, genderCode reads the choice and saveThroughCurrentUser
 * sends the values and closes the form. Typing and checking share the length test and
 * withoutLastCharacter, which work on UTF-8 code points so that a cut never splits a character's
 * bytes.
 */
#include "shell/session/KLNicknameFormController.h"

#include <utility>
#include <vector>

#include "core/api/NSString+Encoding.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/session/KLCheckCodeController.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLNicknameFormController) {}

namespace {

// The code point starting at `at` and its length in bytes (a broken sequence counts as one byte).
char32_t nicknameDecode(const std::string& text, std::size_t at, std::size_t& length) {
    const auto c = static_cast<unsigned char>(text[at]);
    length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (at + length > text.size()) {
        length = 1;
        return c;
    }
    char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return cp;
}

bool nicknameIsBlank(char32_t cp) {
    return cp == 0x09 || cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Exactly 16 bytes still pass: eight Chinese characters fit, and a ninth makes 18.
bool nicknameTooLong(const std::string& name) {
    return NSString_Encoding::encodingLength(name) > KLNicknameFormController::kNicknameMaxBytes;
}

std::shared_ptr<UIButton> nicknameGenderButton(const std::string& title, const CGRect& frame) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initWithFrame(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateSelected);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->setBackgroundColor(UIColor::whiteColor());
    button->layer()->setCornerRadius(4);
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(KLPalette::separator()->CGColor());
    return button;
}

}  // namespace

// Returns an empty string when the text holds nothing but blanks, because begin then reaches end
// and the second loop does not run.
std::string KLNicknameFormController::trimmedNickname(const std::string& text) {
    std::size_t begin = 0, end = text.size(), length = 0;
    while (begin < end && nicknameIsBlank(nicknameDecode(text, begin, length))) begin += length;
    while (end > begin) {
        // UTF-8 can't be decoded backwards directly, so this steps back over continuation bytes
        // (10xxxxxx) to the character's first byte. For a full-width space, E3 80 80, it moves two
        // bytes back to E3.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!nicknameIsBlank(nicknameDecode(text, start, length))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// A non-empty text loses at least one code point on each call, which validateNickname's cutting
// loop relies on to end.
std::string KLNicknameFormController::withoutLastCharacter(const std::string& text) {
    std::vector<std::pair<std::size_t, char32_t>> points;
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        points.emplace_back(at, nicknameDecode(text, at, length));
    }
    std::size_t cut = points.size();
    // The zero-width joiner, the emoji variation selector and the five skin tones belong to the
    // character before them, so trailing ones go together with it. A thumb with a skin tone is two
    // code points and goes in one step.
    auto joiner = [](char32_t cp) { return cp == 0x200D || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF); };
    while (cut > 0 && joiner(points[cut - 1].second)) --cut;
    if (cut > 0) --cut;
    while (cut > 0 && points[cut - 1].second == 0x200D) cut = cut >= 2 ? cut - 2 : 0;
    // The comparison also covers an empty text, where points[0] does not exist.
    return cut < points.size() ? text.substr(0, points[cut].first) : text;
}

KLNicknameFormController::~KLNicknameFormController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

std::shared_ptr<UIButton> KLNicknameFormController::buildForm(const std::string& mainTitle, const SEL& action,
                                                              const SEL& changed) {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    nameField_ = KLAccountScene::makeField(CGRectMake(0, 15, width, 44), "请输入昵称", "nickname");
    content->addSubview(nameField_);
    // The 45 is three gaps of 15. At a width of 375 both buttons are 165 wide, the first from 15
    // to 180 and the second from 195 to 360.
    maleBtn_ = nicknameGenderButton("男", CGRectMake(15, 75, (width - 45) / 2, 40));
    femaleBtn_ = nicknameGenderButton("女", CGRectMake(30 + (width - 45) / 2, 75, (width - 45) / 2, 40));
    auto target = self<NSObject>();
    for (const auto& button : {maleBtn_, femaleBtn_}) {
        button->addTarget(target, SEL("changeGender:", &KLNicknameFormController::changeGender), UIControlEventTouchUpInside);
        content->addSubview(button);
    }
    auto main = KLAccountScene::makeMainButton(CGRectMake(15, 140, width - 30, 44), mainTitle);
    main->addTarget(target, action, UIControlEventTouchUpInside);
    main->layer()->setCornerRadius(4);
    content->addSubview(main);

    nameField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    nameField_->setDelegate(std::dynamic_pointer_cast<UITextFieldDelegate>(target));
    // Passing nameField_ as the object limits the subscription to this field, so typing in another
    // one does not trigger the rule. The destructor removes the observer.
    NSNotificationCenter::defaultCenter()->addObserver(target, changed, UITextFieldTextDidChangeNotification, nameField_);
    return main;
}

std::optional<bool> KLNicknameFormController::textFieldShouldChangeCharactersInRangeReplacementString(
    const UITextFieldRef& field, NSRange, const std::string&) {
    // Nothing from the emoji keyboard.
    auto mode = field ? field->textInputMode() : nullptr;
    // This looks at the keyboard, not at the text: an emoji pasted while another keyboard is
    // active gets through here and meets the typing rule afterwards.
    return !(mode && mode->primaryLanguage() == "emoji");
}

void KLNicknameFormController::applyTypingRule() {
    // Marked text is an unfinished input method composition, such as pinyin letters. Cutting it
    // would disturb the composition, and its length is not that of the final characters.
    if (!nameField_ || nameField_->markedTextRange()) return;
    const std::string text = nameField_->text();
    if (text.empty()) return;
    if (nicknameTooLong(text) || text.front() == ' ' || ApplicationUtils::stringContainsEmoji(text)) {
        // One character goes per change, so a long paste may still be over the limit afterwards;
        // validateNickname cuts the rest on submission.
        nameField_->setText(withoutLastCharacter(text));
    }
}

std::optional<bool> KLNicknameFormController::textFieldShouldReturn(const UITextFieldRef& field) {
    if (field) field->resignFirstResponder();
    return true;
}

void KLNicknameFormController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    if (nameField_) nameField_->resignFirstResponder();
    KLBaseController::touchesBegan(touches, event);
}

void KLNicknameFormController::changeGender(const std::shared_ptr<NSObject>& sender) {
    for (const auto& button : {maleBtn_, femaleBtn_}) {
        // Setting both buttons in one pass keeps at most one selected. A sender that is neither
        // button deselects both. The background is set by hand because only the title colour was
        // given per state.
        const bool chosen = sender.get() == button.get();
        button->setSelected(chosen);
        button->setBackgroundColor(chosen ? KLPalette::accent() : UIColor::whiteColor());
    }
}

// With no button selected this also gives 1, so call it after validateNickname has passed, which
// requires a choice.
int KLNicknameFormController::genderCode() const { return femaleBtn_->isSelected() ? 2 : 1; }

bool KLNicknameFormController::validateNickname(bool strictCharacters) {
    std::string name = trimmedNickname(nameField_->text());
    // The trimmed name goes back into the field before any check, so what the user sees is what is
    // judged, and it stays trimmed after a failure.
    nameField_->setText(name);
    if (name.empty()) {
        KLNotifyView::showMessage("昵称不能为空");
        nameField_->becomeFirstResponder();
        return false;
    }
    if (nicknameTooLong(name) || (strictCharacters && ApplicationUtils::hasSpecialChar(name))) {
        while (!name.empty() && nicknameTooLong(name)) name = withoutLastCharacter(name);
        nameField_->setText(name);
        nameField_->becomeFirstResponder();
        return false;
    }
    if (ApplicationUtils::stringContainsEmoji(name)) {
        KLNotifyView::showMessage("昵称仅支持汉字、中英文、数字、标点符号");
        nameField_->becomeFirstResponder();
        return false;
    }
    if (!maleBtn_->isSelected() && !femaleBtn_->isSelected()) {
        KLNotifyView::showMessage("阁下没填性别！");
        return false;
    }
    return true;
}

void KLNicknameFormController::saveThroughCurrentUser(const ValueDictionary& value, const std::string& property,
                                                      std::function<void()> saved) {
    // A weak reference, so a pending request does not keep a closed form alive. When the form is
    // gone by the time of the answer, neither a toast is shown nor saved run.
    std::weak_ptr<KLNicknameFormController> weak = weakSelf<KLNicknameFormController>();
    KLUser::currentUser()->setValueForProperty(
        Value(value), property, [weak, saved = std::move(saved)](const std::optional<std::string>& message) {
            auto self = weak.lock();
            if (!self) return;
            // The presence of a message marks failure, so even an empty one keeps the form open.
            if (message) {
                KLNotifyView::showMessage(*message);
                return;
            }
            self->dismissViewControllerAnimated(true);
            if (saved) saved();
        });
}
