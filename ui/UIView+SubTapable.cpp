/*
 * Switches on the view's own setting for passing touches through.
 */
#include "ui/UIView+SubTapable.h"

#include "platform/uikit/view/UIView.h"

namespace UIView_SubTapable {

void enableTapPassing(UIView& view) { view.setPassesTouchesThrough(true); }

}  // namespace UIView_SubTapable
