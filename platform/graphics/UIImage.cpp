/*
 * Turns a bitmap or encoded bytes into an immutable image with a scale and an orientation, and
 * draws it into a y-down context. The factories end in one constructor that cleans the scale and
 * orientation, so later code can divide by the scale. Derived images are copies that share the
 * bitmap and differ in their attributes, which are set before the copy is handed out. Drawing ends
 * in drawInContext, which chooses one transformed draw for plain images or a three by three cut
 * for images with cap insets. Both ways depend on orientationTransform and turned agreeing about
 * which orientations swap the sides.
 */
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/UIGraphics.h"

namespace platform {

// EXIF numbers the eight cases in another order than the enum: Down is 1 in the enum but tag 3,
// Right is 3 but tag 6. orientationFromExif must stay the exact inverse, or a JPEG written with
// the tag would be shown turned differently when read back.
int exifOrientation(UIImageOrientation o) {
    switch (o) {
        case UIImageOrientationUp:
            return 1;
        case UIImageOrientationUpMirrored:
            return 2;
        case UIImageOrientationDown:
            return 3;
        case UIImageOrientationDownMirrored:
            return 4;
        case UIImageOrientationLeftMirrored:
            return 5;
        case UIImageOrientationRight:
            return 6;
        case UIImageOrientationRightMirrored:
            return 7;
        case UIImageOrientationLeft:
            return 8;
    }
    // Reached by a value outside the eight enumerators, which the enum's int type can hold; it
    // counts as Up.
    return 1;
}

// Tag 1 shares the default with numbers outside 1...8, so an unknown tag shows the bitmap as
// stored.
UIImageOrientation orientationFromExif(int exif) {
    switch (exif) {
        case 2:
            return UIImageOrientationUpMirrored;
        case 3:
            return UIImageOrientationDown;
        case 4:
            return UIImageOrientationDownMirrored;
        case 5:
            return UIImageOrientationLeftMirrored;
        case 6:
            return UIImageOrientationRight;
        case 7:
            return UIImageOrientationRightMirrored;
        case 8:
            return UIImageOrientationLeft;
        default:
            return UIImageOrientationUp;
    }
}

// w and h are the stored bitmap's sides, not the displayed ones. Even Up needs a flip, because the
// bitmap's top row lies at y = h in the y-up space and must land at y = 0. For Right, x' = y and
// y' = x, so the stored top-left corner (0, h) goes to (h, 0), the displayed top-right: a
// clockwise turn. For Left the same corner goes to (0, w), the bottom-left.
CGAffineTransform orientationTransform(UIImageOrientation o, CGFloat w, CGFloat h) {
    // x' = a x + c y + tx, y' = b x + d y + ty; (x, y) in the y-up drawing of the bitmap.
    switch (o) {
        case UIImageOrientationUp:
            return {1, 0, 0, -1, 0, h};
        case UIImageOrientationDown:
            return {-1, 0, 0, 1, w, 0};
        case UIImageOrientationLeft:
            return {0, -1, -1, 0, h, w};
        case UIImageOrientationRight:
            return {0, 1, 1, 0, 0, 0};
        case UIImageOrientationUpMirrored:
            return {-1, 0, 0, -1, w, h};
        case UIImageOrientationDownMirrored:
            return {1, 0, 0, 1, 0, 0};
        case UIImageOrientationLeftMirrored:
            return {0, 1, -1, 0, h, 0};
        case UIImageOrientationRightMirrored:
            return {0, -1, 1, 0, 0, w};
    }
    return {1, 0, 0, -1, 0, h};
}

}  // namespace platform

namespace {

// The quarter turns, mirrored or not. size(), drawPlain and uprightBitmap swap width and height by
// this answer, so it must match the transforms that exchange x and y.
bool turned(UIImageOrientation o) {
    return o == UIImageOrientationLeft || o == UIImageOrientationRight || o == UIImageOrientationLeftMirrored ||
           o == UIImageOrientationRightMirrored;
}

// Takes a plain int and relies on the enumerators running from 0 to 7 without gaps.
bool validOrientation(int o) { return o >= UIImageOrientationUp && o <= UIImageOrientationRightMirrored; }

}  // namespace

// NaN fails the first comparison and infinity the second, so both become 1 like zero and negative
// scales. The bitmap may still be null here; imageWithCGImage is what refuses it.
UIImage::UIImage(CGImageRef image, CGFloat scale, UIImageOrientation orientation)
    : image_(std::move(image)),
      scale_(scale > 0 && std::isfinite(scale) ? scale : 1),
      orientation_(validOrientation(orientation) ? orientation : UIImageOrientationUp) {}

UIImageRef UIImage::imageWithCGImage(const CGImageRef& image) {
    return imageWithCGImage(image, 1, UIImageOrientationUp);
}

