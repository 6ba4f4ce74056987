#pragma once
// Touch pass-through for overlay views.

class UIView;

namespace UIView_SubTapable {

// The view's empty parts let touches through to what lies beneath: only its subviews take them.
void enableTapPassing(UIView& view);

}  // namespace UIView_SubTapable
