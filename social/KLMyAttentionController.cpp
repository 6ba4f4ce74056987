/*
 * Makes the screen available as a storyboard scene and titles it on load.
 */
#include "social/KLMyAttentionController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLMyAttentionController) {}

namespace {

// Runs during static initialisation. No initial scene is named, so the screen is asked for by its
// identifier.
[[maybe_unused]] const bool kKLMyAttentionControllerStoryboardRegistered = [] {
    platform::registerStoryboard(KLMyAttentionController::kStoryboardName)
        .scene(KLMyAttentionController::kIdentifier, [] { return alloc<KLMyAttentionController>(); });
    return true;
}();

}  // namespace

void KLMyAttentionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("我的关注");
}
