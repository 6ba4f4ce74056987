/*
 * Keeps a map of simulated fingers and turns each down, move, lift or cancel into one touch event
 * for TouchDelivery. A touch gets its window and view by hit test at touch-down and keeps them;
 * later screen points are converted into that window's coordinates. A touch that hit no window
 * stays in the map, so its id remains valid, but it is left out of events. Lifted and cancelled
 * fingers leave the map only after their event has been dispatched. The last lift is remembered in
 * screen coordinates, to number the taps of a multi-tap.
 */
#include "platform/uikit/events/TouchInjector.h"

#include <cmath>

#include "platform/uikit/events/GestureConstants.h"
#include "platform/uikit/events/TouchDelivery.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

CGPoint TouchInjector::windowPoint(const std::shared_ptr<UITouch>& touch, CGPoint screenPoint) const {
    // The screen is taken as the space of the window layer's superlayer. Without a window the
    // point comes back unchanged.
    const auto& window = touch->window();
    return window ? window->layer()->convertPointFromSuperlayer(screenPoint) : screenPoint;
}

std::shared_ptr<UITouch> TouchInjector::touch(Finger finger) const {
    auto it = fingers_.find(finger);
    return it == fingers_.end() ? nullptr : it->second;
}

void TouchInjector::send(const std::vector<std::pair<std::shared_ptr<UITouch>, UITouchPhase>>& changes) {
    const double now = CACurrentMediaTime();
    auto event = std::make_shared<UIEvent>(UIEventTypeTouches, UIEventSubtypeNone, now);
    UITouchSet all;
    for (const auto& [id, t] : fingers_) {
        if (!t->window()) continue;
        // Every held finger is first marked stationary, then the changed ones get their real phase
        // below. The other order would overwrite the changes.
        t->setPhase(UITouchPhaseStationary);
        all.push_back(t);
    }
    for (const auto& [t, phase] : changes) {
        t->setPhase(phase);
        t->setTimestamp(now);
        if (std::find(all.begin(), all.end(), t) == all.end() && t->window()) all.push_back(t);
    }
    event->setAllTouches(all);
    TouchDelivery::dispatch(event);
}

std::vector<TouchInjector::Finger> TouchInjector::down(const std::vector<CGPoint>& screenPoints) {
    // Frames must be current before anything is hit.
    if (viewCommitRequested()) commitViewTree();
    const double now = CACurrentMediaTime();
    std::vector<Finger> ids;
    std::vector<std::pair<std::shared_ptr<UITouch>, UITouchPhase>> changes;
    for (CGPoint p : screenPoints) {
        auto t = std::make_shared<UITouch>();
        auto event = std::make_shared<UIEvent>(UIEventTypeTouches, UIEventSubtypeNone, now);
        auto [window, view] = UIWindow::hitTestScreen(p, event);
        t->setWindow(window);
        t->setView(view);
        t->setInitialLocation(window ? window->layer()->convertPointFromSuperlayer(p) : p);
        const bool near = std::hypot(p.x - lastUpPoint_.x, p.y - lastUpPoint_.y) <= gesture::kMultiTapMaxDistance;
        // The starting lastUpTime_ lies far in the past, so a first touch is not soon and counts
        // as tap 1. After a lift with count 1, a touch both near and soon gets 2. Fingers put down
        // in one call are compared with the same earlier lift.
        const bool soon = now - lastUpTime_ <= gesture::kMultiTapInterval;
        t->setTapCount(near && soon ? lastTapCount_ + 1 : 1);
        const Finger id = next_++;
        // Stored before send runs, since send collects the event's touches from this map.
        fingers_[id] = t;
        ids.push_back(id);
        if (window) changes.emplace_back(t, UITouchPhaseBegan);
    }
    if (!changes.empty()) send(changes);
    return ids;
}

TouchInjector::Finger TouchInjector::down(CGPoint screenPoint) { return down(std::vector<CGPoint>{screenPoint}).front(); }

void TouchInjector::move(const std::vector<std::pair<Finger, CGPoint>>& moves) {
    std::vector<std::pair<std::shared_ptr<UITouch>, UITouchPhase>> changes;
    for (const auto& [id, p] : moves) {
        auto t = touch(id);
        if (!t || !t->window()) continue;
        t->moveTo(windowPoint(t, p));
        changes.emplace_back(t, UITouchPhaseMoved);
    }
    if (!changes.empty()) send(changes);
}

void TouchInjector::move(Finger finger, CGPoint screenPoint) { move({{finger, screenPoint}}); }

void TouchInjector::up(const std::vector<Finger>& fingers) {
    std::vector<std::pair<std::shared_ptr<UITouch>, UITouchPhase>> changes;
    for (Finger id : fingers) {
        auto t = touch(id);
        if (!t) continue;
        if (t->window()) changes.emplace_back(t, UITouchPhaseEnded);
    }
    // Sent while the fingers are still in the map, so the event also lists those that stay down.
    // The second loop then removes them; when several lift together, the last one listed sets the
    // values for the next tap count.
    if (!changes.empty()) send(changes);
    const double now = CACurrentMediaTime();
    for (Finger id : fingers) {
        auto t = touch(id);
        if (!t) continue;
        if (t->window()) {
            lastUpTime_ = now;
            // Converted back to screen coordinates because down compares it with a screen point.
            lastUpPoint_ = t->window()->layer()->convertPointToSuperlayer(t->windowLocation());
            lastTapCount_ = t->tapCount();
        }
        fingers_.erase(id);
    }
}

void TouchInjector::up(Finger finger) { up(std::vector<Finger>{finger}); }

void TouchInjector::up(Finger finger, CGPoint screenPoint) {
    auto t = touch(finger);
    if (t && t->window()) {
        const CGPoint p = windowPoint(t, screenPoint);
        // A lift at the finger's present place sends no extra move event.
        if (p != t->windowLocation()) move(finger, screenPoint);
    }
    up(finger);
}

void TouchInjector::cancel(Finger finger) {
    auto t = touch(finger);
    if (!t) return;
    // A cancelled finger does not update the last lift, so it cannot count towards a multi-tap.
    if (t->window()) send({{t, UITouchPhaseCancelled}});
    fingers_.erase(finger);
}

void TouchInjector::cancelAll() {
    std::vector<std::pair<std::shared_ptr<UITouch>, UITouchPhase>> changes;
    for (const auto& [id, t] : fingers_) {
        if (t->window()) changes.emplace_back(t, UITouchPhaseCancelled);
    }
    if (!changes.empty()) send(changes);
    fingers_.clear();
}

void TouchInjector::shake() {
    std::shared_ptr<UIResponder> target = UIResponder::currentFirstResponder();
    if (!target) target = UIWindow::keyWindow();
    if (!target) return;
    auto event = std::make_shared<UIEvent>(UIEventTypeMotion, UIEventSubtypeMotionShake, CACurrentMediaTime());
    // Both calls go to the target found above, even if the first responder changes during
    // motionBegan.
    target->motionBegan(UIEventSubtypeMotionShake, event);
    target->motionEnded(UIEventSubtypeMotionShake, event);
}

void TouchInjector::tap(CGPoint screenPoint) { up(down(screenPoint)); }

void TouchInjector::drag(CGPoint from, CGPoint to, int steps) {
    const Finger f = down(from);
    // Zero or negative steps become one move. With 4 steps from x 0 to 100 the moves go to 25, 50,
    // 75 and 100, so the finger is already at the end point when it lifts.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        const double u = double(i) / steps;
        move(f, {from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * u});
    }
    up(f);
}

}  // namespace platform
