/*
 * Publishes the record of the appeal screens as a class property and registers a factory for each
 * scene of their storyboard, which lets code create a screen by its identifier alone.
 */
#include "ratings/KLAppealScreen.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "ratings/KLAppealRuleViewController.h"
#include "ratings/KLAppearInfoViewController.h"
#include "ratings/KLCheatInOrderViewController.h"

KELO_CLASS(KLAppealScreen) {
    cls.property("driver_complaint", &Self::driver_complaint, &Self::setDriver_complaint);
}

namespace {

// Exists only for its initialiser, which runs once at static initialisation.
[[maybe_unused]] const bool kDriverAppealStoryboardRegistered = [] {
    platform::registerStoryboard("KLDriverAppeal")
        .scene("KLAppearInfoViewController", [] { return alloc<KLAppearInfoViewController>(); })
        .scene("KLAppealRuleViewController", [] { return alloc<KLAppealRuleViewController>(); })
        .scene("KLCheatInOrderViewController", [] { return alloc<KLCheatInOrderViewController>(); });
    return true;
}();

}  // namespace
