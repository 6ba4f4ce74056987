/*
 * Connects the same-city form's views to booking: the presenter holds the form weakly and hangs
 * blocks on its views, and these lead back to a price request, a picker, a web page or the
 * confirmation. Connecting comes first, since the other methods reach the form through ui() and do
 * nothing useful without it. Price requests and bookings read the form afresh through the same
 * book info, so both describe what the form holds at that moment. Choosing goods ends this form's
 * time in the host: its values move to a goods form that is embedded instead.
 */
#include "booking/KLSameCityProxy.h"

#include "booking/KLBookHost.h"
#include "booking/KLBookingWebPages.h"
#include "booking/KLTransportController.h"
#include "booking/KLTransportSettingController.h"
#include "core/location/KLLocationService.h"
#include "core/model/RideEntity.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/routing/KLAdView.h"

// Stores the form before anything else, because the fill methods at the end look it up through
// ui(). The blocks are set before the filling, so a change reported while a ride is filled in
// already finds its handler. If both a rebooked ride and an invitation ride are present, the
// invitation is applied second and its values stand where the two overlap.
void KLSameCityProxy::connectWithUIController(const std::shared_ptr<UIViewController>& form) {
    auto ui = std::dynamic_pointer_cast<KLSameCityController>(form);
    if (!ui) return;
    ui_ = ui;
    p_configureTimeView(ui->timeView());
    p_configurePersonCountView(ui->personCountView());
    p_configureAddressView(ui->addressView());
    std::weak_ptr<KLSameCityController> weakUI = ui;
    p_configureAdView(ui->adView(), [weakUI](CGFloat height) {
        if (auto form = weakUI.lock()) form->setAdViewHeight(height);
    });
    p_configureConfirmBookView(ui->confirmBookView());
    std::weak_ptr<KLPersonCountView> persons = ui->personCountView();
    p_configureFunctionView(
        ui->functionView(), ui->priceView(),
        [persons] {
            // Asked at the time of the call, so it follows the current 1+1 choice; a view that is
            // gone counts as not shared.
            auto view = persons.lock();
            return view && view->isMultiRide();
        },
        nullptr, true);
    p_configurePriceView(ui->priceView());
    if (auto ride = rebookRideEntity()) p_fillFromRebookedRide(*ride);
    if (auto ride = sameRideEntity()) {
        configOrderWithBeforeOrderRideEntity(ride);
        isFromNearbyOrder_ = true;
    }
}

// The default time goes in before the changed block is set, so on a first connect the default
// cannot ask for a price by itself. The blocks hold presenter and view weakly, since the view
// stores them.
void KLSameCityProxy::p_configureTimeView(const KLTimeViewRef& view) {
    if (!view) return;
    view->updateDefaultPlanTimeWithType(rideType());
    std::weak_ptr<KLSameCityProxy> weak = self<KLSameCityProxy>();
    std::weak_ptr<KLTimeView> weakView = view;
    view->setBlockTimeChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
    view->setBlockTimeTouched([weak, weakView] {
        auto me = weak.lock();
        auto time = weakView.lock();
        if (me && time) time->showPickerWithRideType(me->rideType(), true);
    });
}

void KLSameCityProxy::p_configurePersonCountView(const KLPersonCountViewRef& view) {
    if (!view) return;
    view->setNeedShowMultiRide(true);
    std::weak_ptr<KLSameCityProxy> weak = self<KLSameCityProxy>();
    std::weak_ptr<KLPersonCountView> weakView = view;
    view->setBlockPersonCountChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
    view->setBlockPersonCountTouched([weak, weakView] {
        auto me = weak.lock();
        auto persons = weakView.lock();
        if (me && persons) persons->showPickerWithRideType(me->rideType());
    });
    view->setBlockTransportTouched([weak] {
        auto me = weak.lock();
        if (!me) return;
        auto board = UIStoryboard::storyboardWithName(kTransportSettingStoryboard, nullptr);
        // A missing storyboard or a controller of another class ends in null, and the tap then
        // does nothing.
        auto goods = std::dynamic_pointer_cast<KLTransportSettingController>(
            board ? board->instantiateViewControllerWithIdentifier("KLTransportSettingController") : nullptr);
        if (!goods) return;
        // Set before presenting, because the chosen goods come back through transportSetInfo on
        // this delegate.
        goods->setDelegate(me);
        me->p_presentInNavigation(goods);
    });
}