UIImageRef UIImage::imageWithCGImage(const CGImageRef& image, CGFloat scale, UIImageOrientation orientation) {
    if (!image) return nullptr;
    return std::make_shared<UIImage>(image, scale, orientation);
}

UIImageRef UIImage::imageWithData(const NSData& data) { return imageWithData(data, 1); }

UIImageRef UIImage::imageWithData(const NSData& data, CGFloat scale) {
    return imageWithData(data, scale, platform::DecodeBounds{});
}

UIImageRef UIImage::imageWithData(const NSData& data, CGFloat scale, const platform::DecodeBounds& bounds) {
    auto decoded = platform::decodeImage(data, bounds);
    if (!decoded) return nullptr;
    // Cleaned before the adjustment below: a scale of 0 would stay 0 when multiplied, and the
    // constructor would then turn it into 1 and lose the reduction.
    if (!(scale > 0 && std::isfinite(scale))) scale = 1;
    // By the long side, which rounding disturbs least.
    const bool wide = decoded->sourceWidth >= decoded->sourceHeight;
    const int source = wide ? decoded->sourceWidth : decoded->sourceHeight;
    const int kept = wide ? decoded->image->width() : decoded->image->height();
    // A picture 4000 pixels long kept at 1000 with scale 2 gets 2 * 1000 / 4000 = 0.5, so its
    // length is 1000 / 0.5 = 2000 points, the same as 4000 / 2.
    if (source > kept) scale = scale * kept / source;
    return imageWithCGImage(decoded->image, scale, platform::orientationFromExif(decoded->exifOrientation));
}

UIImageRef UIImage::imageWithContentsOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last path component alone is searched, so a folder named with "@2x" does not change the
    // scale.
    std::string file = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    CGFloat scale = 1;
    if (file.find("@3x") != std::string::npos) {
        scale = 3;
    } else if (file.find("@2x") != std::string::npos) {
        scale = 2;
    }
    return imageWithData(NSData(std::move(bytes)), scale);
}

CGSize UIImage::size() const {
    CGFloat w = image_ ? image_->width() / scale_ : 0, h = image_ ? image_->height() / scale_ : 0;
    return turned(orientation_) ? CGSize{h, w} : CGSize{w, h};
}

// The copy points to the same bitmap, so deriving an image costs no pixels. The attributes go
// along as a whole, including the resource name and placeholder flag.
UIImageRef UIImage::copyWith() const {
    auto copy = std::make_shared<UIImage>(image_, scale_, orientation_);
    copy->attributes_ = attributes_;
    return copy;
}

UIImageRef UIImage::resizableImageWithCapInsets(const UIEdgeInsets& insets) const {
    return resizableImageWithCapInsets(insets, UIImageResizingModeTile);
}

UIImageRef UIImage::resizableImageWithCapInsets(const UIEdgeInsets& insets, UIImageResizingMode mode) const {
    auto copy = copyWith();
    // NaN, infinite and negative insets become 0. If all four end up 0 the image is not resizable
    // and drawInContext scales it whole.
    auto clean = [](CGFloat v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    copy->attributes_.capInsets = {clean(insets.top), clean(insets.left), clean(insets.bottom), clean(insets.right)};
    copy->attributes_.resizingMode =
        mode == UIImageResizingModeStretch ? UIImageResizingModeStretch : UIImageResizingModeTile;
    // Cleared so that old cap numbers from a stretchable image do not contradict the new insets.
    copy->attributes_.leftCapWidth = 0;
    copy->attributes_.topCapHeight = 0;
    return copy;
}

// For an image 6 points wide and a left cap of 2, the right cap is 6 - 2 - 1 = 3. A left cap wider
// than the image makes that difference negative, so the right cap is 0 and drawSliced later
// shrinks the left one to fit.
UIImageRef UIImage::stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const {
    CGSize s = size();
    CGFloat left = leftCapWidth > 0 ? static_cast<CGFloat>(leftCapWidth) : 0;
    CGFloat top = topCapHeight > 0 ? static_cast<CGFloat>(topCapHeight) : 0;
    UIEdgeInsets insets{top, left, top > 0 ? std::max(0.0, s.height - top - 1) : 0,
                        left > 0 ? std::max(0.0, s.width - left - 1) : 0};
    auto copy = resizableImageWithCapInsets(insets, UIImageResizingModeStretch);
    // Set after the call above, which resets both numbers to 0.
    copy->attributes_.leftCapWidth = std::max(0L, leftCapWidth);
    copy->attributes_.topCapHeight = std::max(0L, topCapHeight);
    return copy;
}

// Records the mode and nothing more: the draw methods here do not read it. A value out of range
// becomes Automatic.
UIImageRef UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const {
    auto copy = copyWith();
    copy->attributes_.renderingMode =
        (mode >= UIImageRenderingModeAutomatic && mode <= UIImageRenderingModeAlwaysTemplate)
            ? mode
            : UIImageRenderingModeAutomatic;
    return copy;
}

void UIImage::drawInRect(const CGRect& rect) const { drawInContext(UIGraphicsGetCurrentContext(), rect); }

void UIImage::drawInRect(const CGRect& rect, CGBlendMode mode, CGFloat alpha) const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    // Checked here because the state calls below come before drawInContext makes its own check.
    if (!c) return;
    // The saved state brings the caller's blend mode and alpha back after the draw.
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    CGContextSetAlpha(c, alpha);
    drawInContext(c, rect);
    CGContextRestoreGState(c);
}

