/*
 * Fills the commute trips' address pair, labels and person count on top of the wiring the base
 * presenter does. Home and company come from the signed-in user's profile, once on connecting and
 * again after the address editor saves. The direction flag of the subclass decides labels, order
 * of places and analytics events alike.
 */
#include "booking/KLSameCityOnWorkProxy.h"

#include "booking/KLUserDefaults.h"
#include "core/location/KLLocationService.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/links/KLLinks.h"

// Home comes first for the trip to work; with isOffWork() true the pair is swapped, so company is
// the start. With no user or no profile, both points go into the conversion as null.
std::pair<KLLocationRef, KLLocationRef> KLSameCityCommuteProxy::commutePlaces() const {
    auto user = GlobalObj::userInfoEntity();
    auto profile = user ? user->user_profile_info : nullptr;
    auto home = p_mapPoint2Location(profile ? profile->living_point : nullptr);
    auto company = p_mapPoint2Location(profile ? profile->working_point : nullptr);
    return isOffWork() ? std::pair{company, home} : std::pair{home, company};
}

void KLSameCityCommuteProxy::connectWithUIController(const std::shared_ptr<UIViewController>& form) {
    // The base has to run first: it stores the form that ui() returns, and a form of another class
    // leaves ui() null.
    KLSameCityProxy::connectWithUIController(form);
    auto ui = this->ui();
    if (!ui) return;
    auto address = ui->addressView();
    address->setNeedShowLabel(true);
    address->setStartLabelText(isOffWork() ? "公司" : "家");
    address->setEndLabelText(isOffWork() ? "家" : "公司");
    const bool loggedIn = KLAuth::isLoggedIn();
    if (loggedIn) {
        const auto [start, end] = commutePlaces();
        address->setStartLocation(start);
        address->setEndLocation(end);
    }
    // Also covers a logged-in user whose profile gave no start.
    if (!address->startLocation()) address->setStartLocation(KLLocationService::defaultService()->currentLocation());
    std::weak_ptr<KLSameCityCommuteProxy> weak = self<KLSameCityCommuteProxy>();
    address->setBlockEditTouched([weak] {
        if (auto me = weak.lock()) me->openAddressEditor();
    });
    // The login state is read once here, so a later login changes these blocks only when the form
    // is connected again.
    if (loggedIn) {
        address->setOperType(KLAddressView::OperEdit);
        address->setBlockAddressTouched([weak] {
            if (auto me = weak.lock()) me->openAddressEditor();
        });
    } else {
        address->setOperType(KLAddressView::OperNone);
        // The block is stored in the address view itself, so a strong reference would keep the
        // view alive for good.
        std::weak_ptr<KLAddressView> weakAddress = address;
        address->setBlockAddressTouched([weak, weakAddress] {
            if (auto me = weak.lock()) me->p_openLocationPicker(weakAddress.lock());
        });
    }
    ui->personCountView()->setPersonCount(static_cast<long>(KLUserDefaults::sharedUserDefaults()->lastOnOffWorkPersonCount()));
}

void KLSameCityCommuteProxy::openAddressEditor() {
    UsageAnalytics::primary()->event(isOffWork() ? "taxi_p_gohome_edit_address" : "taxi_p_gotowork_edit_address");
    auto editor = KLLinks::commuteAddressEditor(self<KLSameCityCommuteProxy>());
    if (!editor) return;
    p_presentInNavigation(editor);
}

void KLSameCityCommuteProxy::reloadLocations(const std::shared_ptr<UIViewController>& form) {
    auto ui = std::dynamic_pointer_cast<KLSameCityController>(form);
    if (!ui) return;
    // Unlike on connecting, an empty start is not replaced by the current location here.
    const auto [start, end] = commutePlaces();
    ui->addressView()->setStartLocationEndLocation(start, end);
    ui->timeView()->updateDefaultPlanTimeWithType(rideType());
}
