/*
 * Keeps the state of one shared edit menu: which commands it offers, where it points and whether
 * it is shown; nothing here draws it. Each command is matched against the responder chain from the
 * current first responder, and only those that find a taker are offered. Showing needs a target
 * view that is in a window, so setTargetRect comes before setMenuVisible. The offered list is a
 * snapshot, retaken by update, while the target of a chosen command is looked up again when it
 * runs. Every way of closing goes through hide, which posts the notifications and clears the
 * snapshot.
 */
#include "platform/uikit/controls/UIMenuController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(UIMenuController) {}
KELO_CLASS(UIMenuItem) {}

void UIMenuItem::initWithTitle(const std::string& title, const SEL& action) {
    title_ = title;
    action_ = action;
}

// The static initialiser adds the event hook once, on the first call. The hook asks exists()
// first, so a touch does not create the controller just to hide it.
std::shared_ptr<UIMenuController> UIMenuController::sharedMenuController() {
    // A touch going down anywhere hides a shown menu (its commands are chosen directly).
    static const bool hooked = [] {
        UIWindow::eventHooks().add("UIMenuController", 0, [](const UIEventRef& event) {
            if (!event || !platform::Singleton<UIMenuController>::exists()) return;
            for (const auto& touch : event->allTouches()) {
                if (touch->phase() == UITouchPhaseBegan) {
                    platform::Singleton<UIMenuController>::shared()->touchOutsideMenu();
                    return;
                }
            }
        });
        return true;
    }();
    (void)hooked;
    return platform::Singleton<UIMenuController>::shared();
}

namespace {

using EditAction = void (UIResponderStandardEditActions::*)(const std::shared_ptr<NSObject>&);

// A standard command's selector: it reaches responders that take the standard edit actions.
SEL editSelector(const std::string& name, EditAction method) {
    // Returns false for a target without the standard edit actions, so the cast decides whether
    // the method is called at all.
    return SEL(name, [method](NSObject& target, const Value& sender) {
        auto* responder = dynamic_cast<UIResponderStandardEditActions*>(&target);
        if (!responder) return false;
        (responder->*method)(sender.object());
        return true;
    });
}

bool isStandard(const SEL& action) {
    for (const auto& c : UIMenuController::standardCommands()) {
        if (c.action == action) return true;
    }
    return false;
}

}  // namespace

const std::vector<UIMenuController::Command>& UIMenuController::standardCommands() {
    using E = UIResponderStandardEditActions;
    static const std::vector<Command> commands = {
        {"剪切", editSelector("cut:", &E::cut)},
        {"拷贝", editSelector("copy:", &E::copy)},
        {"粘贴", editSelector("paste:", &E::paste)},
        {"选择", editSelector("select:", &E::select)},
        {"全选", editSelector("selectAll:", &E::selectAll)},
        {"删除", editSelector("delete:", &E::deleteSelection)},
    };
    return commands;
}

// The nearest responder that accepts the action wins. For a standard command, responders lacking
// the edit actions are passed over without being asked, since the selector could not run on them.
// The guard ends the walk after 10000 steps should the chain loop.
std::shared_ptr<UIResponder> UIMenuController::targetFor(const SEL& action) const {
    auto sender = std::const_pointer_cast<UIMenuController>(self<UIMenuController>());
    const bool standard = isStandard(action);
    int guard = 0;
    for (auto r = UIResponder::currentFirstResponder(); r && guard < 10000; r = r->nextResponder(), ++guard) {
        if (standard && !dynamic_cast<UIResponderStandardEditActions*>(r.get())) continue;
        if (r->canPerformAction(action, sender)) return r;
    }
    return nullptr;
}

void UIMenuController::setMenuItems(const std::vector<std::shared_ptr<UIMenuItem>>& items) {
    menuItems_.clear();
    for (const auto& item : items) {
        // Null items and items without an action are dropped here, so availableCommands can use
        // each entry unchecked.
        if (item && item->action()) menuItems_.push_back(item);
    }
    if (visible_) update();
}

void UIMenuController::setTargetRect(const CGRect& rect, const std::shared_ptr<UIView>& view) {
    targetRect_ = rect;
    targetView_ = view;
}

CGRect UIMenuController::menuFrame() const {
    auto view = targetView_.lock();
    if (!view) return CGRectNull;
    // Converted at each call, so the result follows the view if it moves; once the view is gone
    // the frame is CGRectNull.
    return view->convertRectToView(targetRect_, static_cast<const UIView*>(nullptr));
}

std::vector<UIMenuController::Command> UIMenuController::availableCommands() const {
    std::vector<Command> out;
    auto accepts = [&](const SEL& action) { return targetFor(action) != nullptr; };
    for (const auto& c : standardCommands()) {
        if (accepts(c.action)) out.push_back(c);
    }
    for (const auto& item : menuItems_) {
        if (accepts(item->action())) out.push_back({item->title(), item->action()});
    }
    return out;
}

void UIMenuController::setMenuVisible(bool visible) { setMenuVisible(visible, false); }

void UIMenuController::setMenuVisible(bool visible, bool) {
    if (!visible) {
        hide();
        return;
    }
    if (visible_) return;
    auto view = targetView_.lock();
    if (!view || !view->window()) return;
    // Gathered before anything is posted, so a menu with no commands stays hidden and sends no
    // notifications.
    auto commands = availableCommands();
    if (commands.empty()) return;
    auto center = NSNotificationCenter::defaultCenter();
    auto self = this->self<UIMenuController>();
    center->postNotificationName(UIMenuControllerWillShowMenuNotification, self);
    visible_ = true;
    shown_ = std::move(commands);
    center->postNotificationName(UIMenuControllerDidShowMenuNotification, self);
}

void UIMenuController::update() {
    if (!visible_) return;
    shown_ = availableCommands();
    if (shown_.empty()) hide();
}

void UIMenuController::hide() {
    // Makes repeated calls harmless: a touch while no menu is shown posts nothing.
    if (!visible_) return;
    auto center = NSNotificationCenter::defaultCenter();
    auto self = this->self<UIMenuController>();
    center->postNotificationName(UIMenuControllerWillHideMenuNotification, self);
    visible_ = false;
    shown_.clear();
    center->postNotificationName(UIMenuControllerDidHideMenuNotification, self);
}

bool UIMenuController::performCommandWithTitle(const std::string& title) {
    if (!visible_) return false;
    for (const auto& c : shown_) {
        // The first match wins, and standard commands come first: a custom item also titled "拷贝"
        // would run copy: if both are offered.
        if (c.title != title) continue;
        // Copied because c refers into shown_, which hide() clears. The target is also found
        // before hiding, so observers of the hide notifications cannot change who receives the
        // action. If no responder accepts it any more, the menu still closes and the result is
        // true.
        const SEL action = c.action;
        auto self = this->self<UIMenuController>();
        auto target = targetFor(action);
        // The menu goes before the action runs, as on the phone.
        hide();
        if (target) action.invoke(*target, Value(std::static_pointer_cast<NSObject>(self)));
        return true;
    }
    return false;
}

void UIMenuController::touchOutsideMenu() { hide(); }
