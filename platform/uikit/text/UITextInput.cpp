/*
 * Keeps an input's text, selection and marked range in step while they are changed along two
 * paths. User edits (typing, composition, deletion, cut, paste) work out a UTF-16 range, a
 * replacement and the selection to leave behind, then hand them to performEdit, which asks the
 * subclass, applies the change and reports it. Changes made in code go through replaceAllText or
 * replaceRange, which neither ask nor report. On both paths storageDidChange runs only after text,
 * mark and selection are updated, so the hook sees a consistent state. Moving the selection alone
 * goes through setSelectedRange, and the focus functions at the end tie the input to the shared
 * keyboard controller.
 */
#include "platform/uikit/text/UITextInput.h"

#include <algorithm>
#include <limits>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/UIView.h"

bool UITextPosition::isEqual(const NSObject* other) const {
    // The cast gives null for a null pointer or for another class, so both compare as unequal
    // instead of failing.
    auto* p = dynamic_cast<const UITextPosition*>(other);
    return p && p->offset_ == offset_;
}

bool UITextRange::isEqual(const NSObject* other) const {
    auto* r = dynamic_cast<const UITextRange*>(other);
    return r && r->range_ == range_;
}

std::shared_ptr<UITextInputMode> UITextInputMode::currentInputMode() {
    // Each call builds a new object holding the language of that moment. Compare primaryLanguage
    // rather than pointers, and ask again after the keyboard switches.
    return alloc<UITextInputMode>(platform::KeyboardController::shared()->inputLanguage());
}

// Starting with an empty storage, and ignoring null in setStorage, keeps storage_ non-null, which
// the other methods rely on when they dereference it unchecked.
UITextInput::UITextInput() : storage_(alloc<NSMutableAttributedString>()) {}

UITextInput::~UITextInput() = default;

void UITextInput::setStorage(std::shared_ptr<NSMutableAttributedString> storage) {
    if (storage) storage_ = std::move(storage);
}

const std::u16string& UITextInput::text16() const { return storage_->utf16String(); }

bool UITextInput::hasText() const { return storage_->length() > 0; }

std::string UITextInput::text() const { return storage_->string(); }

void UITextInput::setText(const std::string& text) { replaceAllText(NSAttributedString(text, typingAttributesForEdit())); }

NSAttributedStringRef UITextInput::attributedText() const { return storage_->copy(); }

void UITextInput::setAttributedText(const NSAttributedStringRef& text) {
    replaceAllText(text ? *text : NSAttributedString());
}

// ---- Edits --------------------------------------------------------------------------------------

bool UITextInput::performEdit(EditKind kind, NSRange range, std::string_view replacement,
                              std::optional<NSRange> newMarked, NSRange newSelection) {
    // Clamped before asking, so that the delegate is shown a range that lies inside the current
    // text.
    range = platform::clampedRange(range, storage_->length());
    // An owned copy, because the delegate takes a std::string and the same text is needed again
    // after it has run.
    const std::string replacementText(replacement);
    // Only an explicit false stops the edit; nullopt lets it go ahead. The return comes before any
    // member is touched, so a refused edit leaves nothing to undo, and callers such as cut can
    // rely on the result.
    if (auto answer = askShouldChangeText(range, replacementText); answer && !*answer) return false;
    // The delegate may have changed the text while it was asked: keep the edit inside it.
    range = platform::clampedRange(range, storage_->length());
    storage_->replaceCharactersInRange(range, NSAttributedString(replacementText, typingAttributesForEdit()));
    const NSRange before = selection_;
    marked_ = newMarked;
    // The callers worked out the mark and the selection before the delegate was asked, so both are
    // fitted to the length the text has now.
    if (marked_) marked_ = platform::clampedRange(*marked_, storage_->length());
    selection_ = platform::clampedRange(newSelection, storage_->length());
    storageDidChange();
    // The flag compares the selection before and after. Committing a composition at {2,3} with the
    // caret already at 5 leaves {5,0} and reports false; typing over a selection {2,3} reports
    // true.
    reportTextChange(kind, before != selection_);
    return true;
}

void UITextInput::replaceAllText(const NSAttributedString& text) {
    storage_->setAttributedString(text);
    marked_.reset();
    selection_ = NSMakeRange(storage_->length(), 0);
    storageDidChange();
}

void UITextInput::insertText(std::string_view text) {
    // The caret is counted in UTF-16 units, not in the bytes of the view: committing two Chinese
    // characters over a mark at {2,3} puts it at 4, although they take six bytes in UTF-8.
    const NSUInteger length = platform::utf16Length(text);
    const NSRange range = marked_ ? *marked_ : selection_;
    performEdit(marked_ ? EditKind::Commit : EditKind::Typing, range, text, std::nullopt,
                NSMakeRange(range.location + length, 0));
}

