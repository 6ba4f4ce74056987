/*
 * Fits the height of a text input to its text. The setters for text, font, insets and line counts,
 * and the inner view's change callback, all end up in refreshHeight, which measures the inner
 * view, clamps the result to the cached line limits, resizes this view and places the text view
 * and placeholder. When something that affects the limits changes, updateLineHeights has to run
 * before refreshHeight. Editing callbacks from the inner view are passed on to a delegate that is
 * held weakly.
 */
#include "platform/uikit/extras/GrowingTextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/NSTextContainer.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(GrowingTextView) {}

void GrowingTextView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    build();
}

void GrowingTextView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    build();
}

void GrowingTextView::build() {
    textView_ = alloc<UITextView>();
    textView_->initWithFrame(CGRectMake(0, 0, frame().size.width, frame().size.height));
    textView_->setScrollEnabled(false);
    textView_->setBackgroundColor(UIColor::clearColor());
    textView_->setFont(UIFont::systemFontOfSize(13));
    textView_->setDelegate(self<GrowingTextView>());
    addSubview(textView_);

    placeholderLabel_ = alloc<UILabel>();
    placeholderLabel_->initWithFrame(CGRectZero);
    placeholderLabel_->setTextColor(UIColor::colorWithWhite(0.7, 1));
    placeholderLabel_->setFont(textView_->font());
    placeholderLabel_->setUserInteractionEnabled(false);
    addSubview(placeholderLabel_);

    // The limits come first: both start at 0, so refreshHeight would otherwise clamp every fitted
    // height to 0.
    updateLineHeights();
    refreshHeight();
}

// Fits a temporary text view with the inner view's width, font and text inset, holding one short
// character per line; 3 lines are measured as "|\n|\n|".
CGFloat GrowingTextView::heightOfLines(int lines) const {
    // Measured as the inner view lays out text, so fonts and insets agree.
    auto probe = alloc<UITextView>();
    probe->initWithFrame(CGRectMake(0, 0, std::max<CGFloat>(textView_->frame().size.width, 1), 100));
    probe->setScrollEnabled(false);
    probe->setFont(textView_->font());
    probe->setTextContainerInset(textView_->textContainerInset());
    std::string text = "|";
    for (int i = 1; i < lines; ++i) text += "\n|";
    probe->setText(text);
    return probe->sizeThatFits(CGSizeMake(probe->frame().size.width, 1e6)).height;
}

void GrowingTextView::updateLineHeights() {
    minHeight_ = heightOfLines(std::max(minLines_, 1));
    // The outer max keeps the upper limit from falling below the lower one, which std::clamp in
    // refreshHeight requires.
    maxHeight_ = std::max(minHeight_, heightOfLines(std::max(maxLines_, minLines_)));
}

void GrowingTextView::setMinNumberOfLines(int lines) {
    minLines_ = std::max(lines, 1);
    // The minimum wins over the maximum: a minimum of 5 with a maximum of 3 makes both 5.
    if (maxLines_ < minLines_) maxLines_ = minLines_;
    updateLineHeights();
    refreshHeight();
}

void GrowingTextView::setMaxNumberOfLines(int lines) {
    // A maximum below the minimum is raised to it, so 1 with a minimum of 2 becomes 2.
    maxLines_ = std::max(lines, minLines_);
    updateLineHeights();
    refreshHeight();
}

void GrowingTextView::setContentInset(const UIEdgeInsets& inset) {
    contentInset_ = inset;
    // Placed first, because the inset changes the inner width at which both the line limits and
    // the text are measured.
    placeInnerViews();
    updateLineHeights();
    refreshHeight();
}

void GrowingTextView::setFont(UIFontRef font) {
    textView_->setFont(font);
    placeholderLabel_->setFont(font);
    updateLineHeights();
    refreshHeight();
}

void GrowingTextView::setPlaceholder(const std::string& text) {
    placeholder_ = text;
    placeholderLabel_->setText(text);
    updatePlaceholder();
}

bool GrowingTextView::isPlaceholderShown() const { return !placeholderLabel_->isHidden(); }

void GrowingTextView::updatePlaceholder() {
    placeholderLabel_->setHidden(placeholder_.empty() || textView_->hasText() || hasMarkedText());
}

