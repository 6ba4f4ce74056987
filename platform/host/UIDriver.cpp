/*
 * Drives the app's interface from code: it looks up views, sends touches, typing and device
 * events, and moves time on. A query goes through findAll, which commits pending view changes,
 * filters the views of the visible windows and sorts them by screen position; a touch action then
 * turns the chosen view into screen points for fingers_. Actions run the app until it is idle
 * before they return, so the next call sees their effects. Time has two paths, stepping the
 * virtual clock when one is installed and running the main run loop otherwise. Failed actions
 * return an NSErrorRef, and null means success.
 */
#include "platform/host/UIDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/host/AppEvents.h"
#include "platform/host/ControllerPath.h"
#include "platform/host/MenuBubble.h"
#include "platform/host/Renderer.h"
#include "platform/host/TextInput.h"
#include "platform/host/VisibleText.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/ControllerTransitions.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIMenuController.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/picker/UIPickerView.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIDevice.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

namespace {

constexpr double kMinimumVisibleAlpha = 0.01;

// The codes mean the same across the class: 1 too few matches, 2 a missing or invisible view, 3 no
// text input, 4 a bad number, 5 a missing menu title, 6 an absent row, cell, component or index
// title, 7 a row that scrolling or spinning did not reach, 8 no delete button.
NSErrorRef driverError(long code, const std::string& message) {
    return NSError::errorWithDomain("UIDriver", code, message);
}

// A rectangle of a view's coordinates in screen points (the box around it under transforms).
CGRect screenRectOf(const UIView& view, const CGRect& rect) {
    // A null target view asks for window coordinates. The window's own layer is applied below,
    // since a window can itself be moved or turned on the screen.
    const CGRect inWindow = view.convertRectToView(rect, static_cast<const UIView*>(nullptr));
    auto window = view.window();
    if (!window) return inWindow;
    const auto& layer = window->layer();
    // The corners below are built from minimum and maximum edges, so a negative width or height is
    // turned positive first.
    const CGRect s = CGRectStandardize(inWindow);
    const CGPoint corners[4] = {s.origin,
                                {CGRectGetMaxX(s), CGRectGetMinY(s)},
                                {CGRectGetMaxX(s), CGRectGetMaxY(s)},
                                {CGRectGetMinX(s), CGRectGetMaxY(s)}};
    // Starting from the infinities lets the first corner set all four bounds without a special
    // case.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (CGPoint c : corners) {
        // Each corner is converted alone because a rotation moves them differently: a 100 by 50
        // rectangle under a quarter turn gives a box 50 wide and 100 high.
        const CGPoint p = layer->convertPointToSuperlayer(c);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

// Null is accepted and gives false, so callers can pass the window of a view that is in none.
bool windowIsVisible(const std::shared_ptr<UIWindow>& window) {
    if (!window) return false;
    const auto visible = UIWindow::visibleWindows();
    return std::find(visible.begin(), visible.end(), window) != visible.end();
}

// Every view of the visible windows, back to front (windows, then depth first).
void collect(const UIViewRef& view, std::vector<UIViewRef>& out) {
    // The parent goes in before its subviews. The stable sort later keeps this order for ties, so
    // a container comes before content that starts at the same point.
    out.push_back(view);
    for (const auto& sub : view->subviews()) collect(sub, out);
}

std::vector<UIViewRef> allViews() {
    std::vector<UIViewRef> out;
    for (const auto& window : UIWindow::visibleWindows()) collect(window, out);
    return out;
}

bool matches(const ViewQuery& q, const UIView& view) {
    // The predicate narrows the query and does not replace it: a view that passes still has to
    // match the value below.
    if (q.predicate && !q.predicate(view)) return false;
    auto textIs = [&] {
        auto text = visibleTextOf(view);
        // A view without text never matches, not even an empty value; a view whose text is empty
        // does. The whole text has to be equal, not a part of it.
        return text && *text == q.value;
    };
    switch (q.by) {
        case ViewQuery::By::Any:
            // An empty value sets no condition here, which is also what lets a query made by
            // matching() depend on its predicate alone.
            if (q.value.empty()) return true;
            return view.accessibilityIdentifier() == q.value || view.accessibilityLabel() == q.value || textIs();
        case ViewQuery::By::Text: return textIs();
        case ViewQuery::By::AccessibilityLabel: return view.accessibilityLabel() == q.value;
        case ViewQuery::By::AccessibilityIdentifier: return view.accessibilityIdentifier() == q.value;
        case ViewQuery::By::ClassName: return view.className() == q.value;
    }
    return false;
}

// Screen order: rows by rounded top, then left to right; the tree order breaks ties.
void sortByScreenOrder(std::vector<std::pair<UIViewRef, CGRect>>& items) {
    // Tops are rounded rather than compared with a tolerance, which could make a equal b and b
    // equal c but not a equal c, an order that sorting can't use. Tops of 99.8 and 100.2 both
    // round to 100, so those two views count as one row and go left to right.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        const double ya = std::round(CGRectGetMinY(a.second)), yb = std::round(CGRectGetMinY(b.second));
        if (ya != yb) return ya < yb;
        return CGRectGetMinX(a.second) < CGRectGetMinX(b.second);
    });
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        // Quotes and backslashes get a backslash in front, and a newline becomes the two
        // characters \n, so that text of several lines keeps its view on one line of the tree.
        if (ch == '"' || ch == '\\') out += '\\';
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out += ch;
    }
    return out + "\"";
}