void UITextInput::deleteBackward() {
    const std::string& whole = storage_->string();
    if (marked_) {
        // Composing: the input method takes back its last composed character.
        const std::string marked = NSString::substringWithRange(whole, *marked_);
        const NSUInteger markedLength = platform::utf16Length(marked);
        std::string shorter;
        if (markedLength > 0) {
            // Looking up the last unit finds the whole character it belongs to, so a surrogate
            // pair goes as one. When the last character goes, shorter is empty and setMarkedText
            // ends the composition.
            const NSRange last = NSString::rangeOfComposedCharacterSequenceAtIndex(marked, markedLength - 1);
            shorter = NSString::substringToIndex(marked, last.location);
        }
        setMarkedText(shorter, NSMakeRange(platform::utf16Length(shorter), 0));
        return;
    }
    NSRange range = selection_;
    if (range.length == 0) {
        if (range.location == 0) return;
        // The unit before the caret is widened to its whole character. With the caret at 5 after
        // an emoji stored in units 3 and 4, index 4 gives {3,2}, and the caret ends at 3.
        range = NSString::rangeOfComposedCharacterSequenceAtIndex(whole, range.location - 1);
    }
    performEdit(EditKind::Delete, range, {}, std::nullopt, NSMakeRange(range.location, 0));
}

void UITextInput::setMarkedText(std::string_view markedText, NSRange selectedRange) {
    const NSRange range = marked_ ? *marked_ : selection_;
    const NSUInteger length = platform::utf16Length(markedText);
    std::optional<NSRange> newMarked;
    if (length > 0) newMarked = NSMakeRange(range.location, length);
    // selectedRange counts from the start of the marked text, so it is limited to that text before
    // range.location is added. With three units marked at 4 and a selected range of {5,2}, at
    // becomes 3 and the length 0, which puts the caret at 7. Limiting at first also keeps length -
    // at from wrapping below zero.
    const NSUInteger at = std::min<NSUInteger>(selectedRange.location, length);
    const NSUInteger selectedLength = std::min<NSUInteger>(selectedRange.length, length - at);
    performEdit(EditKind::Marked, range, markedText, newMarked, NSMakeRange(range.location + at, selectedLength));
}

void UITextInput::unmarkText() {
    if (!marked_) return;
    const NSRange range = *marked_;
    const std::string committed = NSString::substringWithRange(storage_->string(), range);
    // Replaces the marked text with itself so that the delegate can still answer. On a refusal
    // marked_ stays set and the composition goes on; otherwise the caret moves to the end of the
    // committed text, wherever it stood inside it.
    performEdit(EditKind::Commit, range, committed, std::nullopt, NSMakeRange(range.end(), 0));
}

UITextRangeRef UITextInput::markedTextRange() const {
    return marked_ ? UITextRange::withRange(*marked_) : nullptr;
}

// ---- Edit menu commands -------------------------------------------------------------------------

std::optional<bool> UITextInput::canPerformEditAction(const std::string& name) const {
    const bool selected = selection_.length > 0;
    const bool editable = acceptsKeyboardEdits();
    if (name == "copy:") return selected && !secureTextEntry_;
    if (name == "cut:") return selected && !secureTextEntry_ && editable;
    if (name == "delete:") return selected && editable;
    if (name == "paste:") {
        // The pasteboard may hold no text, so the result is tested before it is dereferenced.
        // paste relies on this test for its own dereference.
        const auto text = UIPasteboard::generalPasteboard()->string();
        return editable && text && !text->empty();
    }
    if (name == "select:") return hasText() && !selected;
    if (name == "selectAll:") return hasText() && selection_.length < storage_->length();
    return std::nullopt;
}

void UITextInput::copy(const std::shared_ptr<NSObject>&) {
    if (!canPerformEditAction("copy:").value_or(false)) return;
    UIPasteboard::generalPasteboard()->setString(NSString::substringWithRange(storage_->string(), selection_));
}

void UITextInput::cut(const std::shared_ptr<NSObject>&) {
    if (!canPerformEditAction("cut:").value_or(false)) return;
    // Range and text are saved first, because a successful edit overwrites selection_ and removes
    // the text from the storage.
    const NSRange range = selection_;
    const std::string text = NSString::substringWithRange(storage_->string(), range);
    // Refused by the delegate: the text stays and so does the pasteboard.
    if (performEdit(EditKind::Cut, range, {}, std::nullopt, NSMakeRange(range.location, 0))) {
        UIPasteboard::generalPasteboard()->setString(text);
    }
}

