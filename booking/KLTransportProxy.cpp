/*
 * Drives the goods-delivery form from wiring to booking. After the views have their blocks, values
 * flow in from two optional sources: a setting kept by the host, then a ride being booked again.
 * Changes of time, goods or address lead to p_sendPriceRequest, which turns the current form into
 * a KLBookInfo; the answer shows the price and the bottom panel. Confirming validates the fields
 * and books from a newly made record. The form and the captured views are held weakly, because the
 * controller already owns this presenter.
 */
#include "booking/KLTransportProxy.h"

#include "booking/KLBookHost.h"
#include "booking/KLBookingWebPages.h"
#include "booking/KLTransportSettingController.h"
#include "core/location/KLLocationService.h"
#include "core/model/RideEntity.h"
#include "platform/uikit/controllers/UIStoryboard.h"

// The order sets the precedence: defaults from the configure steps, then the host's setting, then
// the ride booked again, each overwriting the one before. A form of another class is ignored.
void KLTransportProxy::connectWithUIController(const std::shared_ptr<UIViewController>& form) {
    auto ui = std::dynamic_pointer_cast<KLTransportController>(form);
    if (!ui) return;
    ui_ = ui;
    p_configureTimeView(ui->timeView());
    p_configureAddressView(ui->addressView());
    std::weak_ptr<KLTransportProxy> weak = self<KLTransportProxy>();
    ui->confirmBookView()->setBlockConfirmTouched([weak] {
        if (auto me = weak.lock()) me->confirm();
    });
    // The two null functions stand where the tourism form passes its multi-ride and round-trip
    // state; this form has neither.
    p_configureFunctionView(ui->functionView(), ui->priceView(), nullptr, nullptr, false);
    p_configurePriceView(ui->priceView());
    p_configureItemView(ui->itemView());
    auto host = relatedController();
    if (const auto* bookHost = dynamic_cast<const KLBookHost*>(host.get())) {
        if (auto setting = bookHost->transportSetting()) p_takeOverSetting(*setting);
    }
    if (auto ride = rebookRideEntity()) {
        p_fillFormFromRide(*ride, ui->timeView(), ui->addressView(), nullptr, ui->functionView(), ui->priceView());
        // A ride without goods leaves the goods field alone, so goods taken from the host's
        // setting stay. Passing the empty record of goodsRecordOfRide would replace them.
        if (ride->pkg_info) ui->itemView()->setTransportInfo(goodsRecordOfRide(*ride));
    }
}

// Called only once ui_ is set, hence no null check. The change blocks are already wired, so
// assignments here can lead to price requests before the remaining fields are filled.
void KLTransportProxy::p_takeOverSetting(const KLBookInfo& setting) {
    auto ui = this->ui();
    ui->timeView()->setPlanStartTime(setting.planStartTime);
    ui->addressView()->setStartLocation(setting.startLocation);
    ui->addressView()->setEndLocation(setting.endLocation);
    ui->itemView()->setTransportInfo(setting.transportInfo);
    ui->functionView()->setInitiatorComment(setting.initiatorComment);
    ui->priceView()->setThanksfee(setting.thanksFee);
    ui->timeView()->setTimeType(setting.timeType);
    ui->functionView()->setInformFriendDic(setting.informFriendDic);
    // Reads the fee back from the price panel and therefore has to follow setThanksfee, or the
    // function bar would show the former amount.
    ui->functionView()->updateThanksFee(static_cast<long>(ui->priceView()->thanksfee()));
}

// Turns the ride's goods into the keyed record the goods field works with. The result is never
// null: a ride without goods gives an empty record. The gender is widened explicitly, so it is
// stored as a 64-bit integer whatever its type in the ride.
KLSharedDictionary KLTransportProxy::goodsRecordOfRide(const RideEntity& ride) {
    auto record = std::make_shared<ValueDictionary>();
    if (!ride.pkg_info) return record;
    record->set(kPkgDescKey, ride.pkg_info->pkg_desc);
    record->set(kRecipientNameKey, ride.pkg_info->recipient_name);
    record->set(kRecipientGenderKey, std::int64_t{ride.pkg_info->recipient_gender});
    record->set(kRecipientPhoneKey, ride.pkg_info->recipient_phone);
    return record;
}

void KLTransportProxy::p_configureTimeView(const KLTimeViewRef& view) {
    view->updateDefaultPlanTimeWithType(rideType());
    view->setPlaceHolder(kTransportTimePlaceholder);
    std::weak_ptr<KLTransportProxy> weak = self<KLTransportProxy>();
    std::weak_ptr<KLTimeView> weakView = view;
    view->setBlockTimeChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
    // The ride type is asked at each touch and not captured, so the sheet opens for the type valid
    // then. The true asks for the row with the time types, which the tourism form leaves out.
    view->setBlockTimeTouched([weak, weakView] {
        auto me = weak.lock();
        auto time = weakView.lock();
        if (me && time) time->showPickerWithRideType(me->rideType(), true);
    });
}

