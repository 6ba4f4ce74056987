#pragma once
// The older HUD set: toasts with a success or error picture or text only, which count down
// their time on a half-second timer, and a loading box with a turning picture, all driven by
// one class operation and a style number:
//   0, 4, 5  a toast with a picture ("toast_success" for 5, "toast_error" otherwise)
//   1        a text-only toast
//   2        a loading box with "progress_rotate" and the text ("正在加载" when empty)
//   3        a clear loading box with "progress_bar_roate" and no text
// Toasts stand in the middle of the screen (100 points higher while the keyboard is up) and
// leave the screen taking touches again; the loading box blocks its parent until it is unset.
// Two shared views serve: one for toasts, one for the loading box.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class NSTimer;
class NSNotification;

class ZBNotificationAlertView : public UIView {
public:
    static void setZBNotificationAlertView(const std::string& text, const UIViewRef& parentView, long style);
    static void unSetZBNotificationAlertView(const Value& ignored = Value());
    static void setNotificationAlertViewDurationTime(float seconds);
    // Makes the toast view (if there is none yet), so the keyboard offset is known from now on.
    static void listenKeyboard();
    // The two shared views (nullptr until needed).
    static std::shared_ptr<ZBNotificationAlertView> noticeView();
    static std::shared_ptr<ZBNotificationAlertView> postView();

    ~ZBNotificationAlertView() override;
    void initWithFrame(const CGRect& frame) override;

    void showNoticeViewWithImageTextNotificationAlertViewStyle(const std::string& image, const std::string& text,
                                                               long style);
    // The text-only toast.
    void showNoticeViewIn(const std::string& text, const UIViewRef& parentView);
    void showLoadingViewInPromptNotificationStyle(const std::string& text, const UIViewRef& parentView, long style);
    // A 60-point box with the shared dot ring (the class entry does not use it).
    void showLoadingViewIn(const UIViewRef& parentView);
    void clearView();
    void cleanPostInfo();
    // Starts the half-second countdown of the toast.
    void delayDisappearPromptNotificationView();
    void stopNormalTimer();
    void normarlTimeCounter();
    void disappearPostNotificationView(const Value& ignored);
    void keyboardDidShow(std::shared_ptr<NSNotification> notification);
    void keyboardDidHide(std::shared_ptr<NSNotification> notification);

    float leftSecond() const { return leftSecond_; }
    void setLeftSecond(float seconds) { leftSecond_ = seconds; }
    long keyBoardShowOffset() const { return keyBoardShowOffset_; }

private:
    static std::shared_ptr<ZBNotificationAlertView> makeShared();
    void placeToast(CGFloat width, CGFloat textHeight);

    float leftSecond_ = 0;
    long keyBoardShowOffset_ = 0;
    std::shared_ptr<NSTimer> normalAnimateTimer_;
    std::shared_ptr<NSTimer> postAnimateTimer_;
};
