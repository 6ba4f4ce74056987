#pragma once
// The edit menu: one shared menu pointing at a rect of a view. Its commands are the standard
// edit actions (cut, copy, paste, select, select all, delete) and the custom items, each shown
// only when the responder chain from the first responder can perform it. Choosing a command
// performs it on that responder and hides the menu. Showing posts WillShow then DidShow;
// hiding (a command, a touch elsewhere, setMenuVisible NO) posts WillHide then DidHide.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"
#include "platform/graphics/CGGeometry.h"

class UIView;
class UIResponder;

inline constexpr const char* UIMenuControllerWillShowMenuNotification = "UIMenuControllerWillShowMenuNotification";
inline constexpr const char* UIMenuControllerDidShowMenuNotification = "UIMenuControllerDidShowMenuNotification";
inline constexpr const char* UIMenuControllerWillHideMenuNotification = "UIMenuControllerWillHideMenuNotification";
inline constexpr const char* UIMenuControllerDidHideMenuNotification = "UIMenuControllerDidHideMenuNotification";

// What a responder implements, beside UIResponder, to take the standard edit commands; it
// says which ones apply now through canPerformAction.
class UIResponderStandardEditActions {
public:
    virtual ~UIResponderStandardEditActions() = default;
    virtual void cut(const std::shared_ptr<NSObject>& sender) { (void)sender; }
    virtual void copy(const std::shared_ptr<NSObject>& sender) { (void)sender; }
    virtual void paste(const std::shared_ptr<NSObject>& sender) { (void)sender; }
    virtual void select(const std::shared_ptr<NSObject>& sender) { (void)sender; }
    virtual void selectAll(const std::shared_ptr<NSObject>& sender) { (void)sender; }
    virtual void deleteSelection(const std::shared_ptr<NSObject>& sender) { (void)sender; }
};

class UIMenuItem : public NSObject {
public:
    void initWithTitle(const std::string& title, const SEL& action);
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    const SEL& action() const { return action_; }
    void setAction(const SEL& action) { action_ = action; }

private:
    std::string title_;
    SEL action_;
};

class UIMenuController : public NSObject {
public:
    struct Command {
        std::string title;
        SEL action;
    };

    static std::shared_ptr<UIMenuController> sharedMenuController();

    const std::vector<std::shared_ptr<UIMenuItem>>& menuItems() const { return menuItems_; }
    void setMenuItems(const std::vector<std::shared_ptr<UIMenuItem>>& items);

    // The rect (in the view's coordinates) the menu points at.
    void setTargetRect(const CGRect& rect, const std::shared_ptr<UIView>& view);
    CGRect targetRect() const { return targetRect_; }
    std::shared_ptr<UIView> targetView() const { return targetView_.lock(); }
    // The target rect in window coordinates (null when there is no view).
    CGRect menuFrame() const;

    bool isMenuVisible() const { return visible_; }
    // Showing needs a target view in a window and at least one command to show.
    void setMenuVisible(bool visible);
    void setMenuVisible(bool visible, bool animated);
    // Recomputes the shown commands (after the responder's abilities changed).
    void update();

    // The commands shown now (empty while hidden).
    const std::vector<Command>& visibleCommands() const { return shown_; }
    // Chooses a shown command by its title: performs it, then hides the menu. False when no
    // such command is shown.
    bool performCommandWithTitle(const std::string& title);
    // A touch outside the menu hides it (any touch going down in a window does).
    void touchOutsideMenu();

    // The standard edit actions in menu order, with their titles.
    static const std::vector<Command>& standardCommands();

private:
    std::vector<Command> availableCommands() const;
    // The responder along the chain from the first responder that takes the command.
    std::shared_ptr<UIResponder> targetFor(const SEL& action) const;
    void hide();

    std::vector<std::shared_ptr<UIMenuItem>> menuItems_;
    CGRect targetRect_ = CGRectNull;
    std::weak_ptr<UIView> targetView_;
    bool visible_ = false;
    std::vector<Command> shown_;
};
