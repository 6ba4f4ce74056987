#pragma once
// Windows: the roots of the view trees on the screen. A window is hidden until made visible;
// visible windows stack by level (normal, status bar, alert), later-shown windows above
// earlier ones of the same level. One window at a time is the key window. Windows are not
// kept alive by the list of windows: their owner keeps them.

#include <memory>
#include <vector>

#include "platform/uikit/view/UIView.h"

class UIScreen;

using UIWindowLevel = CGFloat;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

class UIWindow : public UIView {
public:
    UIWindow();
    // The window joins the list of windows here (hidden).
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    std::shared_ptr<UIWindow> window() const override;

    UIWindowLevel windowLevel() const { return windowLevel_; }
    void setWindowLevel(UIWindowLevel level) { windowLevel_ = level; }
    void setHidden(bool hidden) override;

    // The controller's root view fills the window (and is its only content from the
    // controller). In a full-screen window a status bar taller than the usual 20 points (the
    // in-call bar) pushes the root view down by the extra and shortens it as much.
    std::shared_ptr<UIResponder> rootViewController() const { return rootViewController_; }
    virtual void setRootViewController(const std::shared_ptr<UIResponder>& controller);
    CGRect rootViewFrame() const;
    // Follows a change of the status bar's height with the root view.
    void layoutSubviews() override;

    void makeKeyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // Called when the window gains or loses the key role.
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow();

    std::shared_ptr<UIScreen> screen() const;

    // Touches of this window: recognisers first, then the hit-test views (see TouchDelivery.h).
    virtual void sendEvent(const UIEventRef& event);
    // Hooks that see each touch event before it is delivered (an edit menu hides on a touch).
    static platform::HookList<const UIEventRef&>& eventHooks();

    std::shared_ptr<UIResponder> nextResponder() const override;

    // Screen coordinates <-> this window's coordinates.
    CGPoint convertPointToWindow(CGPoint point, const std::shared_ptr<UIWindow>& window) const;
    CGPoint convertPointFromWindow(CGPoint point, const std::shared_ptr<UIWindow>& window) const;

    // ---- The list of windows ----
    static std::shared_ptr<UIWindow> keyWindow();
    // Every live window, in the order they were made.
    static std::vector<std::shared_ptr<UIWindow>> windows();
    // Visible windows from the back to the front.
    static std::vector<std::shared_ptr<UIWindow>> visibleWindows();
    // The frontmost visible window whose hit test takes the screen point, and the view hit.
    static std::pair<std::shared_ptr<UIWindow>, UIViewRef> hitTestScreen(CGPoint screenPoint, const UIEventRef& event);

private:
    void registerWindow();

    UIWindowLevel windowLevel_ = UIWindowLevelNormal;
    std::shared_ptr<UIResponder> rootViewController_;
    CGRect rootFrameApplied_{};
    std::uint64_t shownOrder_ = 0;
};
