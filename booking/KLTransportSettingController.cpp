/*
 * Builds the goods and consignee form in code, keeps its submit item in step with what is typed,
 * and writes the result back. viewDidLoad runs buildScene, initView and initData in that order,
 * since each step uses views or items the step before it created. Edits in the goods box, the two
 * text fields and the gender buttons all end in checkInfo, which reads the views and gender_
 * afresh. The text stays in the views until comit copies it into transportInfo_, a dictionary
 * shared with the caller, and tells the weakly held delegate.
 */
#include "booking/KLTransportSettingController.h"

#include <cmath>

#include "booking/KLBookingWebPages.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/KLMobilePhoneDetector.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextInput.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLTransportSettingController) {}

namespace {

// The constant exists so that its initializer runs during static initialization and registers the
// storyboard; its value is never read, hence maybe_unused.
[[maybe_unused]] const bool kTransportSettingStoryboardRegistered = [] {
    platform::registerStoryboard(kTransportSettingStoryboard)
        .scene("KLTransportSettingController", [] { return alloc<KLTransportSettingController>(); })
        .initialScene("KLTransportSettingController");
    return true;
}();

// The consignee box is two such rows, so it spans y 110 to 210, between the goods box ending at
// 100 and the agreement link at 225. Those positions are fixed numbers and must be moved by hand
// if this height changes.
constexpr CGFloat kConsigneeRowHeight = 50;

std::shared_ptr<UILabel> consigneeCaption(const std::string& text, const CGRect& frame) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(KLPalette::textMain());
    return label;
}

// The tag is the gender value itself: clickGenderBtn copies it into gender_, so the tags must
// match the 1 and 2 tested in setConsigneeGender, and 0 is taken for "not chosen".
std::shared_ptr<UIButton> genderButton(const std::string& title, long tag, const CGRect& frame) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initWithFrame(frame);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    button->setTag(tag);
    return button;
}

// The cast to a signed type lets the result be compared with the signed limits without mixing
// signedness.
std::int64_t transportLength(const std::string& text) { return static_cast<std::int64_t>(NSString::length(text)); }

}  // namespace

void KLTransportSettingController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    buildScene();
    initView();
    initData();
}

// The scene: the goods box, the consignee box (name with the two gender buttons, phone) and
// the agreement link under them.
void KLTransportSettingController::buildScene() {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    goodsNameView = alloc<UIView>();
    goodsNameView->initWithFrame(CGRectMake(0, 10, width, 90));
    goodsNameView->setBackgroundColor(UIColor::whiteColor());
    goodsNameView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    goodsNameInputView = alloc<KLMultiTextField>();
    goodsNameInputView->initWithFrame(CGRectMake(15, 5, width - 30, 80));
    goodsNameInputView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    goodsNameView->addSubview(goodsNameInputView);
    content->addSubview(goodsNameView);

    consigneeInfoView = alloc<UIView>();
    consigneeInfoView->initWithFrame(CGRectMake(0, 110, width, 2 * kConsigneeRowHeight));
    consigneeInfoView->setBackgroundColor(UIColor::whiteColor());
    consigneeInfoView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    consigneeInfoView->addSubview(consigneeCaption("收货人", CGRectMake(15, 0, 70, kConsigneeRowHeight)));
    consigneeNameTextField = alloc<UITextField>();
    // The 150 points kept free on the right hold the two gender buttons. With a width of 375 the
    // name field is 140 wide and ends at 225, where the first button starts; the second starts at
    // 295 and ends 10 points before the edge.
    consigneeNameTextField->initWithFrame(CGRectMake(85, 0, width - 85 - 150, kConsigneeRowHeight));
    consigneeNameTextField->setPlaceholder("收货人姓名");
    consigneeNameTextField->setFont(UIFont::systemFontOfSize(15));
    consigneeInfoView->addSubview(consigneeNameTextField);
    maleBtn = genderButton("先生", 1, CGRectMake(width - 150, 0, 70, kConsigneeRowHeight));
    femaleBtn = genderButton("女士", 2, CGRectMake(width - 80, 0, 70, kConsigneeRowHeight));
    consigneeInfoView->addSubview(maleBtn);
    consigneeInfoView->addSubview(femaleBtn);
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(15, kConsigneeRowHeight, width - 15, 0.5));
    line->setBackgroundColor(KLPalette::separator());
    consigneeInfoView->addSubview(line);
    consigneeInfoView->addSubview(consigneeCaption("手机号", CGRectMake(15, kConsigneeRowHeight, 70, kConsigneeRowHeight)));
    consigneePhoneTextField = alloc<UITextField>();
    consigneePhoneTextField->initWithFrame(CGRectMake(85, kConsigneeRowHeight, width - 100, kConsigneeRowHeight));
    consigneePhoneTextField->setPlaceholder("收货人手机号");
    consigneePhoneTextField->setFont(UIFont::systemFontOfSize(15));
    consigneePhoneTextField->setKeyboardType(UIKeyboardTypePhonePad);
    consigneeInfoView->addSubview(consigneePhoneTextField);
    content->addSubview(consigneeInfoView);

    ruleBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    ruleBtn->initWithFrame(CGRectMake((width - 200) / 2, 225, 200, 30));
    ruleBtn->setTitle("《物急送服务协议》", UIControlStateNormal);
    ruleBtn->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    ruleBtn->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    ruleBtn->addTarget(self(), SEL("clickRuleBtn:", &KLTransportSettingController::clickRuleBtn), UIControlEventTouchUpInside);
    content->addSubview(ruleBtn);
}

