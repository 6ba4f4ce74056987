#include "chat/MessageGetControl.h"

#include "core/api/RequestUtils.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "home/MyTripEntity.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "shell/session/KLAuth.h"

void MessageGetControl::channelMsgGetRequest() {
    const auto cid = KLAuth::userCid();
    if (!KLAuth::isLoggedIn() || !cid || cid->empty()) return;
    ValueDictionary params;
    RequestUtils::generalParametersEncapsulate(params, RequestUtils::getTimeString());
    params.set("cid", *cid);
    params.set("token", KLAuth::token().value_or(""));

    auto render = alloc<DataControlRender>()->initWithName(RequestUtils::getRequestUrl("V3/Channel/channelMsgGet"));
    render->setViewRequestModal(DataControlRender::RequestServerOnly);
    render->setNotificationName(std::string(kMessageGetControlNotification));
    render->setRequestParameters(std::move(params));
    render->setSaveCache(false);
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
}

void MessageGetControl::HomeFrameInfoGetRequest(long role) {
    const auto cid = KLAuth::userCid();
    if (!KLAuth::isLoggedIn() || !cid || cid->empty() || (role != 1 && role != 2)) return;
    ValueDictionary params;
    RequestUtils::generalParametersEncapsulate(params, RequestUtils::getTimeString());
    params.set("cid", *cid);
    params.set("token", KLAuth::token().value_or(""));

    const bool passenger = role == 1;
    const std::string url = RequestUtils::getRequestUrl(passenger ? "V3/PassengerTrip/passengerHome" : "V3/DriverTrip/driverHome");
    auto render = alloc<DataControlRender>()->initWithName(url);
    render->setViewRequestModal(DataControlRender::RequestCacheFirst);
    render->setModelClass(passenger ? HttpModelClass::of<PassengerHome>() : HttpModelClass::of<DriverHome>());
    render->setSaveCache(true);
    render->setCacheValidTime(5);
    render->setNotificationName(std::string(passenger ? kPassengerHomeFrameNotification : kDriverHomeFrameNotification));
    render->setRequestURLType(DataControlRender::generateGetURLWithOriginalURL(
        url, passenger ? params : ValueDictionary{{"cid", Value(*cid)}}));
    render->setRequestParameters(std::move(params));
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
}
