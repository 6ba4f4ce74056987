/*
 * Keeps a process-wide registry of windows and answers from it which window is key, which are
 * visible and in what order, and which view lies under a screen point. Both initialisers put a
 * window in the registry and start it hidden. Showing it later stamps it with a rising number,
 * which the visible list sorts by within a level and hit testing walks from the top down. A window
 * also installs its root controller's view, keeps that view clear of extra status bar height, and
 * passes events to hooks before touch delivery.
 */
#include "platform/uikit/view/UIWindow.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/ProcessMemory.h"
#include "platform/foundation/runloop/WarmUp.h"
#include "platform/graphics/text/FontSystem.h"
#include "platform/uikit/events/TouchDelivery.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/ViewCommit.h"

KELO_CLASS(UIWindow) {}

namespace {

// Weak references only, so being listed or being key does not keep a window alive.
struct WindowList {
    std::vector<std::weak_ptr<UIWindow>> all;
    std::weak_ptr<UIWindow> key;
    std::uint64_t shown = 0;
};

WindowList& list() {
    static WindowList s;
    static const bool registered = [] {
        // A reset replaces the whole list, which also drops the key window and restarts the shown
        // counter at zero.
        platform::onEveryUIKitReset([] { list() = WindowList(); });
        return true;
    }();
    (void)registered;
    return s;
}

}  // namespace

UIWindow::UIWindow() {
    static const bool registered = [] {
        UIView::registerNonDrawingClass(typeid(UIWindow));
        return true;
    }();
    (void)registered;
}

void UIWindow::registerWindow() {
    auto& all = list().all;
    // Dead entries are pruned only here, so readers of the list must still cope with expired ones.
    std::erase_if(all, [](const auto& w) { return w.expired(); });
    auto me = self<UIWindow>();
    for (const auto& w : all) {
        // A window that is initialised again stays listed once and keeps its current hidden state.
        if (w.lock() == me) return;
    }
    all.push_back(me);
    layer()->setHidden(true);
}

void UIWindow::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    registerWindow();
}

void UIWindow::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    registerWindow();
}

std::shared_ptr<UIWindow> UIWindow::window() const { return std::const_pointer_cast<UIWindow>(self<UIWindow>()); }

void UIWindow::setHidden(bool hidden) {
    const bool was = isHidden();
    UIView::setHidden(hidden);
    if (was && !hidden) {
        // Only a change from hidden to visible takes a new number. If A has 1 and B has 2, hiding
        // and showing A gives it 3 and puts it above B at the same level; showing a visible window
        // again changes nothing.
        shownOrder_ = ++list().shown;
        platform::requestViewCommit();
    }
    if (hidden && isKeyWindow()) {
        // Cleared before the callback, so an override of resignKeyWindow already sees
        // isKeyWindow() return false. No other window is made key in its place.
        list().key.reset();
        resignKeyWindow();
    }
}

void UIWindow::setRootViewController(const std::shared_ptr<UIResponder>& controller) {
    if (controller == rootViewController_) return;
    auto oldHooks = std::dynamic_pointer_cast<platform::ViewControllerHooks>(rootViewController_);
    if (oldHooks) {
        // A view that has since moved to another parent is left where it is.
        if (auto oldView = oldHooks->rootViewForWindow(); oldView && oldView->superview().get() == this) {
            oldView->removeFromSuperview();
        }
    }
    rootViewController_ = controller;
    if (auto hooks = std::dynamic_pointer_cast<platform::ViewControllerHooks>(controller)) {
        if (auto view = hooks->rootViewForWindow()) {
            // Remembered so that layoutSubviews can tell this frame from one set by someone else.
            rootFrameApplied_ = rootViewFrame();
            view->setFrame(rootFrameApplied_);
            view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            addSubview(view);
        }
    }
}

CGRect UIWindow::rootViewFrame() const {
    const CGRect b = bounds();
    const CGFloat extra = platform::settings().statusBarHeight - 20;
    // With a 320x480 window filling the screen and a status bar height of 40, extra is 20 and the
    // result is (0, 20, 320, 460). A window of any other size keeps its full bounds.
    if (extra <= 0 || !CGSizeEqualToSize(b.size, UIScreen::mainScreen()->bounds().size)) return b;
    return CGRectMake(b.origin.x, b.origin.y + extra, b.size.width, std::max<CGFloat>(0, b.size.height - extra));
}

