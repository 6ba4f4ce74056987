#pragma once
// Single-line text input.
//
// Editing. becomeFirstResponder (also a tap on the field) runs, in this order: the
// will-become hooks; textFieldShouldBeginEditing: (NO stops here); the previous first
// responder resigns (it may refuse, which stops here too); textFieldDidBeginEditing:,
// EditingDidBegin, UITextFieldTextDidBeginEditingNotification; the keyboard comes up (see
// KeyboardController.h); the did-become hooks. A field must be enabled and in a window.
// resignFirstResponder mirrors it: the will-resign hooks; textFieldShouldEndEditing: (NO keeps
// the field editing, unless the resignation is forced by endEditing:); textFieldDidEndEditing:,
// EditingDidEnd, UITextFieldTextDidEndEditingNotification; the keyboard goes unless another
// input takes over; the did-resign hooks. A composition in progress stays as text.
//
// A text wider than the field shows its start, cut with an ellipsis; while editing, the text
// slides sideways instead so that the caret stays in the editing rect, and taps follow it.
//
// Edits go through the pipeline of UITextInput.h: textField:shouldChangeCharactersInRange:
// replacementString:, then EditingChanged, then UITextFieldTextDidChangeNotification (object:
// the field). The return key asks textFieldShouldReturn: (no answer: YES); on YES the field
// sends EditingDidEndOnExit, and resigns when a target listens for that event. The clear
// button asks textFieldShouldClear: (no answer: YES) and then clears through the pipeline.
//
// Delegate interposer: a delegate object may put itself in front of the field's delegate
// (the app's maximum-length helper). While one is installed, setDelegate hands the new
// delegate to it as its passthrough delegate and the interposer stays the field's delegate.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/Hooks.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/text/UITextInput.h"

class UIImage;
class UITextField;
using UITextFieldRef = std::shared_ptr<UITextField>;

enum UITextBorderStyle {
    UITextBorderStyleNone,
    UITextBorderStyleLine,
    UITextBorderStyleBezel,
    UITextBorderStyleRoundedRect,
};

enum UITextFieldViewMode {
    UITextFieldViewModeNever,
    UITextFieldViewModeWhileEditing,
    UITextFieldViewModeUnlessEditing,
    UITextFieldViewModeAlways,
};

inline constexpr const char* UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// Every method is optional; nullopt means "does not answer".
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual std::optional<bool> textFieldShouldBeginEditing(const UITextFieldRef&) { return std::nullopt; }
    virtual void textFieldDidBeginEditing(const UITextFieldRef&) {}
    virtual std::optional<bool> textFieldShouldEndEditing(const UITextFieldRef&) { return std::nullopt; }
    virtual void textFieldDidEndEditing(const UITextFieldRef&) {}
    virtual std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef&,
                                                                                        NSRange range,
                                                                                        const std::string& string) {
        (void)range, (void)string;
        return std::nullopt;
    }
    virtual std::optional<bool> textFieldShouldClear(const UITextFieldRef&) { return std::nullopt; }
    virtual std::optional<bool> textFieldShouldReturn(const UITextFieldRef&) { return std::nullopt; }
};
using UITextFieldDelegateRef = std::shared_ptr<UITextFieldDelegate>;

// A delegate that sits in front of the field's delegate and forwards to it.
class UITextFieldDelegateInterposer : public UITextFieldDelegate {
public:
    virtual UITextFieldDelegateRef passthroughDelegate() const = 0;
    virtual void setPassthroughDelegate(const UITextFieldDelegateRef& delegate) = 0;
};

class UITextField : public UIControl, public UITextInput {
public:
    UITextField();
    ~UITextField() override;
    void initWithFrame(const CGRect& frame) override;

    // ---- Text (text and attributedText: see UITextInput.h) ----
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    NSAttributedStringRef attributedPlaceholder() const;
    void setAttributedPlaceholder(const NSAttributedStringRef& placeholder);
    // The colour of a plain placeholder (70 % grey by default).
    UIColorRef placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(UIColorRef color);

