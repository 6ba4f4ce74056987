/*
 * Declares a passenger's trip and the reply that carries one. The mapping first takes the reply's
 * "info" object, then fills the trip through the trip's own key table. The trip's coordinates are
 * texts, and its flag and numbers start at false or 0.
 */
#pragma once
// A passenger's trip in the older trip model.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class PassengerTripEntity : public JSONModel {
public:
    std::string tripid;
    std::string cid;
    std::string name;
    std::string gender;
    std::string avatar;
    std::string fromLon;
    std::string fromLat;
    std::string fromAddress;
    std::string toLon;
    std::string toLat;
    std::string toAddress;
    bool isVerify = false;  // certified user
    std::string matchReason;
    std::string toBusinessArea;
    std::string fromBusinessArea;
    std::int64_t matchType = 0;
    std::string fromtpaddress;  // nearest via point addresses
    std::string totpaddress;
    std::string historyStartTime;
    std::string historyStartDate;
    // A number here, whereas the type of MyTripEntity is a text.
    std::int32_t type = 0;
    std::string start_time;

    // Only members whose spelling differs from the key have an entry; tripid, fromtpaddress and
    // start_time, among others, are read under their own names.
    static JSONKeyMapper keyMapper() {
        return {{"matchreason", "matchReason"}, {"isverify", "isVerify"},   {"matchtype", "matchType"},
                {"fromlon", "fromLon"},         {"fromlat", "fromLat"},     {"fromaddress", "fromAddress"},
                {"tolon", "toLon"},             {"tolat", "toLat"},         {"toaddress", "toAddress"},
                {"frombusinessarea", "fromBusinessArea"}, {"tobusinessarea", "toBusinessArea"}};
    }
    KL_MODEL_DECLARE(PassengerTripEntity)
};

// Reply wrapper of one passenger trip.
class PassengerTrip : public JSONModel {
public:
    // Stays null when the reply has no such key.
    std::shared_ptr<PassengerTripEntity> passengerTripEntity;  // "info"

    static JSONKeyMapper keyMapper() { return {{"info", "passengerTripEntity"}}; }
    KL_MODEL_DECLARE(PassengerTrip)
};
