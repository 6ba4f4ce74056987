/*
 * Builds a screen's left bar item from the outside: a button wired to the caller's target goes
 * into a holder view, the holder becomes a bar item behind a narrowing space, and the target's
 * navigation item alone keeps the result.
 */
#include "shell/screens/ZBNavigationController.h"

#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"

std::shared_ptr<UIButton> ZBNavigationController::setNavigationBarLeftItem(int kind,
                                                                          const std::shared_ptr<UIViewController>& target,
                                                                          const SEL& action) {
    if (!target) return nullptr;
    auto item = target->navigationItem();
    // The empty list alone would let the system's back button show again, so that is hidden too; a
    // later call with another kind does not bring it back.
    if (kind == LeftItemNone) {
        item->setLeftBarButtonItems({}, true);
        item->setHidesBackButton(true, true);
        return nullptr;
    }
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, 0, 44, 44));
    button->setBackgroundColor(UIColor::clearColor());
    button->setExclusiveTouch(true);
    button->addTarget(target, action, UIControlEventTouchUpInside);
    // A kind outside the enum matches neither branch and still yields a wired button, without
    // image or label.
    if (kind == LeftItemBack) {
        button->setImage(UIImage::imageNamed("f5_icon_arrow_left"), UIControlStateNormal);
        button->setImage(UIImage::imageNamed("f5_icon_arrow_left_press"), UIControlStateHighlighted);
        button->setImageEdgeInsets(UIEdgeInsetsMake(0, -1, 0, 0));
        button->setAccessibilityLabel("返回");
    } else if (kind == LeftItemClose) {
        button->setImage(UIImage::imageNamed("webview_icon_close"), UIControlStateNormal);
        button->setImage(UIImage::imageNamed("webview_icon_close"), UIControlStateHighlighted);
        button->setImageEdgeInsets(UIEdgeInsetsMake(0, -5, 0, 0));
        button->setAccessibilityLabel("关闭");
    }
    auto holder = alloc<UIView>();
    holder->initWithFrame(CGRectMake(0, 0, 44, 44));
    holder->addSubview(button);
    auto custom = alloc<UIBarButtonItem>();
    custom->initWithCustomView(holder);
    auto space = alloc<UIBarButtonItem>();
    space->initWithBarButtonSystemItem(UIBarButtonSystemItemFixedSpace, nullptr, SEL());
    // The negative width pulls the next item 16 points towards the edge, so the space has to come
    // first in the list.
    space->setWidth(-16);
    item->setLeftBarButtonItems({space, custom}, true);
    return button;
}