// Hidden and transparent views are written too, marked as such, so the tree can show why a query
// did not find a view. Each level is indented by two more spaces.
void dump(const UIView& view, int depth, std::ostringstream& out) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << view.className() << ' '
        << NSStringFromCGRect(view.frame());
    if (auto text = visibleTextOf(view)) out << ' ' << quoted(*text);
    if (!view.accessibilityIdentifier().empty()) out << " id=" << quoted(view.accessibilityIdentifier());
    if (!view.accessibilityLabel().empty()) out << " label=" << quoted(view.accessibilityLabel());
    if (view.isHidden()) out << " hidden";
    if (view.alpha() < 1) out << " alpha=" << formatCGFloat(view.alpha());
    out << '\n';
    for (const auto& sub : view.subviews()) dump(*sub, depth + 1, out);
}

// Every finite animation still running in the subtree.
template <class Visit>
void forEachFiniteAnimation(const CALayer& layer, Visit&& visit) {
    for (const auto& record : layer.runningAnimations()) {
        // An animation that repeats forever has no finite end. Counting it would keep settle from
        // ever finding the screen at rest.
        if (!record->stopped && std::isfinite(record->end)) visit(*record);
    }
    for (const auto& sub : layer.sublayers()) forEachFiniteAnimation(*sub, visit);
    // A mask is not among the sublayers, so its animations need a visit of their own.
    if (layer.mask()) forEachFiniteAnimation(*layer.mask(), visit);
}

// The earliest end of a finite animation running in the subtree (infinity when none).
double earliestAnimationEnd(const CALayer& layer) {
    double end = INFINITY;
    // Infinity stays as the answer when nothing finite runs; settle and screenMovesAMoment compare
    // against it without a separate flag.
    forEachFiniteAnimation(layer, [&](const platform::RunningAnimation& record) { end = std::min(end, record.end); });
    return end;
}

CGPoint offsetPoint(CGPoint p, CGPoint d) { return {p.x + d.x, p.y + d.y}; }

// A scroll view that still moves on its own (deceleration, an animated offset), frame by frame
// on the run loop rather than through layer animations.
bool movesOnItsOwn(const UIView& view) {
    auto scroll = dynamic_cast<const UIScrollView*>(&view);
    return scroll && (scroll->isDecelerating() || scroll->isScrollAnimating());
}

// The first such scroll view of the subtree and on, while `visit` asks for more.
template <class Visit>
bool visitScrollsInMotion(const UIView& view, Visit&& visit) {
    // A false from the visitor ends the whole walk, not just this branch: each level above passes
    // it on at once.
    if (movesOnItsOwn(view) && !visit(view)) return false;
    for (const auto& sub : view.subviews()) {
        if (!visitScrollsInMotion(*sub, visit)) return false;
    }
    return true;
}

// Whether a scroll view of the subtree still moves on its own.
bool scrollInMotion(const UIView& view) {
    // The visitor refuses the first scroll view it gets, so an interrupted walk means that one was
    // found, hence the negation.
    return !visitScrollsInMotion(view, [](const UIView&) { return false; });
}

// One frame of a 60 Hz screen, in seconds: the step for finger moves and for following motion that
// has no known end.
constexpr double kFrame = 1.0 / 60;

// How far ahead a wait lets the clock follow the screen: an animated scroll or a fade ends
// within it; a spinner's thousand turns do not.
constexpr double kMomentSeconds = 1;

// Whether something on the screen moves on its own and comes to rest within a moment.
bool screenMovesAMoment() {
    const double soon = CACurrentMediaTime() + kMomentSeconds;
    for (const auto& window : UIWindow::visibleWindows()) {
        // The earliest end decides. A fade with 0.3 s left counts even beside an animation with 20
        // s left; once only the long one runs, this turns false until its last second.
        if (scrollInMotion(*window) || earliestAnimationEnd(*window->layer()) <= soon) return true;
    }
    return false;
}

}  // namespace

// ---- Queries ---------------------------------------------------------------------------------

ViewQuery ViewQuery::any(std::string value, std::size_t index) { return {By::Any, std::move(value), index, false, {}}; }
// In this and the other factories, the false leaves includeHidden off and the empty braces mean no
// predicate.
ViewQuery ViewQuery::text(std::string value, std::size_t index) { return {By::Text, std::move(value), index, false, {}}; }
ViewQuery ViewQuery::label(std::string value, std::size_t index) {
    return {By::AccessibilityLabel, std::move(value), index, false, {}};
}
ViewQuery ViewQuery::identifier(std::string value, std::size_t index) {
    return {By::AccessibilityIdentifier, std::move(value), index, false, {}};
}
ViewQuery ViewQuery::className(std::string value, std::size_t index) {
    return {By::ClassName, std::move(value), index, false, {}};
}

// By::Any with an empty value accepts everything in matches, so the predicate alone decides.
ViewQuery ViewQuery::matching(std::function<bool(const UIView&)> predicate, std::size_t index) {
    return {By::Any, {}, index, false, std::move(predicate)};
}

std::string ViewQuery::description() const {
    std::string out;
    switch (by) {
        case By::Any: break;
        case By::Text: out = "text "; break;
        case By::AccessibilityLabel: out = "label "; break;
        case By::AccessibilityIdentifier: out = "id "; break;
        case By::ClassName: out = "class "; break;
    }
    // Only a query without a value is described as a condition; with a value, the value is quoted
    // even if a predicate narrows it.
    out += by == By::Any && value.empty() && predicate ? std::string("a condition") : quoted(value);
    // The index counts from 0 but is shown counting from 1, and the first match gets no number:
    // the text "OK" with index 2 reads as text "OK" #3.
    if (index > 0) out += " #" + std::to_string(index + 1);
    return out;
}

UIDriver::UIDriver() { Renderer::install(); }

bool UIDriver::isVisible(const UIView& view) {
    for (const UIView* v = &view; v;) {
        // Hiding and transparency pass down to subviews, so the view and each of its ancestors
        // have to pass.
        if (v->isHidden() || v->alpha() < kMinimumVisibleAlpha) return false;
        auto up = v->superview();
        if (!up) break;
        v = up.get();
    }
    // What remains is geometry: in a visible window, not clipped away, and on the screen. Overlap
    // plays no part, so a view covered by a sibling still counts as visible.
    return !CGRectIsNull(visibleScreenRect(view));
}

