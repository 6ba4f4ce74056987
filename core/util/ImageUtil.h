#pragma once
// Image drawing, fitting, orientation repair and face detection. Every operation returns a new
// image (or the same one where said); a nil image gives nil.

#include <memory>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIGeometry.h"

class CIFeature;
class UIColor;
class UIImage;
class UIView;
using UIColorRef = std::shared_ptr<UIColor>;
using UIImageRef = std::shared_ptr<UIImage>;
using UIViewRef = std::shared_ptr<UIView>;

class ImageUtil {
public:
    // The size filled with the colour, at scale 1.
    static UIImageRef imageWithColor(const UIColorRef& color, CGSize size);
    // Redrawn with orientation up, in a bitmap of the image's size in points; an image already
    // up is returned itself.
    static UIImageRef fixOrientation(const UIImageRef& image);
    // The faces the system's face detector (high accuracy) finds; empty when none.
    static std::vector<std::shared_ptr<CIFeature>> faceFeaturesOfImage(const UIImageRef& image);
    // Scaled down, keeping its aspect ratio, to the bounds' height and then width; never up.
    static CGSize fitSize(CGSize size, CGSize bounds);
    // A canvas of the size (scale 1) with the image centred: fitted, at its own size, or scaled
    // to fill (overflow cut).
    static UIImageRef imageFitInSize(const UIImageRef& image, CGSize size);
    static UIImageRef imageCenterInSize(const UIImageRef& image, CGSize size);
    static UIImageRef imageFillSize(const UIImageRef& image, CGSize size);
    // An opaque canvas at scale 2 on a screen of scale 2, else a plain one at scale 1.
    static void beginImageContextWithSize(CGSize size);
    static void endImageContext();
    // A snapshot of the view's layer at its bounds size on a canvas of beginImageContextWithSize;
    // a hidden view is shown for the snapshot and hidden again.
    static UIImageRef imageFromView(const UIViewRef& view);
    // The snapshot redrawn at the size when it differs from the view's bounds size.
    static UIImageRef imageFromView(const UIViewRef& view, CGSize size);
    // The image drawn into (0, 0, size) on a canvas of beginImageContextWithSize.
    static UIImageRef imageWithImageScaledToSize(const UIImageRef& image, CGSize size);
    // The same as ApplicationUtils's operations of these names.
    static UIImageRef stretchableImageWithCapInserts(const UIEdgeInsets& insets, const UIImageRef& image);
    static UIImageRef resizeImage(const UIImageRef& image, const CGRect& rect);
    static UIImageRef resizeImage(const UIImageRef& image, CGFloat width, CGFloat height);
};