void KLSameCityProxy::p_configureAddressView(const KLAddressViewRef& view) {
    if (!view) return;
    std::weak_ptr<KLSameCityProxy> weak = self<KLSameCityProxy>();
    view->setBlockLocationChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
}

void KLSameCityProxy::p_configureConfirmBookView(const KLConfirmBookViewRef& view) {
    if (!view) return;
    std::weak_ptr<KLSameCityProxy> weak = self<KLSameCityProxy>();
    view->setBlockConfirmTouched([weak] {
        if (auto me = weak.lock()) me->confirm();
    });
}

void KLSameCityProxy::p_configurePriceView(const KLPriceViewRef& view) {
    if (!view) return;
    std::weak_ptr<KLSameCityProxy> weak = self<KLSameCityProxy>();
    // The 1+1 state is read when the price arrives, not when it was asked for, so the price view
    // follows the switch as it stands now.
    view->setBlockPriceUpdated([weak] {
        auto me = weak.lock();
        auto ui = me ? me->ui() : nullptr;
        if (ui) ui->priceView()->updatePriceWithMultiRide(ui->personCountView()->isMultiRide(), false);
    });
    view->setBlockInsurance([weak] {
        if (auto me = weak.lock()) me->p_openWebPage(kInsuranceRulePage);
    });
    view->setBlockCheckFavour([weak] {
        auto me = weak.lock();
        if (!me) return;
        UsageAnalytics::primary()->event("p_sub_carpool_rule");
        me->p_openWebPage(kMultiRideRulePage);
    });
    view->setBlockUnsupport([weak] {
        if (auto me = weak.lock()) me->p_openWebPage(kServedAreaPage);
    });
}

void KLSameCityProxy::p_fillFromRebookedRide(RideEntity& ride) {
    auto ui = this->ui();
    if (!ui) return;
    p_fillFormFromRide(ride, ui->timeView(), ui->addressView(), ui->personCountView(), ui->functionView(), ui->priceView());
}

// Puts an invitation ride into the form and fixes the choices that belong to it. The fresh start
// time is written back into the ride passed in, so the caller's object changes too. Without a form
// or a ride nothing is touched.
void KLSameCityProxy::configOrderWithBeforeOrderRideEntity(const std::shared_ptr<RideEntity>& ride) {
    auto ui = this->ui();
    if (!ui || !ride) return;
    ride->plan_start_time = p_freshPlanStartTime(*ride);
    const auto [start, end] = p_ridePlaces(*ride);
    ui->addressView()->setStartLocation(start);
    ui->addressView()->setEndLocation(end);
    ui->functionView()->setInformFriendDic(p_inviteFriendDic(*ride));
    ui->priceView()->setThanksfee(0);
    // Read back from the price view, so that the function bar shows the same fee as the price.
    ui->functionView()->updateThanksFee(static_cast<long>(ui->priceView()->thanksfee()));
    ui->functionView()->setInitiatorComment(std::string());
    ui->personCountView()->setPersonCount(1);
    ui->personCountView()->setMaxPersonCount(3);
    // The switch is locked and then turned on from code, so the user cannot leave the shared ride.
    ui->personCountView()->setMultiRideButtonEnable(false);
    ui->personCountView()->setIsMultiRide(true);
    ui->timeView()->setPlanStartTime(ride->plan_start_time);
    ui->timeView()->setTimeType(ride->time_type);
    ui->functionView()->setInformBtnEnable(false);
}

// With the form gone this returns a new, empty info instead of null.
KLBookInfoRef KLSameCityProxy::p_generateBookInfo() {
    auto ui = this->ui();
    return ui ? p_cityFormBookInfo(*ui) : alloc<KLBookInfo>();
}

void KLSameCityProxy::p_sendPriceRequest() {
    auto ui = this->ui();
    if (ui) p_sendCityFormPriceRequest(p_generateBookInfo(), ui);
}