void UITextInput::paste(const std::shared_ptr<NSObject>&) {
    if (!canPerformEditAction("paste:").value_or(false)) return;
    const std::string text = *UIPasteboard::generalPasteboard()->string();
    const NSRange range = marked_ ? *marked_ : selection_;
    performEdit(EditKind::Paste, range, text, std::nullopt,
                NSMakeRange(range.location + platform::utf16Length(text), 0));
}

void UITextInput::deleteSelection(const std::shared_ptr<NSObject>&) {
    if (!canPerformEditAction("delete:").value_or(false)) return;
    performEdit(EditKind::Delete, selection_, {}, std::nullopt, NSMakeRange(selection_.location, 0));
}

void UITextInput::selectAll(const std::shared_ptr<NSObject>&) {
    // Repeating the command is harmless: setSelectedRange returns early when the whole text is
    // already selected.
    if (!hasText()) return;
    setSelectedRange(NSMakeRange(0, storage_->length()));
}

void UITextInput::select(const std::shared_ptr<NSObject>&) {
    if (!hasText()) return;
    const std::u16string& text = storage_->utf16String();
    const auto length = static_cast<int32_t>(text.size());
    const auto caret = static_cast<int32_t>(std::min<NSUInteger>(selection_.location, text.size()));
    // The word the caret touches (the one before it at a word's end); white space or
    // punctuation alone selects the character before the caret.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    NSRange word = NSMakeRange(caret, 0);
    if (U_SUCCESS(status) && words) {
        // Wraps the storage's UTF-16 buffer without copying it, and the iterator reads through it.
        // The text must not change, nor the iterator be used, once this block is left.
        const icu::UnicodeString u(false, reinterpret_cast<const UChar*>(text.data()), length);
        words->setText(u);
        // The unit after the caret is tried before the one in front of it. In "hello world" with
        // the caret at 5, probe 5 finds the space, which is no word; probe 4 finds the boundaries
        // 0 and 5 and selects {0,5}.
        for (const int32_t probe : {caret, caret - 1}) {
            // Skips the unit after the caret at the end of the text and the unit before it at the
            // start.
            if (probe < 0 || probe >= length) continue;
            const int32_t end = words->following(probe);
            // The status describes the piece that ends at the boundary just returned.
            const bool isWord = words->getRuleStatus() != UBRK_WORD_NONE;
            // Stepping back from the end gives the start of the same piece. It has to follow
            // getRuleStatus, since moving the iterator changes the status.
            const int32_t start = words->previous();
            if (isWord && start <= probe && end > probe) {
                word = NSMakeRange(static_cast<NSUInteger>(start), static_cast<NSUInteger>(end - start));
                break;
            }
        }
    }
    // Also taken when the break iterator could not be created. At caret 0 with no word after it,
    // the range stays empty and the selection collapses to the caret.
    if (word.length == 0 && caret > 0) word = NSString::rangeOfComposedCharacterSequenceAtIndex(storage_->string(), caret - 1);
    setSelectedRange(word);
}

// ---- Positions and selection --------------------------------------------------------------------

UITextPositionRef UITextInput::beginningOfDocument() const { return alloc<UITextPosition>(0); }

UITextPositionRef UITextInput::endOfDocument() const { return alloc<UITextPosition>(storage_->length()); }

UITextPositionRef UITextInput::positionFromPosition(const UITextPositionRef& position, NSInteger offset) const {
    // Offsets near the ends of the integers must not wrap around into the text.
    if (!position || position->offset() > NSUInteger(std::numeric_limits<NSInteger>::max())) return nullptr;
    NSInteger target = 0;
    // Both operands are signed so that a negative offset can move back; from position 3, an offset
    // of -4 gives -1 and so nullptr. A target equal to the length is accepted, being the end of
    // the document.
    if (__builtin_add_overflow(static_cast<NSInteger>(position->offset()), offset, &target)) return nullptr;
    if (target < 0 || target > static_cast<NSInteger>(storage_->length())) return nullptr;
    return alloc<UITextPosition>(static_cast<NSUInteger>(target));
}

NSInteger UITextInput::offsetFromPosition(const UITextPositionRef& from, const UITextPositionRef& to) const {
    if (!from || !to) return 0;
    // Signed, so going from 7 to 2 gives -5. A null position gives 0, the same as two equal
    // positions.
    return static_cast<NSInteger>(to->offset()) - static_cast<NSInteger>(from->offset());
}

NSComparisonResult UITextInput::comparePosition(const UITextPositionRef& a, const UITextPositionRef& b) const {
    // A null position counts as the start of the text, so two nulls compare as the same.
    const NSUInteger x = a ? a->offset() : 0;
    const NSUInteger y = b ? b->offset() : 0;
    return x < y ? NSOrderedAscending : (x > y ? NSOrderedDescending : NSOrderedSame);
}