void UIImage::drawAtPoint(CGPoint point) const { drawInRect({point, size()}); }

void UIImage::drawAtPoint(CGPoint point, CGBlendMode mode, CGFloat alpha) const {
    drawInRect({point, size()}, mode, alpha);
}

void UIImage::drawInContext(const CGContextRef& c, const CGRect& rect) const {
    if (!c || !image_ || CGRectIsNull(rect)) return;
    if (isResizable()) {
        // The cap arithmetic compares against the width and height, so they must be positive. The
        // plain path takes the rectangle as it is, and a negative width becomes a negative scale
        // that mirrors the image about the origin.
        drawSliced(c, CGRectStandardize(rect));
    } else {
        drawPlain(c, rect);
    }
}

void UIImage::drawPlain(const CGContextRef& c, const CGRect& rect) const {
    CGFloat w = image_->width(), h = image_->height();
    CGFloat dw = turned(orientation_) ? h : w, dh = turned(orientation_) ? w : h;
    CGAffineTransform a = platform::orientationTransform(orientation_, w, h);
    CGAffineTransform s = CGAffineTransformMakeScale(rect.size.width / dw, rect.size.height / dh);
    CGAffineTransform t = CGAffineTransformMakeTranslation(rect.origin.x, rect.origin.y);
    CGContextSaveGState(c);
    // The first argument of each concatenation acts first: turn, then scale, then move. A 3 x 2
    // bitmap shown Right in (10, 10, 20, 30) scales by 20 / 2 and 30 / 3; its stored top-left
    // corner goes to (2, 0), then (20, 0), then (30, 10), the rectangle's top-right corner.
    CGContextConcatCTM(c, CGAffineTransformConcat(CGAffineTransformConcat(a, s), t));
    CGContextDrawImage(c, CGRectMake(0, 0, w, h), image_);
    CGContextRestoreGState(c);
}

namespace platform {

// The bitmap as displayed (orientation applied), at the same pixel density.
CGImageRef uprightBitmap(const CGImageRef& image, UIImageOrientation orientation) {
    if (!image || orientation == UIImageOrientationUp) return image;
    bool t = turned(orientation);
    int dw = t ? image->height() : image->width(), dh = t ? image->width() : image->height();
    CGContextRef c = makeImageContext({static_cast<CGFloat>(dw), static_cast<CGFloat>(dh)}, image->opaque(), 1);
    // If no context can be made the unturned bitmap is returned, so callers get a non-null image
    // for a non-null input.
    if (!c) return image;
    // The pixels are carried over with their alpha instead of being blended with the new context's
    // contents.
    CGContextSetBlendMode(c, kCGBlendModeCopy);
    CGContextConcatCTM(c, orientationTransform(orientation, image->width(), image->height()));
    CGContextDrawImage(c, CGRectMake(0, 0, image->width(), image->height()), image);
    return finishedContextImage(std::move(c));
}

}  // namespace platform

