/*
 * Runs the signature editing screen between its cancel and save buttons. viewDidLoad builds the
 * panel from the stored signature, the panel reports changes that enable saving, and comit checks
 * the length before handing the text to the delegate and closing.
 */
#include "profile/editor/KLSelfSignViewController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "profile/editor/KLSelfSignView.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLSelfSignViewController) {}

void KLSelfSignViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("个性签名");
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("back", &KLSelfSignViewController::back));
    saveItem_ = alloc<KLBarButtonItem>();
    saveItem_->initWithTitle("保存", KLBarButtonItem::kFilledStyle, self(), SEL("comit", &KLSelfSignViewController::comit));
    saveItem_->setEnable(false);
    setRightItem(saveItem_);
    inputView_ = alloc<KLSelfSignView>();
    // The stored signature is read here once; calling setSignatureStr after the view has loaded
    // does not change the text on screen.
    inputView_->initWithCustomSign(signatureStr_);
    CGRect frame = inputView_->frame();
    frame.size.width = content->bounds().size.width;
    inputView_->setFrame(frame);
    // The delegate interface is a sibling base of UIViewController, so a dynamic cast is needed to
    // cross over. The panel holds it weakly, which avoids a cycle with the controller that owns
    // the panel.
    inputView_->setDelegate(std::dynamic_pointer_cast<KLSelfSignViewDelegate>(self<UIViewController>()));
    content->addSubview(inputView_);
}

void KLSelfSignViewController::textDidChangeWithNewText(const std::string&) { updateNavigationRightBtnState(); }

// The new text is not compared with the stored one, so typing a letter and deleting it again still
// leaves saving enabled.
void KLSelfSignViewController::updateNavigationRightBtnState() {
    if (saveItem_) saveItem_->setEnable(true);
}

void KLSelfSignViewController::comit() {
    const std::string text = inputView_ ? inputView_->backview()->text() : signatureStr_;
    // Exactly 40 passes and 41 is refused. An emoji of two UTF-16 units counts twice, so 21 of
    // them make 42 and are too long. Keep this limit, the panel's kMaxSignLength and the number in
    // the message equal.
    if (NSString::length(text) > kMaxSignatureLength) {
        KLNotifyView::showMessage("你输入的内容过长，不能超过40个字符哦");
        return;
    }
    // The delegate gets the text before the screen closes. If it no longer exists, the text is
    // dropped and the screen closes all the same.
    if (auto d = delegate()) d->comitBtnClickReturnSignature(text);
    ProfileFieldScreens::dismiss(self<UIViewController>());
}

void KLSelfSignViewController::back() {
    contentView()->endEditing(true);
    ProfileFieldScreens::dismiss(self<UIViewController>());
}
