/*
 * Makes images by two routes. Filling, scaling, rounding and tinting hand a drawing lambda to
 * renderImage, which runs it in a temporary image context and captures the result. Cropping,
 * orientation fixing and greyscale work on the bitmap from uprightBitmap instead, so they label
 * their results Up.
 */
#include "platform/graphics/ImageOperations.h"

#include <cmath>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/UIGraphics.h"

namespace platform {

UIImageRef renderImage(CGSize size, bool opaque, CGFloat scale, const std::function<void(const CGContextRef&)>& draw) {
    UIGraphicsBeginImageContextWithOptions(size, opaque, scale);
    CGContextRef c = UIGraphicsGetCurrentContext();
    UIImageRef out;
    if (c) {
        if (draw) draw(c);
        // The image has to be captured before UIGraphicsEndImageContext removes the context it is
        // read from.
        out = UIGraphicsGetImageFromCurrentImageContext();
    }
    UIGraphicsEndImageContext();
    return out;
}

UIImageRef imageWithColor(const UIColorRef& color, CGSize size, CGFloat scale) {
    return renderImage(size, false, scale, [&](const CGContextRef& c) {
        if (color) CGContextSetFillColorWithColor(c, color->CGColor());
        CGContextFillRect(c, CGRectMake(0, 0, size.width, size.height));
    });
}

UIImageRef scaledImage(const UIImageRef& image, CGSize size, CGFloat scale) {
    if (!image) return nullptr;
    return renderImage(size, false, scale,
                  [&](const CGContextRef&) { image->drawInRect(CGRectMake(0, 0, size.width, size.height)); });
}

UIImageRef croppedImage(const UIImageRef& image, const CGRect& rect) {
    if (!image) return nullptr;
    // rect is in displayed coordinates, so the bitmap is turned upright before its pixels are
    // addressed.
    CGImageRef upright = uprightBitmap(image->CGImage(), image->imageOrientation());
    CGFloat s = image->scale();
    // Negative widths or heights are made positive before points become pixels: (10, 10, -4, 6)
    // turns into (6, 10, 4, 6), and at scale 2 into (12, 20, 8, 12).
    CGRect px = CGRectStandardize(rect);
    px = CGRectMake(px.origin.x * s, px.origin.y * s, px.size.width * s, px.size.height * s);
    CGImageRef part = CGImageCreateWithImageInRect(upright, px);
    return UIImage::imageWithCGImage(part, s, UIImageOrientationUp);
}

UIImageRef imageWithFixedOrientation(const UIImageRef& image) {
    if (!image || image->imageOrientation() == UIImageOrientationUp) return image;
    return UIImage::imageWithCGImage(uprightBitmap(image->CGImage(), image->imageOrientation()), image->scale(),
                                     UIImageOrientationUp);
}

UIImageRef roundedCornerImage(const UIImageRef& image, CGFloat radius, CGSize size, CGFloat scale) {
    if (!image) return nullptr;
    return renderImage(size, false, scale, [&](const CGContextRef&) {
        CGRect bounds = CGRectMake(0, 0, size.width, size.height);
        // The clip affects only later drawing, so it comes before drawInRect.
        UIBezierPath::bezierPathWithRoundedRect(bounds, radius)->addClip();
        image->drawInRect(bounds);
    });
}

UIImageRef grayscaleImage(const UIImageRef& image) {
    if (!image) return nullptr;
    CGImageRef upright = uprightBitmap(image->CGImage(), image->imageOrientation());
    PixelWords out = upright->pixels();
    for (auto& p : out) {
        // The weights add up to 100, so grey never exceeds the largest channel and stays within
        // alpha on a premultiplied pixel: 200, 100, 50 gives 12450 / 100 = 124.
        std::uint32_t grey = (30 * pixels::redOf(p) + 59 * pixels::greenOf(p) + 11 * pixels::blueOf(p)) / 100;
        p = pixels::pack(pixels::alphaOf(p), grey, grey, grey);
    }
    auto bitmap = std::make_shared<::CGImage>(upright->width(), upright->height(), std::move(out), upright->opaque());
    return UIImage::imageWithCGImage(bitmap, image->scale(), UIImageOrientationUp);
}

UIImageRef tintedImage(const UIImageRef& image, const UIColorRef& color) {
    if (!image) return nullptr;
    CGSize size = image->size();
    return renderImage(size, false, image->scale(), [&](const CGContextRef& c) {
        CGRect bounds = CGRectMake(0, 0, size.width, size.height);
        image->drawInRect(bounds);
        if (color) CGContextSetFillColorWithColor(c, color->CGColor());
        // Source-in scales the colour by the alpha already there, so the image must be drawn
        // first: opaque red over alpha 128 leaves red at alpha 128.
        CGContextSetBlendMode(c, kCGBlendModeSourceIn);
        CGContextFillRect(c, bounds);
    });
}

}  // namespace platform
