#pragma once
// What text fields and text views share: the keyboard traits, positions and ranges in the
// text, marked (input-method) text, and the one edit pipeline every user edit goes through.
//
// Edit pipeline. Typed text, a marked-text update, a composition commit, a deletion, a paste
// and the clear button are all edits of a UTF-16 range with a replacement text:
//   1. the input's delegate is asked whether the range should change to the replacement
//      (no answer counts as YES). While it is asked, markedTextRange still describes the
//      composition as it stands before the edit (nil for the first key of a composition);
//   2. NO: text, selection and composition stay as they were;
//   3. YES: the text changes, the selection and the composition move, then the input reports
//      the change (a text field: EditingChanged, a text view: textViewDidChange:), then the
//      text-did-change notification is posted.
// A commit (insertText while composing, unmarkText) replaces the marked range with the
// committed text through the same path. Setting the text in code asks nobody and posts
// nothing. deleteBackward takes the selection, else the composed character before the caret
// (a surrogate pair, a ZWJ emoji, a letter with its marks), else, while composing, the last
// composed character of the marked text; with nothing before the caret nothing is asked.
//
// Edit menu commands (the standard edit actions, through the responder chain): copy puts the
// selected text on the general pasteboard; cut copies it, then deletes it through the
// pipeline; paste inserts the pasteboard's text at the selection (or over the composition)
// through the pipeline; delete removes the selection through the pipeline; select takes the
// word at the caret, selectAll the whole text. canPerformAction answers for each one whether
// it applies now: copy and cut need a selection and no secure entry, cut, paste and delete an
// input that takes edits, paste a text on the pasteboard, select and selectAll some text not
// selected yet.
//
// Return key: with enablesReturnKeyAutomatically the keyboard's return key is disabled while
// the input is empty, and pressing it does nothing.
//
// Indices, lengths and ranges are UTF-16 units.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/controls/UIMenuController.h"

class NSMutableAttributedString;
class NSAttributedString;
using NSAttributedStringRef = std::shared_ptr<NSAttributedString>;
class UIView;
class UIResponder;

enum UIKeyboardType {
    UIKeyboardTypeDefault,
    UIKeyboardTypeASCIICapable,
    UIKeyboardTypeNumbersAndPunctuation,
    UIKeyboardTypeURL,
    UIKeyboardTypeNumberPad,
    UIKeyboardTypePhonePad,
    UIKeyboardTypeNamePhonePad,
    UIKeyboardTypeEmailAddress,
    UIKeyboardTypeDecimalPad,
    UIKeyboardTypeTwitter,
    UIKeyboardTypeWebSearch,
};

enum UIReturnKeyType {
    UIReturnKeyDefault,
    UIReturnKeyGo,
    UIReturnKeyGoogle,
    UIReturnKeyJoin,
    UIReturnKeyNext,
    UIReturnKeyRoute,
    UIReturnKeySearch,
    UIReturnKeySend,
    UIReturnKeyYahoo,
    UIReturnKeyDone,
    UIReturnKeyEmergencyCall,
    UIReturnKeyContinue,
};

enum UITextAutocapitalizationType {
    UITextAutocapitalizationTypeNone,
    UITextAutocapitalizationTypeWords,
    UITextAutocapitalizationTypeSentences,
    UITextAutocapitalizationTypeAllCharacters,
};

enum UITextAutocorrectionType {
    UITextAutocorrectionTypeDefault,
    UITextAutocorrectionTypeNo,
    UITextAutocorrectionTypeYes,
};

enum UIKeyboardAppearance {
    UIKeyboardAppearanceDefault,
    UIKeyboardAppearanceDark,
    UIKeyboardAppearanceLight,
};

// A place between two UTF-16 units of the text.
class UITextPosition : public NSObject {
public:
    explicit UITextPosition(NSUInteger offset) : offset_(offset) {}
    NSUInteger offset() const { return offset_; }
    using NSObject::isEqual;
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override { return std::hash<NSUInteger>()(offset_); }

private:
    NSUInteger offset_;
};
using UITextPositionRef = std::shared_ptr<UITextPosition>;

