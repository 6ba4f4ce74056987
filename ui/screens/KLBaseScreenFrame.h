#pragma once
// What both base screens (KLBaseController, KLBaseTableController) build around the view
// they loaded: a root view of the same size holding their own 65-point bar (white, the line
// RGB(236, 236, 236) under it, the screen's navigation item on it) in front of the content
// view. The content view sits under the bar; a screen outside any navigation controller starts
// with the bar hidden; the first layout pass places the content view by the bar's state then
// (hidden or transparent: at the top), later only setBarHidden moves it.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UINavigationBar;
class UIViewController;

namespace KLBaseScreens {

inline constexpr CGFloat kOwnBarHeight = 65;

// Constraints of the content view that name the screen's layout guides are tied to the
// content view instead (replaceAtOnce: each as it is found, else all together at the end).
void reanchorGuideConstraints(UIViewController& screen, const UIViewRef& content, bool replaceAtOnce);

// Pops the screen (animated) inside a navigation controller, the user's way back when it is
// the top screen (it hears willGoBack), else dismisses it.
void goBack(UIViewController& screen);

// The screen's own bar stands in for its navigation controller's: as the screen comes on, that
// one is hidden, whatever the screen before left it as, so the screen shows one title.
void hideStackBar(UIViewController& screen, bool animated);

class Frame {
public:
    bool installed() const { return root_ != nullptr; }
    // Builds the root view and the bar around the content view and makes the root view the
    // screen's view.
    void install(UIViewController& screen, const UIViewRef& content);
    // The first layout pass (once).
    void firstLayout();
    void setBarHidden(UIViewController& screen, bool hide);

    const std::shared_ptr<UINavigationBar>& bar() const { return bar_; }
    const UIViewRef& root() const { return root_; }
    const UIViewRef& content() const { return content_; }

private:
    std::shared_ptr<UINavigationBar> bar_;
    UIViewRef root_;
    UIViewRef content_;
    bool firstLayoutPending_ = false;
};

}  // namespace KLBaseScreens