CGRect UIDriver::screenRect(const UIView& view, const CGRect& rect) { return screenRectOf(view, rect); }

CGRect UIDriver::visibleScreenRect(const UIView& view) {
    auto window = view.window();
    // This also ends the call for a view that is in no window, before its coordinates are used.
    if (!windowIsVisible(window)) return CGRectNull;
    CGRect r = screenRectOf(view, view.bounds());
    // The walk starts at the superview, as a view's own clipping affects its content and not its
    // bounds.
    for (auto up = view.superview(); up; up = up->superview()) {
        // A row from y 440 to 500 in a clipping table that ends at 480 keeps 440 to 480. Its
        // center for a tap is then 460, not the 470 of the whole row.
        if (up->clipsToBounds()) r = CGRectIntersection(r, screenRectOf(*up, up->bounds()));
    }
    r = CGRectIntersection(r, UIScreen::mainScreen()->bounds());
    // An area without width or height becomes the null rectangle too, so callers have a single
    // value to test for.
    if (CGRectIsNull(r) || r.size.width <= 0 || r.size.height <= 0) return CGRectNull;
    return r;
}

// The center of the part that shows, so a touch lands inside the clipped area. Hidden and alpha
// are not looked at here, which is why callers ask isVisible as well.
std::optional<CGPoint> visibleCenter(const UIView& view) {
    const CGRect r = UIDriver::visibleScreenRect(view);
    if (CGRectIsNull(r)) return std::nullopt;
    return CGPoint{CGRectGetMidX(r), CGRectGetMidY(r)};
}

std::vector<UIViewRef> UIDriver::findAll(const ViewQuery& query) const {
    // A requested commit is done first, so that the search does not read frames and texts from
    // before it.
    if (viewCommitRequested()) commitViewTree();
    std::vector<std::pair<UIViewRef, CGRect>> found;
    for (const auto& view : allViews()) {
        if (!matches(query, *view)) continue;
        if (query.includeHidden) {
            // The unclipped rectangle is used because the visible one can be null for such a view,
            // which would leave it without a place in the screen order.
            found.emplace_back(view, screenRectOf(*view, view->bounds()));
        } else if (isVisible(*view)) {
            found.emplace_back(view, visibleScreenRect(*view));
        }
    }
    sortByScreenOrder(found);
    std::vector<UIViewRef> out;
    for (auto& [view, rect] : found) out.push_back(view);
    return out;
}

UIViewRef UIDriver::find(const ViewQuery& query) const {
    auto all = findAll(query);
    // Null covers both no match and too few; resolve does the same lookup but tells the two apart
    // in its error.
    return query.index < all.size() ? all[query.index] : nullptr;
}

std::vector<std::string> UIDriver::visibleTexts() const {
    if (viewCommitRequested()) commitViewTree();
    std::vector<std::pair<UIViewRef, CGRect>> shown;
    for (const auto& view : allViews()) {
        if (visibleTextOf(*view) && isVisible(*view)) shown.emplace_back(view, visibleScreenRect(*view));
    }
    sortByScreenOrder(shown);
    std::vector<std::string> texts;
    // The filter above has already seen a text on each of these views and no app work runs in
    // between, so the optional can be dereferenced.
    for (const auto& [view, rect] : shown) texts.push_back(*visibleTextOf(*view));
    return texts;
}

std::string UIDriver::tree() const {
    if (viewCommitRequested()) commitViewTree();
    std::ostringstream out;
    for (const auto& window : UIWindow::visibleWindows()) dump(*window, 0, out);
    return out.str();
}

std::shared_ptr<UIResponder> UIDriver::firstResponder() const { return UIResponder::currentFirstResponder(); }

std::shared_ptr<UIViewController> UIDriver::topViewController() const { return controllerPath().top; }

std::vector<std::shared_ptr<UIViewController>> UIDriver::navigationStack() const {
    auto nav = controllerPath().navigation;
    return nav ? nav->viewControllers() : std::vector<std::shared_ptr<UIViewController>>{};
}

std::shared_ptr<UIViewController> UIDriver::presented() const { return controllerPath().presented; }

CGRect UIDriver::keyboardFrame() const {
    auto keyboard = KeyboardController::shared();
    // A null rectangle, not an empty one at the origin, stands for no keyboard; test it with
    // CGRectIsNull.
    return keyboard->isVisible() ? keyboard->frame() : CGRectNull;
}

// Writes the view only on success. It works from the full list rather than find, so that the error
// can say how many views did match.
NSErrorRef UIDriver::resolve(const ViewQuery& query, UIViewRef& view) const {
    auto all = findAll(query);
    if (query.index < all.size()) {
        view = all[query.index];
        return nullptr;
    }
    if (all.empty()) return driverError(1, "no visible view matches " + query.description());
    // With index 2 and a single match, the message reads: only 1 visible view matches text "OK"
    // #3.
    const std::string count = all.size() == 1 ? "only 1 visible view matches " : "only " + std::to_string(all.size()) + " visible views match ";
    return driverError(1, count + query.description());
}

// ---- Actions ---------------------------------------------------------------------------------

void UIDriver::runUntilIdle() {
    if (VirtualClock::isInstalled()) {
        VirtualClock::runUntilIdle();
    } else {
        NSRunLoop::mainRunLoop()->runReadyWork();
    }
    // Comes after the work, because handlers that just ran may have asked for a commit.
    if (viewCommitRequested()) commitViewTree();
}

NSErrorRef UIDriver::tap(const ViewQuery& query) {
    UIViewRef view;
    // The query is resolved once and the overload for views does the rest. The other actions that
    // take a query are built the same way.
    if (auto error = resolve(query, view)) return error;
    return tap(view);
}

