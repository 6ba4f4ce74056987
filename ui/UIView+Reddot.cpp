/*
 * Hangs a red dot on a view and keeps the position, the offset and the dot itself as associated
 * objects of that view. Showing makes the dot once and places it; the post-layout hook places it
 * again while it is visible. The setters only store their value, so a change takes effect at the
 * next showing or layout.
 */
#include "ui/UIView+Reddot.h"

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/uikit/controls/UIImageView.h"
#include "ui/controls/UIView+Extension.h"

namespace UIView_Reddot {

namespace {

constexpr const char* kReddotPositionKey = "REDDOT_POSITION";
constexpr const char* kReddotOffsetXKey = "REDDOT_OFFSETX";
constexpr const char* kReddotViewKey = "UIVIEW_REDDOT_VIEW";
constexpr const char* kReddotLayoutHook = "UIView.Reddot";

// Uses the sizes at the time of the call. For a view of 100 x 40 and a dot of 8 x 8 the centre is
// (96, 4) at position 0, (96, 36) at 1, (104, 20) at 2, and (86, 20) at 3 with an offset of -10.
void placeReddot(UIView& view, UIImageView& dot) {
    auto owner = view.self<UIView>();
    const CGSize box = view.bounds().size;
    const CGSize size = dot.frame().size;
    CGFloat x = box.width - size.width / 2;
    CGFloat y = size.height / 2;
    switch (position(owner)) {
        case 1:
            y = box.height - size.height / 2;
            break;
        case 2:
            x = box.width + size.width / 2;
            y = box.height / 2;
            // The dot lies wholly outside the bounds here, so clipping would hide it. No other
            // case turns clipping back on.
            view.setClipsToBounds(false);
            break;
        case 3:
            x = box.width - size.width / 2 + offsetX(owner);
            y = box.height / 2;
            break;
        default:
            break;
    }
    UIView_Extension::setCenterX(dot, x);
    UIView_Extension::setCenterY(dot, y);
}

}  // namespace

void setPosition(const UIViewRef& view, std::int32_t value) { platform::associated(view).set(kReddotPositionKey, Value(value)); }

std::int32_t position(const UIViewRef& view) { return platform::associated(view).get(kReddotPositionKey).intValue(); }

void setOffsetX(const UIViewRef& view, float value) { platform::associated(view).set(kReddotOffsetXKey, Value(value)); }

float offsetX(const UIViewRef& view) { return platform::associated(view).get(kReddotOffsetXKey).floatValue(); }

std::shared_ptr<UIImageView> reddotView(const UIViewRef& view) {
    return platform::associated(view).get(kReddotViewKey).object<UIImageView>();
}

void setShowReddot(const UIViewRef& view, bool show) {
    if (show) {
        _showReddot(view);
    } else {
        _hideReddot(view);
    }
}

bool showReddot(const UIViewRef& view) {
    auto dot = reddotView(view);
    return dot && !dot->isHidden();
}

void _showReddot(const UIViewRef& view) {
    if (!view) return;
    auto dot = reddotView(view);
    if (!dot) {
        dot = alloc<UIImageView>();
        dot->initWithImage(UIImage::imageNamed("icon_all_reddot"));
        view->addSubview(dot);
        platform::associated(view).set(kReddotViewKey, Value(dot));
        // Registered only when the dot is made, so showing it again does not add the hook again.
        view->addPostLayoutHook(kReddotLayoutHook, wrap_layoutSubviews);
    }
    dot->setHidden(false);
    // Also picks up a position or offset set while the dot was hidden.
    placeReddot(*view, *dot);
}

void _hideReddot(const UIViewRef& view) {
    if (auto dot = reddotView(view)) dot->setHidden(true);
}

void wrap_layoutSubviews(UIView& view) {
    auto owner = view.self<UIView>();
    auto dot = reddotView(owner);
    // A hidden dot can stay where it was, since _showReddot places it anew.
    if (dot && !dot->isHidden()) placeReddot(view, *dot);
}

}  // namespace UIView_Reddot
