/*
 * Connects the tourism form to pricing and booking. Connecting installs the blocks of the views
 * and sets the defaults, then lets a ride handed over by the host replace them. Changes reported
 * by the fields lead to p_sendPriceRequest, which reads the whole form afresh into a KLBookInfo;
 * the price panel's update block then redraws the figures and reveals the bottom panel. Confirming
 * runs the checks and books from a record made by the same method. The controller owns its
 * presenter, so the form is held only weakly here and the blocks capture weak pointers, which
 * avoids ownership cycles.
 */
#include "booking/KLTourismProxy.h"

#include "booking/KLBookHost.h"
#include "booking/KLBookingWebPages.h"
#include "booking/KLDatePickerModel.h"
#include "core/location/KLLocationService.h"
#include "core/model/RideEntity.h"
#include "core/model/SceneEntity.h"
#include "platform/foundation/time/DateFormatterCache.h"

// Does nothing for a form of another class. The rides are applied after all configure steps
// because they overwrite what those steps set: the default time, the round-trip tab and the
// current location as start. If both rides are present, the one from sameRideEntity is applied
// second and replaces the values that both of them set.
void KLTourismProxy::connectWithUIController(const std::shared_ptr<UIViewController>& form) {
    auto ui = std::dynamic_pointer_cast<KLTourismController>(form);
    if (!ui) return;
    ui_ = ui;
    p_configurePersonCountView(ui->personCountView());
    p_configureTimeView(ui->timeView());
    p_configureEndAddressView(ui->endAddressView());
    p_configureStartAddressView(ui->startAddressView());
    std::weak_ptr<KLTourismProxy> weak = self<KLTourismProxy>();
    std::weak_ptr<KLPersonCountView> persons = ui->personCountView();
    // The two states are passed as functions rather than values, so they are evaluated when called
    // and follow the form as the user changes it. Once the view or the presenter is gone they
    // answer false.
    p_configureFunctionView(
        ui->functionView(), ui->priceView(),
        [persons] {
            auto view = persons.lock();
            return view && view->isMultiRide();
        },
        [weak] {
            auto me = weak.lock();
            return me && me->isRoundTripShown();
        },
        true);
    ui->confirmBookView()->setBlockConfirmTouched([weak] {
        if (auto me = weak.lock()) me->confirm();
    });
    p_configurePriceView(ui->priceView());
    if (auto ride = rebookRideEntity()) p_fillFromRebookedRide(*ride);
    if (auto ride = sameRideEntity()) configOrderWithBeforeOrderRideEntity(ride);
}

bool KLTourismProxy::isRoundTripShown() const {
    auto ui = this->ui();
    return ui && ui->timeView()->isRoundway() && ui->timeView()->isTimeSetted();
}

void KLTourismProxy::p_configurePersonCountView(const KLPersonCountViewRef& view) {
    view->setNeedShowMultiRide(false);
    std::weak_ptr<KLTourismProxy> weak = self<KLTourismProxy>();
    std::weak_ptr<KLPersonCountView> weakView = view;
    view->setBlockPersonCountChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
    view->setBlockPersonCountTouched([weakView] {
        if (auto persons = weakView.lock()) persons->showPickerWithRideType(KLRideTypeTourism);
    });
}

// The touched block needs only the view itself, while the changed block goes through the presenter
// to ask a new price. The round-trip tab chosen at the end is just the starting state;
// p_fillFromRebookedRide may switch it to one way.
void KLTourismProxy::p_configureTimeView(const KLRoundTimeTabViewRef& view) {
    view->updateDefaultPlanTimeWithType(KLRideTypeTourism);
    std::weak_ptr<KLTourismProxy> weak = self<KLTourismProxy>();
    std::weak_ptr<KLRoundTimeTabView> weakView = view;
    view->setBlockTimeTouched([weakView] {
        if (auto time = weakView.lock()) time->showPickerWithRideType(KLRideTypeTourism, false);
    });
    view->setBlockTimeChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
    // A block that does nothing: a tab switch reported through it starts no request of its own,
    // and price requests come from the time-changed block above.
    view->setBlockTabChanged([] {});
    view->setIsRoundway(true);
}

void KLTourismProxy::p_configureEndAddressView(const KLEndAddressViewRef& view) {
    auto host = relatedController();
    // The cast gives null both for a missing host and for one that is no KLBookHost. The view then
    // gets no spot from here, and without a spot p_generateBookInfo sends 0 as sceneID.
    if (const auto* bookHost = dynamic_cast<const KLBookHost*>(host.get())) view->setSceneEntity(bookHost->sceneEntity());
    std::weak_ptr<KLTourismProxy> weak = self<KLTourismProxy>();
    view->setBlockLocationChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
}

