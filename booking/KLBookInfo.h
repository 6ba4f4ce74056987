#pragma once
// The choices of one booking as a form gathers them, for KLBookRequest to turn into the price,
// booking and banner requests. Every field may be unset; nothing here checks the values.
// The last five fields are not sent: after a successful booking they notify the chosen friend
// and attach the voice note to the new order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/location/KLLocation.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"

// A dictionary several holders edit in place: the goods record travels between the goods
// field, the consignee form and the booking as this one object.
using KLSharedDictionary = std::shared_ptr<ValueDictionary>;

// Keys of the goods record.
inline constexpr const char* kPkgDescKey = "pkg_desc";
inline constexpr const char* kRecipientNameKey = "recipient_name";
inline constexpr const char* kRecipientGenderKey = "recipient_gender";
inline constexpr const char* kRecipientPhoneKey = "recipient_phone";

// Ride categories of a booking.
enum KLRideCategory : std::int64_t {
    KLRideCategoryPlain = 0,
    KLRideCategoryMultiRide = 1,  // a same-city or intercity 1+1 shared ride
    KLRideCategoryGoods = 2,      // a goods delivery, whatever the ride type
};

class KLBookInfo : public NSObject {
public:
    KLLocationRef startLocation;
    KLLocationRef endLocation;
    std::int64_t personCount = 0;
    double thanksFee = 0;  // yuan
    std::int64_t rideType = 0;
    std::int64_t rideCategory = 0;
    std::optional<std::string> planStartTime;   // "yyyyMMddHHmmss"
    std::optional<std::string> planReturnTime;  // of a tourism round trip
    double suggestPrice = 0;                    // the suggested price the price panel shows
    std::int32_t timeType = 0;                  // 0 exact, 1 any time, 2 within 15 minutes
    std::optional<std::string> checkCode;       // after a refusal with 212
    bool isMultiRide = false;
    bool isRoundway = false;
    std::optional<std::string> initiatorComment;
    std::int32_t sceneID = 0;  // 0: no scene
    KLSharedDictionary transportInfo;  // set: a goods booking

    std::optional<ValueDictionary> informFriendDic;  // "selectFriendInfo", "message", "insertID"
    std::optional<NSData> voiceRecord;
    std::int32_t durationCount = 0;  // seconds
    std::optional<std::string> voiceURL;
    bool needSetPersonal = false;
};
using KLBookInfoRef = std::shared_ptr<KLBookInfo>;
