#pragma once
// A red dot ("icon_all_reddot", at its own size) that any view can show, kept in place through
// layout (a post-layout hook of the view). Where it sits, in the view's coordinates (W x H
// the view, w x h the dot; centre x, centre y):
//   0 and any other value   W - w/2, h/2        inside the top right corner
//   1                       W - w/2, H - h/2    inside the bottom right corner
//   2                       W + w/2, H/2        just outside the right edge (the view stops
//                                               clipping to its bounds)
//   3                       W - w/2 + offsetX, H/2
// The dot is added the first time it shows and is only hidden afterwards.

#include <cstdint>
#include <memory>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/view/UIView.h"

class UIImageView;

namespace UIView_Reddot {

void setPosition(const UIViewRef& view, std::int32_t position);
std::int32_t position(const UIViewRef& view);
void setOffsetX(const UIViewRef& view, float offsetX);
float offsetX(const UIViewRef& view);
void setShowReddot(const UIViewRef& view, bool show);
// Whether the dot exists and is not hidden.
bool showReddot(const UIViewRef& view);
void _showReddot(const UIViewRef& view);
void _hideReddot(const UIViewRef& view);
// The view's dot, or nullptr before it first showed.
std::shared_ptr<UIImageView> reddotView(const UIViewRef& view);
// After the view's own layout: places the dot again while it shows.
void wrap_layoutSubviews(UIView& view);

}  // namespace UIView_Reddot
