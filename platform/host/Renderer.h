#pragma once
// Draws layer trees with Cairo: the screen (every visible window, back to front, over black),
// one view or layer on its own, or a layer into any context (renderInContext:).
//
// What a layer shows, in this order: its shadow (from shadowPath, else from everything the
// layer draws), a backdrop layer's blur of what lies behind it (CABackdropLayer, rounded by
// cornerRadius), background colour (rounded by cornerRadius), contents (CGImage or UIImage placed
// by contentsGravity, cut by contentsRect, sliced by contentsCenter or the image's cap insets;
// drawRect: results arrive this way), a shape layer's path, its sublayers (by zPosition, then
// order), then its border. masksToBounds clips contents and sublayers to the rounded bounds;
// opacity below 1 composites the whole as one group; a mask layer keeps what lies under its
// alpha. Every property is read as presentation shows it at the clock's current time, so an
// animation is drawn in flight. 3-D transforms are drawn as the 2-D affine map closest to their
// projection; a layer turned away from the viewer is left out when it is not double-sided.
// Transitions (CATransition) show the new content arriving: fades fade it in, pushes and
// move-ins slide it in, flips turn it about its centre.
//
// The same tree at the same time gives the same pixels.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"

class CALayer;
class UIView;

namespace platform {

class Renderer {
public:
    // Draws a layer and its sublayers in the layer's own coordinates (its bounds' origin at the
    // user space origin), as renderInContext: does. Layers waiting to be drawn are drawn first.
    static void renderLayer(const std::shared_ptr<CALayer>& layer, const CGContextRef& context);

    // Draws the screen into a context whose user space is the screen in points (y down): black,
    // then every visible window with its own position and transform, then the edit menu's
    // bubble (MenuBubble.h) and the status bar (StatusBar.h). A pending commit of the view tree runs first, so what is drawn is current.
    static void renderScreen(const CGContextRef& context);
    // The screen as an image of the screen's size at `scale` pixels per point (0: the screen's
    // scale).
    static CGImageRef screenImage(CGFloat scale = 0);
    // One view (its bounds, transparent around what it draws) at `scale` (0: the screen's).
    static CGImageRef viewImage(const std::shared_ptr<UIView>& view, CGFloat scale = 0);

    // Makes renderInContext: (and anything else asking the graphics layer for layer drawing)
    // use this renderer. Idempotent.
    static void install();
};

// Writes the image as a PNG file (the folder must exist); nullptr on success.
std::shared_ptr<NSError> writePNGFile(const CGImageRef& image, const std::string& path);

// Whether any layer of a visible window runs an animation now (the window keeps drawing frames).
bool screenHasRunningAnimations();

}  // namespace platform
