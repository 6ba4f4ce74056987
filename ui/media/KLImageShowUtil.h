#pragma once
// Photos growing to full screen on black and shrinking back: around opening and closing the
// photo pager. A picture relatively taller than the screen is laid out across the width and
// top-aligned; any other is centred vertically.

#include <functional>
#include <memory>

#include "platform/graphics/CGGeometry.h"

class UIImageView;

class KLImageShowUtil {
public:
    // The source view's picture moves over 0.3 s from its place to full width while the black
    // cover fades in; then the cover goes and the completion runs.
    static void showImage(const std::shared_ptr<UIImageView>& source, std::function<void()> completion);
    // The view's picture, laid out full screen, moves over 0.5 s to the frame (key-window
    // coordinates) while the cover fades out; then the cover goes and the completion runs.
    static void hideImage(const std::shared_ptr<UIImageView>& view, const CGRect& frame, std::function<void()> completion);

    // Where a picture of the size lies in a page of the size: full width; a picture relatively
    // taller than the page starts at its top, any other is centred; heights are whole points and
    // one within a point above the page's is the page's.
    static CGRect pageFrame(CGSize image, CGSize page);
};
