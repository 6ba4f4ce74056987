/*
 * Registers the complaint record's fields by name, the classes of the appeal screens and the two
 * scenes of a storyboard, each scene made by a factory that allocates a new screen. Once loaded,
 * each screen sets its own title.
 */
#include "ratings/DriverComplaintEntity.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KL_MODEL_DEFINE(DriverComplaintEntity, KL_FIELD(ride_ids), KL_FIELD(con_ride_ids), KL_FIELD(money), KL_FIELD(con_money),
                KL_FIELD(explanation), KL_FIELD(reject_reson), KL_FIELD(state), KL_FIELD(pay_money), KL_FIELD(debt_money))
KELO_CLASS(KLAppealScreen) {
    cls.property("driver_complaint", &Self::driver_complaint, &Self::setDriver_complaint);
}
KELO_CLASS(KLAppearInfoViewController) {}
KELO_CLASS(KLAppealRuleViewController) {}

namespace {

// The lambda runs when this constant is initialised, so the scenes are registered without an
// explicit call; the true it returns is just something to store.
[[maybe_unused]] const bool kDriverAppealStoryboardRegistered = [] {
    platform::registerStoryboard("KLDriverAppeal")
        .scene("KLAppearInfoViewController", [] { return alloc<KLAppearInfoViewController>(); })
        .scene("KLAppealRuleViewController", [] { return alloc<KLAppealRuleViewController>(); });
    return true;
}();

}  // namespace

void KLAppearInfoViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("申诉详情");
}

void KLAppealRuleViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("申诉规则");
}
