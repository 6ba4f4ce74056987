/*
 * Turns the choices of a booking form into server calls: the ride type picks the path and the
 * extra keys, and the choices fill in the values. Price and booking start from the same common
 * keys, add those of their type and go through sendBookingCall, which maps the reply onto a
 * record, or reports a failure when the type has no path. The banner call has its own short set of
 * keys and goes through another client.
 */
#include "booking/KLBookRequest.h"

#include <nlohmann/json.hpp>

#include "core/api/HttpManager.h"
#include "core/api/KLPhpClient.h"
#include "core/model/KLReplyMoney.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/text/NSString.h"

namespace {

// The coordinate and address keys of one end ("start" or "end"). A place without a short
// address names no address: its texts stay out.
void putLocation(ValueDictionary& params, const std::string& end, const KLLocationRef& location) {
    // An unset end adds no keys at all, while a place without a short address still sends its two
    // coordinates.
    if (!location) return;
    params.set(end + "_longitude", location->coordinate().longitude);
    params.set(end + "_latitude", location->coordinate().latitude);
    const std::string& shortAddress = location->short_address();
    if (shortAddress.empty()) return;
    params.set(end + "_address", shortAddress);
    // Both address keys go out together: without a long address the short one stands in for it.
    params.set(end + "_long_address", location->address().empty() ? shortAddress : location->address());
}

void putText(ValueDictionary& params, const char* key, const std::optional<std::string>& text) {
    if (text && !text->empty()) params.set(key, *text);
}

// Unlike the optional texts, both ids are put in every time, with 0 for an unset place.
void putCityIds(ValueDictionary& params, const KLBookInfo& info) {
    params.set("start_baidu_city_id", static_cast<std::int64_t>(info.startLocation ? info.startLocation->baiduCityId() : 0));
    params.set("end_baidu_city_id", static_cast<std::int64_t>(info.endLocation ? info.endLocation->baiduCityId() : 0));
}

// A return time still held in info after the round trip is switched off stays out of the request.
void putReturnTime(ValueDictionary& params, const KLBookInfo& info) {
    if (info.isRoundway) putText(params, "plan_return_time", info.planReturnTime);
}

// The keys every booking carries after the common ones.
void putBookingBasics(ValueDictionary& params, const KLBookInfo& info) {
    putText(params, "plan_start_time", info.planStartTime);
    params.set("price", KLBookRequest::priceText(info));
    // Sent as text: a timeType of 2 goes out as the string "2", not as a number.
    params.set("time_type", NSString::stringWithFormat("%d", {info.timeType}));
}

void putCheckCode(ValueDictionary& params, const KLBookInfo& info) { params.set("check_code", info.checkCode.value_or("")); }

NSErrorPtr noPathError() { return NSError::errorWithDomain("Booking", -1, std::string("暂不支持该类型的预约")); }

}  // namespace

// The four type tests don't overlap, so the order in which the branches below ask them doesn't
// matter. A type that meets none, such as 5, gets only the common keys and no price or booking
// path, so its request ends in the failure callback.
bool KLBookRequest::isSameCityType(std::int64_t rideType) { return rideType >= 1 && rideType <= 3; }
bool KLBookRequest::isInterCityType(std::int64_t rideType) { return rideType == 7; }
bool KLBookRequest::isTourismType(std::int64_t rideType) { return rideType == 21; }
bool KLBookRequest::isTransportType(std::int64_t rideType) { return rideType == 22; }

std::string KLBookRequest::priceText(const KLBookInfo& info) {
    // The format gives six decimals: a suggested price of 23.5 with a fee of 5 becomes
    // "28.500000".
    return NSString::stringWithFormat("%f", {KLReplyMoney::sum({info.suggestPrice, info.thanksFee})});
}

ValueDictionary KLBookRequest::p_commonParamsWithBookInfo(const KLBookInfo& info) {
    ValueDictionary params;
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    putLocation(params, "start", info.startLocation);
    putLocation(params, "end", info.endLocation);
    // personCount starts at 0, so a form that never set it asks for one person.
    params.set("person_num", info.personCount < 1 ? std::int64_t{1} : info.personCount);
    // This value comes from info, while the branches and paths follow the separate rideType
    // argument. Callers must keep the two equal, or the request names one type and goes to the
    // path of another.
    params.set("ride_type", info.rideType);
    params.set("ride_category", info.rideCategory);
    if (info.thanksFee > 0) params.set("tip_price", info.thanksFee);
    putText(params, "plan_start_time", info.planStartTime);
    return params;
}

ValueDictionary KLBookRequest::p_priceParamsWithBookInfo(const KLBookInfo& info, std::int64_t rideType) {
    ValueDictionary params = p_commonParamsWithBookInfo(info);
    // Same-city and goods types match neither branch: their price request carries the common keys
    // alone.
    if (isInterCityType(rideType)) {
        putCityIds(params, info);
    } else if (isTourismType(rideType)) {
        if (info.sceneID != 0) params.set("scene_id", std::int64_t{info.sceneID});
        putReturnTime(params, info);
    }
    return params;
}