void KLTransportSettingController::initView() {
    contentView()->setBackgroundColor(KLPalette::pageBackground());
    setAutomaticallyAdjustsScrollViewInsets(false);
    goodsNameInputView->setBackgroundColor(UIColor::whiteColor());
    goodsNameInputView->setPlaceHolder("请写明您要寄出的物品");
    goodsNameInputView->setFont(UIFont::systemFontOfSize(15));
    goodsNameInputView->setPlaceHolderColor(KLPalette::textPlaceholder());
    goodsNameInputView->setTextColor(KLPalette::textSecondary());
    goodsNameInputView->setMaxTextLength(kMaxGoodsLength);
    goodsNameInputView->setDelegate(self<KLTransportSettingController>());
    // One handler serves both fields and tells them apart by comparing pointers.
    const SEL changed("textFieldDidChanged:", &KLTransportSettingController::textFieldDidChanged);
    consigneeNameTextField->addTarget(self(), changed, UIControlEventEditingChanged);
    consigneePhoneTextField->addTarget(self(), changed, UIControlEventEditingChanged);
    // The phone field is given a delegate here because it is the lower one, which the keyboard may
    // cover; the begin and end editing callbacks move the view for it.
    consigneePhoneTextField->setDelegate(self<KLTransportSettingController>());
    for (const auto& button : {maleBtn, femaleBtn}) {
        button->setImage(UIImage::imageNamed("b28_nochoice"), UIControlStateNormal);
        button->setImage(UIImage::imageNamed("b28_choice"), UIControlStateSelected);
        button->setTitleColor(KLPalette::accent(), UIControlStateSelected);
        button->setTitleColor(KLPalette::rgb(51, 51, 51), UIControlStateNormal);
        button->addTarget(self(), SEL("clickGenderBtn:", &KLTransportSettingController::clickGenderBtn), UIControlEventTouchUpInside);
    }
    // Preselects male before initData, so that the gender of an existing record can replace it.
    // This call also reaches checkInfo while submitItem_ is still null.
    clickGenderBtn(maleBtn);
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("closeView", &KLTransportSettingController::closeView));
    setTitle("物急送");
    submitItem_ = alloc<KLBarButtonItem>();
    submitItem_->initWithTitle("提交", KLBarButtonItem::kFilledStyle, self(), SEL("comit", &KLTransportSettingController::comit));
    setRightItem(submitItem_);
}

