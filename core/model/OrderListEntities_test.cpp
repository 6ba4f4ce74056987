/*
 * Tests how order list replies and push notices are read from JSON text. The cases feed literal
 * replies through fromJSONString and compare the resulting records, including values of unexpected
 * types, missing keys and list entries that are no objects. Tables of small inputs cover the match
 * badge and the user's gender; one large page covers the nesting of orders, users, prices and the
 * line.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/BookingRideList.h"
#include "core/model/DriverEntity.h"
#include "core/model/DriverInnerCityLineEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/SimpleRideEntity.h"
#include "core/model/UserItemInfoEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "tests/support/Dates.h"
#include "tests/support/PlatformTest.h"

namespace {

// Adds nothing to PlatformTest; it gives these tests a suite name of their own.
class OrderListEntities : public kelotest::PlatformTest {};

// Separates two questions: whether a level was given at all, and whether that level has a badge.
// Only 1 and 2 have one.
TEST_F(OrderListEntities, MatchLevelBadge) {
    struct Case {
        const char* json;
        std::optional<std::string> badge;
        bool present;
    };
    // The text "2" and the number 2.0 both count as level 2, but 1.5 is not cut down to 1, which
    // would wrongly give it a badge. Null and an array count as no level, while 3 and 0 are
    // present levels without a badge.
    const Case cases[] = {
        {R"({"match_level": 2})", "超顺路", true},
        {R"({"match_level": 1})", "较顺路", true},
        {R"({"match_level": "2"})", "超顺路", true},
        {R"({"match_level": 2.0})", "超顺路", true},
        {R"({"match_level": 3})", std::nullopt, true},
        {R"({"match_level": 0})", std::nullopt, true},
        {R"({"match_level": 1.5})", std::nullopt, true},
        {R"({})", std::nullopt, false},
        {R"({"match_level": null})", std::nullopt, false},
        {R"({"match_level": [2]})", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Prints the row's JSON with a failure, as the rows share the same checks.
        SCOPED_TRACE(c.json);
        auto item = RideItemInfoEntity::fromJSONString(c.json);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->matchLevelBadge(), c.badge);
        // A present level, whatever it is, is told apart from none.
        EXPECT_EQ(item->match_level.has_value(), c.present);
        EXPECT_EQ(item->toDictionary().contains("match_level"), c.present);
    }
}

// Reads one page with mixed number and text values, so that a change to any nested record's
// mapping shows up here.
TEST_F(OrderListEntities, ListPage) {
    auto page = BookingRideList::fromJSONString(R"({
        "code": 0, "total_count": "42", "onride_num_p": 3,
        "list": [
            {"id": 9007199254740993, "status": "offride", "type": 7, "price": "88.5", "thanks_price": 5,
             "time_type": 2, "priceText": "88.5元", "pkg_ride": 1,
             "from_poi": {"short_address": "A", "city": {"id": 1, "city_name": "无锡"}},
             "driver_user_info": {"cid": "d", "gender": 1, "atestlogintime": 1470013200,
                                  "driverinfo": {"allVerified": 3}, "voice_msg": {"url": "v", "duration_seconds": 6}},
             "passenger_user_info": {"cid": "p", "gender": "2", "voice_msg": {"url": "v"}},
             "mride_price_info": {"mride_price": 30, "mride_save_price": 12.5},
             "tourism_info": {"ride_id": 1, "scene": {"name": "灵山"}}},
            "not an order",
            {"id": 2, "status": "new"}
        ],
        "line_info": {"id": 12, "name": "上班", "distance_meters": 12000, "timeout": 3600,
                      "start_point": {"latitude": "31.5"}, "end_point": {"latitude": "31.6"}}
    })");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total_count, 42);
    EXPECT_EQ(page->onride_num_p, 3);
    // The array has three entries; the plain string between the two orders is dropped without
    // failing the page, so order 2 ends up at index 1.
    ASSERT_EQ(page->list.size(), 2u);
    const auto& item = *page->list[0];
    // This id is 2^53 + 1, the first whole number a double cannot hold. Passing through a double
    // would turn it into 9007199254740992.
    EXPECT_EQ(item._id, 9007199254740993);
    EXPECT_EQ(item.rideStatus(), KLRideStatus::OffRide);
    EXPECT_DOUBLE_EQ(item.price, 88.5);
    EXPECT_DOUBLE_EQ(item.thanks_price, 5);
    EXPECT_EQ(item.pkg_ride, 1);
    // The asserts stop the test before the next lines dereference a null pointer; EXPECT would
    // carry on and crash.
    ASSERT_TRUE(item.from_poi && item.from_poi->city);
    EXPECT_EQ(item.from_poi->city->city_name, "无锡");
    ASSERT_TRUE(item.driver_user_info);
    EXPECT_TRUE(item.driver_user_info->isMale());
    // 1470013200 seconds is 01:00 UTC on 1 August 2016, so the expected 9 o'clock is wall time at
    // UTC+8.
    EXPECT_EQ(item.driver_user_info->atestlogintime, kelotest::wallClock(2016, 8, 1, 9));
    ASSERT_TRUE(item.driver_user_info->driverinfo);
    EXPECT_TRUE(item.driver_user_info->driverinfo->isVerified());
    ASSERT_TRUE(item.driver_user_info->voice_msg);
    EXPECT_EQ(item.driver_user_info->voice_msg->duration_seconds, 6);
    ASSERT_TRUE(item.passenger_user_info);
    EXPECT_FALSE(item.passenger_user_info->isMale());
    // The passenger's voice message has a url but no duration_seconds, so it is refused and stays
    // null, while the user around it is kept. The driver's message has both keys and is read.
    EXPECT_FALSE(item.passenger_user_info->voice_msg);
    ASSERT_TRUE(item.mride_price_info);
    EXPECT_EQ(item.mride_price_info->mride_save_price, 12.5);
    EXPECT_EQ(page->list[1]->_id, 2);
    ASSERT_TRUE(page->line_info);
    EXPECT_EQ(page->line_info->_id, 12);
    EXPECT_EQ(page->line_info->distance_meters, 12000);
    ASSERT_TRUE(page->line_info->end_point);
    EXPECT_EQ(page->line_info->end_point->latitude, "31.6");

    // An empty page keeps the reply's total.
    auto empty = BookingRideList::fromJSONString(R"({"list": [], "total_count": 7})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->list.empty());
    EXPECT_EQ(empty->total_count, 7);
}

// Gender is kept as text whatever JSON type it comes in, so isMale gives the same answer for each
// form of 1.
TEST_F(OrderListEntities, ListUserGender) {
    struct Case {
        const char* json;
        const char* gender;
        bool male;
    };
    // true and 1.0 both become "1", not "true" or "1.0". A missing gender gives an empty text and
    // isMale false, so false does not prove that the user is female.
    const Case cases[] = {{R"({"gender": 1})", "1", true},     {R"({"gender": "1"})", "1", true},
                          {R"({"gender": 2})", "2", false},    {R"({"gender": true})", "1", true},
                          {R"({"gender": 1.0})", "1", true},   {R"({})", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto user = UserItemInfoEntity::fromJSONString(c.json);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->gender, c.gender);
        EXPECT_EQ(user->isMale(), c.male);
    }
}

// A notice needs both the driver's record and the message; the reply around it does not need the
// notice.
TEST_F(OrderListEntities, PushNotice) {
    auto reply = SimpleRideInfo::fromJSONString(
        R"({"code": 0, "rideInfo": {"driver_user_info": {"cid": "d", "name": "王师傅"}, "rideMessage": "已接单"}})");
    ASSERT_TRUE(reply && reply->rideInfo);
    EXPECT_EQ(reply->rideInfo->rideMessage, "已接单");
    EXPECT_EQ(reply->rideInfo->driver_user_info->name, "王师傅");

    // Without either key there is no notice.
    EXPECT_FALSE(SimpleRideEntity::fromJSONString(R"({"driver_user_info": {"cid": "d"}})"));
    EXPECT_FALSE(SimpleRideEntity::fromJSONString(R"({"rideMessage": "已接单"})"));
    // The refused notice leaves rideInfo null in a reply that is itself read, so code that uses
    // the reply has to test both pointers.
    auto withoutMessage = SimpleRideInfo::fromJSONString(R"({"rideInfo": {"driver_user_info": {}}})");
    ASSERT_TRUE(withoutMessage);
    EXPECT_FALSE(withoutMessage->rideInfo);
}

}  // namespace
