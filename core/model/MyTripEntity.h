/*
 * Holds plain data records that the JSON mapping fills. Each class has a keyMapper from the
 * server's spelling to its member names, and a member without an entry uses its own name as the
 * key. The home replies hold the trip and joined set-out records declared here, while the trip
 * lists and DriverTrip hold records declared elsewhere. Nested records are shared pointers and
 * start out null; numbers and flags start at 0 or false, so a missing key leaves a defined value.
 */
#pragma once
// The records of the older trip services ("V3/DriverTrip/...", "V3/PassengerTrip/..."): the
// two home-frame replies, a user's trips and joined set-outs, the trip lists, one driver trip
// and a set-out publication. No current screen reads them; they keep the server's formats
// known. Lower-case server keys map to the properties as the tables give them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class ChannelEntity;
class DriverTripEntity;
class PassengerTripEntity;
class SetoutEntity;
class ThroughPointEntity;

class MyTripEntity : public JSONModel {
public:
    // Coordinates stay texts, so code that calculates with them has to parse them first.
    std::string tripId, fromLon, fromLat, fromAddress, fromBusinessArea, toLon, toLat, toAddress, toBusinessArea;
    bool isVisible = false;
    std::string type;
    std::shared_ptr<SetoutEntity> setout;
    std::string matchCount, collectCount, setoutRemark;
    std::vector<std::shared_ptr<ThroughPointEntity>> throughPointlist;
    std::string starttime, startday, seatnum, cost;

    // The via points arrive under the bare key "list", which the trip list replies below use for
    // whole trips. starttime and startday need no entry because member and key are spelled alike.
    static JSONKeyMapper keyMapper() {
        return {{"tripid", "tripId"},       {"fromlon", "fromLon"},     {"fromlat", "fromLat"},
                {"fromaddress", "fromAddress"}, {"frombusinessarea", "fromBusinessArea"}, {"tolon", "toLon"},
                {"tolat", "toLat"},         {"toaddress", "toAddress"}, {"tobusinessarea", "toBusinessArea"},
                {"isvisible", "isVisible"}, {"matchcount", "matchCount"}, {"collectcount", "collectCount"},
                {"setoutremark", "setoutRemark"}, {"list", "throughPointlist"}};
    }
    KL_MODEL_DECLARE(MyTripEntity)
};

class MySetoutJoinEntity : public JSONModel {
public:
    std::string cid, setoutid, name, tripId, avatar, phone, gender, carColor, carPlate, fromLon, fromLat, fromAddress, toLon,
        toLat, toAddress, startDate, startTime, carTypeName, type;
    bool isVerify = false, isCollect = false;
    std::shared_ptr<SetoutEntity> setout;
    std::string toBusinessArea, fromBusinessArea;
    std::int64_t matchType = 0;
    std::string matchReason, tripModify, cost, seatnum;

    // The record's "id" becomes setoutid, while cid keeps its own key. "starttime" maps to
    // startTime here, whereas MyTripEntity keeps the lower-case name for the same key.
    static JSONKeyMapper keyMapper() {
        return {{"id", "setoutid"},          {"tripid", "tripId"},       {"carcolor", "carColor"},
                {"carplate", "carPlate"},    {"fromlon", "fromLon"},     {"fromlat", "fromLat"},
                {"fromaddress", "fromAddress"}, {"tolon", "toLon"},      {"tolat", "toLat"},
                {"toaddress", "toAddress"},  {"startdate", "startDate"}, {"starttime", "startTime"},
                {"cartypename", "carTypeName"}, {"isverify", "isVerify"}, {"iscollect", "isCollect"},
                {"tobusinessarea", "toBusinessArea"}, {"frombusinessarea", "fromBusinessArea"},
                {"matchreason", "matchReason"}};
    }
    KL_MODEL_DECLARE(MySetoutJoinEntity)
};

class PassengerHome : public JSONModel {
public:
    std::vector<std::shared_ptr<MyTripEntity>> myTripList;
    std::vector<std::shared_ptr<MySetoutJoinEntity>> mySetoutJoinList;
    std::vector<std::shared_ptr<ChannelEntity>> channellist;
    // channellist needs no entry because the member has the key's own spelling; DriverHome calls
    // its member channelList and so has to map the same key.
    static JSONKeyMapper keyMapper() { return {{"mytriplist", "myTripList"}, {"mysetoutjoinlist", "mySetoutJoinList"}}; }
    KL_MODEL_DECLARE(PassengerHome)
};

class DriverHome : public JSONModel {
public:
    std::vector<std::shared_ptr<MyTripEntity>> myTripList;
    std::vector<std::shared_ptr<ChannelEntity>> channelList;
    static JSONKeyMapper keyMapper() { return {{"mytriplist", "myTripList"}, {"channellist", "channelList"}}; }
    KL_MODEL_DECLARE(DriverHome)
};

class DriverTripList : public JSONModel {
public:
    std::vector<std::shared_ptr<DriverTripEntity>> tripList;
    std::vector<std::shared_ptr<ChannelEntity>> channelList;
    // Comes from its own key and is not counted from tripList, so the two can differ.
    std::int32_t totalCount = 0;
    static JSONKeyMapper keyMapper() { return {{"list", "tripList"}, {"channellist", "channelList"}, {"totalcount", "totalCount"}}; }
    KL_MODEL_DECLARE(DriverTripList)
};

// Uses the same keys and layout as DriverTripList and differs only in the record type of tripList,
// so a change of the reply format concerns both.
class PassengerTripList : public JSONModel {
public:
    std::vector<std::shared_ptr<PassengerTripEntity>> tripList;
    std::vector<std::shared_ptr<ChannelEntity>> channelList;
    std::int32_t totalCount = 0;
    static JSONKeyMapper keyMapper() { return {{"list", "tripList"}, {"channellist", "channelList"}, {"totalcount", "totalCount"}}; }
    KL_MODEL_DECLARE(PassengerTripList)
};

class DriverTrip : public JSONModel {
public:
    std::shared_ptr<DriverTripEntity> driverTripEntity;
    // The trip sits under "info"; without that key the pointer stays null, so test it before use.
    static JSONKeyMapper keyMapper() { return {{"info", "driverTripEntity"}}; }
    KL_MODEL_DECLARE(DriverTrip)
};

class SetOutPublish : public JSONModel {
public:
    std::string pushMsg, setOutId;
    static JSONKeyMapper keyMapper() { return {{"pushmsg", "pushMsg"}, {"setoutid", "setOutId"}}; }
    KL_MODEL_DECLARE(SetOutPublish)
};
