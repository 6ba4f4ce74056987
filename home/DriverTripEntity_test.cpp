/*
 * Parses driver trips from JSON text and checks which key fills which field, and how values are
 * converted on the way between text, number and truth value. One large sample covers the key
 * spellings and the nested records. A table then follows the seat key into its two fields, and a
 * round trip through the dictionary and JSON text shows what is kept.
 */
#include "core/model/DriverTripEntity.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/SetoutEntity.h"
#include "core/model/ThroughPointEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class DriverTripEntityTest : public kelotest::PlatformTest {};

// The last line of the sample repeats four keys in their other spelling with wrong values. A field
// that listened to that spelling would show "ignored" or 9 instead of the value expected below.
TEST_F(DriverTripEntityTest, LowerCaseAndCamelCaseKeys) {
    auto trip = DriverTripEntity::fromJSONString(R"({
        "cid": "d", "tripid": "t1", "cartypename": "别克", "carcolor": "3", "fromlon": 120.3, "toaddress": "南站",
        "startdate": "2016-08-01", "starttime": "08:30", "seatnum": "3", "leftseatnum": 1, "isvisible": "1",
        "isverify": 1, "iscollect": "false", "isjoin": 0, "cityname": "无锡", "checkpoint": "c", "weekday": "1,2",
        "matchReason": "顺路", "matchtype": 2, "tripmodify": "m", "isConvening": 1,
        "setout": {"id": "s", "joinlist": [{"name": "甲", "jointime": "t"}]},
        "list": [{"tpid": "p1"}, {"tpid": "p2"}],
        "tripId": "ignored", "carName": "ignored", "matchreason": "ignored", "isconvening": 9
    })");
    ASSERT_TRUE(trip);
    EXPECT_EQ(trip->tripId, "t1");
    EXPECT_EQ(trip->carName, "别克");
    // A JSON number lands in a text field as its digits, 120.3 becoming "120.3".
    EXPECT_EQ(trip->fromLon, "120.3");
    EXPECT_EQ(trip->toAddress, "南站");
    EXPECT_EQ(trip->isVisible, 1);
    EXPECT_TRUE(trip->isVerify);
    // The text "false" must read as off, although it is a non-empty string.
    EXPECT_FALSE(trip->isCollect);
    EXPECT_EQ(trip->isJoin, "0");
    EXPECT_EQ(trip->matchReason, "顺路");
    EXPECT_EQ(trip->matchType, 2);
    EXPECT_EQ(trip->tripModify, "m");
    EXPECT_EQ(trip->isConvening, 1);
    ASSERT_TRUE(trip->setout);
    EXPECT_EQ(trip->setout->setoutId, "s");
    ASSERT_EQ(trip->throughPointList.size(), 2u);
    EXPECT_EQ(trip->throughPointList[1]->tpid, "p2");
}

// One key fills two fields: the seats as text and as a number.
TEST_F(DriverTripEntityTest, SeatsFillTextAndNumber) {
    struct Case {
        const char* json;
        const char* text;
        std::int32_t number;
    };
    // "2座" keeps its full text while the number takes just the leading 2. A null and a missing key
    // end alike, as empty text and 0.
    const Case cases[] = {
        {R"({"seatnum": "3"})", "3", 3},
        {R"({"seatnum": 4})", "4", 4},
        {R"({"seatnum": "2座"})", "2座", 2},
        {R"({"seatnum": null})", "", 0},
        {R"({})", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto trip = DriverTripEntity::fromJSONString(c.json);
        ASSERT_TRUE(trip);
        EXPECT_EQ(trip->seatNum, c.text);
        EXPECT_EQ(trip->seatnum, c.number);
    }
    // Written back, the key holds the number, which reads into both again.
    auto trip = DriverTripEntity::fromJSONString(R"({"seatnum": "3"})");
    // In this JSON library the number 3 and the text "3" are not equal, so the check also proves
    // the type that is written.
    EXPECT_EQ(trip->toDictionary()["seatnum"], 3);
    auto again = DriverTripEntity::fromJSONString(trip->toJSONString());
    EXPECT_EQ(again->seatNum, "3");
    EXPECT_EQ(again->seatnum, 3);
}

}  // namespace
