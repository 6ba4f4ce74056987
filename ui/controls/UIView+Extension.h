#pragma once
// Frame accessors of every view. Each getter reads the view's current frame (or centre); each
// setter gives the view a new frame (or centre) in which only the named part changes:
//   x / left, y / top     the origin's coordinates
//   width, height, size   the size, the origin kept
//   origin                the origin, the size kept
//   centerX, centerY      one coordinate of the centre, the other kept
//   maxX / right          origin x + width; setting moves the origin so the right edge is there
//   maxY / bottom         origin y + height; likewise for the bottom edge

#include <memory>

#include "platform/graphics/CGGeometry.h"

class UIView;

namespace UIView_Extension {

CGFloat x(const UIView& view);
void setX(UIView& view, CGFloat x);
CGFloat y(const UIView& view);
void setY(UIView& view, CGFloat y);
CGFloat width(const UIView& view);
void setWidth(UIView& view, CGFloat width);
CGFloat height(const UIView& view);
void setHeight(UIView& view, CGFloat height);
CGSize size(const UIView& view);
void setSize(UIView& view, CGSize size);
CGPoint origin(const UIView& view);
void setOrigin(UIView& view, CGPoint origin);
CGFloat centerX(const UIView& view);
void setCenterX(UIView& view, CGFloat centerX);
CGFloat centerY(const UIView& view);
void setCenterY(UIView& view, CGFloat centerY);
CGFloat maxX(const UIView& view);
void setMaxX(UIView& view, CGFloat maxX);
CGFloat maxY(const UIView& view);
void setMaxY(UIView& view, CGFloat maxY);

// The same parts under their other names.
inline CGFloat left(const UIView& view) { return x(view); }
inline void setLeft(UIView& view, CGFloat value) { setX(view, value); }
inline CGFloat top(const UIView& view) { return y(view); }
inline void setTop(UIView& view, CGFloat value) { setY(view, value); }
inline CGFloat right(const UIView& view) { return maxX(view); }
inline void setRight(UIView& view, CGFloat value) { setMaxX(view, value); }
inline CGFloat bottom(const UIView& view) { return maxY(view); }
inline void setBottom(UIView& view, CGFloat value) { setMaxY(view, value); }

}  // namespace UIView_Extension
