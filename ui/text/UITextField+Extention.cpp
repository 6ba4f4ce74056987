/*
 * Adds a length limit, a dimming veil and a password eye to a plain UITextField, with the state
 * hung on the field as associated values. The limit works in two steps: a wrapper in front of the
 * delegate judges each edit before it goes in, and an editing-changed action afterwards cuts what
 * a composition brought in. The veil is driven by first-responder hooks registered once at boot;
 * they run for every text field and leave alone those with neither a hidden mark nor a veil. The
 * mark has to be set before the field is focused, because the veil goes up at that moment.
 */
#include "ui/text/UITextField+Extention.h"

#include <algorithm>

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLPalette.h"

namespace {

// The maximum is kept twice: this value answers maxLength, and the wrapper has its own copy to
// check edits against, so setMaxLength must write both.
constexpr const char* kTextFieldMaxLengthKey = "__TextField_Max_Length";
constexpr const char* kTextFieldMaxDelegateKey = "__TextField_Max_DELEGATE";
constexpr const char* kTextFieldHiddenFieldKey = "__TextField_Hidden_Field";
constexpr const char* kTextFieldHiddenMaskKey = "__TextField_Hidden_Field_MASK";
constexpr double kTextFieldMaskFadeDuration = 0.25;

std::shared_ptr<UITextFieldLengthDelegateWrap> textFieldLengthWrap(const UITextFieldRef& field) {
    return platform::associated(field).get(kTextFieldMaxDelegateKey).object<UITextFieldLengthDelegateWrap>();
}

UITextFieldRef textFieldRef(UITextField& field) { return field.self<UITextField>(); }

// A hidden field takes focus: the veil over the key window, fading in.
void textFieldShowHiddenMask(UITextField& plain) {
    auto field = textFieldRef(plain);
    if (!field || !UITextField_Extention::isHiddenField(field)) return;
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return;
    auto mask = UITextField_Extention::hiddenFieldMask(field);
    // The veil is built at the first focus and kept with the field, so later focuses reuse the
    // view and add no second tap recognizer.
    if (!mask) {
        mask = alloc<UIView>();
        mask->initWithFrame(window->bounds());
        mask->setBackgroundColor(KLPalette::dimming());
        auto tap = alloc<UITapGestureRecognizer>();
        // The field holds the veil, the veil its recognizer and the recognizer this action; a
        // strong reference back to the field would close a cycle and keep them all alive.
        std::weak_ptr<UITextField> weak = field;
        tap->addAction([weak](const UIGestureRecognizerRef&) {
            if (auto f = weak.lock()) f->resignFirstResponder();
        });
        mask->addGestureRecognizer(tap);
        platform::associated(field).set(kTextFieldHiddenMaskKey, Value(mask));
    }
    window->addSubview(mask);
    // Set outside the animation so that each fade starts from clear, even when the field is
    // focused again while the veil is still on its way out.
    mask->setAlpha(0);
    UIView::animateWithDuration(kTextFieldMaskFadeDuration, [mask] { mask->setAlpha(1); });
}

// The veil fades out; it leaves the window at the end unless the field took focus again.
void textFieldHideHiddenMask(UITextField& plain) {
    auto field = textFieldRef(plain);
    if (!field || !UITextField_Extention::isHiddenField(field)) return;
    auto mask = UITextField_Extention::hiddenFieldMask(field);
    if (!mask || !mask->superview()) return;
    std::weak_ptr<UITextField> weak = field;
    UIView::animateWithDuration(
        kTextFieldMaskFadeDuration, [mask] { mask->setAlpha(0); },
        [mask, weak](bool) {
            auto f = weak.lock();
            // Asked at the end of the fade, not at its start: when the field gives up focus and
            // takes it back within 0.25 s, the old completion finds it focused and leaves the veil
            // to the new editing.
            if (!f || !f->isFirstResponder()) mask->removeFromSuperview();
        });
}

// The exchanges of becoming and giving up the first-responder role, once for the process.
[[maybe_unused]] const bool kTextFieldExtentionHooked = platform::registerBootHook("UITextField+Extention.swap", 0, [] {
    // Runs before the outcome of the focus is known, so the veil may go up for a focus that is
    // then refused; the next hook undoes that.
    UITextField::willBecomeFirstResponderHooks().add("UITextField+Extention.mask", 0, textFieldShowHiddenMask);
    // A focus that was refused takes the veil away again: nothing would ever end it.
    UITextField::didBecomeFirstResponderHooks().add("UITextField+Extention.mask", 0, [](UITextField& field, bool became) {
        if (became) return;
        auto ref = textFieldRef(field);
        if (auto mask = UITextField_Extention::hiddenFieldMask(ref)) mask->removeFromSuperview();
    });
    // Only an editing that really ended lifts the veil; a refused end keeps it with the picker.
    UITextField::didResignFirstResponderHooks().add("UITextField+Extention.mask", 0, [](UITextField& field, bool resigned) {
        if (resigned) textFieldHideHiddenMask(field);
    });
});

}  // namespace

