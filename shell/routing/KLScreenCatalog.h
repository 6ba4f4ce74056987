#pragma once
// Every screen the app registers, read from the registries when asked (so screens added by
// any subsystem, or by a later merge, are there without a list to keep): each storyboard
// scene that can be made, and each screen key of the router's routes. A route naming a
// storyboard alone, or a storyboard and scene, is the same screen as that scene; a route of
// a class stem (".KLOrderInfoGK") is a screen of its own; the home route is the root screen.
//
// Scripts reach them by four driver commands, for walking every screen in one run:
//   "app.screens"               one line per screen: KEY, a tab, where it is registered;
//   "app.open KEY [K=V...]"     the screen of the key pushed on the app's navigation;
//   "app.show KEY [K=V...]"     the stack reset (presented screens dismissed, back to the
//                               root, no editing, no toast, no overlay left on the key
//                               window: a sheet, a tip, a first-run guide), then the screen
//                               pushed (a navigation or tab bar container is presented); the
//                               home route's key shows the root itself; errors logged from
//                               here on are kept;
//   "app.shown [WAIT]"          one JSON line on the screen on top: its class, its title,
//                               the texts, images and spinners below its bars, the errors
//                               logged since "app.show", the classes of the controllers
//                               shown (hosts and children); while the screen still loads
//                               (nothing below the bars, a spinner, requests, pictures or
//                               map searches on their way) it answers "not yet" for up to
//                               WAIT real seconds, then says what it still waited for
//                               ("waiting"); and the layout check's findings at that moment
//                               ("layout", LayoutCheck.h).
// A key names a route's screen, a storyboard scene ("Storyboard.scene"; "Storyboard" for its
// initial scene) or, failing both, a registered class by its stem (".Stem": Stem + "Controller",
// "KL" + Stem + "Controller" or Stem + "ViewController"). Only these hooks make a screen from a
// key: the app reaches a screen through a route, a link or the checked list (shell/links).
// Outside the router nothing in the compiler stops a folder from opening another's screen by a
// string: the name test (tests/layers/ScreenNames.h) holds that rule, for literals.
// Main thread only.

#include <string>
#include <vector>

class UIViewController;

namespace KLScreenCatalog {

struct Screen {
    // "Storyboard.scene" or the route's ".ClassStem"; the home route's own key.
    std::string key;
    // "initial scene", "scene", "route HOST" (as many as name the screen).
    std::vector<std::string> sources;
    bool root = false;  // the home route: the app's root screen
};

// Scenes by storyboard name and registration order, then the routes' screens of their own.
std::vector<Screen> screens();

// Sets each KEY=VALUE on the screen of that key: KEY must be a property the screen declares,
// and VALUE pass the router's rule for a key of that name (a route to this screen first, then
// any route; short text for a key no route names). Empty when all were set, else what was
// refused.
std::string applyArguments(UIViewController& screen, const std::string& screenKey, const std::vector<std::string>& keyValues);

}  // namespace KLScreenCatalog
