#pragma once
// A one-line banner that slides down over the status bar, stays for a while and slides away:
// how a running app shows a short notice without covering its screen.
//
//     banner = alloc<StatusBarBanner>();
//     banner->setLabelBackgroundColor(UIColor::colorWithRed(1, 0.545, 0.059, 1));
//     banner->setTapHandler([weak] { ... });
//     banner->displayMessage("您有新的订单", 2.5);
//
// Each owner keeps its own banner. The banner lives in a window of its own just above the
// status bar's level, as wide as the screen and as high as the status bar (20 points unless
// the settings say otherwise); the window is shown without becoming key, so the app's key
// window keeps the keyboard and the first responder. Touches outside the banner reach the
// windows beneath.
//
// Timing runs on the one clock. A message slides in over kSlideDuration (its final place is
// set at once, as every animation here) and stays for the duration given, counted from the
// call; then it slides out over kSlideDuration and the window hides. A new message while one
// is up replaces the text at once and gets its full duration; the banner does not slide in
// again. A negative or NaN duration leaves at the next turn of the run loop; an infinite one
// stays until dismissed.
//
// A tap on the banner runs the tap handler (the banner stays unless the handler dismisses
// it); with no handler a tap dismisses it, animated. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class UIColor;
class UIFont;
class UILabel;
class UIWindow;
using UIColorRef = std::shared_ptr<UIColor>;
using UIFontRef = std::shared_ptr<UIFont>;

class StatusBarBanner : public NSObject {
public:
    static constexpr double kSlideDuration = 0.25;
    // Just above the status bar's own window.
    static constexpr double kWindowLevel = 1001;

    // Shows the message (or replaces the one shown) for `seconds`.
    void displayMessage(const std::string& message, double seconds);
    // Takes the banner away: sliding out first when animated, at once otherwise. Nothing
    // happens while none is up.
    void dismiss(bool animated = true);
    // From the first display until the slide out has ended (or an immediate dismiss).
    bool isShowing() const { return showing_; }
    // The text of the banner shown last ("" before the first).
    std::string message() const;

    using TapHandler = std::function<void()>;
    const TapHandler& tapHandler() const { return tapHandler_; }
    void setTapHandler(TapHandler handler) { tapHandler_ = std::move(handler); }

    // The look of the label (applied to a label already made, too). Defaults: black
    // background, white text, the 12-point system font, centred.
    UIColorRef labelBackgroundColor() const { return background_; }
    void setLabelBackgroundColor(const UIColorRef& color);
    UIColorRef labelTextColor() const { return textColor_; }
    void setLabelTextColor(const UIColorRef& color);
    UIFontRef labelFont() const { return font_; }
    void setLabelFont(const UIFontRef& font);

    // The parts, made at the first display (nullptr before).
    const std::shared_ptr<UIWindow>& window() const { return window_; }
    const std::shared_ptr<UILabel>& label() const { return label_; }

    // The label's tap.
    void labelTapped();

private:
    void makeViews();
    void applyStyle();
    // Ends the display whose generation is given, unless a newer one has begun.
    void finish(unsigned generation, bool animated);

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UILabel> label_;
    TapHandler tapHandler_;
    UIColorRef background_;
    UIColorRef textColor_;
    UIFontRef font_;
    bool showing_ = false;
    // Counts displays and dismissals, so that a timed end of an earlier one finds itself
    // outdated.
    unsigned generation_ = 0;
};
using StatusBarBannerRef = std::shared_ptr<StatusBarBanner>;