void KLTransportSettingController::initData() {
    if (transportInfo_) {
        auto text = [&](const char* key) {
            // A value that holds no string becomes empty text, which then fails the length check
            // instead of stopping the form from opening.
            const Value& value = (*transportInfo_)[key];
            return value.string() ? *value.string() : std::string();
        };
        goodsNameInputView->setText(text(kPkgDescKey));
        consigneeNameTextField->setText(text(kRecipientNameKey));
        // Set before setConsigneeGender, which takes the buttons' state from gender_.
        gender_ = (*transportInfo_)[kRecipientGenderKey].intValue();
        setConsigneeGender();
        consigneePhoneTextField->setText(text(kRecipientPhoneKey));
    }
    // Runs with or without a record, so the submit item also gets the right state for a form that
    // starts empty.
    checkInfo();
}

// Tests lengths and the gender only. A goods text of 10 units, a name of 2, gender 1 and a phone
// of 11 units enable the item; a phone of 10 disables it. Whether the 11 units form a mobile
// number is left to comit.
bool KLTransportSettingController::checkInfo() {
    const std::int64_t goods = transportLength(goodsNameInputView->text());
    const std::int64_t name = transportLength(consigneeNameTextField->text());
    const std::int64_t phone = transportLength(consigneePhoneTextField->text());
    const bool valid = goods >= 1 && goods <= kMaxGoodsLength && name >= 1 && name <= kMaxNameLength && gender_ != 0 &&
                       phone == kPhoneLength;
    // The item does not exist yet when initView preselects the gender, so this test is needed
    // during loading.
    if (submitItem_) submitItem_->setEnable(valid);
    return valid;
}

// Returns the message to show, or nullopt to go ahead. checkInfo already disables the item for
// gender 0, so this matters when comit is reached by another way than the enabled item.
std::optional<std::string> KLTransportSettingController::checkCommitInfo() const {
    if (gender_ == 0) return std::string("请选择性别");
    return std::nullopt;
}

// Both checks come before the first write, so a refused submission leaves the record as it was.
// The phone is tested first; if both fail, only its message appears.
void KLTransportSettingController::comit() {
    const std::string phone = consigneePhoneTextField->text();
    if (!KLMobilePhoneDetector::checkText(phone)) {
        KLNotifyView::showMessage("请输入正确的手机号");
        return;
    }
    if (auto refusal = checkCommitInfo()) {
        KLNotifyView::showMessage(*refusal);
        return;
    }
    // A caller's dictionary is changed in place, so whoever shares it sees the new values without
    // the delegate. A new one is made only when none was set, and it then reaches others through
    // the delegate or transportInfo().
    if (!transportInfo_) transportInfo_ = std::make_shared<ValueDictionary>();
    transportInfo_->set(kPkgDescKey, goodsNameInputView->text());
    transportInfo_->set(kRecipientNameKey, consigneeNameTextField->text());
    transportInfo_->set(kRecipientGenderKey, std::int64_t{gender_});
    transportInfo_->set(kRecipientPhoneKey, phone);
    // The delegate is called before closing, so it has the record when the dismissal starts. If it
    // is already gone, the record is still updated and the form still closes.
    if (auto d = delegate()) d->transportSetInfo(transportInfo_);
    closeView();
}

// Inside a navigation controller the dismissal goes to that controller, which takes the whole
// stack away; otherwise the form dismisses itself. Both the cancel item and comit end here.
void KLTransportSettingController::closeView() {
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
    else dismissViewControllerAnimated(true);
}

void KLTransportSettingController::clickGenderBtn(std::shared_ptr<UIButton> button) {
    if (!button) return;
    gender_ = static_cast<std::int32_t>(button->tag());
    setConsigneeGender();
    checkInfo();
}

