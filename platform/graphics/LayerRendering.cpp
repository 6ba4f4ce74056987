/*
 * Keeps one process-wide renderer behind a mutex, to be installed, queried and called from any
 * thread.
 */
#include "platform/graphics/LayerRendering.h"

#include <mutex>

namespace platform {

namespace {

struct Slot {
    std::mutex mutex;
    LayerRenderer renderer;
};

Slot& slot() {
    static Slot s;
    return s;
}

}  // namespace

void setLayerRenderer(LayerRenderer renderer) {
    std::lock_guard lock(slot().mutex);
    slot().renderer = std::move(renderer);
}

bool hasLayerRenderer() {
    std::lock_guard lock(slot().mutex);
    return static_cast<bool>(slot().renderer);
}

void renderLayerInContext(const std::shared_ptr<CALayer>& layer, const CGContextRef& context) {
    LayerRenderer r;
    {
        // The renderer is copied under the lock but called after its release, so it may call these
        // functions itself without deadlocking.
        std::lock_guard lock(slot().mutex);
        r = slot().renderer;
    }
    if (r && layer && context) r(layer, context);
}

}  // namespace platform
