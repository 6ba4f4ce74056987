#pragma once
// The keyboard: shown while a text input is first responder, hidden otherwise.
//
// Frame (screen coordinates): at the bottom of the screen, the screen's width, as high as the
// input view (or settings().keyboardHeight, 216, for the system keyboard) plus the input
// accessory view. Off screen it sits just below the screen's bottom edge.
//
// Notifications (default centre, object nil), each with the user info below:
//   showing:   WillChangeFrame, WillShow in the same turn; DidShow, DidChangeFrame 0.25 s later;
//   hiding:    WillChangeFrame, WillHide; DidHide, DidChangeFrame 0.25 s later;
//   resizing while shown (focus moves to an input of another height, an accessory is added):
//              WillChangeFrame; DidChangeFrame 0.25 s later.
// Focus moving between two inputs posts no hide and no show. A transition that starts while
// the previous one's did-notifications are still waiting posts those at once first, so every
// will has its did. User info: UIKeyboardFrameBeginUserInfoKey / UIKeyboardFrameEndUserInfoKey
// (NSValue rects, screen coordinates), UIKeyboardAnimationDurationUserInfoKey (0.25),
// UIKeyboardAnimationCurveUserInfoKey (7), UIKeyboardIsLocalUserInfoKey (YES).
//
// The keyboard lives in a window of its own above the app's windows (never the key window):
// the input view (a custom one, or a plain stand-in for the system keyboard) with the
// accessory view on top of it. It slides with the frame over 0.25 s.
//
// The stand-in keyboard shows the keys of the first responder's keyboard type (a number,
// decimal or phone pad; letters with the keys a URL or an e-mail address needs; numbers and
// punctuation) and its return key's title, grey while the return key is disabled. The keys
// only show: typing through the members below is not limited by them, as a paste is not.
//
// The typing members are what a keyboard (the host's keys, the test driver) does: they act on
// the first responder when it is a text input and go through its edit pipeline, so every
// delegate question is asked as a real keyboard would cause it. They return false when no
// text input is first responder.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/text/UITextInput.h"

class UIView;
class UIWindow;
class UIResponder;

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
inline constexpr const char* UIKeyboardIsLocalUserInfoKey = "UIKeyboardIsLocalUserInfoKey";

namespace platform {

inline constexpr double kKeyboardAnimationDuration = 0.25;
inline constexpr long kKeyboardAnimationCurve = 7;
// Above the app's windows and the status bar.
inline constexpr double kKeyboardWindowLevel = 10000000;

// The title the keyboard's return key shows for a return key type ("换行" by default).
std::string returnKeyTitle(UIReturnKeyType type);
// The rows of key titles the stand-in keyboard shows, top to bottom; the pads have four rows
// of three keys, the others end with a row holding the return key last.
std::vector<std::vector<std::string>> keyboardRows(UIKeyboardType type, UIReturnKeyType returnKey);

class KeyboardController : public NSObject {
public:
    static std::shared_ptr<KeyboardController> shared();
    ~KeyboardController() override;

    // ---- State (tests read these) ----
    // Shown, or on its way in.
    bool isVisible() const { return visible_; }
    // The shown frame while visible; the off-screen frame otherwise.
    CGRect frame() const;
    // The input view on screen: the first responder's custom input view, nullptr for the
    // system keyboard or when hidden.
    std::shared_ptr<UIView> visibleInputView() const;
    std::shared_ptr<UIView> visibleAccessoryView() const;
    // The text input the keyboard types into (the first responder when it is one).
    std::shared_ptr<UIResponder> inputResponder() const;
    std::shared_ptr<UIWindow> keyboardWindow() const { return window_; }

    // ---- Keys ----
    // Key by key: each composed character is one insertion.
    bool typeText(std::string_view text);
    // All at once, as a paste or a word from the candidate bar.
    bool insertText(std::string_view text);
    bool paste(std::string_view text) { return insertText(text); }
    bool deleteBackward(int times = 1);
    // False too while the input's return key is disabled (enablesReturnKeyAutomatically on
    // an empty input): the key does nothing then.
    bool pressReturn();
    // Input-method composition: the marked text with the caret at its end; commit with the
    // chosen text (insertText) or as it stands (unmarkText).
    bool setMarkedText(std::string_view text);
    bool commitMarkedText(std::string_view text) { return insertText(text); }
    bool unmarkText();

    // The language of the input mode ("zh-Hans" by default); changing it posts
    // UITextInputCurrentInputModeDidChangeNotification.
    const std::string& inputLanguage() const { return language_; }
    void setInputLanguage(const std::string& language);

    // ---- From the text inputs ----
    // Around a text input taking the first-responder role: the previous input's resignation
    // inside does not hide the keyboard when the new one takes over.
    void beginFocusTransfer();
    void endFocusTransfer();
    // The responder became first responder with these views (nullptr: system keyboard, none).
    void inputDidBecomeFirstResponder(const std::shared_ptr<UIResponder>& responder,
                                      const std::shared_ptr<UIView>& inputView,
                                      const std::shared_ptr<UIView>& accessoryView);
    void inputDidResignFirstResponder(const std::shared_ptr<UIResponder>& responder);
    // The first responder's input or accessory view changed (reloadInputViews).
    void inputViewsChanged(const std::shared_ptr<UIResponder>& responder, const std::shared_ptr<UIView>& inputView,
                           const std::shared_ptr<UIView>& accessoryView);

private:
    UITextInput* currentInput() const;
    // Runs keys on the text input that is first responder; false without one.
    template <class Keys>
    bool withInput(Keys&& keys);
    CGRect shownFrame() const;
    CGRect hiddenFrame(CGFloat height) const;
    void show(const std::shared_ptr<UIResponder>& responder, const std::shared_ptr<UIView>& inputView,
              const std::shared_ptr<UIView>& accessoryView);
    void hide();
    void post(const char* name, CGRect begin, CGRect end);
    void schedule(const char* first, const char* second, CGRect begin, CGRect end);
    void flushPending();
    void installViews();
    void moveWindow(CGRect to);

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIView> systemKeyboardView_;
    std::shared_ptr<UIView> inputView_;
    std::shared_ptr<UIView> accessoryView_;
    std::weak_ptr<UIResponder> responder_;
    std::string language_ = "zh-Hans";
    bool visible_ = false;
    CGFloat height_ = 0;
    int transferDepth_ = 0;
    bool resignedDuringTransfer_ = false;
    bool becameDuringTransfer_ = false;
    struct Pending {
        const char* first = nullptr;
        const char* second = nullptr;
        CGRect begin;
        CGRect end;
    };
    std::unique_ptr<Pending> pending_;
    std::uint64_t generation_ = 0;
};

}  // namespace platform
