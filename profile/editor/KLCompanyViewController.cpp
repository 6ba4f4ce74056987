/*
 * Lets the user edit one company name and hands it back through a weakly held delegate.
 * viewDidLoad copies companyName_ into the text box once, so the name has to be set before the
 * view loads. Edits then live in the box alone: comit reads, checks and passes them on, and
 * companyName_ keeps its old value. Both comit and back leave through
 * ProfileFieldScreens::dismiss.
 */
#include "profile/editor/KLCompanyViewController.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLCompanyViewController) {}

void KLCompanyViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("公司");
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("back", &KLCompanyViewController::back));
    saveItem_ = alloc<KLBarButtonItem>();
    saveItem_->initWithTitle("保存", KLBarButtonItem::kFilledStyle, self(), SEL("comit", &KLCompanyViewController::comit));
    // textViewDidChange enables the item and nothing here disables it again, so typing a letter
    // and deleting it still leaves saving possible.
    saveItem_->setEnable(false);
    setRightItem(saveItem_);

    inputView_ = alloc<KLTextInputView>();
    inputView_->initWithFrame(CGRectMake(10, 15, content->bounds().size.width - 20, 60));
    inputView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    inputView_->setText(companyName_);
    inputView_->setPlaceHolder("请输入");
    inputView_->setMaxTextNumber(kMaxCompanyLength);
    inputView_->layer()->setCornerRadius(3);
    inputView_->setClipsToBounds(true);
    inputView_->layer()->setBorderWidth(1);
    inputView_->layer()->setBorderColor(KLPalette::separator()->CGColor());
    inputView_->setBackgroundColor(UIColor::whiteColor());
    inputView_->setInputDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self<UIViewController>()));
    inputView_->textInputView()->setAccessibilityIdentifier("company");
    content->addSubview(inputView_);
}

void KLCompanyViewController::textViewDidChange(const UITextViewRef&) {
    if (saveItem_) saveItem_->setEnable(true);
}

void KLCompanyViewController::comit() {
    const std::string text = inputView_ ? inputView_->text() : companyName_;
    // Length is tested before emoji, in UTF-16 units rather than bytes: eight emoji of two units
    // each make 16, above 15, and get the length message.
    if (NSString::length(text) > kMaxCompanyLength) {
        KLNotifyView::showMessage("你输入的内容过长，不能超过15个字符哦");
        return;
    }
    if (ApplicationUtils::stringContainsEmoji(text)) {
        KLNotifyView::showMessage("昵称仅支持汉字、中英文、数字、标点符号");
        return;
    }
    // If the delegate is already gone, the name is dropped and the screen still closes.
    if (auto d = delegate()) d->comitBtnClickReturnCompany(text);
    ProfileFieldScreens::dismiss(self<UIViewController>());
}

void KLCompanyViewController::back() {
    contentView()->endEditing(true);
    ProfileFieldScreens::dismiss(self<UIViewController>());
}
