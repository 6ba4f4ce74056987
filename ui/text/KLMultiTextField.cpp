/*
 * A multi-line input made of a text view, a placeholder over it, a length counter and a button
 * that ends editing. Both initialisers go through build, which creates the subviews the other
 * methods use without null checks. User edits arrive in textViewDidChange, which trims the text to
 * the limit, refreshes placeholder and counter, then tells the delegate. A maximum of zero or less
 * means no limit. The correcting_ flag keeps the field's own deletions from being handled as new
 * edits.
 */
#include "ui/text/KLMultiTextField.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"
#include "ui/text/KLTextCounter.h"

KELO_CLASS(KLMultiTextField) {}

namespace {

constexpr double kMultiTextFieldFade = 0.5;

}  // namespace

void KLMultiTextField::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    build();
}

void KLMultiTextField::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    build();
}

// Must run before any accessor, since they all dereference the subviews made here. The views are
// added to the field before the constraints are built, because constraints need a common ancestor.
void KLMultiTextField::build() {
    setBackgroundColor(UIColor::whiteColor());
    auto me = self<UIView>();

    textView_ = alloc<UITextView>();
    textView_->initWithFrame(CGRectZero);
    textView_->setTextContainerInset(UIEdgeInsetsMake(5, 5, 5, 5));
    textView_->setDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(me));
    addSubview(textView_);

    placeHolderLabel_ = alloc<UILabel>();
    placeHolderLabel_->initWithFrame(CGRectZero);
    placeHolderLabel_->setNumberOfLines(0);
    placeHolderLabel_->setFont(textView_->font());
    placeHolderLabel_->setTextColor(KLPalette::textPlaceholder());
    // The label lies on top of the text view, so touches must pass through it for a tap on the
    // placeholder to start editing.
    placeHolderLabel_->setUserInteractionEnabled(false);
    addSubview(placeHolderLabel_);

    lengthLabel_ = alloc<UILabel>();
    lengthLabel_->initWithFrame(CGRectZero);
    lengthLabel_->setTextColor(KLPalette::textPlaceholder());
    lengthLabel_->setFont(UIFont::systemFontOfSize(13));
    lengthLabel_->setHidden(true);
    addSubview(lengthLabel_);

    controlButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    controlButton_->setTitle("收起", UIControlStateNormal);
    controlButton_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    controlButton_->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    controlButton_->setHidden(true);
    // The field owns the button and the button owns this action, so a strong capture would form a
    // cycle and keep the field alive.
    std::weak_ptr<KLMultiTextField> weak = weakSelf<KLMultiTextField>();
    controlButton_->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto field = weak.lock()) field->endEditingAction();
        },
        UIControlEventTouchUpInside);
    addSubview(controlButton_);

    cb::make(lengthLabel_, [&](cb::Maker& m) {
        m.trailing().equalTo(me).offset(-10);
        m.bottom().equalTo(me).offset(-5);
    });
    // The text view ends above the counter, not at the field's bottom. A hidden view still takes
    // part in layout, so this strip stays reserved when no limit is set.
    cb::make(textView_, [&](cb::Maker& m) {
        m.top().left().right().equalTo(me);
        m.bottom().equalTo(cb::attr(lengthLabel_).top()).offset(-5);
    });
    // Lines the placeholder up with the typed text: the container inset of 5 plus the text view's
    // usual line padding of 5 gives 10 at the left, and the inset alone gives 5 at the top.
    cb::make(placeHolderLabel_, [&](cb::Maker& m) {
        m.left().equalTo(me).offset(10);
        m.right().equalTo(me).offset(-10);
        m.top().equalTo(me).offset(5);
    });
    cb::make(controlButton_, [&](cb::Maker& m) {
        m.left().equalTo(me).offset(10);
        m.centerY().equalTo(lengthLabel_);
    });
}

void KLMultiTextField::setText(const std::string& text) {
    textView_->setText(text);
    updatePlaceholder();
    updateCounter();
}

std::string KLMultiTextField::text() const { return textView_->text(); }

void KLMultiTextField::setMaxTextLength(std::int64_t max) {
    maxTextLength_ = max;
    lengthLabel_->setHidden(max <= 0);
    updateCounter();
}

std::string KLMultiTextField::placeHolder() const { return placeHolderLabel_->text(); }
void KLMultiTextField::setPlaceHolder(const std::string& placeHolder) { placeHolderLabel_->setText(placeHolder); }
UIColorRef KLMultiTextField::placeHolderColor() const { return placeHolderLabel_->textColor(); }
void KLMultiTextField::setPlaceHolderColor(UIColorRef color) { placeHolderLabel_->setTextColor(std::move(color)); }
UIColorRef KLMultiTextField::textColor() const { return textView_->textColor(); }
void KLMultiTextField::setTextColor(UIColorRef color) { textView_->setTextColor(std::move(color)); }
UIFontRef KLMultiTextField::font() const { return textView_->font(); }

