#include "shell/session/KLCreateAccountController.h"

#include "core/api/NSString+Encoding.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/session/KLAuth.h"
#include "shell/session/KLCheckCodeController.h"
#include "shell/session/KLUser.h"
#include "social/friends/KLFriendManger.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLCreateAccountController) { cls.property("checkCode", &Self::checkCode, &Self::setCheckCode); }

namespace {

// The code point starting at `at` and its length in bytes (a broken sequence counts as one byte).
char32_t createAccountDecode(const std::string& text, std::size_t at, std::size_t& length) {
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

bool createAccountIsBlank(char32_t cp) {
    return cp == 0x09 || cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// The text without its last character (a joined emoji sequence counts as one).
std::string createAccountDropLast(const std::string& text) {
    std::vector<std::pair<std::size_t, char32_t>> points;
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        points.emplace_back(at, createAccountDecode(text, at, length));
    }
    std::size_t cut = points.size();
    auto joiner = [](char32_t cp) { return cp == 0x200D || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF); };
    while (cut > 0 && joiner(points[cut - 1].second)) --cut;
    if (cut > 0) --cut;
    while (cut > 0 && points[cut - 1].second == 0x200D) cut = cut >= 2 ? cut - 2 : 0;
    return cut < points.size() ? text.substr(0, points[cut].first) : text;
}

std::shared_ptr<UIButton> createAccountGenderButton(const std::string& title, const CGRect& frame) {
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

std::string KLCreateAccountController::trimmedNickname(const std::string& text) {
    std::size_t begin = 0, end = text.size(), length = 0;
    while (begin < end && createAccountIsBlank(createAccountDecode(text, begin, length))) begin += length;
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!createAccountIsBlank(createAccountDecode(text, start, length))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

KLCreateAccountController::~KLCreateAccountController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void KLCreateAccountController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    navigationItem()->setTitle("完善资料");
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    nameField_ = KLAccountScene::makeField(CGRectMake(0, 15, width, 44), "请输入昵称", "nickname");
    content->addSubview(nameField_);
    maleBtn_ = createAccountGenderButton("男", CGRectMake(15, 75, (width - 45) / 2, 40));
    femaleBtn_ = createAccountGenderButton("女", CGRectMake(30 + (width - 45) / 2, 75, (width - 45) / 2, 40));
    auto target = self<NSObject>();
    for (const auto& button : {maleBtn_, femaleBtn_}) {
        button->addTarget(target, SEL("changeGender:", &KLCreateAccountController::changeGender), UIControlEventTouchUpInside);
        content->addSubview(button);
    }
    saveBtn_ = KLAccountScene::makeMainButton(CGRectMake(15, 140, width - 30, 44), "保存");
    saveBtn_->addTarget(target, SEL("save:", &KLCreateAccountController::save), UIControlEventTouchUpInside);
    content->addSubview(saveBtn_);

    saveBtn_->layer()->setCornerRadius(4);
    nameField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    nameField_->setDelegate(std::dynamic_pointer_cast<UITextFieldDelegate>(target));
    NSNotificationCenter::defaultCenter()->addObserver(target,
                                                       SEL("textFieldChanged:", &KLCreateAccountController::textFieldChanged),
                                                       UITextFieldTextDidChangeNotification, nameField_);
}

std::optional<bool> KLCreateAccountController::textFieldShouldChangeCharactersInRangeReplacementString(
    const UITextFieldRef& field, NSRange, const std::string&) {
    // Nothing from the emoji keyboard.
    if (auto mode = field ? field->textInputMode() : nullptr; mode && mode->primaryLanguage() == "emoji") return false;
    return true;
}

void KLCreateAccountController::textFieldChanged(const std::shared_ptr<NSNotification>&) {
    if (nameField_->markedTextRange()) return;
    const std::string text = nameField_->text();
    if (text.empty()) return;
    if (NSString_Encoding::encodingLength(text) > kNicknameMaxBytes || text.front() == ' ' ||
        ApplicationUtils::stringContainsEmoji(text)) {
        nameField_->setText(createAccountDropLast(text));
    }
}

std::optional<bool> KLCreateAccountController::textFieldShouldReturn(const UITextFieldRef& field) {
    if (field) field->resignFirstResponder();
    return true;
}

void KLCreateAccountController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    nameField_->resignFirstResponder();
    KLBaseController::touchesBegan(touches, event);
}

void KLCreateAccountController::changeGender(const std::shared_ptr<NSObject>& sender) {
    maleBtn_->setSelected(false);
    femaleBtn_->setSelected(false);
    for (const auto& button : {maleBtn_, femaleBtn_}) {
        if (sender.get() == button.get()) {
            button->setSelected(true);
            button->setBackgroundColor(KLPalette::accent());
        } else {
            button->setBackgroundColor(UIColor::whiteColor());
        }
    }
}

bool KLCreateAccountController::validateInputs() {
    std::string name = trimmedNickname(nameField_->text());
    nameField_->setText(name);
    if (name.empty()) {
        KLNotifyView::showMessage("昵称不能为空");
        nameField_->becomeFirstResponder();
        return false;
    }
    if (NSString_Encoding::encodingLength(name) > kNicknameMaxBytes) {
        while (!name.empty() && NSString_Encoding::encodingLength(name) > kNicknameMaxBytes) name = createAccountDropLast(name);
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

void KLCreateAccountController::save() {
    if (!validateInputs()) return;
    const int gender = femaleBtn_->isSelected() ? 2 : 1;
    ValueDictionary value;
    value.set("user_id", KLUser::currentUser()->valueForProperty("cid"));
    value.set("nick_name", nameField_->text());
    value.set("gender", std::to_string(gender));
    std::weak_ptr<KLCreateAccountController> weak = weakSelf<KLCreateAccountController>();
    KLUser::currentUser()->setValueForProperty(Value(value), "userInfo", [weak](const std::optional<std::string>& message) {
        auto self = weak.lock();
        if (!self) return;
        if (message) {
            KLNotifyView::showMessage(*message);
            return;
        }
        self->dismissViewControllerAnimated(true);
        KLFriendManger::getServerMyFriendsListToLocal();
    });
}

void KLCreateAccountController::goBack() {
    std::weak_ptr<KLCreateAccountController> weak = weakSelf<KLCreateAccountController>();
    KLAuth::logoutCompletion([weak](const std::optional<std::string>& message) {
        auto self = weak.lock();
        if (!self) return;
        if (message) {
            KLNotifyView::showMessage(*message);
            return;
        }
        if (auto navigation = self->navigationController()) navigation->popToRootViewControllerAnimated(true);
    });
}