// The buttons do not know of each other, so choosing one must clear the other explicitly.
void KLTransportSettingController::setConsigneeGender() {
    if (gender_ == 1) {
        maleBtn->setSelected(true);
        femaleBtn->setSelected(false);
    } else if (gender_ == 2) {
        maleBtn->setSelected(false);
        femaleBtn->setSelected(true);
    }
}

void KLTransportSettingController::clickRuleBtn() { loadWebView(KLBookingWebPages::address(kGoodsAgreementPage)); }

void KLTransportSettingController::loadWebView(const std::string& address) {
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    auto page = board ? board->instantiateInitialViewController() : nullptr;
    // The cast of a null pointer is null, so the single test below covers a missing storyboard, a
    // missing initial scene and a page of another class.
    auto web = std::dynamic_pointer_cast<KLWebViewController>(page);
    if (!web) return;
    // The address is set before the push, so the page already has it when it comes on screen.
    web->setWebUrl(address);
    if (auto navigation = navigationController()) navigation->pushViewController(web, true);
}

void KLTransportSettingController::textFieldDidChanged(std::shared_ptr<UITextField> field) {
    if (!field) return;
    const std::string text = field->text();
    if (field == consigneeNameTextField) {
        if (transportLength(text) > kMaxNameLength || NSString::hasPrefix(text, " ") || ApplicationUtils::stringContainsEmoji(text)) {
            // Takes back the character before the cursor instead of rewriting the text: a sixth
            // typed character makes the length 6, above 5, and is removed. If the name is still
            // too long afterwards, checkInfo below keeps the item disabled.
            field->deleteBackward();
        }
    } else if (field == consigneePhoneTextField) {
        // Dashes go before the cut. "123-4567-8901" has 13 units and becomes the full 11 digits;
        // cutting first would leave "123-4567-89", only 9 digits.
        std::string cleaned = NSString::stringByReplacingOccurrencesOfString(text, "-", "");
        cleaned = NSString::substringToIndex(cleaned, static_cast<NSUInteger>(kPhoneLength));
        cleaned = ApplicationUtils::stringByRemoveEmoji(cleaned);
        // Written back only when something was removed, so ordinary typing does not reset the
        // field's text.
        if (cleaned != text) field->setText(cleaned);
    }
    checkInfo();
}

void KLTransportSettingController::multiTextFieldDidChanged(const std::shared_ptr<KLMultiTextField>&) { checkInfo(); }

// Takes an absolute y, not a distance, so repeated calls do not add up and 0 restores the resting
// position. The frame change must stay between begin and commit to be animated.
void KLTransportSettingController::moveView(CGFloat y) {
    UIView::beginAnimations("ResizeForKeyboard");
    UIView::setAnimationDuration(0.3);
    CGRect frame = view()->frame();
    frame.origin.y = y;
    view()->setFrame(frame);
    UIView::commitAnimations();
}

void KLTransportSettingController::textFieldDidBeginEditing(const UITextFieldRef& field) {
    if (field != consigneePhoneTextField) return;
    auto root = view();
    // The field's frame is relative to the consignee box, so it is converted to the root view
    // before it is compared with the root's height.
    const CGRect inView = field->superview()->convertRectToView(field->frame(), root.get());
    // Measures how far the field's bottom lies below the top of a keyboard of fixed height. With a
    // root 480 high, 264 points stay visible; a bottom at 300 gives 36, and the view moves to y
    // -36. Truncation ignores an overlap of less than one point.
    const CGFloat overlap = std::trunc(inView.origin.y + inView.size.height - (root->frame().size.height - kKeyboardHeight));
    if (overlap >= 1) moveView(-overlap);
}

void KLTransportSettingController::textFieldDidEndEditing(const UITextFieldRef&) { moveView(0); }

void KLTransportSettingController::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    KLBaseController::touchesEnded(touches, event);
    // Ending editing closes the keyboard; for the phone field it also leads to
    // textFieldDidEndEditing, which moves the view back.
    view()->endEditing(true);
}
