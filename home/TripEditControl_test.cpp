// The older trip records by their key tables, and the two edit requests' parameters.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/ChannelEntity.h"
#include "core/model/DriverTripEntity.h"
#include "core/model/MyTripEntity.h"
#include "core/model/PassengerTripEntity.h"
#include "core/model/SetoutEntity.h"
#include "core/model/ThroughPointEntity.h"
#include "home/TripEditControl.h"
#include "platform/foundation/values/JsonValue.h"
#include "tests/support/PlatformTest.h"

namespace {

class OlderTripTest : public kelotest::PlatformTest {};

// Parses small replies and checks that each key lands in its member, which may be named quite
// differently, as a channel's "name" in channeName. The ASSERT lines stop the test before a null
// record or a short list would be read.
TEST_F(OlderTripTest, RecordsByTheirKeyTables) {
    // The count comes as the text "12" and must be read as the number 12. The unknown key "extra"
    // and the second trip's missing start time must not make the parse fail.
    auto list = DriverTripList::fromJSONString(
        R"({"list":[{"tripid":"t1","starttime":"08:30"},{"tripid":"t2"}],"channellist":[{"id":"c","name":"上班"}],)"
        R"("totalcount":"12","extra":1})");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->tripList.size(), 2u);
    EXPECT_EQ(list->tripList[1]->tripId, "t2");
    EXPECT_EQ(list->channelList[0]->channeName, "上班");
    EXPECT_EQ(list->totalCount, 12);
    // An empty object is a valid reply: it gives a record with an empty list and a count of 0, not
    // null.
    auto empty = PassengerTripList::fromJSONString("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->tripList.empty());
    EXPECT_EQ(empty->totalCount, 0);

    // The two flags come in different forms, the number 1 and the text "true", and both must read
    // as true. "matchType" and "tripModify" have a capital where "matchreason" has none, so a key
    // can't be worked out from its member's name by one rule.
    auto join = MySetoutJoinEntity::fromJSONString(
        R"({"id":"s9","tripid":"t","carcolor":"1","cartypename":"朗逸","isverify":1,"iscollect":"true","matchType":2,)"
        R"("matchreason":"顺路","tripModify":"m","startdate":"2016-08-01","starttime":"08:30","frombusinessarea":"中关村"})");
    ASSERT_TRUE(join);
    EXPECT_EQ(join->setoutid, "s9");
    EXPECT_EQ(join->carTypeName, "朗逸");
    EXPECT_TRUE(join->isVerify);
    EXPECT_TRUE(join->isCollect);
    EXPECT_EQ(join->matchType, 2);
    EXPECT_EQ(join->matchReason, "顺路");
    EXPECT_EQ(join->tripModify, "m");
    EXPECT_EQ(join->fromBusinessArea, "中关村");

    // Here "list" inside a trip holds its through points, while in the driver list above the same
    // key holds the trips, so the key's meaning depends on the record.
    auto home = PassengerHome::fromJSONString(
        R"({"mytriplist":[{"tripid":"a","isvisible":1,"list":[{"tpid":"p"}],"setoutremark":"r"}],"mysetoutjoinlist":[{"id":"j"}]})");
    ASSERT_TRUE(home);
    ASSERT_EQ(home->myTripList.size(), 1u);
    EXPECT_TRUE(home->myTripList[0]->isVisible);
    EXPECT_EQ(home->myTripList[0]->throughPointlist[0]->tpid, "p");
    EXPECT_EQ(home->mySetoutJoinList[0]->setoutid, "j");
    auto trip = DriverTrip::fromJSONString(R"({"info":{"tripid":"d1"}})");
    EXPECT_EQ(trip->driverTripEntity->tripId, "d1");
    auto publish = SetOutPublish::fromJSONString(R"({"pushmsg":"已推送","setoutid":"s"})");
    EXPECT_EQ(publish->pushMsg, "已推送");
    EXPECT_EQ(publish->setOutId, "s");
}

// Calls only the parameter builders, so no request is posted.
TEST_F(OlderTripTest, TheEditRequestsParameters) {
    struct Row {
        const char* startTime;
        const char* gotime;
    };
    // The first two rows hold a date and a time, parted by a space or a "T", and are cut to hours
    // and minutes. The last two hold no date and must come through unchanged, the empty one
    // included.
    const Row rows[] = {{"2016-08-01 08:30:00", "08:30"}, {"2016-08-01T18:05:00", "18:05"}, {"08:30", "08:30"}, {"", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.startTime);
        DriverTripEntity trip;
        trip.startTime = row.startTime;
        EXPECT_EQ(TripEditControl::driverTripParameters(trip)["gotime"], Value(row.gotime));
    }

    // The fields sent always are there even when the trip lacks them; the others only when set.
    auto trip = DriverTripEntity::fromJSONString(
        R"({"tripid":"t","fromlat":"39.9","toaddress":"南站","cost":"10","list":[{"tpid":"p1","address":"甲]乙"},{"tpid":"p2"}]})");
    ValueDictionary sent = TripEditControl::driverTripParameters(*trip);
    // The keys are compared as an ordered list, so moving a set call in the builder fails here
    // just as a lost key does. The trip has no seat number, remark or weekday, and their keys must
    // be absent.
    EXPECT_EQ(sent.keys(), (std::vector<std::string>{"tripid", "startlat", "startlon", "endlat", "endlon", "startname", "endname",
                                                     "gotime", "cost", "throughpoint"}));
    EXPECT_EQ(sent["startlon"], Value(""));
    EXPECT_EQ(sent["endname"], Value("南站"));
    // The through points' array whole, also with a "]" inside a text.
    Json points = *platform::parseJson(*sent["throughpoint"].string());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]["address"], "甲]乙");
    EXPECT_EQ(points[1]["tpid"], "p2");
    // With the list emptied the key itself must go, not stay with an empty array.
    trip->throughPointList.clear();
    EXPECT_FALSE(TripEditControl::driverTripParameters(*trip).contains("throughpoint"));

    // Only the end's business area is given, so "endbusinessarea" appears without its start
    // counterpart. The type arrives as the text "2" and must go out as the number 2.
    auto passenger = PassengerTripEntity::fromJSONString(R"({"tripid":"p","type":"2","fromlat":"1","tobusinessarea":"b"})");
    ValueDictionary set = TripEditControl::passengerTripParameters(*passenger);
    EXPECT_EQ(set.keys(), (std::vector<std::string>{"tripid", "type", "startlat", "startlon", "endlat", "endlon", "startaddress",
                                                    "endaddress", "endbusinessarea"}));
    EXPECT_EQ(set["type"], Value(2));
}

}  // namespace