NSErrorRef UIDriver::tap(const UIViewRef& view) {
    if (!view) return driverError(2, "no view to tap");
    auto center = visibleCenter(*view);
    // Both tests are needed: the center comes from geometry alone, while isVisible also rejects
    // hidden and transparent views.
    if (!center || !isVisible(*view)) return driverError(2, view->className() + " is not visible");
    tap(*center);
    return nullptr;
}

void UIDriver::tap(CGPoint screenPoint) {
    fingers_.tap(screenPoint);
    runUntilIdle();
}

NSErrorRef UIDriver::doubleTap(const ViewQuery& query) {
    UIViewRef view;
    if (auto error = resolve(query, view)) return error;
    return doubleTap(view);
}

NSErrorRef UIDriver::doubleTap(const UIViewRef& view) {
    if (auto error = tap(view)) return error;
    // Gives the two taps different times. The second call works out the center anew, so a view
    // that the first tap moved is hit where it is now, and one that went away is reported as not
    // visible.
    advance(0.05);
    return tap(view);
}

NSErrorRef UIDriver::longPress(const ViewQuery& query, double seconds) {
    UIViewRef view;
    if (auto error = resolve(query, view)) return error;
    return longPress(view, seconds);
}

NSErrorRef UIDriver::longPress(const UIViewRef& view, double seconds) {
    if (!view) return driverError(2, "no view to press");
    auto center = visibleCenter(*view);
    if (!center || !isVisible(*view)) return driverError(2, view->className() + " is not visible");
    auto finger = fingers_.down(*center);
    // The touch is delivered before the clock moves, so the hold is measured from a press the app
    // has already seen.
    runUntilIdle();
    // The finger stays down while this time passes, so timers due within it fire during the press.
    // A negative duration counts as zero.
    advance(std::max(0.0, seconds));
    fingers_.up(finger);
    runUntilIdle();
    return nullptr;
}

NSErrorRef UIDriver::drag(const ViewQuery& query, CGPoint delta, double seconds, double hold) {
    UIViewRef view;
    if (auto error = resolve(query, view)) return error;
    return drag(view, delta, seconds, hold);
}

NSErrorRef UIDriver::drag(const UIViewRef& view, CGPoint delta, double seconds, double hold) {
    if (!view) return driverError(2, "no view to drag");
    auto center = visibleCenter(*view);
    if (!center || !isVisible(*view)) return driverError(2, view->className() + " is not visible");
    drag(*center, offsetPoint(*center, delta), seconds, hold);
    return nullptr;
}

void UIDriver::drag(CGPoint from, CGPoint to, double seconds, double hold) {
    // A move every frame (at least four), as a finger on a 60 Hz screen reports them.
    seconds = std::max(0.0, seconds);
    // A drag of 0.29 s spans 17.4 frames and gets 18 moves. One of 0.04 s spans 2.4, which rounds
    // up to 3 and is raised to 4 moves of 0.01 s each.
    const int steps = std::max(4, static_cast<int>(std::ceil(seconds / kFrame)));
    auto finger = fingers_.down(from);
    runUntilIdle();
    for (int i = 1; i <= steps; ++i) {
        // Time moves before the finger does, so no move shares its moment with the touch down or
        // the move before it, unless the drag takes no time at all.
        advance(seconds / steps);
        // The share of the way covered; it reaches 1 on the last step, so the finger ends at the
        // destination.
        const double f = static_cast<double>(i) / steps;
        fingers_.move(finger, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        runUntilIdle();
    }
    // Rests the finger before it lifts. scrollToRow and spinPicker ask for 0.15 s so the content
    // is not flung on; swipe and fling pass 0 to lift in motion.
    if (hold > 0) advance(hold);
    fingers_.up(finger);
    runUntilIdle();
}

NSErrorRef UIDriver::swipe(const ViewQuery& query, SwipeDirection direction) {
    UIViewRef view;
    if (auto error = resolve(query, view)) return error;
    return swipe(view, direction);
}

NSErrorRef UIDriver::swipe(const UIViewRef& view, SwipeDirection direction) {
    if (!view) return driverError(2, "no view to swipe");
    const CGRect r = visibleScreenRect(*view);
    if (CGRectIsNull(r) || !isVisible(*view)) return driverError(2, view->className() + " is not visible");
    // Across 60% of the view from the middle of its far side, fast enough to fling.
    const CGFloat w = r.size.width * 0.6, h = r.size.height * 0.6;
    const CGPoint c{CGRectGetMidX(r), CGRectGetMidY(r)};
    CGPoint from = c, to = c;
    switch (direction) {
        // Screen y grows downward, so a swipe up starts low. With 100 visible points centered on y
        // 300, h is 60 and the finger goes from 330 to 270.
        case SwipeDirection::Up: from.y += h / 2, to.y -= h / 2; break;
        case SwipeDirection::Down: from.y -= h / 2, to.y += h / 2; break;
        case SwipeDirection::Left: from.x += w / 2, to.x -= w / 2; break;
        case SwipeDirection::Right: from.x -= w / 2, to.x += w / 2; break;
    }
    // The duration is fixed, so the speed grows with the view: 60 points take 0.15 s at 400 points
    // a second, 300 points at 2000.
    drag(from, to, 0.15, 0);
    return nullptr;
}

NSErrorRef UIDriver::fling(const ViewQuery& query, CGPoint velocity) {
    UIViewRef view;
    if (auto error = resolve(query, view)) return error;
    return fling(view, velocity);
}

NSErrorRef UIDriver::fling(const UIViewRef& view, CGPoint velocity) {
    if (!view) return driverError(2, "no view to fling");
    auto center = visibleCenter(*view);
    if (!center || !isVisible(*view)) return driverError(2, view->className() + " is not visible");
    // An infinite or NaN velocity would carry through into the finger's coordinates, so it is
    // refused before any touch begins.
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y)) return driverError(4, "a fling needs a finite velocity");
    // A tenth of a second at that speed, lifted while still moving.
    constexpr double kSeconds = 0.1;
    // At 1000 points a second the finger covers 100 points from the center. It may end outside the
    // view.
    drag(*center, offsetPoint(*center, {velocity.x * kSeconds, velocity.y * kSeconds}), kSeconds, 0);
    return nullptr;
}

