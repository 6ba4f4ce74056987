/*
 * Builds the cell's views in code under its nib name and then serves as the delegate of its text
 * view. An edit is first accepted or refused in the should-change method; textViewDidChange then
 * trims the text, updates the counter and tells the cell's own delegate. The outlets are weak, so
 * the view tree keeps the views alive and the handlers that use an outlet check it first.
 */
#include "ui/KLTextViewTableViewCell.h"

#include "platform/foundation/text/NSString.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"

namespace {

// Takes a level from 0 to 255: 51 becomes 0.2 in each channel.
UIColorRef textViewCellGrey(CGFloat white) { return UIColor::colorWithRed(white / 255, white / 255, white / 255, 1); }

// A white box with the text view, the placeholder over its first line, and the counter and
// the limit at its bottom right.
[[maybe_unused]] const bool kKLTextViewCellNibRegistered = [] {
    platform::registerNib(KLTextViewTableViewCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLTextViewTableViewCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 150));
        auto box = alloc<UIView>();
        box->initFromNib(CGRectMake(0, 0, 375, 150));
        box->setBackgroundColor(UIColor::whiteColor());
        box->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        auto text = alloc<UITextView>();
        text->initFromNib(CGRectMake(10, 8, 355, 110));
        text->setFont(UIFont::systemFontOfSize(15));
        text->setTextColor(textViewCellGrey(51));
        // Grows with the box and keeps the 32 points below it free for the counter row.
        text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        auto placeholder = alloc<UILabel>();
        placeholder->initFromNib(CGRectMake(15, 16, 345, 20));
        placeholder->setFont(UIFont::systemFontOfSize(15));
        placeholder->setTextColor(textViewCellGrey(179));
        // The label lies over the text view, so touches have to pass through it for a tap there to
        // start editing.
        placeholder->setUserInteractionEnabled(false);
        auto current = alloc<UILabel>();
        current->initFromNib(CGRectMake(255, 122, 60, 20));
        current->setFont(UIFont::systemFontOfSize(13));
        current->setTextColor(textViewCellGrey(179));
        // Right-aligned so that the number ends at x = 315, where the limit label begins, and the
        // two read as one, such as "12/500".
        current->setTextAlignment(NSTextAlignmentRight);
        current->setText("0");
        current->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
        auto limit = alloc<UILabel>();
        limit->initFromNib(CGRectMake(315, 122, 45, 20));
        limit->setFont(UIFont::systemFontOfSize(13));
        limit->setTextColor(textViewCellGrey(179));
        // Fixed text that has to be changed together with kMaxLength.
        limit->setText("/500");
        limit->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
        box->addSubview(text);
        box->addSubview(placeholder);
        box->addSubview(current);
        box->addSubview(limit);
        cell->contentView()->addSubview(box);
        // The setters keep only weak references, so the box must already be in the cell and its
        // parts in the box to outlive this function.
        cell->setView(box);
        cell->setTextView(text);
        cell->setTextViewPlaceholder(placeholder);
        cell->setCurrentNumLabel(current);
        cell->setMaxNumLabel(limit);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

// The text view outlet has to be set by now, otherwise the handlers below are not connected.
void KLTextViewTableViewCell::awakeFromNib() {
    if (auto text = textView()) text->setDelegate(self<KLTextViewTableViewCell>());
}

void KLTextViewTableViewCell::textViewDidBeginEditing(const UITextViewRef&) {
    if (auto placeholder = textViewPlaceholder()) placeholder->setHidden(true);
}

void KLTextViewTableViewCell::textViewDidEndEditing(const UITextViewRef& textView) {
    // Editing hides the placeholder even while the box is empty, so it comes back here only if
    // nothing was typed.
    if (auto placeholder = textViewPlaceholder()) placeholder->setHidden(!textView->text().empty());
}

std::optional<bool> KLTextViewTableViewCell::textViewShouldChangeTextInRangeReplacementText(
    const UITextViewRef& textView, NSRange, const std::string& text) {
    // Matches a replacement that is just a line break, as the return key sends; pasted text with
    // breaks inside it goes through.
    if (text == "\n") {
        textView->resignFirstResponder();
        return false;
    }
    return true;
}

void KLTextViewTableViewCell::textViewDidChange(const UITextViewRef& textView) {
    // Marked text is input still being composed, such as pinyin. Replacing the text now would
    // break the composition, so the cut waits for a change without marked text, and the counter
    // may pass 500 until then.
    const bool composing = textView->markedTextRange() && !textView->markedTextRange()->isEmpty();
    if (!composing && NSString::length(textView->text()) > kMaxLength) {
        // Whole characters only: half an emoji would be corrupt text.
        textView->setText(platform::prefixOfComposedSequences(textView->text(), kMaxLength));
    }
    // Reads the text again after the cut: a paste of 520 plain letters shows 500, while a two-unit
    // emoji across the limit leaves 499.
    if (auto counter = currentNumLabel()) counter->setText(std::to_string(NSString::length(textView->text())));
    // Comes last so that the delegate sees the text already trimmed.
    if (auto delegate = textViewCellDelegate()) delegate->textViewDidChange(textView);
}
