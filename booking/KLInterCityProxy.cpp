/*
 * Presents the intercity booking form: connectWithUIController sets up its views and their blocks,
 * then fills in a rebooked ride if there is one. A change of time, person count or location asks
 * for a price through p_sendPriceRequest, and a price update reveals the container. confirm checks
 * the form step by step and books. Price and booking both start from p_generateBookInfo, which
 * reads the form anew at each call.
 */
#include "booking/KLInterCityProxy.h"

#include "booking/KLBookingWebPages.h"
#include "core/location/KLCityManagner.h"
#include "core/location/KLLocationService.h"
#include "core/model/RideEntity.h"
#include "map/KLDetailAdressController.h"
#include "platform/uikit/controllers/UIStoryboard.h"

void KLInterCityProxy::connectWithUIController(const std::shared_ptr<UIViewController>& form) {
    auto ui = std::dynamic_pointer_cast<KLInterCityController>(form);
    // A controller of another class is ignored and ui_ stays as it was.
    if (!ui) return;
    ui_ = ui;
    p_configureTimeView(ui->timeView());
    p_configurePersonCountView(ui->personCountView());
    p_configureAddressView(ui->addressView());
    std::weak_ptr<KLInterCityProxy> weak = self<KLInterCityProxy>();
    ui->confirmBookView()->setBlockConfirmTouched([weak] {
        if (auto me = weak.lock()) me->confirm();
    });
    std::weak_ptr<KLPersonCountView> persons = ui->personCountView();
    p_configureFunctionView(
        ui->functionView(), ui->priceView(),
        [persons] {
            auto view = persons.lock();
            return view && view->isMultiRide();
        },
        nullptr, true);
    p_configurePriceView(ui->priceView());
    std::weak_ptr<KLInterCityController> weakUI = ui;
    p_configureAdView(ui->adView(), [weakUI](CGFloat height) {
        if (auto form = weakUI.lock()) form->setAdViewHeight(height);
    });
    // Comes last, so that the ride's values replace the defaults set above, such as the plan time,
    // and not the other way round.
    if (auto ride = rebookRideEntity()) p_fillFromRebookedRide(*ride);
}

void KLInterCityProxy::p_configureTimeView(const KLTimeViewRef& view) {
    view->updateDefaultPlanTimeWithType(KLRideTypeInterCity);
    std::weak_ptr<KLInterCityProxy> weak = self<KLInterCityProxy>();
    // The block is stored in this very view, so a strong capture would make a cycle and the view
    // would never be freed.
    std::weak_ptr<KLTimeView> weakView = view;
    view->setBlockTimeChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
    view->setBlockTimeTouched([weakView] {
        if (auto time = weakView.lock()) time->showPickerWithRideType(KLRideTypeInterCity, false);
    });
}

void KLInterCityProxy::p_configurePersonCountView(const KLPersonCountViewRef& view) {
    view->setNeedShowMultiRide(false);
    std::weak_ptr<KLInterCityProxy> weak = self<KLInterCityProxy>();
    std::weak_ptr<KLPersonCountView> weakView = view;
    view->setBlockPersonCountChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
    view->setBlockPersonCountTouched([weakView] {
        if (auto persons = weakView.lock()) persons->showPickerWithRideType(KLRideTypeInterCity);
    });
}

void KLInterCityProxy::p_configureAddressView(const KLAddressViewRef& view) {
    view->setNeedShowLabel(false);
    view->setNeedShowCity(true);
    view->setOperType(KLAddressView::OperSwap);
    // Only an empty start gets the current location; one already in the view is kept.
    if (!view->startLocation()) view->setStartLocation(KLLocationService::defaultService()->currentLocation());
    std::weak_ptr<KLInterCityProxy> weak = self<KLInterCityProxy>();
    std::weak_ptr<KLAddressView> weakView = view;
    view->setBlockAddressTouched([weak, weakView] {
        auto me = weak.lock();
        auto address = weakView.lock();
        if (!me || !address) return;
        auto board = UIStoryboard::storyboardWithName(kInterCityAdressStoryboard, nullptr);
        auto search = std::dynamic_pointer_cast<KLDetailAdressController>(board ? board->instantiateInitialViewController() : nullptr);
        if (!search) return;
        // The address view is itself the delegate, so the search screen answers it directly; the
        // proxy only opens the screen.
        search->setDelegate(address);
        me->p_push(search);
    });
    view->setBlockLocationChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
}

void KLInterCityProxy::p_configurePriceView(const KLPriceViewRef& view) {
    std::weak_ptr<KLInterCityProxy> weak = self<KLInterCityProxy>();
    view->setBlockPriceUpdated([weak] {
        auto me = weak.lock();
        auto ui = me ? me->ui() : nullptr;
        if (!ui) return;
        // The multi-ride state is read at each update, not captured when the block is set, so the
        // price follows the current choice.
        ui->priceView()->updatePriceWithMultiRide(ui->personCountView()->isMultiRide(), false);
        ui->containerView()->setHidden(false);
    });
    view->setBlockInsurance([weak] {
        if (auto me = weak.lock()) me->p_openWebPage(kInsuranceRulePage);
    });
    view->setBlockUnsupport([weak] {
        if (auto me = weak.lock()) me->p_openWebPage(kServedAreaPage);
    });
}

void KLInterCityProxy::p_fillFromRebookedRide(RideEntity& ride) {
    auto ui = this->ui();
    if (!ui) return;
    p_fillFormFromRide(ride, ui->timeView(), ui->addressView(), ui->personCountView(), ui->functionView(), ui->priceView());
}

KLBookInfoRef KLInterCityProxy::p_generateBookInfo() {
    auto ui = this->ui();
    // With the form gone the caller gets an empty info, not null.
    if (!ui) return alloc<KLBookInfo>();
    auto info = p_cityFormBookInfo(*ui);
    // The map city id of each end, written into the place the address pair holds.
    auto cities = KLCityManagner::sharedManager();
    for (const auto& place : {info->startLocation, info->endLocation}) {
        // The list copies pointers, not places, so the id lands in the objects that info refers
        // to; a null end is skipped.
        if (place) place->setBaiduCityId(cities->findBaiduCityIdByCity(place->city()));
    }
    return info;
}

void KLInterCityProxy::p_sendPriceRequest() {
    auto ui = this->ui();
    if (ui) p_sendCityFormPriceRequest(p_generateBookInfo(), ui);
}

// The order matters: the first check that fails ends the attempt, so login is looked at only once
// the form's own checks have passed. The info is built after all of them, so it includes what the
// checkAndSet calls left in the form.
void KLInterCityProxy::confirm() {
    auto ui = this->ui();
    if (!ui) return;
    if (!p_checkCurrentLocation()) return;
    if (!ui->personCountView()->checkAndSetPersonCount()) return;
    if (!ui->timeView()->checkAndSetTime()) return;
    if (!ui->addressView()->checkAndSetAddress()) return;
    if (!p_checkLoggedIn()) return;
    p_bookUnderLoading(p_generateBookInfo(), ui->functionView());
}
