/*
 * Lays a text view over a placeholder label, puts a counter below it, and keeps both labels in
 * step with the text. An edit meets the change question first, then textViewDidChange, which
 * refreshes the counter and the placeholder before the input delegate is called. setText does the
 * same refresh itself. Both initialisers run initViews, which must come before the text, the
 * placeholder or the maximum is set, because it makes the three subviews.
 */
#include "ui/text/KLTextInputView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"
#include "ui/text/KLTextCounter.h"

KELO_CLASS(KLTextInputView) {}

void KLTextInputView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    initViews();
}

void KLTextInputView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    initViews();
}

void KLTextInputView::initViews() {
    layer()->setCornerRadius(4);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(KLPalette::textPlaceholder()->colorWithAlphaComponent(0.2)->CGColor());

    placeholderLabel_ = alloc<UILabel>();
    placeholderLabel_->initWithFrame(CGRectZero);
    placeholderLabel_->setFont(UIFont::systemFontOfSize(15));
    placeholderLabel_->setNumberOfLines(0);
    placeholderLabel_->setTextColor(KLPalette::textPlaceholder());
    // Added before the text view, so it lies beneath it and shows through that view's clear
    // background.
    addSubview(placeholderLabel_);

    textInputView_ = alloc<UITextView>();
    textInputView_->initWithFrame(CGRectZero);
    textInputView_->setTextContainerInset(UIEdgeInsetsMake(5, 5, 5, 5));
    textInputView_->setFont(UIFont::systemFontOfSize(15));
    textInputView_->setTextColor(KLPalette::rgb(22, 22, 22));
    textInputView_->setBackgroundColor(UIColor::clearColor());
    // UITextViewDelegate is a second base beside UIView, so the UIView pointer needs a dynamic
    // cast to reach it.
    textInputView_->setDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self<UIView>()));
    addSubview(textInputView_);

    textNumberlabel_ = alloc<UILabel>();
    textNumberlabel_->initWithFrame(CGRectZero);
    textNumberlabel_->setTextColor(KLPalette::textPlaceholder());
    addSubview(textNumberlabel_);

    setNeedsUpdateConstraints();
    updateConstraintsIfNeeded();
}

void KLTextInputView::updateConstraints() {
    auto me = self<UIView>();
    cb::update(placeholderLabel_, [&](cb::Maker& m) {
        // 10 is where the text itself starts: the text container inset of 5 plus the usual line
        // fragment padding of 5. The top has only the inset.
        m.leading().equalTo(me).offset(10);
        m.trailing().equalTo(me).offset(-10);
        m.top().equalTo(me).offset(5);
    });
    cb::update(textInputView_, [&](cb::Maker& m) {
        m.leading().trailing().top().equalTo(me);
        // The 20 points left free at the bottom make room for the counter.
        m.bottom().equalTo(me).offset(-20);
    });
    cb::update(textNumberlabel_, [&](cb::Maker& m) {
        m.trailing().equalTo(me).offset(-10);
        m.bottom().equalTo(me).offset(-5);
    });
    UIView::updateConstraints();
}

std::string KLTextInputView::placeHolder() const { return placeholderLabel_->text(); }

void KLTextInputView::setPlaceHolder(const std::string& placeHolder) {
    placeholderLabel_->setText(placeHolder);
    placeholderLabel_->sizeToFit();
}

void KLTextInputView::setMaxTextNumber(std::int64_t max) {
    maxTextNumber_ = max;
    refreshTextLength();
}

std::string KLTextInputView::text() const { return textInputView_->text(); }

void KLTextInputView::setText(const std::string& text) {
    textInputView_->setText(text);
    refreshTextLength();
    placeholderLabel_->setHidden(!text.empty());
}

bool KLTextInputView::isFirstResponder() const { return textInputView_->isFirstResponder(); }
bool KLTextInputView::becomeFirstResponder() { return textInputView_->becomeFirstResponder(); }
bool KLTextInputView::resignFirstResponder() { return textInputView_->resignFirstResponder(); }

// A length equal to the maximum is still within it: with a maximum of 10, 10 keeps the accent
// colour and 11 turns red.
void KLTextInputView::refreshTextLength() {
    const auto length = static_cast<std::int64_t>(NSString::length(textInputView_->text()));
    textNumberlabel_->setAttributedText(KLTextCounter::counterText(
        length, length > maxTextNumber_ ? UIColor::redColor() : KLPalette::accent(), maxTextNumber_,
        textNumberlabel_->textColor()));
}

void KLTextInputView::textViewDidChange(const UITextViewRef& textView) {
    refreshTextLength();
    placeholderLabel_->setHidden(!textInputView_->text().empty());
    if (auto delegate = inputDelegate()) delegate->textViewDidChange(textView);
}

std::optional<bool> KLTextInputView::textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView,
                                                                                   NSRange range,
                                                                                   const std::string& text) {
    const NSUInteger end = NSString::length(textView->text());
    // A change is judged by where it starts: in "abc" the end is 3, so a space at 0 or 3 is
    // refused and one at 1 passes. Blank text replacing a selection that starts at 0 is refused
    // too, while "a " pasted at the end passes, since trimming leaves "a".
    const bool atAnEnd = range.location == 0 || range.location == end;
    const bool blank = !text.empty() &&
                       NSString::stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet()).empty();
    if (atAnEnd && blank) return false;
    if (auto delegate = inputDelegate()) {
        // An empty answer means the delegate has no opinion, and the change is allowed. A refusal
        // above returns earlier, so the delegate can't overrule it.
        if (auto answer = delegate->textViewShouldChangeTextInRangeReplacementText(textView, range, text)) return answer;
    }
    return true;
}
