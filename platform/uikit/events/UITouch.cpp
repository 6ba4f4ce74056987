/*
 * Answers where a touch is and which touches of an event belong to a view, window or recogniser.
 * Locations are stored in window coordinates and converted on each request, and the event's
 * queries filter its full touch list into a new one, in the same order.
 */
#include "platform/uikit/events/UITouch.h"

#include <algorithm>

#include "platform/uikit/events/UIGestureRecognizer.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIWindow.h"

namespace {

CGPoint inView(const std::shared_ptr<UIWindow>& window, CGPoint point, const std::shared_ptr<UIView>& view) {
    // Without a view or a window, or for the window itself, the point stays in window coordinates.
    if (!view || !window || view.get() == window.get()) return point;
    return view->convertPointFromView(point, window.get());
}

}  // namespace

CGPoint UITouch::locationInView(const std::shared_ptr<UIView>& view) const { return inView(window_, location_, view); }

CGPoint UITouch::previousLocationInView(const std::shared_ptr<UIView>& view) const {
    return inView(window_, previous_, view);
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UITouch::gestureRecognizers() const {
    std::vector<std::shared_ptr<UIGestureRecognizer>> out;
    for (const auto& r : recognizers_) {
        // Recognisers are held weakly; destroyed ones are left out.
        if (auto g = r.lock()) out.push_back(g);
    }
    return out;
}

void UITouch::moveTo(CGPoint windowLocation) {
    // Must come first, or the old location is lost: moving from (10, 10) to (15, 10) leaves (10,
    // 10) as the previous one.
    previous_ = location_;
    location_ = windowLocation;
}

UITouchSet UIEvent::touchesForView(const std::shared_ptr<UIView>& view) const {
    UITouchSet out;
    for (const auto& t : touches_) {
        // A null view matches nothing, not even a touch that has no view.
        if (view && t->view() == view) out.push_back(t);
    }
    return out;
}

UITouchSet UIEvent::touchesForWindow(const std::shared_ptr<UIWindow>& window) const {
    UITouchSet out;
    for (const auto& t : touches_) {
        if (t->window() == window) out.push_back(t);
    }
    return out;
}

UITouchSet UIEvent::touchesForGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) const {
    UITouchSet out;
    for (const auto& t : touches_) {
        auto list = t->gestureRecognizers();
        // The list holds only live recognisers, so a null one finds no touches.
        if (std::find(list.begin(), list.end(), recognizer) != list.end()) out.push_back(t);
    }
    return out;
}