// The first check that fails ends the confirmation, so with both time and address missing the
// address check is not reached. Login comes last, after the form's own fields have passed.
void KLSameCityProxy::confirm() {
    auto ui = this->ui();
    if (!ui) return;
    if (!p_checkCurrentLocation()) return;
    if (!ui->timeView()->checkAndSetTime()) return;
    if (!ui->personCountView()->checkAndSetPersonCount()) return;
    if (!ui->addressView()->checkAndSetAddress()) return;
    if (!p_checkLoggedIn()) return;
    // Counted after the checks, so an attempt that one of them stopped does not add an event.
    if (isFromNearbyOrder_) UsageAnalytics::primary()->event("p_nearby_outside_order");
    p_bookUnderLoading(p_generateBookInfo(), ui->functionView());
}

// Swaps this form for the goods form in three steps: build the new form with its presenter, leave
// the current values with the host, then take the old views out and embed the new ones. Null info,
// a lost form or a lost host stops it before anything is changed.
void KLSameCityProxy::transportSetInfo(const KLSharedDictionary& info) {
    if (!info) return;
    auto keep = self<KLSameCityProxy>();  // this form and its presenter leave the host below
    auto ui = this->ui();
    auto host = relatedController();
    if (!ui || !host) return;
    auto goodsForm = alloc<KLTransportController>();
    goodsForm->init();
    auto presenter = KLBaseBookProxy::proxyWithRideType(KLRideTypeDelivery, host);
    // The presenter is chosen by the delivery type but then carries this form's ride type: coming
    // from a to-work form, it holds 1.
    if (presenter) presenter->setRideType(rideType());
    goodsForm->setProxy(presenter);
    // The values are stored before the goods form is embedded, so they are already in the host
    // when it comes up. The person count is not carried over. A host that is not a KLBookHost
    // still gets the new form, but without these values.
    if (auto* bookHost = dynamic_cast<KLBookHost*>(host.get())) {
        auto setting = alloc<KLBookInfo>();
        setting->planStartTime = ui->timeView()->planStartTime();
        setting->startLocation = ui->addressView()->startLocation();
        setting->endLocation = ui->addressView()->endLocation();
        setting->initiatorComment = ui->functionView()->initiatorComment();
        setting->thanksFee = ui->priceView()->thanksfee();
        setting->timeType = ui->timeView()->timeType();
        setting->informFriendDic = ui->functionView()->informFriendDic();
        setting->transportInfo = info;
        bookHost->setTransportSetting(setting);
        bookHost->setNavigationItemTypeNumber(1);
    }
    // The old form leaves the host before the new one is embedded, so the two are not children at
    // the same time. The local ui and host references keep both objects alive through the
    // exchange.
    ui->view()->removeFromSuperview();
    ui->removeFromParentViewController();
    KLBookHostEmbedForm(host, goodsForm);
}

// Goes through the virtual method, so a commute presenter refills its own places; ui() may be null
// here, which its override ignores.
void KLSameCityProxy::addressAndTimeSetSuccess() { reloadLocations(ui()); }

// Changes nothing and logs only; a subclass that opens the address editor has to override it.
void KLSameCityProxy::reloadLocations(const std::shared_ptr<UIViewController>&) {
    platform::logProblem("You must override reloadLocations: in a subclass.");
}

// ---- Other trips ----------------------------------------------------------------------------

void KLSameCityOtherProxy::connectWithUIController(const std::shared_ptr<UIViewController>& form) {
    // The base fills in a rebooked or invitation ride first, so the current location below is used
    // just when that left the start empty.
    KLSameCityProxy::connectWithUIController(form);
    auto ui = this->ui();
    if (!ui) return;
    auto address = ui->addressView();
    address->setNeedShowLabel(false);
    address->setOperType(KLAddressView::OperSwap);
    if (!address->startLocation()) address->setStartLocation(KLLocationService::defaultService()->currentLocation());
    std::weak_ptr<KLSameCityOtherProxy> weak = self<KLSameCityOtherProxy>();
    std::weak_ptr<KLAddressView> weakAddress = address;
    address->setBlockAddressTouched([weak, weakAddress] {
        if (auto me = weak.lock()) me->p_openLocationPicker(weakAddress.lock());
    });
}
