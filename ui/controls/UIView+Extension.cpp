/*
 * Reads and changes a view's geometry through two of its properties. Edges, origin and size go
 * through the frame; the two centre coordinates go through the centre. Each setter copies the
 * current value, replaces one part and hands the whole value back, so nothing is cached here
 * between calls.
 */
#include "ui/controls/UIView+Extension.h"

#include "platform/uikit/view/UIView.h"

namespace UIView_Extension {

CGFloat x(const UIView& view) { return view.frame().origin.x; }
CGFloat y(const UIView& view) { return view.frame().origin.y; }
CGFloat width(const UIView& view) { return view.frame().size.width; }
CGFloat height(const UIView& view) { return view.frame().size.height; }
CGSize size(const UIView& view) { return view.frame().size; }
CGPoint origin(const UIView& view) { return view.frame().origin; }
CGFloat centerX(const UIView& view) { return view.center().x; }
CGFloat centerY(const UIView& view) { return view.center().y; }
CGFloat maxX(const UIView& view) { return CGRectGetMaxX(view.frame()); }
CGFloat maxY(const UIView& view) { return CGRectGetMaxY(view.frame()); }

void setX(UIView& view, CGFloat value) {
    CGRect frame = view.frame();
    frame.origin.x = value;
    view.setFrame(frame);
}

void setY(UIView& view, CGFloat value) {
    CGRect frame = view.frame();
    frame.origin.y = value;
    view.setFrame(frame);
}

// The origin stays, so the centre and right edge move: at x 10, going from width 30 to 50 shifts
// the centre from 25 to 35. Set the size before a centre or far edge.
void setWidth(UIView& view, CGFloat value) {
    CGRect frame = view.frame();
    frame.size.width = value;
    view.setFrame(frame);
}

void setHeight(UIView& view, CGFloat value) {
    CGRect frame = view.frame();
    frame.size.height = value;
    view.setFrame(frame);
}

void setSize(UIView& view, CGSize value) {
    CGRect frame = view.frame();
    frame.size = value;
    view.setFrame(frame);
}

void setOrigin(UIView& view, CGPoint value) {
    CGRect frame = view.frame();
    frame.origin = value;
    view.setFrame(frame);
}

void setCenterX(UIView& view, CGFloat value) {
    CGPoint center = view.center();
    center.x = value;
    view.setCenter(center);
}

void setCenterY(UIView& view, CGFloat value) {
    CGPoint center = view.center();
    center.y = value;
    view.setCenter(center);
}

// Moves the view without resizing it: with width 30, a right edge of 100 gives x = 70.
void setMaxX(UIView& view, CGFloat value) {
    CGRect frame = view.frame();
    frame.origin.x = value - frame.size.width;
    view.setFrame(frame);
}

void setMaxY(UIView& view, CGFloat value) {
    CGRect frame = view.frame();
    frame.origin.y = value - frame.size.height;
    view.setFrame(frame);
}

}  // namespace UIView_Extension
