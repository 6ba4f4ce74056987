#pragma once
// Toasts and the loading box: small dark boxes drawn by one shared manager, one at a time, in a
// window of its own above every screen (a screen presented while a toast shows stays under it). A toast holds white text and leaves by itself after its show time
// (2 s); a loading box holds the spinner, optionally with a message under it, and stays until
// it is hidden (its show time is 999 s).
//
//     KLNotifyView::showMessage(reply.message);        // a toast, the usual one-line call
//     KLNotifyView::showLoading(std::nullopt);         // before a request
//     KLNotifyView::hideLoading();                     // in its completion
//
// There is no queue and no stack: whatever is shown next replaces what is up at once and gets
// its full time. While anything is shown the manager's layer covers the key window's area and
// takes every touch, so the screen beneath does not respond; otherwise its window is hidden. Boxes are centred at half the layer's width
// and 40 % of its height. A negative or NaN show time ends at the next turn of the run loop;
// one too long to count stays until it is replaced or hidden.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"

class UILabel;
class UIWindow;
class KLActivityIndicatorView;

class KLNotifyView : public UIView {
public:
    // A toast: the text wrapped at the key window's width less 60 in a box 15 points larger on
    // every side; white 16-point text on the dark box, corners of 4, shown for 2 s.
    virtual void initWithMessage(const std::string& message);
    // Hands the view to the manager.
    void show();

    double showTime() const { return showTime_; }
    void setShowTime(double seconds) { showTime_ = seconds; }
    const std::shared_ptr<UILabel>& messageLabel() const { return messageLabel_; }
    // The text shown; empty for a box without one.
    std::string message() const;

    // A toast of the text, shown; nothing for an empty or blank text (what is up stays).
    static void showMessage(const std::string& message);
    // A loading box with the message (nullopt: the spinner alone), shown.
    static void showLoading(const std::optional<std::string>& message);
    // The orange spinner on a clear box, shown.
    static void showClearLoading();
    // The manager's hideLoading and hideNotify.
    static void hideLoading();
    static void hide();

protected:
    // The label of a toast or a loading box: clear, any number of lines, centred, 16-point
    // white; sized to its text within the key window's width less 60.
    std::shared_ptr<UILabel> makeMessageLabel(const std::string& message);

    std::shared_ptr<UILabel> messageLabel_;
    double showTime_ = 2;
};
using KLNotifyViewRef = std::shared_ptr<KLNotifyView>;

class KLNotifyLoadingView : public KLNotifyView {
public:
    // With a text (an empty one included): the spinner 15 from the top, the text 5 under it,
    // 15 left below; without: a 70 x 70 box with the spinner in the middle. Shown for 999 s.
    void initWithMessage(const std::optional<std::string>& message);
    void initWithMessage(const std::string& message) override { initWithMessage(std::optional<std::string>(message)); }
    // The orange spinner on a clear 70 x 70 box.
    void initClearLoading();

    const std::shared_ptr<KLActivityIndicatorView>& indicator() const { return indicator_; }

private:
    void makeBox(const UIColorRef& background, const UIColorRef& spinnerColor);

    std::shared_ptr<KLActivityIndicatorView> indicator_;
};

class KLNotifyViewManager : public NSObject {
public:
    static std::shared_ptr<KLNotifyViewManager> defaultManager();

    // Shows the view, replacing what is shown; it leaves after its show time.
    void showNotify(const KLNotifyViewRef& view);
    // Removes what is shown, whatever it is, and hides the layer.
    void hideNotify();
    // Removes what is shown only when it is a loading box.
    void hideLoading();

    // The layer, the content of the manager's window; hidden while nothing is shown.
    const UIViewRef& backgroundView() const { return backgroundView_; }
    // The window above every screen that holds the layer, as large as the key window; shown
    // only while something is.
    const std::shared_ptr<UIWindow>& layerWindow() const { return window_; }
    // The toast or loading box on screen now, or nullptr.
    const KLNotifyViewRef& displayAlert() const { return displayAlert_; }
    // The texts of the toasts shown last, oldest first (loading boxes are not counted): the
    // newest platform::kRecentRecordKept, so a long session does not keep them all.
    const std::vector<std::string>& shownMessages() const { return shownMessages_; }
    // How many toasts were ever shown.
    std::size_t shownCount() const { return shownCount_; }

    void init();

private:
    // Makes the layer's window once and sizes it (and the layer) as the key window.
    void attachLayer();
    void removeDisplayed();

    UIViewRef backgroundView_;
    std::shared_ptr<UIWindow> window_;
    KLNotifyViewRef displayAlert_;
    std::vector<std::string> shownMessages_;
    std::size_t shownCount_ = 0;
    // Counts the shows, so that a timed hide of an earlier one finds itself replaced.
    unsigned generation_ = 0;
};
