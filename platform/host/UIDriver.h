#pragma once
// The headless driver: what a finger, a keyboard and a pair of eyes do to the running app, for
// tests and scripted runs. It works on whatever view tree the visible windows hold.
//
// Finding. A view is visible when it and its ancestors are not hidden and have alpha of at least
// 0.01, its window is visible, and some of it is on the screen after the clipping of its
// ancestors. Queries match visible views (unless told otherwise) by their visible text (see
// VisibleText.h), accessibility label or identifier, or class name, exactly; matches are in
// screen order (top to bottom, then left to right; rows of the same rounded top), and the nth
// one is picked.
//
// Acting. Fingers go down at the centre of the visible part of a view and through hit testing
// like a real finger, so a view covering the target takes the touch and a disabled control
// ignores it. After every action the main run loop runs until idle (no time passes) and the view
// tree is committed. Long presses, drags and swipes move the clock while the finger is down.
//
// Time. On the virtual clock advance() moves it; otherwise the main run loop runs for that
// long in real time; waitFor() lets only controller transitions play out (see there).
// settle() runs until idle, every finite animation of the visible windows
// has ended, no scroll view moves on its own and no service reports itself busy
// (DriverHooks.h), bounded by a number of seconds. On the virtual clock, work waiting on real
// I/O is waited for in real time first (bounded by as many real seconds), and only then does
// the clock move on.
//
// Services. What the platform's services register (DriverHooks.h) is reached through
// command(); the texts their views show come through VisibleText.h, typing through
// TextInput.h.
//
// Errors are NSError values (domain "UIDriver") whose description says what was missing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/host/DriverHooks.h"
#include "platform/uikit/events/TouchInjector.h"

class UIView;
class UIResponder;
class UIViewController;
class UITableView;
class UIPickerView;
class NSIndexPath;
class UIApplicationShortcutItem;
using UIViewRef = std::shared_ptr<UIView>;
using NSErrorRef = std::shared_ptr<NSError>;

namespace platform {

struct ViewQuery {
    enum class By { Any, Text, AccessibilityLabel, AccessibilityIdentifier, ClassName };
    By by = By::Any;
    std::string value;
    // The nth match (0 the first).
    std::size_t index = 0;
    bool includeHidden = false;
    // A further condition, if any.
    std::function<bool(const UIView&)> predicate;

    // Text, accessibility label or identifier.
    static ViewQuery any(std::string value, std::size_t index = 0);
    static ViewQuery text(std::string value, std::size_t index = 0);
    static ViewQuery label(std::string value, std::size_t index = 0);
    static ViewQuery identifier(std::string value, std::size_t index = 0);
    static ViewQuery className(std::string value, std::size_t index = 0);
    // Views the predicate accepts.
    static ViewQuery matching(std::function<bool(const UIView&)> predicate, std::size_t index = 0);
    // "\"登录\"", "id \"phone\" #2", ...
    std::string description() const;
};

enum class SwipeDirection { Up, Down, Left, Right };

class UIDriver {
public:
    UIDriver();

    // ---- Queries ----
    std::vector<UIViewRef> findAll(const ViewQuery& query) const;
    // The query's nth match; nullptr when there are fewer.
    UIViewRef find(const ViewQuery& query) const;
    // The texts of the visible views, in screen order.
    std::vector<std::string> visibleTexts() const;
    // The visible windows' trees as indented lines: class, frame, text, identifier, label, hidden.
    std::string tree() const;
    std::shared_ptr<UIResponder> firstResponder() const;
    // The controller on top: from the key window's root controller through presented
    // controllers, selected tabs and the tops of navigation stacks.
    std::shared_ptr<UIViewController> topViewController() const;
    // The stack of the last navigation controller on the way there (empty when none).
    std::vector<std::shared_ptr<UIViewController>> navigationStack() const;
    // The controller presented last on the way there, or nullptr.
    std::shared_ptr<UIViewController> presented() const;
    // The keyboard's frame on the screen; CGRectNull while it is hidden.
    CGRect keyboardFrame() const;
    // Whether the view counts as visible (see the top), and the part of it on the screen
    // (screen points; CGRectNull when none).
    static bool isVisible(const UIView& view);
    static CGRect visibleScreenRect(const UIView& view);
    // A rectangle of the view's coordinates in screen points, unclipped (the box around it
    // under transforms).
    static CGRect screenRect(const UIView& view, const CGRect& rect);

    // ---- Actions ----
    NSErrorRef tap(const ViewQuery& query);
    NSErrorRef tap(const UIViewRef& view);
    void tap(CGPoint screenPoint);
    NSErrorRef doubleTap(const ViewQuery& query);
    NSErrorRef doubleTap(const UIViewRef& view);
    NSErrorRef longPress(const ViewQuery& query, double seconds = 1.0);
    NSErrorRef longPress(const UIViewRef& view, double seconds = 1.0);
    // A finger from the view's centre moved by `delta` over `seconds`, then held still for
    // `hold` seconds (a hold of 0.1 s or more lifts without velocity) and lifted.
    NSErrorRef drag(const ViewQuery& query, CGPoint delta, double seconds = 0.3, double hold = 0);
    NSErrorRef drag(const UIViewRef& view, CGPoint delta, double seconds = 0.3, double hold = 0);
    void drag(CGPoint from, CGPoint to, double seconds = 0.3, double hold = 0);
    // A quick flick across most of the view in the direction the finger moves.
    NSErrorRef swipe(const ViewQuery& query, SwipeDirection direction);
    NSErrorRef swipe(const UIViewRef& view, SwipeDirection direction);
    // A flick from the view's centre that leaves the finger at `velocity` (points per second)
    // as it lifts, so a scroll view goes on moving on its own.
    NSErrorRef fling(const ViewQuery& query, CGPoint velocity);
    NSErrorRef fling(const UIViewRef& view, CGPoint velocity);