void KLTransportProxy::p_configureAddressView(const KLAddressViewRef& view) {
    view->setNeedShowLabel(false);
    view->setNeedShowCity(false);
    view->setOperType(KLAddressView::OperSwap);
    // Fills the start only if the view has none. This happens before the changed block is
    // installed below, so the default itself asks no price.
    if (!view->startLocation()) view->setStartLocation(KLLocationService::defaultService()->currentLocation());
    std::weak_ptr<KLTransportProxy> weak = self<KLTransportProxy>();
    std::weak_ptr<KLAddressView> weakView = view;
    view->setBlockAddressTouched([weak, weakView] {
        if (auto me = weak.lock()) me->p_openLocationPicker(weakView.lock());
    });
    view->setBlockLocationChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
}

// The insurance button is hidden, so no insurance block is set. The price is drawn with both flags
// false, since goods have no multi-ride and no return, and only then is the panel revealed.
void KLTransportProxy::p_configurePriceView(const KLPriceViewRef& view) {
    view->setHideInsuranceBtn(true);
    std::weak_ptr<KLTransportProxy> weak = self<KLTransportProxy>();
    view->setBlockPriceUpdated([weak] {
        auto me = weak.lock();
        auto ui = me ? me->ui() : nullptr;
        if (!ui) return;
        ui->priceView()->updatePriceWithMultiRide(false, false);
        ui->containerView()->setHidden(false);
    });
    view->setBlockUnsupport([weak] {
        if (auto me = weak.lock()) me->p_openWebPage(kServedAreaPage);
    });
}

void KLTransportProxy::p_configureItemView(const KLItemViewRef& view) {
    std::weak_ptr<KLTransportProxy> weak = self<KLTransportProxy>();
    std::weak_ptr<KLItemView> weakView = view;
    // Makes a new goods screen at each touch and hands it the present record, so the user
    // continues from what was entered before. The item view itself is the delegate; this presenter
    // takes part only through the item-changed block below. If the storyboard or the screen can't
    // be made, the touch has no effect.
    view->setBlockTransportTouched([weak, weakView] {
        auto me = weak.lock();
        auto item = weakView.lock();
        if (!me || !item) return;
        auto board = UIStoryboard::storyboardWithName(kTransportSettingStoryboard, nullptr);
        auto goods = std::dynamic_pointer_cast<KLTransportSettingController>(
            board ? board->instantiateViewControllerWithIdentifier("KLTransportSettingController") : nullptr);
        if (!goods) return;
        goods->setDelegate(item);
        goods->setTransportInfo(item->transportInfo());
        me->p_presentInNavigation(goods);
    });
    view->setBlockItemChanged([weak] {
        if (auto me = weak.lock()) me->p_sendPriceRequest();
    });
}

// Used for pricing and for booking alike. The person count is fixed at 0 and multi-ride at false.
// Fields the user hasn't filled are passed on as they are, for example an unset time, so a caller
// that needs complete data must check first, as confirm does.
KLBookInfoRef KLTransportProxy::p_generateBookInfo() {
    auto info = alloc<KLBookInfo>();
    auto ui = this->ui();
    if (!ui) return info;
    info->startLocation = ui->addressView()->startLocation();
    info->endLocation = ui->addressView()->endLocation();
    info->personCount = 0;
    info->thanksFee = ui->priceView()->thanksfee();
    info->rideType = rideType();
    info->rideCategory = KLRideCategoryGoods;
    info->planStartTime = ui->timeView()->planStartTime();
    info->suggestPrice = ui->priceView()->priceEntity() ? ui->priceView()->priceEntity()->suggest_price : 0;
    info->timeType = ui->timeView()->timeType();
    info->checkCode = p_takeCheckCode();
    info->isMultiRide = false;
    info->transportInfo = ui->itemView()->transportInfo();
    p_fillFunctionChoices(*info, ui->functionView(), false);
    return info;
}

void KLTransportProxy::p_sendPriceRequest() {
    auto ui = this->ui();
    if (!ui) return;
    std::weak_ptr<KLTransportController> weakUI = ui;
    // The closure holds the form weakly and gives up if the form has closed by the time it is
    // called.
    p_sendFormPriceRequest(p_generateBookInfo(), ui->containerView(), ui->confirmBookView(), ui->priceView(), [weakUI] {
        auto form = weakUI.lock();
        if (!form) return;
        // Without price information, or with goods, time or an address still open, the function
        // bar is hidden. It comes back when a later request finds all four in place.
        const bool complete = form->priceView()->tipInfoEntity() && form->itemView()->isItemSetted() &&
                              form->timeView()->isTimeSetted() && form->addressView()->isAllAddressSetted();
        form->functionView()->setHidden(!complete);
    });
}

// Checks current location, time, goods, addresses and login in that order and stops at the first
// that fails. The record is read from the form after the checks, so it carries whatever they have
// set.
void KLTransportProxy::confirm() {
    auto ui = this->ui();
    if (!ui) return;
    if (!p_checkCurrentLocation()) return;
    if (!ui->timeView()->checkAndSetTime()) return;
    if (!ui->itemView()->checkAndSetItem()) return;
    if (!ui->addressView()->checkAndSetAddress()) return;
    if (!p_checkLoggedIn()) return;
    p_bookUnderLoading(p_generateBookInfo(), ui->functionView());
}