NSErrorRef UIDriver::pinch(const ViewQuery& query, CGFloat scale, double seconds) {
    UIViewRef view;
    if (auto error = resolve(query, view)) return error;
    return pinch(view, scale, seconds);
}

NSErrorRef UIDriver::pinch(const UIViewRef& view, CGFloat scale, double seconds) {
    if (!view) return driverError(2, "no view to pinch");
    const CGRect r = visibleScreenRect(*view);
    if (CGRectIsNull(r) || !isVisible(*view)) return driverError(2, view->className() + " is not visible");
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!(scale > 0) || !std::isfinite(scale)) return driverError(4, "a pinch needs a positive scale");
    // The fingers start apart by 40% of the smaller side (at least 40 points), on a horizontal.
    const CGPoint c{CGRectGetMidX(r), CGRectGetMidY(r)};
    // Half the starting distance, measured from the center. For a visible area of 300 by 200 it is
    // 0.4 * 200 / 2 = 40, and a scale of 2 ends with each finger 80 away, so 160 apart instead of
    // 80.
    const double from = std::max(40.0, 0.4 * std::min(r.size.width, r.size.height)) / 2;
    const double to = from * scale;
    // Both fingers go down in one call, and the moves below go in pairs too, so the app never sees
    // one finger ahead of the other.
    auto fingers = fingers_.down(std::vector<CGPoint>{{c.x - from, c.y}, {c.x + from, c.y}});
    runUntilIdle();
    const int steps = std::max(4, static_cast<int>(std::ceil(seconds / kFrame)));
    for (int i = 1; i <= steps; ++i) {
        advance(std::max(0.0, seconds) / steps);
        // Both fingers use the same half distance, which keeps the midpoint between them fixed
        // while the gap changes.
        const double half = from + (to - from) * i / steps;
        fingers_.move({{fingers[0], {c.x - half, c.y}}, {fingers[1], {c.x + half, c.y}}});
        runUntilIdle();
    }
    fingers_.up(fingers);
    runUntilIdle();
    return nullptr;
}

// ---- Lists -----------------------------------------------------------------------------------

NSErrorRef UIDriver::scrollToRow(const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
    if (!table) return driverError(2, "no table to scroll");
    // The section is tested before the row, so the table is never asked for the row count of a
    // section it does not have.
    if (indexPath.section() < 0 || indexPath.section() >= table->numberOfSections() || indexPath.row() < 0 ||
        indexPath.row() >= table->numberOfRowsInSection(indexPath.section())) {
        return driverError(6, "the table has no row " + std::to_string(indexPath.row()) + " in section " +
                                  std::to_string(indexPath.section()));
    }
    // Each drag moves at most 80% of the visible height; a drag that moves nothing ends it.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Both rectangles are read again on each round, as the last drag moved the row and may
        // have brought up something that changed the table.
        const CGRect visible = visibleScreenRect(*table);
        if (CGRectIsNull(visible)) return driverError(2, "the table is not visible");
        const CGRect row = screenRectOf(*table, table->rectForRowAtIndexPath(indexPath));
        // Half a point of slack absorbs fractional offsets. The whole row has to fit, so one
        // taller than the visible part does not pass; its drags end at the check for no movement.
        if (CGRectGetMinY(row) >= CGRectGetMinY(visible) - 0.5 && CGRectGetMaxY(row) <= CGRectGetMaxY(visible) + 0.5) {
            return nullptr;
        }
        const double limit = 0.8 * visible.size.height;
        // Positive moves the finger down. With 400 visible points centered on y 200 and the row's
        // center at 1000, the distance is -800, limited to -320.
        const double dy = std::clamp(CGRectGetMidY(visible) - CGRectGetMidY(row), -limit, limit);
        // Starting half the distance back centers the drag on the table: for -320 the finger goes
        // from 360 to 40. At 80% of the height, both ends stay inside the visible part.
        const CGPoint from{CGRectGetMidX(visible), CGRectGetMidY(visible) - dy / 2};
        const CGPoint before = table->contentOffset();
        drag(from, {from.x, from.y + dy}, 0.3, 0.15);
        // The offset is compared only once the table has come to rest, as a bounce at its end
        // would otherwise look like progress.
        settle(2);
        // No movement means that further drags would not help either, so the remaining attempts
        // are skipped.
        if (table->contentOffset() == before) break;
    }
    return driverError(7, "row " + std::to_string(indexPath.row()) + " of section " + std::to_string(indexPath.section()) +
                              " cannot be scrolled into view");
}

NSErrorRef UIDriver::swipeToDelete(const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
    // Scrolling comes first, as it checks the table and the index path and brings the row onto the
    // screen, where a cell can be found for it.
    if (auto error = scrollToRow(table, indexPath)) return error;
    auto cell = table->cellForRowAtIndexPath(indexPath);
    if (!cell) return driverError(6, "the row has no cell on the screen");
    const CGRect r = visibleScreenRect(*cell);
    // Starts 20 points inside the right edge, so the touch lands on the cell and has room to move
    // left.
    const CGPoint from{CGRectGetMaxX(r) - 20, CGRectGetMidY(r)};
    // At most 150 points and at most 60% of the visible width: a cell 320 wide gets 150, one 200
    // wide gets 120.
    drag(from, {from.x - std::min<CGFloat>(150, r.size.width * 0.6), from.y}, 0.15, 0);
    // The button may slide in with an animation, so it is looked up and tested after the row has
    // come to rest.
    settle(2);
    auto button = cell->deleteConfirmationButton();
    if (!button || !isVisible(*button)) return driverError(8, "the row shows no delete button");
    return tap(button);
}