namespace UITextField_Extention {

// The first call builds the wrapper, hooks it up and stores it; later calls find it and only
// change the number, so going from 4 to 5 adds no second action.
void setMaxLength(const UITextFieldRef& field, std::int64_t maxLength) {
    if (!field) return;
    platform::associated(field).set(kTextFieldMaxLengthKey, Value(maxLength));
    auto wrap = textFieldLengthWrap(field);
    if (!wrap) {
        wrap = alloc<UITextFieldLengthDelegateWrap>();
        std::weak_ptr<UITextFieldLengthDelegateWrap> weakWrap = wrap;
        // Needed beside the delegate check: text being composed is let through there, so what a
        // commit brings in can be cut only after the change.
        field->addAction(
            [weakWrap](const std::shared_ptr<UIControl>& sender, const UIEventRef&) {
                auto w = weakWrap.lock();
                auto f = std::dynamic_pointer_cast<UITextField>(sender);
                if (w && f) w->textFieldDidChanged(f);
            },
            UIControlEventEditingChanged);
        field->setDelegateInterposer(wrap);
        platform::associated(field).set(kTextFieldMaxDelegateKey, Value(wrap));
    }
    wrap->setMaxLength(maxLength);
}

std::int64_t maxLength(const UITextFieldRef& field) {
    const Value stored = platform::associated(field).get(kTextFieldMaxLengthKey);
    // Nothing stored and a stored 0 differ: the first reads as 2147483647, the second as a maximum
    // of no characters.
    return stored.isNil() ? kUnsetMaxLength : stored.longLongValue();
}

void setIsHiddenField(const UITextFieldRef& field, bool hidden) {
    platform::associated(field).set(kTextFieldHiddenFieldKey, Value(hidden));
}

bool isHiddenField(const UITextFieldRef& field) {
    return platform::associated(field).get(kTextFieldHiddenFieldKey).boolValue();
}

UIViewRef hiddenFieldMask(const UITextFieldRef& field) {
    return platform::associated(field).get(kTextFieldHiddenMaskKey).object<UIView>();
}

void showSecureAccessory(const UITextFieldRef& field) {
    if (!field) return;
    auto eye = UIButton::buttonWithType(UIButtonTypeCustom);
    eye->setFrame(CGRectMake(0, 0, 45, 45));
    eye->setImage(UIImage::imageNamed("icon_open_eye"), UIControlStateNormal);
    eye->setImage(UIImage::imageNamed("icon_open_eye_orange"), UIControlStateSelected);
    // The field holds the eye as its right view, so the eye's action must not hold the field.
    std::weak_ptr<UITextField> weak = field;
    eye->addAction(
        [weak](const std::shared_ptr<UIControl>& sender, const UIEventRef&) {
            if (auto f = weak.lock()) changeSecure(f, std::dynamic_pointer_cast<UIButton>(sender));
        },
        UIControlEventTouchUpInside);
    field->setRightView(eye);
    field->setRightViewMode(UITextFieldViewModeAlways);
}

// The entry is flipped first and read back after: a secure field becomes plain and the eye
// selected. Without an eye only the field changes.
void changeSecure(const UITextFieldRef& field, const std::shared_ptr<UIButton>& eye) {
    if (!field) return;
    field->setSecureTextEntry(!field->isSecureTextEntry());
    if (eye) eye->setSelected(!field->isSecureTextEntry());
}

}  // namespace UITextField_Extention

