#pragma once
// Images of the view layer: a CGImage with a scale (pixels per point), an orientation (how
// the stored bitmap is turned for display), cap insets for resizable drawing and a rendering
// mode. Images are immutable; every operation returns a new one.
//
// Named images come from the main bundle's images folder (NSBundle, resources/images):
// "<name>@2x.png" and friends, the variant of the screen scale first, then the others, then
// JPEG. A name without artwork that the image manifest (images/manifest.json, an object
// {"name": {"width": w, "height": h}, ...} in points) lists gives a placeholder of that size:
// a light grey card with a frame, labelled with its name once a label painter is installed. A
// name in neither place gives nullptr. Named images are cached per name.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/NSData.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/UIGeometry.h"

// A fixed underlying type: an orientation may come from a plain integer, and an unknown
// one must be representable so that UIImage can refuse it rather than be undefined.
enum UIImageOrientation : int {
    UIImageOrientationUp = 0,
    UIImageOrientationDown = 1,           // turned 180 degrees
    UIImageOrientationLeft = 2,           // turned 90 degrees counter-clockwise for display
    UIImageOrientationRight = 3,          // turned 90 degrees clockwise for display
    UIImageOrientationUpMirrored = 4,     // flipped horizontally
    UIImageOrientationDownMirrored = 5,   // flipped vertically
    UIImageOrientationLeftMirrored = 6,   // mirrored, then turned counter-clockwise (transposed)
    UIImageOrientationRightMirrored = 7,  // mirrored, then turned clockwise
};

enum UIImageResizingMode { UIImageResizingModeTile = 0, UIImageResizingModeStretch = 1 };

enum UIImageRenderingMode {
    UIImageRenderingModeAutomatic = 0,
    UIImageRenderingModeAlwaysOriginal = 1,
    UIImageRenderingModeAlwaysTemplate = 2,
};

class UIImage;
using UIImageRef = std::shared_ptr<UIImage>;

class UIImage : public NSObject {
public:
    UIImage(CGImageRef image, CGFloat scale, UIImageOrientation orientation);

    // A cached bundle image, a manifest placeholder, or nullptr.
    static UIImageRef imageNamed(const std::string& name);
    // PNG or JPEG file; "@2x"/"@3x" in the file name sets the scale. nullptr when unreadable.
    static UIImageRef imageWithContentsOfFile(const std::string& path);
    // PNG or JPEG bytes (JPEG EXIF orientation honoured); nullptr for anything else. The
    // pixels are decoded within the bounds (by default no longer than kFullPictureSide); a
    // picture decoded smaller keeps its size in points, with a scale lowered to match, so it
    // lays out as the whole picture would.
    static UIImageRef imageWithData(const NSData& data);
    static UIImageRef imageWithData(const NSData& data, CGFloat scale);
    static UIImageRef imageWithData(const NSData& data, CGFloat scale, const platform::DecodeBounds& bounds);
    static UIImageRef imageWithCGImage(const CGImageRef& image);
    // Scale <= 0 counts as 1; an orientation outside the eight values as Up.
    static UIImageRef imageWithCGImage(const CGImageRef& image, CGFloat scale, UIImageOrientation orientation);

    // Points, as displayed (width and height swap for the turned orientations).
    CGSize size() const;
    CGFloat scale() const { return scale_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    const CGImageRef& CGImage() const { return image_; }

    // Tile mode, as the platform's default.
    UIImageRef resizableImageWithCapInsets(const UIEdgeInsets& insets) const;
    UIImageRef resizableImageWithCapInsets(const UIEdgeInsets& insets, UIImageResizingMode mode) const;
    // Caps left/top; the right and bottom caps leave a one-point middle; 0 stretches that
    // whole direction.
    UIImageRef stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const;
    const UIEdgeInsets& capInsets() const { return attributes_.capInsets; }
    UIImageResizingMode resizingMode() const { return attributes_.resizingMode; }
    long leftCapWidth() const { return attributes_.leftCapWidth; }
    long topCapHeight() const { return attributes_.topCapHeight; }
    bool isResizable() const { return attributes_.capInsets != UIEdgeInsetsZero; }

    UIImageRef imageWithRenderingMode(UIImageRenderingMode mode) const;
    UIImageRenderingMode renderingMode() const { return attributes_.renderingMode; }

    // Into the current context, y down, honouring orientation and cap insets (caps shrink
    // proportionally when the rectangle is smaller than they are).
    void drawInRect(const CGRect& rect) const;
    void drawInRect(const CGRect& rect, CGBlendMode mode, CGFloat alpha) const;
    void drawAtPoint(CGPoint point) const;
    void drawAtPoint(CGPoint point, CGBlendMode mode, CGFloat alpha) const;
    // The same into a given context.
    void drawInContext(const CGContextRef& context, const CGRect& rect) const;

    // Test aid: the name the image was loaded by ("" otherwise) and whether it is a
    // manifest placeholder.
    const std::string& resourceName() const { return attributes_.resourceName; }
    bool isPlaceholder() const { return attributes_.placeholder; }

    std::string description() const override;

private:
    UIImageRef copyWith() const;
    void drawPlain(const CGContextRef& c, const CGRect& rect) const;
    void drawSliced(const CGContextRef& c, const CGRect& rect) const;

    // What derived images (resizable, other rendering mode) carry over.
    struct Attributes {
        UIEdgeInsets capInsets;
        UIImageResizingMode resizingMode = UIImageResizingModeTile;
        long leftCapWidth = 0;
        long topCapHeight = 0;
        UIImageRenderingMode renderingMode = UIImageRenderingModeAutomatic;
        std::string resourceName;
        bool placeholder = false;
    };

    CGImageRef image_;
    CGFloat scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientationUp;
    Attributes attributes_;

    friend struct ImageNamedAccess;
};

// PNG of the stored bitmap (orientation is not kept); nullopt without an image.
std::optional<NSData> UIImagePNGRepresentation(const UIImageRef& image);
// JPEG with the quality 0...1 mapped linearly to libjpeg's 1...100 (1 + round(q * 99)),
// 4:2:0 sampling, the orientation written as EXIF when it is not Up; transparent pixels come
// out as if drawn over black. Deterministic: the same image and quality give the same bytes.
std::optional<NSData> UIImageJPEGRepresentation(const UIImageRef& image, CGFloat compressionQuality);

namespace platform {

// Paints the label of a manifest placeholder (the text system installs one).
using PlaceholderLabelPainter = std::function<void(const CGContextRef&, const CGRect&, const std::string& name)>;
void setPlaceholderLabelPainter(PlaceholderLabelPainter painter);

// Forgets cached named images and the manifest (a change of bundle does so by itself, and so
// does resetAllSingletons).
void purgeNamedImageCache();

// EXIF orientation tag (1...8) <-> orientation.
int exifOrientation(UIImageOrientation orientation);
UIImageOrientation orientationFromExif(int exif);

// The bitmap as displayed (orientation applied), at the same pixel density; the image itself
// when it is already Up.
CGImageRef uprightBitmap(const CGImageRef& image, UIImageOrientation orientation);

// The transform that takes a bitmap drawn into (0, 0, width, height) of a y-up space to its
// displayed place in a y-down space of the displayed pixel size.
CGAffineTransform orientationTransform(UIImageOrientation orientation, CGFloat width, CGFloat height);

}  // namespace platform
