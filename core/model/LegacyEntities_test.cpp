/*
 * Feeds literal JSON through the fromJSONString parsers of several models and checks the fields
 * that come out. The payloads mix numbers and strings, so the expectations pin both the
 * key-to-member mapping and the scalar conversion. Each test builds its own payloads, and the last
 * one also covers replies that must be rejected.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/location/SubWayEntity.h"
#include "core/model/ChannelEntity.h"
#include "core/model/DriverTripEntity.h"
#include "core/model/GroupEntity.h"
#include "core/model/JoinUserListEntity.h"
#include "core/model/MapDetail.h"
#include "core/model/PassengerTripEntity.h"
#include "core/model/SetoutEntity.h"
#include "core/model/SubwayEntityList.h"
#include "core/model/ThroughPointEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class LegacyEntities : public kelotest::PlatformTest {};

TEST_F(LegacyEntities, GroupMembersAndViaPoints) {
    auto group = GroupEntity::fromJSONString(R"({
        "cid": "d", "cartype": "2", "tripid": "t9", "fromlat": 31.5,
        "ulist": [{"cid": "a", "name": "甲", "gender": 1}, {"cid": "b"}],
        "list": [{"tpid": "1", "lat": "31.1", "address": "站"}],
        "userList": [{"cid": "ignored"}]
    })");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->cartype, 2);
    // A JSON number lands in a string field as its text, while cartype above goes the other way,
    // from "2" to 2.
    EXPECT_EQ(group->fromlat, "31.5");
    // Members come from ulist, whose two entries give size 2; the payload's userList key, with one
    // entry, must not count.
    ASSERT_EQ(group->userList.size(), 2u);
    EXPECT_EQ(group->userList[0]->gender, "1");
    EXPECT_EQ(group->userList[1]->cid, "b");
    ASSERT_EQ(group->throughPointList.size(), 1u);
    EXPECT_EQ(group->throughPointList[0]->address, "站");
    // The observer is no part of the record.
    EXPECT_FALSE(group->toDictionary().contains("delegate"));
    // Output uses the JSON key ulist, not the member name userList.
    EXPECT_TRUE(group->toDictionary().contains("ulist"));
}

TEST_F(LegacyEntities, DeparturesAndTrips) {
    auto setout = SetoutEntity::fromJSONString(R"({"id": 77, "startday": "周一", "seatnum": 3,
        "joinlist": [{"cid": "p", "jointime": "2016-08-01"}], "closereason": "满员"})");
    ASSERT_TRUE(setout);
    EXPECT_EQ(setout->setoutId, "77");
    EXPECT_EQ(setout->startDay, "周一");
    EXPECT_EQ(setout->seatNum, "3");
    ASSERT_EQ(setout->joinList.size(), 1u);
    EXPECT_EQ(setout->joinList[0]->joinTime, "2016-08-01");

    auto wrapper = PassengerTrip::fromJSONString(
        R"({"info": {"tripid": "t", "isverify": "1", "matchtype": "2", "type": 3, "tobusinessarea": "新区"}})");
    // Both pointers are checked first because the lines below dereference the nested trip.
    ASSERT_TRUE(wrapper && wrapper->passengerTripEntity);
    EXPECT_TRUE(wrapper->passengerTripEntity->isVerify);
    EXPECT_EQ(wrapper->passengerTripEntity->matchType, 2);
    EXPECT_EQ(wrapper->passengerTripEntity->toBusinessArea, "新区");

    auto channel = ChannelEntity::fromJSONString(R"({"id": 1, "name": "上班", "count": 12, "updateTime": "t"})");
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->channelId, "1");
    EXPECT_EQ(channel->channeCount, "12");
    EXPECT_EQ(channel->updateTime, "t");
}

TEST_F(LegacyEntities, RequiredWrappers) {
    auto detail = MapDetail::fromJSONString(R"({"info": {"tripid": "t1", "seatnum": "4"}})");
    ASSERT_TRUE(detail && detail->info);
    EXPECT_EQ(detail->info->tripId, "t1");
    // With no info key the result is null, not a wrapper holding an empty trip.
    EXPECT_FALSE(MapDetail::fromJSONString(R"({"code": 0})"));

    auto subways = SubwayEntityList::fromJSONString(
        R"({"list": [{"id": 10, "name": "市民中心", "isrecommend": 1}, "x", {"id": "11"}]})");
    ASSERT_TRUE(subways);
    // Three elements yield two entries: the bare string "x" is dropped, so id 11 moves up to index
    // 1.
    ASSERT_EQ(subways->subwayList.size(), 2u);
    EXPECT_EQ(subways->subwayList[0]->subwayId, "10");
    EXPECT_EQ(subways->subwayList[0]->isRecommend, "1");
    EXPECT_EQ(subways->subwayList[1]->subwayId, "11");
    NSErrorPtr error;
    // The member name is no substitute for the JSON key list, so parsing fails and fills error.
    EXPECT_FALSE(SubwayEntityList::fromJSONString(R"({"subwayList": []})", &error));
    ASSERT_TRUE(error);
    // The error names the missing JSON key, not the member.
    EXPECT_EQ(error->userInfo()["missingKeys"], Value(ValueArray{Value("list")}));
}

}  // namespace