UITextRangeRef UITextInput::textRangeFromPosition(const UITextPositionRef& from, const UITextPositionRef& to) const {
    if (!from || !to) return nullptr;
    // Sorting the ends keeps b - a from wrapping: 6 and 2 in either order give {2,4}. The clamp
    // covers positions made while the text was longer.
    const NSUInteger a = std::min(from->offset(), to->offset());
    const NSUInteger b = std::max(from->offset(), to->offset());
    return UITextRange::withRange(platform::clampedRange(NSMakeRange(a, b - a), storage_->length()));
}

std::string UITextInput::textInRange(const UITextRangeRef& range) const {
    if (!range) return {};
    return NSString::substringWithRange(storage_->string(), platform::clampedRange(range->range(), storage_->length()));
}

void UITextInput::replaceRange(const UITextRangeRef& range, std::string_view text) {
    if (!range) return;
    const NSRange r = platform::clampedRange(range->range(), storage_->length());
    storage_->replaceCharactersInRange(r, NSAttributedString(text, typingAttributesForEdit()));
    marked_.reset();
    // Puts the caret right after the new text: replacing {2,3} with two units leaves it at 4. The
    // previous selection is not kept, even if it lay outside the range.
    selection_ = platform::clampedRange(NSMakeRange(r.location + platform::utf16Length(text), 0), storage_->length());
    storageDidChange();
}

UITextRangeRef UITextInput::selectedTextRange() const { return UITextRange::withRange(selection_); }

void UITextInput::setSelectedTextRange(const UITextRangeRef& range) {
    if (range) setSelectedRange(range->range());
}

NSRange UITextInput::clampedSelection(NSRange range) const {
    range = platform::clampedRange(range, storage_->length());
    const std::string& whole = storage_->string();
    const NSUInteger length = storage_->length();
    // Never inside a composed character: the start moves back, the end forward.
    NSUInteger start = range.location;
    NSUInteger end = range.end();
    // In a four-unit text of a letter, an emoji and a letter, {2,1} starts inside the emoji and
    // becomes {1,2}. At the end of the text there is no character to look up, so that start is
    // left as it is.
    if (start < length) start = NSString::rangeOfComposedCharacterSequenceAtIndex(whole, start).location;
    // A caret must stay empty, so it only moves back; the end is not widened.
    if (range.length == 0) return NSMakeRange(start, 0);
    if (end > 0 && end < length) {
        const NSRange around = NSString::rangeOfComposedCharacterSequenceAtIndex(whole, end);
        // An end on a character boundary stays, since the lookup then starts exactly there. In the
        // same four-unit text, {0,2} ends inside the emoji and grows to {0,3}.
        if (around.location != end) end = around.end();
    }
    return NSMakeRange(start, end - start);
}

void UITextInput::setSelectedRange(NSRange range) {
    const NSRange clamped = clampedSelection(range);
    // Compared after clamping, so a request that lands on the current selection triggers no redraw
    // and no report.
    if (clamped == selection_) return;
    selection_ = clamped;
    // The text is unchanged here, but the hook also lets the view redraw its selection. The marked
    // range is left alone, so moving the caret does not end a composition.
    storageDidChange();
    reportSelectionChange();
}

// ---- Focus and the keyboard ---------------------------------------------------------------------

bool UITextInput::takeFocusWithKeyboard(const std::function<bool()>& take, const std::function<void()>& began) {
    UIResponder& responder = inputResponder();
    auto keyboard = platform::KeyboardController::shared();
    // Opened before take runs, since that is when the previous input resigns. The matching end
    // call below is reached whether or not focus was taken.
    keyboard->beginFocusTransfer();
    const bool result = take();
    if (result) {
        began();
        // The began callbacks may have given the focus away again, so the role is checked once
        // more before the keyboard is attached to this input.
        if (responder.isFirstResponder()) {
            keyboard->inputDidBecomeFirstResponder(responder.self<UIResponder>(), responder.inputView(),
                                                   responder.inputAccessoryView());
        }
    }
    keyboard->endFocusTransfer();
    return result;
}

void UITextInput::gaveUpFocus() {
    // Cleared directly instead of through unmarkText, so the delegate is not asked and cannot
    // refuse while the focus is leaving.
    marked_.reset();
    platform::KeyboardController::shared()->inputDidResignFirstResponder(inputResponder().self<UIResponder>());
}

void UITextInput::reloadKeyboardViews() {
    UIResponder& responder = inputResponder();
    // Nothing needs storing for later: takeFocusWithKeyboard reads both views afresh when the
    // input gains focus.
    if (!responder.isFirstResponder()) return;
    platform::KeyboardController::shared()->inputViewsChanged(responder.self<UIResponder>(), responder.inputView(),
                                                              responder.inputAccessoryView());
}