void UIWindow::layoutSubviews() {
    UIView::layoutSubviews();
    auto hooks = std::dynamic_pointer_cast<platform::ViewControllerHooks>(rootViewController_);
    auto view = hooks ? hooks->rootViewForWindow() : nullptr;
    if (!view || view->superview().get() != this) return;
    // Only a change of the in-call extra moves the root view; a frame the app set stays.
    const CGRect wanted = rootViewFrame();
    // The new value is recorded even when the view is not moved, so later passes compare against
    // the latest wanted frame.
    if (CGRectEqualToRect(wanted, rootFrameApplied_) || !CGRectEqualToRect(view->frame(), rootFrameApplied_)) {
        rootFrameApplied_ = wanted;
        return;
    }
    rootFrameApplied_ = wanted;
    view->setFrame(wanted);
}

void UIWindow::makeKeyWindow() {
    auto me = self<UIWindow>();
    auto old = list().key.lock();
    if (old == me) return;
    // The new key is stored before either callback, so both see keyWindow() return the new window.
    list().key = me;
    if (old) old->resignKeyWindow();
    becomeKeyWindow();
}

void UIWindow::makeKeyAndVisible() {
    // The app's window is shown at launch, a frame or so before its first screen draws.
    platform::prepareCommonFaces(UIScreen::mainScreen()->scale());
    platform::warmUp(platform::WarmUp::LaunchHeap, platform::prefaultLaunchHeap);
    setHidden(false);
    makeKeyWindow();
}

bool UIWindow::isKeyWindow() const {
    auto key = list().key.lock();
    return key && key.get() == this;
}

void UIWindow::resignKeyWindow() {}

std::shared_ptr<UIScreen> UIWindow::screen() const { return UIScreen::mainScreen(); }

void UIWindow::sendEvent(const UIEventRef& event) {
    auto& hooks = eventHooks();
    if (!hooks.empty()) hooks.run(event);
    platform::TouchDelivery::deliver(self<UIWindow>(), event);
}

platform::HookList<const UIEventRef&>& UIWindow::eventHooks() {
    // Allocated once and never deleted, so the hooks remain usable while other statics are
    // destroyed at exit.
    static auto* hooks = new platform::HookList<const UIEventRef&>();
    return *hooks;
}

std::shared_ptr<UIResponder> UIWindow::nextResponder() const {
    if (auto controller = owningViewController()) return controller;
    return platform::applicationResponder();
}

CGPoint UIWindow::convertPointToWindow(CGPoint point, const std::shared_ptr<UIWindow>& window) const {
    // The space of the window layer's superlayer serves as screen coordinates shared by all
    // windows; a null window means the point is wanted in, or given in, that space.
    const CGPoint screen = layer()->convertPointToSuperlayer(point);
    return window ? window->layer()->convertPointFromSuperlayer(screen) : screen;
}

CGPoint UIWindow::convertPointFromWindow(CGPoint point, const std::shared_ptr<UIWindow>& window) const {
    const CGPoint screen = window ? window->layer()->convertPointToSuperlayer(point) : point;
    return layer()->convertPointFromSuperlayer(screen);
}

std::shared_ptr<UIWindow> UIWindow::keyWindow() { return list().key.lock(); }

std::vector<std::shared_ptr<UIWindow>> UIWindow::windows() {
    std::vector<std::shared_ptr<UIWindow>> out;
    for (const auto& w : list().all) {
        if (auto window = w.lock()) out.push_back(window);
    }
    return out;
}

std::vector<std::shared_ptr<UIWindow>> UIWindow::visibleWindows() {
    std::vector<std::shared_ptr<UIWindow>> out;
    for (auto& w : windows()) {
        if (!w->isHidden()) out.push_back(w);
    }
    // Back to front: lower levels first, then the earliest shown within a level.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a->windowLevel_ != b->windowLevel_) return a->windowLevel_ < b->windowLevel_;
        return a->shownOrder_ < b->shownOrder_;
    });
    return out;
}

std::pair<std::shared_ptr<UIWindow>, UIViewRef> UIWindow::hitTestScreen(CGPoint screenPoint, const UIEventRef& event) {
    auto visible = visibleWindows();
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        const CGPoint local = (*it)->layer()->convertPointFromSuperlayer(screenPoint);
        // A window whose hitTest finds nothing lets the point fall through to the next one below.
        if (auto hit = (*it)->hitTest(local, event)) return {*it, hit};
    }
    return {nullptr, nullptr};
}
