/*
 * Builds the box for a free-text reason and reacts to typing in it. A builder registered during
 * static initialisation lays out the subviews and makes the box the text view's delegate, so the
 * callbacks below drive the placeholder and the count through showState. The upper limit is
 * applied after a change has landed in the text view. The minimum length is left to the caller,
 * which reads text() when the reason is submitted.
 */
#include "trip/riding/KLCancelInputView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLCancelInputView) {}

namespace {

// 375 x 130: a bordered box with the text view, its placeholder and the count at the corner.
[[maybe_unused]] const bool kCancelInputNibRegistered = [] {
    // The constant exists for this side effect: inputBox() later finds the builder under the same
    // name.
    platform::registerNib(KLCancelInputView::kNibName, [](const id&, const ValueDictionary&) {
        auto view = alloc<KLCancelInputView>();
        view->initFromNib(CGRectMake(0, 0, 375, 130));
        view->setBackgroundColor(KLPalette::pageBackground());
        auto back = alloc<UIView>();
        back->initFromNib(CGRectMake(15, 10, 345, 110));
        back->setBackgroundColor(UIColor::whiteColor());
        back->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto text = alloc<UITextView>();
        text->initFromNib(CGRectMake(5, 5, 335, 80));
        text->setFont(UIFont::systemFontOfSize(14));
        text->setTextColor(KLPalette::textMain());
        text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto hold = alloc<UILabel>();
        hold->initFromNib(CGRectMake(10, 12, 320, 18));
        hold->setText("请输入取消理由（至少10个字）");
        hold->setFont(UIFont::systemFontOfSize(14));
        hold->setTextColor(KLPalette::textPlaceholder());
        auto num = alloc<UILabel>();
        num->initFromNib(CGRectMake(285, 88, 50, 16));
        num->setText("0");
        num->setFont(UIFont::systemFontOfSize(12));
        num->setTextColor(KLPalette::textPlaceholder());
        num->setTextAlignment(NSTextAlignmentRight);
        // Keeps the count at the right edge: on a 414 point screen the box grows by 39, so x moves
        // from 285 to 324 and the 10 point gap stays.
        num->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        back->addSubview(text);
        back->addSubview(hold);
        back->addSubview(num);
        view->addSubview(back);
        // The outlets are weak, so the view tree built above is what keeps the subviews alive once
        // this builder returns.
        KLCancelInputView::Outlets o;
        o.backView = back;
        o.inputView = text;
        o.numLabel = num;
        o.holdLabel = hold;
        view->setOutlets(o);
        text->setDelegate(view);
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLCancelInputView> KLCancelInputView::inputBox() { return loadLastNibObject<KLCancelInputView>(kNibName); }

std::string KLCancelInputView::text() const {
    auto view = textView();
    return view ? view->text() : std::string();
}

void KLCancelInputView::awakeFromNib() {
    UIView::awakeFromNib();
    // Only the width follows the screen; the height stays 130, and the flexible masks pass the
    // extra width on.
    CGRect frame = this->frame();
    frame.size.width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(frame);
    if (auto back = backView()) {
        back->layer()->setCornerRadius(5);
        back->layer()->setBorderWidth(0.5);
        back->layer()->setBorderColor(KLPalette::separator()->CGColor());
    }
}

void KLCancelInputView::showState(const UITextViewRef& textView, bool editing) {
    // Focus alone hides the placeholder, even over an empty box; it returns when editing ends
    // without text.
    if (auto hold = holdLabel()) hold->setHidden(editing || textView->hasText());
    // Counted in UTF-16 units like the limit, so an emoji outside the basic plane adds 2.
    if (auto num = numLabel()) num->setText(NSString::stringWithFormat("%lu", static_cast<unsigned long>(platform::utf16Length(textView->text()))));
}

void KLCancelInputView::textViewDidBeginEditing(const UITextViewRef& textView) { showState(textView, true); }

void KLCancelInputView::textViewDidEndEditing(const UITextViewRef& textView) { showState(textView, false); }

void KLCancelInputView::textViewDidChange(const UITextViewRef& textView) {
    // Mid-composition the text is not final: cut only what was committed.
    if (!textView->markedTextRange() && platform::utf16Length(textView->text()) > kMaxLength) {
        // A text of 43 units keeps its first 40, and the count then reads 40.
        textView->setText(NSString::substringToIndex(textView->text(), kMaxLength));
        textView->resignFirstResponder();
    }
    // Focus is read again here because the cut above may just have given it up.
    showState(textView, textView->isFirstResponder());
}

std::optional<bool> KLCancelInputView::textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView, NSRange,
                                                                                      const std::string& text) {
    // Returning false keeps the line feed out of the text.
    if (text == "\n") {
        textView->resignFirstResponder();
        return false;
    }
    return true;
}