// Needs a non-null bitmap and a standardized rectangle, both seen to by drawInContext. Cutting the
// upright bitmap lets the insets refer to the sides as displayed.
void UIImage::drawSliced(const CGContextRef& c, const CGRect& rect) const {
    CGImageRef src = platform::uprightBitmap(image_, orientation_);
    const CGFloat s = scale_;
    const CGFloat W = src->width(), H = src->height();
    // Caps in source pixels, never more than the image.
    CGFloat L = attributes_.capInsets.left * s, R = attributes_.capInsets.right * s, T = attributes_.capInsets.top * s,
            B = attributes_.capInsets.bottom * s;
    // Caps of 32 pixels on both sides of a 40 pixel image give k = 40 / 64 = 0.625, so both become
    // 20 and meet in the centre.
    if (L + R > W) {
        CGFloat k = W / (L + R);
        L *= k;
        R *= k;
    }
    if (T + B > H) {
        CGFloat k = H / (T + B);
        T *= k;
        B *= k;
    }
    // Caps in the destination, shrunk together when the rectangle is smaller than they are.
    CGFloat dl = L / s, dr = R / s, dt = T / s, db = B / s;
    if (dl + dr > rect.size.width && dl + dr > 0) {
        CGFloat k = rect.size.width / (dl + dr);
        dl *= k;
        dr *= k;
    }
    if (dt + db > rect.size.height && dt + db > 0) {
        CGFloat k = rect.size.height / (dt + db);
        dt *= k;
        db *= k;
    }
    const CGFloat sx[4] = {0, L, W - R, W}, sy[4] = {0, T, H - B, H};
    // Caps that meet or overlap leave no middle: the pixel line at their seam stretches instead,
    // so that the edges still join the corners to the body.
    auto middle = [](CGFloat first, CGFloat end, CGFloat size) {
        if (end - first >= 1 || size < 1) return std::pair{first, end};
        // Caps meeting at 20 of 40 pixels use the line from 20 to 21. A left cap that fills all 40
        // would start at 40, past the last pixel, so the clamp brings it back to 39.
        const CGFloat at = std::clamp(std::floor(first), 0.0, size - 1);
        return std::pair{at, at + 1};
    };
    const auto [mx0, mx1] = middle(L, W - R, W);
    const auto [my0, my1] = middle(T, H - B, H);
    const CGFloat x0 = rect.origin.x, y0 = rect.origin.y, x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    // The far caps are measured back from the far edges, so the middle takes whatever is left,
    // down to nothing when the caps were shrunk.
    const CGFloat dx[4] = {x0, x0 + dl, x1 - dr, x1}, dy[4] = {y0, y0 + dt, y1 - db, y1};
    bool tile = attributes_.resizingMode == UIImageResizingModeTile;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // The middle column and row take the strip found above, which may overlap a cap by one
            // pixel; corners keep their exact cut lines.
            const CGFloat fx = i == 1 ? mx0 : sx[i], fw = i == 1 ? mx1 - mx0 : sx[i + 1] - sx[i];
            const CGFloat fy = j == 1 ? my0 : sy[j], fh = j == 1 ? my1 - my0 : sy[j + 1] - sy[j];
            CGRect from = CGRectMake(fx, fy, fw, fh);
            CGRect to = CGRectMake(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
            // Zero caps and a vanished middle give empty patches, which have nothing to draw.
            if (from.size.width <= 0 || from.size.height <= 0 || to.size.width <= 0 || to.size.height <= 0) continue;
            CGImageRef part = CGImageCreateWithImageInRect(src, from);
            if (!part) continue;
            bool tileX = tile && i == 1, tileY = tile && j == 1;
            CGContextSaveGState(c);
            if (tileX || tileY) {
                // Whole tiles from the patch's top-left corner, cut at its far edges.
                CGFloat tw = tileX ? part->width() / s : to.size.width;
                CGFloat th = tileY ? part->height() / s : to.size.height;
                CGContextClipToRect(c, to);
                CGContextTranslateCTM(c, to.origin.x, to.origin.y);
                CGContextScaleCTM(c, 1, -1);
                // With the origin at the patch's top-left and y flipped, the rectangle from -th to
                // 0 covers the first th points downwards, so the first tile starts exactly in that
                // corner.
                CGContextDrawTiledImage(c, CGRectMake(0, -th, tw, th), part);
            } else {
                // Moving to the bottom edge before flipping makes y run up, so the bitmap's top
                // row lands at the patch's top.
                CGContextTranslateCTM(c, to.origin.x, to.origin.y + to.size.height);
                CGContextScaleCTM(c, 1, -1);
                CGContextDrawImage(c, CGRectMake(0, 0, to.size.width, to.size.height), part);
            }
            CGContextRestoreGState(c);
        }
    }
}

std::string UIImage::description() const {
    CGSize s = size();
    return NSObject::description() + ", {" + platform::formatCGFloat(s.width) + ", " +
           platform::formatCGFloat(s.height) + "}";
}

std::optional<NSData> UIImagePNGRepresentation(const UIImageRef& image) {
    if (!image || !image->CGImage()) return std::nullopt;
    return platform::encodePNG(image->CGImage());
}

std::optional<NSData> UIImageJPEGRepresentation(const UIImageRef& image, CGFloat compressionQuality) {
    if (!image || !image->CGImage()) return std::nullopt;
    CGFloat q = platform::clampUnit(compressionQuality);
    // For a quality of 0.5, q * 99 is 49.5, which rounds away from zero to 50 and gives 51.
    int quality = 1 + static_cast<int>(std::lround(q * 99));
    // The pixels are written as stored; the tag alone carries the turn.
    return platform::encodeJPEG(image->CGImage(), quality, platform::exifOrientation(image->imageOrientation()));
}