    // ---- Look ----
    // System font 17 by default.
    UIFontRef font() const { return font_; }
    void setFont(UIFontRef font);
    // Black by default.
    UIColorRef textColor() const { return textColor_; }
    void setTextColor(UIColorRef color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style);
    std::shared_ptr<UIImage> background() const { return background_; }
    void setBackground(std::shared_ptr<UIImage> image);
    // The attributes of the field's own text (font, colour, alignment).
    ValueDictionary defaultTextAttributes() const;

    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode);
    UIViewRef leftView() const { return leftView_; }
    void setLeftView(const UIViewRef& view);
    UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(UITextFieldViewMode mode);
    UIViewRef rightView() const { return rightView_; }
    void setRightView(const UIViewRef& view);
    UITextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(UITextFieldViewMode mode);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool on) { clearsOnBeginEditing_ = on; }
    void setSecureTextEntry(bool on) override;

    // The clear button is shown now (mode, editing state and text).
    bool isClearButtonShown() const;
    bool isLeftViewShown() const;
    bool isRightViewShown() const;

    // Virtual rects, in bounds coordinates (subclasses move them).
    virtual CGRect borderRectForBounds(const CGRect& bounds) const;
    virtual CGRect textRectForBounds(const CGRect& bounds) const;
    virtual CGRect placeholderRectForBounds(const CGRect& bounds) const;
    virtual CGRect editingRectForBounds(const CGRect& bounds) const;
    virtual CGRect clearButtonRectForBounds(const CGRect& bounds) const;
    virtual CGRect leftViewRectForBounds(const CGRect& bounds) const;
    virtual CGRect rightViewRectForBounds(const CGRect& bounds) const;
    virtual void drawTextInRect(const CGRect& rect);
    virtual void drawPlaceholderInRect(const CGRect& rect);

    // ---- Editing ----
    bool isEditing() const { return editing_; }
    UITextFieldDelegateRef delegate() const { return delegate_.lock(); }
    // With an interposer installed the delegate goes to it (see the top).
    void setDelegate(const UITextFieldDelegateRef& delegate);
    // Installs an interposer in front of the current delegate (which becomes its passthrough
    // delegate); the field keeps it alive. nullptr removes it, putting its passthrough
    // delegate back.
    void setDelegateInterposer(const std::shared_ptr<UITextFieldDelegateInterposer>& interposer);
    std::shared_ptr<UITextFieldDelegateInterposer> delegateInterposer() const { return interposer_; }

    UIViewRef inputView() const override { return inputView_; }
    void setInputView(const UIViewRef& view) { inputView_ = view; }
    UIViewRef inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(const UIViewRef& view) { inputAccessoryView_ = view; }
    void reloadInputViews() override;

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The clear button's tap.
    void clearButtonTapped();

    // Hooks around taking and giving up the first-responder role (the app's hidden-field
    // mask): the will-hooks run first of all, the did-hooks last with the answer.
    static platform::HookList<UITextField&>& willBecomeFirstResponderHooks();
    static platform::HookList<UITextField&, bool>& didBecomeFirstResponderHooks();
    static platform::HookList<UITextField&>& willResignFirstResponderHooks();
    static platform::HookList<UITextField&, bool>& didResignFirstResponderHooks();

    // ---- Views ----
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void setEnabled(bool enabled) override;

    // ---- Text input protocol ----
    UIResponder& inputResponder() override { return *this; }
    // The standard edit commands answer by UITextInput.h's rules.
    bool canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const override;
    void returnKeyPressed() override;
    bool acceptsKeyboardEdits() const override { return isEnabled(); }
    // The text as drawn: secure entry shows a bullet per composed character.
    std::string displayedText() const;
    // A caret move redraws the field (the caret and the composition are drawn with the text).
    void setSelectedRange(NSRange range) override;
    // While editing a text wider than the editing rect: how far it is moved left so that the
    // caret shows (the least movement each time); 0 otherwise.
    CGFloat textScrollOffset() const { return textScroll_; }
    CGRect caretRectForPosition(const UITextPositionRef& position) const override;
    CGRect firstRectForRange(const UITextRangeRef& range) const override;

protected:
    std::optional<bool> askShouldChangeText(NSRange range, const std::string& replacement) override;
    void reportTextChange(EditKind kind, bool selectionChanged) override;
    ValueDictionary typingAttributesForEdit() const override { return defaultTextAttributes(); }
    void storageDidChange() override;

private:
    bool viewModeShows(UITextFieldViewMode mode) const;
    void replaceSideView(UIViewRef& slot, const UIViewRef& view);
    void restyleText();
    CGRect contentRect(const CGRect& bounds) const;
    // Draws the text one line high, centred vertically in the rect; returns the layout and its
    // top-left (no layout for an empty text).
    std::pair<platform::TextLayoutRef, CGPoint> drawTextOrPlaceholder(const NSAttributedString& text, const CGRect& rect,
                                                                     bool scrolled = false);
    // A one-line layout of the text in a rect and its top-left (centred vertically; moved by
    // the sideways scroll when `scrolled`); no layout for an empty text.
    std::pair<platform::TextLayoutRef, CGPoint> placedLayout(const NSAttributedString& text, const CGRect& rect,
                                                             bool scrolled) const;
    // The text as it is drawn now (bullets for secure entry), placed in its rect.
    std::pair<platform::TextLayoutRef, CGPoint> shownTextLayout() const;
    // An index of the text as an index of the drawn text (bullets for secure entry).
    NSUInteger shownIndex(NSUInteger index) const;
    // The shown text on one line of unbounded width.
    platform::TextLayoutRef singleLineLayout() const;
    void updateTextScroll();

    std::string placeholder_;
    NSAttributedStringRef attributedPlaceholder_;
    UIColorRef placeholderColor_;
    UIFontRef font_;
    UIColorRef textColor_;
    NSTextAlignment alignment_ = NSTextAlignmentLeft;
    UITextBorderStyle borderStyle_ = UITextBorderStyleNone;
    std::shared_ptr<UIImage> background_;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewModeNever;
    UITextFieldViewMode leftViewMode_ = UITextFieldViewModeNever;
    UITextFieldViewMode rightViewMode_ = UITextFieldViewModeNever;
    UIViewRef leftView_;
    UIViewRef rightView_;
    std::shared_ptr<UIControl> clearButton_;
    UIViewRef inputView_;
    UIViewRef inputAccessoryView_;
    std::weak_ptr<UITextFieldDelegate> delegate_;
    std::shared_ptr<UITextFieldDelegateInterposer> interposer_;
    CGFloat textScroll_ = 0;
    bool textOverflows_ = false;
    bool editing_ = false;
    bool clearsOnBeginEditing_ = false;
};