ValueDictionary KLBookRequest::p_bookParamsWithBookInfo(const KLBookInfo& info, std::int64_t rideType) {
    ValueDictionary params = p_commonParamsWithBookInfo(info);
    // The goods record is tested before the ride type, so a goods booking of type 1 takes this
    // branch and sends neither multi_ride nor initiator_comment unless the record itself holds
    // them.
    if (info.transportInfo) {
        putBookingBasics(params, info);
        putCheckCode(params, info);
        // A goods entry replaces a computed key of the same name.
        for (const auto& [key, value] : *info.transportInfo) params.set(key, value);
    } else if (isSameCityType(rideType)) {
        putBookingBasics(params, info);
        params.set("multi_ride", info.isMultiRide ? "1" : "0");
        putCheckCode(params, info);
        putText(params, "initiator_comment", info.initiatorComment);
    } else if (isInterCityType(rideType)) {
        putBookingBasics(params, info);
        putCheckCode(params, info);
        putText(params, "initiator_comment", info.initiatorComment);
        // Intercity and tourism bookings send "0" whatever isMultiRide says; only the same-city
        // branch reads that flag.
        params.set("multi_ride", "0");
        putCityIds(params, info);
    } else if (isTourismType(rideType)) {
        putBookingBasics(params, info);
        if (info.sceneID != 0) params.set("scene_id", std::int64_t{info.sceneID});
        putReturnTime(params, info);
        putText(params, "initiator_comment", info.initiatorComment);
        params.set("multi_ride", "0");
    }
    return params;
}

ValueDictionary KLBookRequest::p_adParamsWithRideType(std::int64_t rideType) {
    ValueDictionary params;
    params.set("role", std::int64_t{1});
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    // Other types, tourism and goods among them, send no ad_type.
    if (isSameCityType(rideType)) params.set("ad_type", "passenger_request");
    else if (isInterCityType(rideType)) params.set("ad_type", "passenger_intercity_request");
    return params;
}

std::optional<std::string> KLBookRequest::p_priceRequestUrlWithRideType(std::int64_t rideType) {
    // Goods share the same-city path here and for the booking, so the server can tell them apart
    // only by the parameters.
    if (isSameCityType(rideType) || isTransportType(rideType)) return kPriceRangePath;
    if (isInterCityType(rideType)) return kInterCityPriceRangePath;
    if (isTourismType(rideType)) return kTourismPriceRangePath;
    return std::nullopt;
}

std::optional<std::string> KLBookRequest::p_bookRequestUrlWithRideType(std::int64_t rideType) {
    if (isSameCityType(rideType) || isTransportType(rideType)) return kBookingRidePath;
    if (isInterCityType(rideType)) return kBookingInterCityRidePath;
    if (isTourismType(rideType)) return kBookingTourismRidePath;
    return std::nullopt;
}

// The banner has one path for every type, and sendAdRequestWithRideType dereferences the result
// unchecked. Returning nullopt for some type would need a test there first.
std::optional<std::string> KLBookRequest::p_adRequestUrlWithRideType(std::int64_t) { return kSysEventListPath; }

namespace {

// Posts the parameters to the path through HttpManager, mapped onto the record M; a ride type
// without the path fails on the next turn of the main loop.

template <class M, class Success>
void sendBookingCall(const std::optional<std::string>& path, ValueDictionary params, Success success,
                     KLBookRequest::Failure failure) {
    // The failure is put off to a later turn so that the callback never runs inside the caller's
    // own send call, just as with a real reply. It gets a null operation, since no request was
    // made.
    if (!path) {
        dispatch_async(dispatch_get_main_queue(), [failure] {
            if (failure) failure(nullptr, noPathError());
        });
        return;
    }
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        *path, std::move(params),
        [success](const HTTPRequestOperationPtr& operation, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            // The cast gives null when the model is missing or isn't an M, so a success callback
            // must test its record before using it.
            if (success) success(operation, std::dynamic_pointer_cast<M>(model), status);
        },
        failure, HttpModelClass::of<M>());
}

}  // namespace

void KLBookRequest::sendPriceRequestWithBookInfo(const KLBookInfo& info, std::int64_t rideType, PriceSuccess success,
                                                 Failure failure) {
    // The parameters are built before the call returns, so later edits to info don't reach a price
    // request already on its way.
    sendBookingCall<PriceEntity>(p_priceRequestUrlWithRideType(rideType), p_priceParamsWithBookInfo(info, rideType),
                                 std::move(success), std::move(failure));
}

void KLBookRequest::sendBookRequestWithBookInfo(const KLBookInfo& info, std::int64_t rideType, BookSuccess success,
                                                Failure failure) {
    sendBookingCall<RideInfoEntity>(p_bookRequestUrlWithRideType(rideType), p_bookParamsWithBookInfo(info, rideType),
                                    std::move(success), std::move(failure));
}

void KLBookRequest::sendAdRequestWithRideType(std::int64_t rideType, AdCompletion completion) {
    KLPhpClient::request(*p_adRequestUrlWithRideType(rideType), p_adParamsWithRideType(rideType),
                         [completion](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             if (completion) completion(error, reply);
                         });
}
