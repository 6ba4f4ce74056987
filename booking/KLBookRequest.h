#pragma once
// The booking form's three server calls, built from a KLBookInfo: the price estimate and the
// booking (HttpManager, the reply mapped onto PriceEntity / RideInfoEntity) and the form's
// banner (KLPhpClient). No state; the callers read the reply codes (1534 not served, 1523
// refused, 212 phone check) and the requests are never cancelled.
//
// Parameters, in order: the common ones ("user_cid" while logged in, the start's and the end's
// coordinates and addresses, "person_num" at least 1, "ride_type", "ride_category",
// "tip_price" above 0, "plan_start_time" when set), then per call and ride type (see the .cpp).
// A key whose value is unset is left out, never sent empty; the one exception is
// "check_code", sent as "" without a code. A location without a short address gives no
// address keys (a form sends only places chosen through a picker; the server refuses a
// request without them).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "booking/KLBookInfo.h"
#include "booking/PriceEntity.h"
#include "booking/RideInfoEntity.h"
#include "core/api/ErrorEntity.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/HTTPRequestOperation.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

inline constexpr const char* kPriceRangePath = "V3/BookingPassenger/requestPriceRange";
inline constexpr const char* kInterCityPriceRangePath = "V3/BookingPassenger/requestInterCityPriceRange";
inline constexpr const char* kTourismPriceRangePath = "V3/BookingPassenger/requestTourismPriceRange";
inline constexpr const char* kBookingRidePath = "V3/BookingPassenger/requestBookingRide";
inline constexpr const char* kBookingInterCityRidePath = "V3/BookingPassenger/requestBookingInterCityRide";
inline constexpr const char* kBookingTourismRidePath = "V3/BookingPassenger/requestBookingTourismRide";
inline constexpr const char* kSysEventListPath = "/Menu/getSysEventList";

// Reply codes of the booking calls that the presenters act on.
enum KLBookingReplyCode : std::int32_t {
    KLBookingReplyUnsupportedArea = 1534,
    KLBookingReplyRefused = 1523,
    KLBookingReplyPhoneCheck = 212,
};

class KLBookRequest {
public:
    using PriceSuccess =
        std::function<void(const HTTPRequestOperationPtr& operation, const PriceEntityRef& price, const ErrorEntityPtr& status)>;
    using BookSuccess = std::function<void(const HTTPRequestOperationPtr& operation, const RideInfoEntityRef& info,
                                           const ErrorEntityPtr& status)>;
    using Failure = std::function<void(const HTTPRequestOperationPtr& operation, const NSErrorPtr& error)>;
    using AdCompletion = std::function<void(const NSErrorPtr& error, const std::optional<Json>& reply)>;

    static bool isSameCityType(std::int64_t rideType);  // 1, 2, 3
    static bool isInterCityType(std::int64_t rideType);  // 7
    static bool isTourismType(std::int64_t rideType);    // 21
    static bool isTransportType(std::int64_t rideType);  // 22

    static ValueDictionary p_commonParamsWithBookInfo(const KLBookInfo& info);
    static ValueDictionary p_priceParamsWithBookInfo(const KLBookInfo& info, std::int64_t rideType);
    static ValueDictionary p_bookParamsWithBookInfo(const KLBookInfo& info, std::int64_t rideType);
    static ValueDictionary p_adParamsWithRideType(std::int64_t rideType);

    // nullopt for a ride type without that call.
    static std::optional<std::string> p_priceRequestUrlWithRideType(std::int64_t rideType);
    static std::optional<std::string> p_bookRequestUrlWithRideType(std::int64_t rideType);
    static std::optional<std::string> p_adRequestUrlWithRideType(std::int64_t rideType);

    // The price is given only for code 0. A ride type without the call fails at once, on the
    // next turn of the main loop, with an error the caller can show.
    static void sendPriceRequestWithBookInfo(const KLBookInfo& info, std::int64_t rideType, PriceSuccess success,
                                             Failure failure);
    static void sendBookRequestWithBookInfo(const KLBookInfo& info, std::int64_t rideType, BookSuccess success,
                                            Failure failure);
    static void sendAdRequestWithRideType(std::int64_t rideType, AdCompletion completion);

    // "%f" of the suggested price plus the fee, summed in whole fen (no coupon off).
    static std::string priceText(const KLBookInfo& info);
};