// ---- UITextFieldDelegateWrap ----------------------------------------------------------------

std::optional<bool> UITextFieldDelegateWrap::textFieldShouldBeginEditing(const UITextFieldRef& field) {
    auto d = passthroughDelegate();
    // A missing delegate and one that returns nullopt both give true, so the caller always gets a
    // definite answer; the other questions below work the same way.
    return d ? d->textFieldShouldBeginEditing(field).value_or(true) : true;
}

void UITextFieldDelegateWrap::textFieldDidBeginEditing(const UITextFieldRef& field) {
    if (auto d = passthroughDelegate()) d->textFieldDidBeginEditing(field);
}

std::optional<bool> UITextFieldDelegateWrap::textFieldShouldEndEditing(const UITextFieldRef& field) {
    auto d = passthroughDelegate();
    return d ? d->textFieldShouldEndEditing(field).value_or(true) : true;
}

void UITextFieldDelegateWrap::textFieldDidEndEditing(const UITextFieldRef& field) {
    if (auto d = passthroughDelegate()) d->textFieldDidEndEditing(field);
}

std::optional<bool> UITextFieldDelegateWrap::textFieldShouldChangeCharactersInRangeReplacementString(
    const UITextFieldRef& field, NSRange range, const std::string& string) {
    auto d = passthroughDelegate();
    return d ? d->textFieldShouldChangeCharactersInRangeReplacementString(field, range, string).value_or(true) : true;
}

std::optional<bool> UITextFieldDelegateWrap::textFieldShouldClear(const UITextFieldRef& field) {
    auto d = passthroughDelegate();
    return d ? d->textFieldShouldClear(field).value_or(true) : true;
}

std::optional<bool> UITextFieldDelegateWrap::textFieldShouldReturn(const UITextFieldRef& field) {
    auto d = passthroughDelegate();
    return d ? d->textFieldShouldReturn(field).value_or(true) : true;
}

// ---- UITextFieldLengthDelegateWrap ----------------------------------------------------------

std::optional<bool> UITextFieldLengthDelegateWrap::textFieldShouldChangeCharactersInRangeReplacementString(
    const UITextFieldRef& field, NSRange range, const std::string& string) {
    if (field->markedTextRange()) return true;  // composing: checked once it is committed
    const auto current = static_cast<std::int64_t>(NSString::length(field->text()));
    const auto replaced = static_cast<std::int64_t>(platform::clampedRange(range, NSString::length(field->text())).length);
    // With a maximum of 3 and the text "abc", putting "xy" over the last two gives 3 + 2 - 2 = 3
    // and fits; adding it at the end gives 5 and does not.
    const std::int64_t resulting = current + static_cast<std::int64_t>(NSString::length(string)) - replaced;
    // An empty string is a deletion, let past the length check even when the text is already over
    // the maximum, so that it can still be shortened. The delegate has the last word on what
    // passes here; it is not asked about an edit refused for its length.
    if (string.empty() || string.find('\n') != std::string::npos || resulting <= maxLength_) {
        return UITextFieldDelegateWrap::textFieldShouldChangeCharactersInRangeReplacementString(field, range, string);
    }
    return false;
}

void UITextFieldLengthDelegateWrap::textFieldDidChanged(const UITextFieldRef& field) {
    if (!field || field->markedTextRange()) return;
    const std::string text = field->text();
    // With a maximum of 5, "abcd" and a committed emoji make 6 units; a cut at 5 would halve the
    // emoji, so the text goes back to "abcd". A negative maximum is taken as 0.
    if (static_cast<std::int64_t>(NSString::length(text)) <= maxLength_) return;
    // Cut at a whole composed character, so that half an emoji is never left behind.
    field->setText(platform::prefixOfComposedSequences(text, static_cast<NSUInteger>(std::max<std::int64_t>(0, maxLength_))));
}
