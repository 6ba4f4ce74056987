#pragma once
// What the two withdrawal forms share on screen: the table footer with the notice line and
// the rules text (whose link opens the rules page), keyboard avoidance, and the rules page.

#include <memory>
#include <optional>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"
#include "platform/graphics/CGGeometry.h"

class NSNotification;
class UILabel;
class UITableView;
class UIView;
class UIViewController;

namespace DrawFormParts {

inline constexpr CGFloat kFooterHeight = 81;

struct Footer {
    std::shared_ptr<UIView> view;
    std::shared_ptr<UILabel> notice;
};
// The footer; the rule link sends `action` to `target`.
Footer makeFooter(CGFloat width, const std::shared_ptr<NSObject>& target, const SEL& action);
// Scrolls the table so that the focused field's bottom is 100 points above the keyboard's top.
void updateTableView(const std::shared_ptr<UITableView>& table, const std::shared_ptr<UIView>& focus, const CGRect& keyboard);
// Pushes the withdrawal rules page.
void openRulePage(const std::shared_ptr<UIViewController>& from);
// The keyboard's end frame of a keyboard notification's user info, if any.
std::optional<CGRect> keyboardEndFrame(const std::shared_ptr<NSNotification>& notification);

}  // namespace DrawFormParts