void KLTourismProxy::p_configureStartAddressView(const KLStartAddressViewRef& view) {
    std::weak_ptr<KLTourismProxy> weak = self<KLTourismProxy>();
    std::weak_ptr<KLStartAddressView> weakView = view;
    view->setBlockAddressTouched([weak, weakView] {
        auto me = weak.lock();
        auto start = weakView.lock();
        if (me && start) start->jumpToLocateSearchfromController(me->relatedController());
    });
    view->setBlockLocationChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
    // A start the view already holds is kept; the current location only fills a gap. The changed
    // block is installed by now, unlike in the destination's setup, where the spot is set before
    // its block.
    if (!view->startLocation()) view->setStartLocation(KLLocationService::defaultService()->currentLocation());
}

void KLTourismProxy::p_configurePriceView(const KLPriceViewRef& view) {
    std::weak_ptr<KLTourismProxy> weak = self<KLTourismProxy>();
    // The multi-ride and round-trip flags are read at the moment the price arrives, so the panel
    // is drawn for the tab and persons shown then. The figures are updated before the panel is
    // unhidden, so it doesn't appear with old ones.
    view->setBlockPriceUpdated([weak] {
        auto me = weak.lock();
        auto ui = me ? me->ui() : nullptr;
        if (!ui) return;
        ui->priceView()->updatePriceWithMultiRide(ui->personCountView()->isMultiRide(), me->isRoundTripShown());
        ui->containerView()->setHidden(false);
    });
    view->setBlockInsurance([weak] {
        if (auto me = weak.lock()) me->p_openWebPage(kInsuranceRulePage);
    });
    view->setBlockUnsupport([weak] {
        if (auto me = weak.lock()) me->p_openWebPage(kServedAreaPage);
    });
}

// Changes the ride in place, so callers must run it before they copy its times into the form. If
// p_freshPlanStartTime gives back the same text, both times stay untouched. Otherwise the
// departure is replaced and, for a ride with a return, the return is worked out again, since the
// old one belonged to the old departure.
void KLTourismProxy::p_refreshRideTimes(RideEntity& ride) {
    const std::string fresh = p_freshPlanStartTime(ride);
    if (fresh == ride.plan_start_time) return;
    ride.plan_start_time = fresh;
    // Only a round trip has a return to move along; a one-way ride stays one way.
    if (!ride.tourism_info || ride.tourism_info->plan_return_time.empty()) return;
    auto start = platform::dateFromString(fresh, KLDatePickerModel::kTimeFormat);
    if (!start) return;
    auto returns = alloc<KLDatePickerModel>();
    // The model is based on the new departure and not on the present moment, so the return is
    // calculated relative to the trip that will be shown.
    returns->initWithTourismReturnDateConfigWithDateBased(*start);
    ride.tourism_info->plan_return_time = returns->calculatePlanStartTimeByRideType(KLRideTypeTourism);
}

// Uses the form without a null check; both callers have already made sure that it is there.
void KLTourismProxy::p_placeRideEnds(const RideEntity& ride) {
    auto ui = this->ui();
    const auto [start, end] = p_ridePlaces(ride);
    ui->startAddressView()->setStartLocation(start);
    ui->endAddressView()->setEndLocation(end);
}

// Restores the passenger's earlier choices: times, ends, persons, comment, fee and voice. The
// times are refreshed first because the choice of tab and the values below read them from the
// ride. A non-empty return time alone decides for the round-trip tab.
void KLTourismProxy::p_fillFromRebookedRide(RideEntity& ride) {
    auto ui = this->ui();
    if (!ui) return;
    ui->personCountView()->setPersonCount(ride.person_num);
    p_refreshRideTimes(ride);
    auto time = ui->timeView();
    if (ride.tourism_info && !ride.tourism_info->plan_return_time.empty()) {
        time->setIsRoundway(true);
        time->setRoundwayStartTime(ride.plan_start_time);
        time->setRoundwayReturnTime(ride.tourism_info->plan_return_time);
    } else {
        time->setIsRoundway(false);
        time->setOnewayStartTime(ride.plan_start_time);
    }
    p_placeRideEnds(ride);
    ui->functionView()->setInitiatorComment(ride.origin_initiator_comment);
    ui->priceView()->setThanksfee(ride.thanksFee());
    // The fee is read back from the price panel, so the function bar shows what the panel holds.
    // The order matters: swapped, the bar would show the previous fee. The cast drops any
    // fraction, so 5.5 would show as 5.
    ui->functionView()->updateThanksFee(static_cast<long>(ui->priceView()->thanksfee()));
    ui->personCountView()->setPersonCount(ride.person_num);
    ui->personCountView()->setIsMultiRide(ride.mride_price_info != nullptr);
    p_fillVoiceFromRide(ride, ui->functionView());
}

