#pragma once
// Rendering a layer tree into a context (renderInContext:, snapshots). The renderer lives
// above this layer and installs itself here, so image code can snapshot layers without
// depending on it.

#include <functional>
#include <memory>

#include "platform/graphics/CGContext.h"

class CALayer;

namespace platform {

using LayerRenderer = std::function<void(const std::shared_ptr<CALayer>& layer, const CGContextRef& context)>;

// Installs (or, with an empty function, removes) the renderer.
void setLayerRenderer(LayerRenderer renderer);
bool hasLayerRenderer();
// Draws the layer and its sublayers into the context's current user space; does nothing
// until a renderer is installed.
void renderLayerInContext(const std::shared_ptr<CALayer>& layer, const CGContextRef& context);

}  // namespace platform
