#pragma once
// Puts dialogs on screen, one at a time, over a full-screen veil in the key window. Showing
// first closes the root controller's overlay and ends editing; a dialog shown while the
// keyboard is up waits until the keyboard starts to hide. A new dialog replaces the one on
// screen at once (its delegate is not told); a closed dialog slides down and fades in 0.25 s
// while the veil clears, and is taken away at the end unless another has taken its place.
// The manager exists from the start (a boot hook makes it), so it follows the keyboard.

#include <memory>

#include "platform/foundation/base/NSObject.h"

class KLAlertView;
class UIView;
class NSNotification;

class KLAlertManager : public NSObject {
public:
    static constexpr double kSlideDuration = 0.25;

    static std::shared_ptr<KLAlertManager> defaultManager();

    void showAlert(const std::shared_ptr<KLAlertView>& alert);
    void dismissAlert(const std::shared_ptr<KLAlertView>& alert);
    // The keyboard observers.
    void keyboardShow(std::shared_ptr<NSNotification> notification);
    void keyboardHide(std::shared_ptr<NSNotification> notification);

    const std::shared_ptr<KLAlertView>& currentAlert() const { return currentAlert_; }
    const std::shared_ptr<UIView>& hostView() const { return hostView_; }
    bool hasKeyboard() const { return hasKeyboard_; }

private:
    void observeKeyboard();

    std::shared_ptr<KLAlertView> currentAlert_;
    std::shared_ptr<UIView> hostView_;
    bool hasKeyboard_ = false;
};