void KLMultiTextField::setFont(UIFontRef font) {
    // The font is copied here and moved only in the next line. In the other order the text view
    // would receive an emptied reference.
    textView_->setFont(font);
    placeHolderLabel_->setFont(std::move(font));
}

void KLMultiTextField::endEditingAction() { endEditing(true); }

void KLMultiTextField::updatePlaceholder() { placeHolderLabel_->setHidden(!textView_->text().empty()); }

void KLMultiTextField::updateCounter() {
    // Counts by NSString length, not by the bytes of the std::string, so it agrees with the limit
    // checks and with selection offsets.
    const auto length = static_cast<std::int64_t>(NSString::length(textView_->text()));
    lengthLabel_->setAttributedText(
        KLTextCounter::counterText(length, KLPalette::accent(), maxTextLength_, lengthLabel_->textColor()));
}

// Removes the surplus just before the caret, where pasted text ends. Call it only when the text
// exceeds a positive limit: the excess is unsigned and would wrap to a huge number otherwise. With
// a limit of 10, a length of 13 and the caret at 8, start moves back to 5, characters 5 to 7 go,
// and the caret ends at 5.
void KLMultiTextField::cutToMaximumBeforeCaret() {
    const std::string text = textView_->text();
    const auto excess = static_cast<NSUInteger>(static_cast<std::int64_t>(NSString::length(text)) - maxTextLength_);
    const NSUInteger caret = textView_->selectedRange().location;
    NSUInteger start = caret;
    while (caret - start < excess && start > 0) {
        // Steps over whole composed sequences so that an emoji is never split. This can remove
        // slightly more than the excess.
        start = NSString::rangeOfComposedCharacterSequenceAtIndex(text, start - 1).location;
    }
    // Not enough before the caret (it was not at the paste's end): the rest from the end.
    std::string cut = NSString::stringByReplacingCharactersInRange(text, NSMakeRange(start, caret - start), "");
    // With a limit of 10, a length of 13 and the caret at 2, only two characters can go before it,
    // leaving 11. The end is then cut back to 10.
    if (static_cast<std::int64_t>(NSString::length(cut)) > maxTextLength_) {
        cut = platform::prefixOfComposedSequences(cut, static_cast<NSUInteger>(maxTextLength_));
    }
    textView_->setText(cut);
    // Replacing the text loses the caret, so it is put back where the cut began, held within the
    // shortened text.
    textView_->setSelectedRange(NSMakeRange(std::min<NSUInteger>(start, NSString::length(cut)), 0));
}

void KLMultiTextField::textViewDidChange(const UITextViewRef&) {
    if (correcting_) return;  // the field's own deletion: already checked
    updatePlaceholder();
    if (maxTextLength_ > 0) {
        const std::string text = textView_->text();
        const bool forbiddenEmoji = !emojiEnable_ && ApplicationUtils::stringContainsEmoji(text);
        const auto length = static_cast<std::int64_t>(NSString::length(text));
        correcting_ = true;
        // With a limit of 10, a length of 12 or more takes the bulk cut, while 11 needs just one
        // backspace at the caret.
        if (length > maxTextLength_ + 1) {
            cutToMaximumBeforeCaret();
        } else if (length > maxTextLength_ || forbiddenEmoji || NSString::hasPrefix(text, " ")) {
            textView_->deleteBackward();
        }
        correcting_ = false;
        // A repeat is needed because the deletion can empty the text. A space typed into an empty
        // field hides the placeholder above, then is deleted again, and the nested change call
        // returns before updating anything.
        updatePlaceholder();
        updateCounter();
    }
    // Comes last, so the delegate reads the corrected text and hears of one change, not of the
    // deletion as well.
    if (auto d = delegate()) d->multiTextFieldDidChanged(self<KLMultiTextField>());
}

void KLMultiTextField::textViewDidBeginEditing(const UITextViewRef&) {
    if (!keyboardControlEnable_) return;
    // The button is shown at zero alpha first, since a hidden view would not be seen fading in.
    // The animation holds the button itself, not the field.
    controlButton_->setHidden(false);
    controlButton_->setAlpha(0);
    auto button = controlButton_;
    UIView::animateWithDuration(kMultiTextFieldFade, [button] { button->setAlpha(1); });
}

void KLMultiTextField::textViewDidEndEditing(const UITextViewRef&) {
    if (!keyboardControlEnable_) return;
    // Starts the fade from full alpha even if the fade-in has not finished.
    controlButton_->setAlpha(1);
    auto button = controlButton_;
    UIView::animateWithDuration(
        kMultiTextFieldFade, [button] { button->setAlpha(0); },
        [button](bool finished) {
            if (finished) button->setHidden(true);  // not when editing began again meanwhile
        });
}
