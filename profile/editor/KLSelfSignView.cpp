/*
 * Lays out the signature text box and forwards its edits. The owner calls initWithCustomSign once
 * and then sets the delegate; from there each change in the box travels through textViewDidChange
 * to that delegate. The stored sign is only the starting text and does not follow the typing, so
 * the current text has to be read from the box.
 */
#include "profile/editor/KLSelfSignView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLSelfSignView) {}

void KLSelfSignView::initWithCustomSign(const std::string& sign) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    initWithFrame(CGRectMake(0, 0, width, 150));
    setBackgroundColor(KLPalette::pageBackground());
    // An empty argument does not clear the member: a text given earlier through setSign is then
    // used as the starting text.
    if (!sign.empty()) sign_ = sign;
    backview_ = alloc<KLTextInputView>();
    backview_->initWithFrame(CGRectMake(10, 15, width - 20, 120));
    backview_->setText(sign_);
    backview_->setPlaceHolder("请输入");
    backview_->setMaxTextNumber(kMaxSignLength);
    backview_->layer()->setCornerRadius(3);
    backview_->setClipsToBounds(true);
    backview_->layer()->setBorderWidth(1);
    backview_->layer()->setBorderColor(KLPalette::separator()->CGColor());
    backview_->setBackgroundColor(UIColor::whiteColor());
    // Attached last, so this view is not yet the box's input delegate while the starting text is
    // being set.
    backview_->setInputDelegate(self<KLSelfSignView>());
    addSubview(backview_);
}

void KLSelfSignView::textViewDidChange(const UITextViewRef&) {
    if (auto d = delegate()) d->textDidChangeWithNewText(backview_ ? backview_->text() : std::string());
}

void KLSelfSignView::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    UIView::touchesEnded(touches, event);
    endEditing(true);
}