    // Two fingers on the view's centre, spread apart (scale > 1) or pinched together (< 1)
    // over `seconds`, then lifted.
    NSErrorRef pinch(const ViewQuery& query, CGFloat scale, double seconds = 0.3);
    NSErrorRef pinch(const UIViewRef& view, CGFloat scale, double seconds = 0.3);

    // ---- Lists ----
    // Drags the table (held still before each lift, so it does not fling) until the row lies
    // wholly in view.
    NSErrorRef scrollToRow(const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath);
    // Brings the row into view, swipes it left and taps the delete button it shows.
    NSErrorRef swipeToDelete(const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath);
    // Taps a title of the table's section index bar (along its right edge).
    NSErrorRef tapIndexTitle(const std::shared_ptr<UITableView>& table, const std::string& title);
    // Spins a wheel of the picker with one drag of a finger held still before the lift, so the
    // row comes to rest in the middle band (the delegate hears it once).
    NSErrorRef spinPicker(const std::shared_ptr<UIPickerView>& picker, long component, long row);

    // ---- Keyboard (the first responder's text input) ----
    NSErrorRef type(const std::string& text);
    // An input method's composition (marked text) and its commit.
    NSErrorRef compose(const std::string& markedText);
    NSErrorRef commitComposition(const std::string& text);
    // A whole composition: each step of the marked text in turn, then the commit.
    NSErrorRef compose(const std::vector<std::string>& steps, const std::string& commit);
    // All at once, as a paste.
    NSErrorRef paste(const std::string& text);
    NSErrorRef deleteBackward(int times = 1);
    NSErrorRef pressReturn();

    // What the back button of the navigation stack on top does; false when the stack has
    // nothing to go back to.
    bool back();

    // ---- The edit menu ----
    // The titles of the commands the edit menu shows (empty while hidden).
    std::vector<std::string> menuItems() const;
    // Taps a shown command by its title.
    NSErrorRef tapMenuItem(const std::string& title);

    // ---- The device ----
    void background();
    void foreground();
    void memoryWarning();
    void shake();
    // True when a scroll view scrolls to its top (AppEvents.h).
    bool tapStatusBar();
    // The proximity sensor sees something near (or nothing).
    void setProximity(bool near);
    // Another app opens a URL in this one; the application's answer.
    bool openURLFromApp(const std::string& url, const std::string& sourceApplication = {});
    // A home-screen shortcut chosen while the app runs; the application's answer. (A launch by
    // a shortcut puts it in the launch options: UIDriverTest::launchWithShortcut.)
    bool chooseShortcut(const std::shared_ptr<UIApplicationShortcutItem>& item);

    // ---- Services ----
    // A command a service registered (DriverHooks.h), then the run loop until idle.
    DriverCommandResult command(const std::string& name, const std::vector<std::string>& arguments = {});

    // ---- Time ----
    // Asked while time passes or the driver waits: once it answers true, advance(), settle()
    // and waitFor() return at once (a stop request: a signal, the window closing).
    void setStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }
    bool stopRequested() const { return stopCheck_ && stopCheck_(); }

    void advance(double seconds);
    // The clock follows the real one for `seconds` real seconds, frame by frame: what real I/O
    // hands to the main thread runs as it comes and timers fire on the way, as on a phone (a
    // poll's timer fires while a reply is still arriving). On the real clock, advance().
    void followRealTime(double seconds);
    // True when everything settled within maxSeconds.
    bool settle(double maxSeconds = 10);
    // What keeps the screen from settling, for a failure's message: the finite animation that
    // ends last (its key, its view's class and the seconds left) and scroll views in motion.
    std::vector<std::string> stillMoving() const;
    // Runs the main loop until the predicate holds; false on timeout. No virtual time passes,
    // except that a controller transition under way (one that a reply started while it waits:
    // a screen pushed, or put in another's place) plays out to its end, as on the phone: what
    // is waited for may be on the screen that comes. With `screenClockSeconds`, the clock also
    // follows the screen while something on it moves on its own and comes to rest within a
    // moment (an animated scroll, a fade; not a spinner), a frame at a time with the predicate
    // asked after each, up to that many seconds in all: what a user sees a moment later (a
    // row an animated scroll brings in) is found.
    bool waitFor(const std::function<bool()>& predicate, double realTimeoutSeconds, double screenClockSeconds = 0);
    // Runs what is ready, then commits the view tree.
    void runUntilIdle();

    // ---- Output ----
    NSErrorRef screenshot(const std::string& path, CGFloat scale = 0) const;

    TouchInjector& fingers() { return fingers_; }

private:
    NSErrorRef resolve(const ViewQuery& query, UIViewRef& view) const;

    TouchInjector fingers_;
    std::function<bool()> stopCheck_;
};

// The centre of the part of a view on the screen (screen points); nullopt when none is.
std::optional<CGPoint> visibleCenter(const UIView& view);

}  // namespace platform