NSErrorRef UIDriver::tapIndexTitle(const std::shared_ptr<UITableView>& table, const std::string& title) {
    if (!table) return driverError(2, "no table");
    const auto& titles = table->sectionIndexTitles();
    const auto it = std::find(titles.begin(), titles.end(), title);
    if (it == titles.end()) return driverError(6, "the table's index has no \"" + title + "\"");
    // The bar runs down the right edge of the visible part, between the insets, its titles
    // sharing its height.
    const CGRect b = table->bounds();
    const UIEdgeInsets in = table->contentInset();
    // A title was found, so the list is not empty and the division is sound. Insets larger than
    // the table give titles of height zero rather than a negative one.
    const CGFloat each = std::max<CGFloat>(0, b.size.height - in.top - in.bottom) / CGFloat(titles.size());
    const CGFloat index = CGFloat(it - titles.begin());
    // A rectangle without size carries the point through screenRectOf. With 26 titles on 520
    // points each gets 20, and the third (index 2) is tapped at 50 below the top inset. The origin
    // of the bounds is added because it moves with scrolling.
    const CGRect spot{{CGRectGetMaxX(b) - kSectionIndexWidth / 2, b.origin.y + in.top + each * (index + 0.5)}, {0, 0}};
    if (!isVisible(*table)) return driverError(2, "the table is not visible");
    tap(screenRectOf(*table, spot).origin);
    return nullptr;
}

NSErrorRef UIDriver::spinPicker(const std::shared_ptr<UIPickerView>& picker, long component, long row) {
    if (!picker) return driverError(2, "no picker to spin");
    if (component < 0 || component >= picker->numberOfComponents()) {
        return driverError(6, "the picker has no component " + std::to_string(component));
    }
    if (row < 0 || row >= picker->numberOfRowsInComponent(component)) {
        return driverError(6, "component " + std::to_string(component) + " has no row " + std::to_string(row));
    }
    auto wheel = picker->wheelForComponent(component);
    const CGFloat rowHeight = picker->rowSizeForComponent(component).height;
    // A component already on the row skips the loop and succeeds without a touch. Otherwise there
    // are up to three spins, each worked out from the row where the last one stopped.
    for (int attempt = 0; attempt < 3 && picker->selectedRowInComponent(component) != row; ++attempt) {
        const CGRect visible = wheel ? visibleScreenRect(*wheel) : CGRectNull;
        if (CGRectIsNull(visible) || rowHeight <= 0) return driverError(2, "the picker's wheel is not visible");
        // Rows above come down with the finger, all the way in one drag (the finger may leave
        // the wheel, as a thumb does), so the wheel comes to rest once.
        const double dy = (picker->selectedRowInComponent(component) - row) * rowHeight;
        // The finger goes down on the wheel, at the end away from where it moves.
        const CGPoint from{CGRectGetMidX(visible), dy < 0 ? CGRectGetMaxY(visible) - 4 : CGRectGetMinY(visible) + 4};
        // Going from row 5 to row 2 with rows 32 points high gives a dy of 96: the finger goes
        // down 4 points below the wheel's top and moves 96 down.
        drag(from, {from.x, from.y + dy}, 0.3, 0.15);
        // The selected row is read again at the top of the loop, so the wheel has to be at rest by
        // then.
        settle(3);
    }
    if (picker->selectedRowInComponent(component) != row) {
        return driverError(7, "the wheel did not come to rest on row " + std::to_string(row));
    }
    return nullptr;
}

// ---- Keyboard --------------------------------------------------------------------------------

namespace {

// The target is looked up anew on each call, so typing follows the first responder as it changes.
// It is held here for as long as the action runs; without a target, the action is not called.
NSErrorRef withTextInput(const std::function<void(TextInputTarget&)>& action) {
    auto target = textInputTarget();
    if (!target) return driverError(3, "nothing takes typing: the first responder is not a text input");
    action(*target);
    return nullptr;
}

}  // namespace

NSErrorRef UIDriver::type(const std::string& text) {
    auto error = withTextInput([&](TextInputTarget& t) { t.insertText(text); });
    // Runs after a failure as well, so pending work is done either way before the error is
    // returned.
    runUntilIdle();
    return error;
}

NSErrorRef UIDriver::paste(const std::string& text) {
    auto error = withTextInput([&](TextInputTarget& t) { t.paste(text); });
    runUntilIdle();
    return error;
}

NSErrorRef UIDriver::compose(const std::string& markedText) {
    // Each call passes the whole composition so far, not just the newest keystroke.
    auto error = withTextInput([&](TextInputTarget& t) { t.setMarkedText(markedText); });
    runUntilIdle();
    return error;
}

NSErrorRef UIDriver::commitComposition(const std::string& text) {
    auto error = withTextInput([&](TextInputTarget& t) { t.commitMarkedText(text); });
    runUntilIdle();
    return error;
}

NSErrorRef UIDriver::compose(const std::vector<std::string>& steps, const std::string& commit) {
    for (const auto& step : steps) {
        // Steps "n" and "ni" with a commit of "你" mark the text twice and then put the commit in
        // its place. The first step that fails ends the sequence without a commit.
        if (auto error = compose(step)) return error;
    }
    return commitComposition(commit);
}

NSErrorRef UIDriver::deleteBackward(int times) {
    auto error = withTextInput([&](TextInputTarget& t) {
        // All deletions go to the same target with no app work in between. A count of zero or less
        // deletes nothing, but still fails when nothing takes typing.
        for (int i = 0; i < times; ++i) t.deleteBackward();
    });
    runUntilIdle();
    return error;
}