class UITextRange : public NSObject {
public:
    explicit UITextRange(NSRange range) : range_(range) {}
    static std::shared_ptr<UITextRange> withRange(NSRange range) { return alloc<UITextRange>(range); }
    UITextPositionRef start() const { return alloc<UITextPosition>(range_.location); }
    UITextPositionRef end() const { return alloc<UITextPosition>(range_.end()); }
    bool isEmpty() const { return range_.length == 0; }
    NSRange range() const { return range_; }
    using NSObject::isEqual;
    bool isEqual(const NSObject* other) const override;

private:
    NSRange range_;
};
using UITextRangeRef = std::shared_ptr<UITextRange>;

// The keyboard's input mode; its language is the keyboard controller's (tests switch it).
class UITextInputMode : public NSObject {
public:
    explicit UITextInputMode(std::string language) : language_(std::move(language)) {}
    // "zh-Hans", "en-US", "emoji", ...
    const std::string& primaryLanguage() const { return language_; }
    static std::shared_ptr<UITextInputMode> currentInputMode();

private:
    std::string language_;
};

// Posted when the keyboard's language changes (object nil).
inline constexpr const char* UITextInputCurrentInputModeDidChangeNotification =
    "UITextInputCurrentInputModeDidChangeNotification";

// The traits and the text input protocol, with the edit pipeline. Adopted next to a view
// class: `class UITextField : public UIControl, public UITextInput`.
class UITextInput : public UIResponderStandardEditActions {
public:
    virtual ~UITextInput();

    // ---- Keyboard traits (recorded; the keyboard reads them) ----
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType t) { returnKeyType_ = t; }
    bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
    void setEnablesReturnKeyAutomatically(bool on) { enablesReturnKeyAutomatically_ = on; }
    UITextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(UITextAutocapitalizationType t) { autocapitalization_ = t; }
    UITextAutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(UITextAutocorrectionType t) { autocorrection_ = t; }
    UIKeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
    void setKeyboardAppearance(UIKeyboardAppearance a) { keyboardAppearance_ = a; }
    bool isSecureTextEntry() const { return secureTextEntry_; }
    virtual void setSecureTextEntry(bool on) { secureTextEntry_ = on; }
    // Whether the keyboard's return key can be pressed now (see the top).
    bool isReturnKeyEnabled() const { return !enablesReturnKeyAutomatically_ || hasText(); }

    // ---- Text ----
    // Never nil: an empty input has "".
    std::string text() const;
    // In code: no delegate question, no event, no notification; a composition ends and the
    // caret goes to the end. The text takes the input's own attributes.
    void setText(const std::string& text);
    NSAttributedStringRef attributedText() const;
    void setAttributedText(const NSAttributedStringRef& text);

    // ---- Key input (the keyboard and the driver type through these) ----
    bool hasText() const;
    // Inserts at the selection, or commits the composition with this text.
    virtual void insertText(std::string_view text);
    virtual void deleteBackward();

    // ---- Marked text ----
    // nil while nothing is composing.
    UITextRangeRef markedTextRange() const;
    // Replaces the composition (or the selection, to start one) with the marked text; the
    // selected range is relative to it. An empty text ends the composition.
    virtual void setMarkedText(std::string_view markedText, NSRange selectedRange);
    // Commits the composition as it is.
    virtual void unmarkText();

    // ---- Positions, ranges, selection ----
    UITextPositionRef beginningOfDocument() const;
    UITextPositionRef endOfDocument() const;
    // nullptr when the result would leave the text.
    UITextPositionRef positionFromPosition(const UITextPositionRef& position, NSInteger offset) const;
    NSInteger offsetFromPosition(const UITextPositionRef& from, const UITextPositionRef& to) const;
    NSComparisonResult comparePosition(const UITextPositionRef& a, const UITextPositionRef& b) const;
    // nullptr for a null position; the two ends in either order.
    UITextRangeRef textRangeFromPosition(const UITextPositionRef& from, const UITextPositionRef& to) const;
    // The text of a range (clamped to the text); empty for nil.
    std::string textInRange(const UITextRangeRef& range) const;
    // Replaces a range in code: no delegate, no events; a composition ends.
    void replaceRange(const UITextRangeRef& range, std::string_view text);
    UITextRangeRef selectedTextRange() const;
    void setSelectedTextRange(const UITextRangeRef& range);
    NSRange selectedRange() const { return selection_; }
    // Clamped to the text and to whole composed characters at both ends.
    virtual void setSelectedRange(NSRange range);

    std::shared_ptr<UITextInputMode> textInputMode() const { return UITextInputMode::currentInputMode(); }

    // ---- Geometry (the view's coordinates, where the text is drawn now) ----
    // The caret (2 points wide, a line high) before the position; a position past the end
    // counts as the end.
    virtual CGRect caretRectForPosition(const UITextPositionRef& position) const = 0;
    // The part of a range on its first line (the caret's rect for an empty range); null for nil.
    virtual CGRect firstRectForRange(const UITextRangeRef& range) const = 0;

    // ---- Edit menu commands (see the top) ----
    void cut(const std::shared_ptr<NSObject>& sender) override;
    void copy(const std::shared_ptr<NSObject>& sender) override;
    void paste(const std::shared_ptr<NSObject>& sender) override;
    void select(const std::shared_ptr<NSObject>& sender) override;
    void selectAll(const std::shared_ptr<NSObject>& sender) override;
    void deleteSelection(const std::shared_ptr<NSObject>& sender) override;
    // Whether the standard command of this selector name applies now; nullopt for other names.
    std::optional<bool> canPerformEditAction(const std::string& name) const;

    // ---- Platform ----
    // The responder that owns this protocol (the view).
    virtual UIResponder& inputResponder() = 0;
    // What the return key does for this input.
    virtual void returnKeyPressed() = 0;
    // Whether edits from the keyboard are taken at all (an editable, enabled input).
    virtual bool acceptsKeyboardEdits() const { return true; }
    // The whole text as UTF-16 (for the driver and the views).
    const std::u16string& text16() const;

