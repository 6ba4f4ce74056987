#pragma once
// A left side menu on any screen: the menu's view, 0.8 of the container's width, waits out of
// sight on the left of the container (the superview of the screen's navigation controller's
// view, else of the screen's own view); showing slides it in over 0.25 s while a dimming view
// (white 0.1 at alpha 0.4) fades in below it; a tap on the dimming view, or a drag of the
// menu released while moving left, slides it out again. The menu and the dimming view live
// as long as the screen.

#include <memory>

#include "platform/uikit/controllers/UIViewController.h"

class KLMenuController;
class UIPanGestureRecognizer;

namespace UIViewController_Menuable {

inline constexpr const char* kMenuControllerKey = "Menu_Controller";
inline constexpr const char* kMenuShadowViewKey = "Menu_Controller_Shadow_View";
inline constexpr double kMenuWidthRatio = 0.8;
inline constexpr double kMenuSlideDuration = 0.25;

// Attaches a menu (a menu attached before is detached; the dimming view stays).
void setMenuController(const UIViewControllerRef& screen, const std::shared_ptr<KLMenuController>& menu);
std::shared_ptr<KLMenuController> menuController(const UIViewControllerRef& screen);
// The dimming view, or nullptr before the first menu.
UIViewRef menuShadowView(const UIViewControllerRef& screen);
void showMenu(const UIViewControllerRef& screen);
void hideMenu(const UIViewControllerRef& screen);
// The dimming view exists and shows.
bool menuShowing(const UIViewControllerRef& screen);
// Calls the screen's KLMenuHost::menuDidShow, when it is one.
void menuDidShow(const UIViewControllerRef& screen);
void panOnMenu(const UIViewControllerRef& screen, const std::shared_ptr<UIPanGestureRecognizer>& recognizer);
UIViewRef getSuperView(const UIViewControllerRef& screen);

}  // namespace UIViewController_Menuable