NSErrorRef UIDriver::pressReturn() { return type("\n"); }

bool UIDriver::back() {
    const bool went = goBack();
    runUntilIdle();
    return went;
}

// ---- The edit menu --------------------------------------------------------------------------

std::vector<std::string> UIDriver::menuItems() const {
    std::vector<std::string> titles;
    // Without a menu on the screen there is no layout and the list stays empty, so tapMenuItem
    // then reports its title as missing.
    if (auto layout = menuBubbleLayout()) {
        for (const auto& [title, rect] : layout->commands) titles.push_back(title);
    }
    return titles;
}

NSErrorRef UIDriver::tapMenuItem(const std::string& title) {
    const auto titles = menuItems();
    // Only a title that the bubble shows right now may be performed. The command is run by its
    // title, with no touch sent to the bubble.
    if (std::find(titles.begin(), titles.end(), title) == titles.end()) {
        return driverError(5, "the edit menu shows no \"" + title + "\"");
    }
    UIMenuController::sharedMenuController()->performCommandWithTitle(title);
    runUntilIdle();
    return nullptr;
}

// ---- The device ------------------------------------------------------------------------------

void UIDriver::background() {
    sendAppEvent(AppEvent::Background);
    runUntilIdle();
}

void UIDriver::foreground() {
    sendAppEvent(AppEvent::Foreground);
    runUntilIdle();
}

void UIDriver::memoryWarning() {
    sendAppEvent(AppEvent::MemoryWarning);
    runUntilIdle();
}

void UIDriver::shake() {
    shakeDevice();
    runUntilIdle();
}

void UIDriver::setProximity(bool near) {
    UIDevice::currentDevice()->simulateProximity(near);
    runUntilIdle();
}

bool UIDriver::openURLFromApp(const std::string& url, const std::string& sourceApplication) {
    auto parsed = NSURL::URLWithString(url);
    // A string that does not parse as a URL gives false without the app being asked.
    const bool opened = parsed && UIApplication::sharedApplication()->openURLFromApplication(parsed, sourceApplication);
    runUntilIdle();
    return opened;
}

bool UIDriver::chooseShortcut(const std::shared_ptr<UIApplicationShortcutItem>& item) {
    auto app = UIApplication::sharedApplication();
    const bool handled = item && app && app->performShortcutItem(item);
    runUntilIdle();
    return handled;
}

DriverCommandResult UIDriver::command(const std::string& name, const std::vector<std::string>& arguments) {
    auto result = runDriverCommand(name, arguments);
    runUntilIdle();
    return result;
}

bool UIDriver::tapStatusBar() {
    // The namespace has to be named: inside the class, a plain tapStatusBar() would find this
    // method and call itself without end.
    const bool scrolled = platform::tapStatusBar();
    runUntilIdle();
    return scrolled;
}

// ---- Time ------------------------------------------------------------------------------------

void UIDriver::advance(double seconds) {
    // Zero, negative and NaN durations move no time but still run the work that is ready.
    if (!(seconds > 0)) {
        runUntilIdle();
        return;
    }
    if (VirtualClock::isInstalled()) {
        VirtualClock::advance(seconds, [this] { return stopRequested(); });
    } else {
        // In slices, so that a stop request is heard while the time runs.
        const double until = Clock::monotonicTime() + seconds;
        auto loop = NSRunLoop::mainRunLoop();
        // The last slice is cut to what is left: 0.12 s runs as 0.05, 0.05 and about 0.02.
        while (!stopRequested() && Clock::monotonicTime() < until)
            loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(std::min(0.05, until - Clock::monotonicTime())));
    }
    if (viewCommitRequested()) commitViewTree();
}

void UIDriver::followRealTime(double seconds) {
    // Without a virtual clock, advance already takes real time, so nothing has to be kept in step.
    if (!VirtualClock::isInstalled() || !(seconds > 0)) {
        advance(seconds);
        return;
    }
    using RealClock = std::chrono::steady_clock;
    const auto start = RealClock::now();
    double moved = 0;
    while (moved < seconds && !stopRequested()) {
        // Spends up to a frame of real time while the virtual clock waits; the clock then catches
        // up below.
        VirtualClock::runUntil([this] { return stopRequested(); }, std::min(kFrame, seconds - moved));
        // Measured from the start and not per round, so small delays do not add up. If a round
        // takes 40 ms, the next advance is 0.04 s; the cap keeps the total within the requested
        // time.
        const double real = std::min(seconds, std::chrono::duration<double>(RealClock::now() - start).count());
        if (real > moved) advance(real - moved);
        moved = real;
    }
}

bool UIDriver::settle(double maxSeconds) {
    maxSeconds = std::max(0.0, maxSeconds);
    // This bound is on the screen's clock, unlike the real one below; which of them applies
    // depends on what is being waited for.
    const double deadline = CACurrentMediaTime() + maxSeconds;
    // Real I/O moves in real time while the virtual clock would race past any bound of its
    // own: it gets a bound of as many real seconds, and the clock moves only once it is done.
    using RealClock = std::chrono::steady_clock;
    // The cap keeps the conversion in range: 3.2e9 seconds are 3.2e18 nanoseconds, while a signed
    // 64-bit count ends near 9.2e18.
    const auto realDeadline = RealClock::now() + std::chrono::duration_cast<RealClock::duration>(
                                                     std::chrono::duration<double>(std::min(maxSeconds, 3.2e9)));
    for (;;) {
        runUntilIdle();
        if (VirtualClock::isInstalled() && !busyOnRealIO().empty()) {
            if (stopRequested()) return false;
            const double left = std::chrono::duration<double>(realDeadline - RealClock::now()).count();
            if (left <= 0 || !waitFor([] { return busyOnRealIO().empty(); }, left)) return false;
            // Starts over rather than going on, because finished I/O can bring new work and new
            // animations that the checks below have to see.
            continue;
        }
        double end = INFINITY;
        bool scrolling = false;
        for (const auto& window : UIWindow::visibleWindows()) {
            // The wait goes from one end to the next and then looks again, since the end of one
            // animation may start another.
            end = std::min(end, earliestAnimationEnd(*window->layer()));
            scrolling = scrolling || scrollInMotion(*window);
        }
        const double now = CACurrentMediaTime();
        // Scrolling and busy services move frame by frame, not to a known end.
        if (scrolling || !busyServices().empty()) end = std::min(end, now + kFrame);
        if (stopRequested()) return false;
        // Tested before the deadline, so a screen at rest gives true even with a bound of zero.
        // Animations that repeat forever do not count as movement here.
        if (!std::isfinite(end)) return true;
        // False means that something still moves at the bound. Otherwise the clock goes to the
        // nearer of the two: at 10.0 with an end at 10.3 and a deadline of 12, it moves by
        // 0.300001 s.
        if (now >= deadline) return false;
        // A hair past the end, so the end itself has fired.
        advance(std::min(end, deadline) - now + 1e-6);
    }
}