protected:
    UITextInput();

    enum class EditKind { Typing, Marked, Commit, Delete, Clear, Paste, Cut };

    // The storage the text lives in (a text view passes its text storage).
    void setStorage(std::shared_ptr<NSMutableAttributedString> storage);
    NSMutableAttributedString& storage() const { return *storage_; }
    const std::shared_ptr<NSMutableAttributedString>& storageRef() const { return storage_; }

    // The pipeline: asks, applies, reports (see the top). Returns whether the edit was made.
    bool performEdit(EditKind kind, NSRange range, std::string_view replacement, std::optional<NSRange> newMarked,
                     NSRange newSelection);
    // Replaces the whole text in code: no delegate, no events; the caret goes to the end.
    void replaceAllText(const NSAttributedString& text);
    // Taking the first-responder role with the keyboard: `take` makes the responder change (the
    // base class's becomeFirstResponder), inside a focus transfer so that the previous input's
    // resignation does not hide the keyboard; on success `began` runs the input's own begin
    // callbacks, then the keyboard comes up for it. Returns take's answer.
    bool takeFocusWithKeyboard(const std::function<bool()>& take, const std::function<void()>& began);
    // After the base class gave up the role: the composition stays as text, the keyboard goes
    // (unless another input takes over).
    void gaveUpFocus();
    // The input or accessory view changed while editing.
    void reloadKeyboardViews();

    // ---- Filled in by each input ----
    // The delegate's answer; nullopt when it does not answer.
    virtual std::optional<bool> askShouldChangeText(NSRange range, const std::string& replacement) = 0;
    // After an edit was applied: the events of the input, then its notification.
    virtual void reportTextChange(EditKind kind, bool selectionChanged) = 0;
    // After the selection moved outside an edit.
    virtual void reportSelectionChange() {}
    // The attributes typed text takes.
    virtual ValueDictionary typingAttributesForEdit() const = 0;
    // The stored text changed (redraw, relayout).
    virtual void storageDidChange() {}

private:
    NSRange clampedSelection(NSRange range) const;

    std::shared_ptr<NSMutableAttributedString> storage_;
    NSRange selection_{0, 0};
    std::optional<NSRange> marked_;
    UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
    UIReturnKeyType returnKeyType_ = UIReturnKeyDefault;
    UITextAutocapitalizationType autocapitalization_ = UITextAutocapitalizationTypeSentences;
    UITextAutocorrectionType autocorrection_ = UITextAutocorrectionTypeDefault;
    UIKeyboardAppearance keyboardAppearance_ = UIKeyboardAppearanceDefault;
    bool enablesReturnKeyAutomatically_ = false;
    bool secureTextEntry_ = false;
};
