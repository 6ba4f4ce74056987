/*
 * Holds one driver's trip as flat fields plus two kinds of nested record, the setout and the via
 * points. The mapping goes through keyMapper, which turns the server's lower-case keys into the
 * member names used here. Many values, coordinates and seat count among them, stay as the text
 * received, so code that calculates with them has to convert first.
 */
#pragma once
// A driver's trip in the older trip model. The key "seatnum" fills both seatNum (as text)
// and seatnum (as a number).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

// Forward declarations are enough for the shared pointers below; code that reaches into these
// records must include their own headers.
class SetoutEntity;
class ThroughPointEntity;

class DriverTripEntity : public JSONModel {
public:
    std::string cid;
    std::string name;
    std::string tripId;
    std::string avatar;
    std::string phone;
    std::string gender;
    std::string carColor;
    std::string carPlate;
    std::string carName;  // "cartypename"
    // Coordinates are text here, and empty rather than 0 when the reply gives none.
    std::string fromLon;
    std::string fromLat;
    std::string fromAddress;
    std::string toLon;
    std::string toLat;
    std::string toAddress;
    std::string startDate;
    std::string startTime;
    std::string seatNum;
    std::string cost;
    std::int32_t isVisible = 0;
    std::string type;
    std::string remark;
    std::string suggest;
    bool isVerify = false;
    std::string cityName;
    std::string checkPoint;
    std::string weekday;
    bool isCollect = false;
    // Text, unlike the bool isCollect, so it has to be compared rather than tested for truth.
    std::string isJoin;
    // Null until a mapping fills it, so check before use.
    std::shared_ptr<SetoutEntity> setout;
    std::string toBusinessArea;
    std::string fromBusinessArea;
    std::string matchReason;
    std::int64_t matchType = 0;
    std::string tripModify;
    std::vector<std::shared_ptr<ThroughPointEntity>> throughPointList;  // "list"
    std::string fromtpid;
    std::string totpid;
    std::int32_t isConvening = 0;
    // Has no pair in keyMapper and so reads the key of its own name, the same "seatnum" that is
    // mapped to seatNum.
    std::int32_t seatnum = 0;
    std::int32_t leftseatnum = 0;

    static JSONKeyMapper keyMapper() {
        // Each pair is the server's key, then the member. A member without a pair uses its own
        // name with its exact case, as matchReason and isConvening do.
        return {{"tripid", "tripId"},
                {"carcolor", "carColor"},
                {"carplate", "carPlate"},
                {"cartypename", "carName"},
                {"fromlon", "fromLon"},
                {"fromlat", "fromLat"},
                {"fromaddress", "fromAddress"},
                {"tolon", "toLon"},
                {"tolat", "toLat"},
                {"toaddress", "toAddress"},
                {"startdate", "startDate"},
                {"starttime", "startTime"},
                {"seatnum", "seatNum"},
                {"isvisible", "isVisible"},
                {"isverify", "isVerify"},
                {"cityname", "cityName"},
                {"checkpoint", "checkPoint"},
                {"iscollect", "isCollect"},
                {"isjoin", "isJoin"},
                {"tobusinessarea", "toBusinessArea"},
                {"frombusinessarea", "fromBusinessArea"},
                {"matchtype", "matchType"},
                {"tripmodify", "tripModify"},
                {"list", "throughPointList"}};
    }
    KL_MODEL_DECLARE(DriverTripEntity)
};