// Takes over the trip but not the personal choices: it starts with one person, no fee, an empty
// comment and no multi-ride, where p_fillFromRebookedRide copies these from the ride. The friend
// to inform comes from the ride and the button for it is disabled. The ride is shared, so the
// refreshed times are also visible to whoever else holds it.
void KLTourismProxy::configOrderWithBeforeOrderRideEntity(const std::shared_ptr<RideEntity>& ride) {
    auto ui = this->ui();
    if (!ui || !ride) return;
    ui->personCountView()->setPersonCount(1);
    p_refreshRideTimes(*ride);
    if (ride->tourism_info && !ride->tourism_info->plan_return_time.empty()) {
        ui->timeView()->setIsRoundway(true);
        ui->timeView()->setRoundwayStartTime(ride->plan_start_time);
        ui->timeView()->setRoundwayReturnTime(ride->tourism_info->plan_return_time);
    }
    p_placeRideEnds(*ride);
    ui->functionView()->setInformFriendDic(p_inviteFriendDic(*ride));
    ui->priceView()->setThanksfee(0);
    ui->functionView()->updateThanksFee(static_cast<long>(ui->priceView()->thanksfee()));
    ui->functionView()->setInitiatorComment(std::string());
    ui->personCountView()->setIsMultiRide(false);
    ui->functionView()->setInformBtnEnable(false);
}

// Takes a snapshot of the form for both the price request and the booking, so a field added here
// reaches both. It doesn't validate: without a form the record comes back with its defaults, and
// before any price has arrived suggestPrice is 0.
KLBookInfoRef KLTourismProxy::p_generateBookInfo() {
    auto info = alloc<KLBookInfo>();
    auto ui = this->ui();
    if (!ui) return info;
    auto time = ui->timeView();
    info->startLocation = ui->startAddressView()->startLocation();
    info->endLocation = ui->endAddressView()->endLocation();
    info->personCount = ui->personCountView()->personCount();
    info->thanksFee = ui->priceView()->thanksfee();
    info->rideType = KLRideTypeTourism;
    info->rideCategory = KLRideCategoryPlain;
    info->isRoundway = time->isRoundway();
    // The two tabs keep separate departures, so the tab shown decides which is sent. On the
    // round-trip tab a departure at 08:30 and a return at 17:00 both go out; on the one-way tab
    // only the one-way departure does, even if a return was picked earlier.
    info->planStartTime = info->isRoundway ? time->roundwayStartTime() : time->onewayStartTime();
    if (info->isRoundway) info->planReturnTime = time->roundwayReturnTime();
    info->suggestPrice = ui->priceView()->priceEntity() ? ui->priceView()->priceEntity()->suggest_price : 0;
    info->checkCode = p_takeCheckCode();
    info->isMultiRide = ui->personCountView()->isMultiRide();
    auto scene = ui->endAddressView()->sceneEntity();
    info->sceneID = scene ? scene->_id : 0;
    p_fillFunctionChoices(*info, ui->functionView(), true);
    return info;
}

void KLTourismProxy::p_sendPriceRequest() {
    auto ui = this->ui();
    if (!ui) return;
    std::weak_ptr<KLTourismController> weakUI = ui;
    p_sendFormPriceRequest(p_generateBookInfo(), ui->containerView(), ui->confirmBookView(), ui->priceView(), [weakUI] {
        auto form = weakUI.lock();
        if (!form) return;
        // The function bar appears only when price information is there and time, both ends and
        // persons are set. With everything but the persons chosen it is hidden, and clearing a
        // field hides it again the next time this runs.
        const bool complete = form->priceView()->tipInfoEntity() && form->timeView()->isTimeSetted() &&
                              form->startAddressView()->isAddressSetted() && form->endAddressView()->isAddressSetted() &&
                              form->personCountView()->isPersonCountSetted();
        form->functionView()->setHidden(!complete);
    });
}

// The first failing check ends the attempt, so later ones don't run. The record is made only after
// all checks have passed and thus holds the values they accepted or set.
void KLTourismProxy::confirm() {
    auto ui = this->ui();
    if (!ui) return;
    if (!p_checkCurrentLocation()) return;
    if (!ui->timeView()->checkAndSetTime()) return;
    if (!ui->startAddressView()->checkAndSetAddress()) return;
    // A host opened by a link without a spot has no destination: nothing to book.
    if (!ui->endAddressView()->checkAndSetAddress()) return;
    if (!ui->personCountView()->checkAndSetPersonCount()) return;
    if (!p_checkLoggedIn()) return;
    p_bookUnderLoading(p_generateBookInfo(), ui->functionView());
}