void GrowingTextView::setText(const std::string& text) {
    textView_->setText(text);
    refreshHeight();
    updatePlaceholder();
    // Told last, once height and placeholder are settled, and even when the text is the same as
    // before. A delegate that calls setText from this callback needs a condition to end the
    // recursion.
    if (auto delegate = delegate_.lock()) delegate->growingTextViewDidChange(self<GrowingTextView>());
}

void GrowingTextView::placeInnerViews() {
    const CGRect bounds = this->bounds();
    const CGRect inner = CGRectMake(contentInset_.left, contentInset_.top,
                                    std::max<CGFloat>(bounds.size.width - contentInset_.left - contentInset_.right, 0),
                                    std::max<CGFloat>(bounds.size.height - contentInset_.top - contentInset_.bottom, 0));
    textView_->setFrame(inner);
    const UIEdgeInsets textInset = textView_->textContainerInset();
    const CGFloat padding = textView_->textContainer()->lineFragmentPadding();
    const CGFloat lineHeight = textView_->font() ? std::ceil(textView_->font()->lineHeight()) : 16;
    // The label starts where the first line's text does, past the content inset, text inset and
    // fragment padding. Padding counts twice in the width, once for each side.
    placeholderLabel_->setFrame(CGRectMake(inner.origin.x + textInset.left + padding, inner.origin.y + textInset.top,
                                           std::max<CGFloat>(inner.size.width - textInset.left - textInset.right - 2 * padding, 0),
                                           lineHeight));
}

void GrowingTextView::refreshHeight() {
    // Before build has run there is no inner view to measure.
    if (!textView_) return;
    const CGFloat width = textView_->frame().size.width;
    // The large height leaves the fit bounded by the width alone, so the full text height comes
    // back and can be compared with the maximum.
    const CGFloat fitted = textView_->sizeThatFits(CGSizeMake(width, 1e6)).height;
    const CGFloat target = std::clamp(fitted, minHeight_, maxHeight_);
    // Scrolls only once the text is taller than the maximum.
    textView_->setScrollEnabled(fitted > maxHeight_);
    const CGFloat oldHeight = frame().size.height;
    const CGFloat newHeight = target + contentInset_.top + contentInset_.bottom;
    // Differences under half a point count as none: going from 36 to 36.3 keeps 36 and makes no
    // delegate call, but the inner views are still placed.
    if (std::abs(newHeight - oldHeight) < 0.5) {
        placeInnerViews();
        return;
    }
    auto me = self<GrowingTextView>();
    if (auto delegate = delegate_.lock()) delegate->growingTextViewWillChangeHeightFromTo(me, oldHeight, newHeight);
    // Read again after the delegate call, which may have moved this view; just the height is
    // replaced.
    CGRect frame = this->frame();
    frame.size.height = newHeight;
    UIView::setFrame(frame);
    placeInnerViews();
    // The weak reference is locked anew, since the delegate may have been replaced or released
    // during the first call.
    if (auto delegate = delegate_.lock()) delegate->growingTextViewDidChangeHeight(me, newHeight);
}

void GrowingTextView::layoutSubviews() {
    UIView::layoutSubviews();
    // Places the inner views without refitting the height.
    placeInnerViews();
}

std::optional<bool> GrowingTextView::textViewShouldChangeTextInRangeReplacementText(const UITextViewRef&, NSRange range,
                                                                                   const std::string& text) {
    if (auto delegate = delegate_.lock())
        return delegate->growingTextViewShouldChangeTextInRangeReplacementText(self<GrowingTextView>(), range, text);
    // The same answer as a delegate that doesn't override the question.
    return std::nullopt;
}

void GrowingTextView::textViewDidChange(const UITextViewRef&) {
    refreshHeight();
    updatePlaceholder();
    if (auto delegate = delegate_.lock()) delegate->growingTextViewDidChange(self<GrowingTextView>());
}

void GrowingTextView::textViewDidBeginEditing(const UITextViewRef&) {
    if (auto delegate = delegate_.lock()) delegate->growingTextViewDidBeginEditing(self<GrowingTextView>());
}

void GrowingTextView::textViewDidEndEditing(const UITextViewRef&) {
    if (auto delegate = delegate_.lock()) delegate->growingTextViewDidEndEditing(self<GrowingTextView>());
}