std::vector<std::string> UIDriver::stillMoving() const {
    std::vector<std::string> moving;
    // Points into a layer's own record, which works only because no app work runs before it is
    // used below.
    const platform::RunningAnimation* latest = nullptr;
    for (const auto& window : UIWindow::visibleWindows()) {
        forEachFiniteAnimation(*window->layer(), [&](const platform::RunningAnimation& record) {
            // Only the animation that ends last is kept, as it decides how long the screen goes on
            // moving; each moving scroll view is listed.
            if (!latest || record.end > latest->end) latest = &record;
        });
        visitScrollsInMotion(*window, [&](const UIView& scroll) {
            moving.push_back(scroll.className() + " scrolling");
            // True asks the walk to go on, so all scroll views in motion are reported and not just
            // the first.
            return true;
        });
    }
    if (latest) {
        std::string on = "a layer";
        // The record does not keep its layer alive; if the layer is gone, the general wording
        // stays.
        if (auto layer = latest->layer.lock()) {
            // A sublayer of its own (a ring, a mask) is named by the nearest view above it.
            for (CALayerRef l = layer; l; l = l->superlayer()) {
                if (auto view = dynamic_cast<const UIView*>(l->owner())) {
                    on = view->className();
                    break;
                }
            }
        }
        const std::string key = latest->key.empty() ? std::string("an animation") : "\"" + latest->key + "\"";
        // Goes in front of the scroll views. The time is rounded up, so an opacity animation with
        // 2.3 s left on a UILabel reads: "opacity" on UILabel, 3 s left.
        moving.insert(moving.begin(), key + " on " + on + ", " + formatCGFloat(std::ceil(latest->end - CACurrentMediaTime())) + " s left");
    }
    return moving;
}

bool UIDriver::waitFor(const std::function<bool()>& predicate, double realTimeoutSeconds, double screenClockSeconds) {
    // The clocks count in nanoseconds: a longer bound (or an infinite one) is a century; a
    // NaN or negative one looks once.
    realTimeoutSeconds = realTimeoutSeconds > 0 ? std::min(realTimeoutSeconds, 3.2e9) : 0;
    // Bounds how much screen time the frame by frame part below may use. It is shared by all calls
    // of the condition, not granted anew to each.
    double clockLeft = screenClockSeconds > 0 ? std::min(screenClockSeconds, 3.2e9) : 0;
    bool held = false;
    if (VirtualClock::isInstalled()) {
        held = VirtualClock::runUntil(
            [&] {
                // The predicate usually looks at views, so a requested commit is done before it is
                // asked.
                if (viewCommitRequested()) commitViewTree();
                if (stopRequested() || predicate()) return true;
                // Without this, a push that a reply starts mid-wait would stand half done until
                // a later step moves the clock, and the screen it brings never comes.
                if (auto left = secondsLeftOfControllerTransitions()) {
                    // Takes the clock just past the end of the transition, so that its completion
                    // has run. This time is not taken from clockLeft.
                    advance(*left + 1e-6);
                    if (stopRequested() || predicate()) return true;
                }
                // Frame by frame, as the screen shows it: what moves into view is looked for on
                // the way, and the clock stops once the screen rests.
                while (clockLeft > 0 && screenMovesAMoment()) {
                    // With 0.04 s left the steps are two whole frames and then about 0.007 s,
                    // which uses up the budget exactly.
                    const double step = std::min(kFrame, clockLeft);
                    advance(step);
                    clockLeft -= step;
                    if (stopRequested() || predicate()) return true;
                }
                return false;
            },
            realTimeoutSeconds);
        // The condition also returns true on a stop request, to leave the wait early. That must
        // not be reported as the predicate having held.
        held = held && !stopRequested();
    } else {
        const double until = Clock::monotonicTime() + realTimeoutSeconds;
        auto loop = NSRunLoop::mainRunLoop();
        // The predicate is asked before the time is compared, so a timeout of zero still looks
        // once. The assignment inside the condition keeps its last answer for the result.
        while (!stopRequested() && !(held = predicate()) && Clock::monotonicTime() < until) {
            loop->runMode(loop->currentMode(), NSDate::dateWithTimeIntervalSinceNow(std::min(0.05, until - Clock::monotonicTime())));
            if (viewCommitRequested()) commitViewTree();
        }
    }
    // The result stays as it was when the wait ended, even if the work run here changes the screen
    // again.
    runUntilIdle();
    return held;
}

// ---- Output ----------------------------------------------------------------------------------

NSErrorRef UIDriver::screenshot(const std::string& path, CGFloat scale) const {
    return writePNGFile(Renderer::screenImage(scale), path);
}

}  // namespace platform
