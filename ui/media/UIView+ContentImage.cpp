/*
 * Has the view's layer draw itself into a transparent image of the bounds' size; a null view
 * returns before its bounds are read.
 */
#include "ui/media/UIView+ContentImage.h"

#include "platform/graphics/ImageOperations.h"

namespace UIView_ContentImage {

UIImageRef contentImage(const UIViewRef& view) {
    if (!view) return nullptr;
    return platform::renderImage(view->bounds().size, false, 0,
                                 [&](const CGContextRef& context) { view->layer()->renderInContext(context); });
}

}  // namespace UIView_ContentImage
