#pragma once
// A snapshot of a view: its layer tree rendered into an image of its bounds' size at the
// screen's scale. nullptr for no view or an empty one.

#include "platform/graphics/UIImage.h"
#include "platform/uikit/view/UIView.h"

namespace UIView_ContentImage {

UIImageRef contentImage(const UIViewRef& view);

}  // namespace UIView_ContentImage
