/*
 * Checks how a ride is read from JSON and what its helper methods answer. The helper tests run
 * tables of cases, each building a fresh ride, so no case depends on another. The later tests read
 * one large reply with nested parts, then send the ride through JSON text and through an archive
 * and compare the dictionaries. A last test covers the ids and time formats of a payment order.
 */
#include "core/model/RideEntity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/model/InsuranceOrderEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/OrderEntity.h"
#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "core/model/SceneEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "tests/support/Dates.h"
#include "tests/support/PlatformTest.h"

namespace {

class RideEntityTest : public kelotest::PlatformTest {};

TEST_F(RideEntityTest, ThanksFeeIsWholeYuanCutTowardZero) {
    // The limits of the 32-bit result, expected below where the difference is too large to fit.
    constexpr auto intMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto intMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        double price;
        double suggest;
        std::int32_t fee;
    };
    // Amounts are compared in fen: 10.07 - 0.07 is 1007 - 7 = 1000 fen, so 10 yuan. Fractions are
    // cut toward zero on both sides, so 9.5 - 10 gives 0 and 7.5 - 10 gives -2. A NaN price counts
    // as 0, hence -10, and differences beyond the 32-bit range stop at its limits.
    const Case cases[] = {
        {15.8, 10, 5},
        {10, 10, 0},
        {9.5, 10, 0},
        {8, 10, -2},
        {7.5, 10, -2},
        // A floating difference would give 5.999... and a fee of 5.
        {16.4, 10.4, 6},
        {20.3, 10.3, 10},
        {0.3, 0.1, 0},
        {10.07, 0.07, 10},
        {115.99, 100.99, 15},
        {0, 0, 0},
        {1e300, 0, intMax},
        {0, 1e300, intMin},
        {std::nan(""), 10, -10},
        {std::numeric_limits<double>::infinity(), 0, intMax},
    };
    for (const auto& c : cases) {
        // The trace puts the two prices into any failure message, since the loop shares one
        // expectation among the cases.
        SCOPED_TRACE(std::to_string(c.price) + " - " + std::to_string(c.suggest));
        RideEntity ride;
        ride.price = c.price;
        ride.suggest_price = c.suggest;
        EXPECT_EQ(ride.thanksFee(), c.fee);
    }
    // Prices read from a reply, as texts or numbers.
    auto ride = RideEntity::fromJSONString(R"({"price": "16.4", "suggest_price": 10.4})");
    // ASSERT ends the test here if parsing gave no ride; the next line would otherwise dereference
    // null.
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->thanksFee(), 6);
}

TEST_F(RideEntityTest, MultiRideSuccess) {
    struct Case {
        const char* json;
        bool successed;
    };
    // An empty "mride_price_info" object still counts as present, so the second case succeeds. The
    // status must match to the letter: capitals or a trailing space fail. A "multi_ride" given as
    // plain text yields no shared ride, yet the ride itself is still read. In the last case the
    // ride's own "onride" does not stand in for the shared ride's status.
    const Case cases[] = {
        {R"({"multi_ride": {"status": "onride"}, "mride_price_info": {"mride_price": 20}})", true},
        {R"({"multi_ride": {"status": "onride"}, "mride_price_info": {}})", true},
        {R"({"multi_ride": {"status": "onride"}})", false},
        {R"({"mride_price_info": {"mride_price": 20}})", false},
        {R"({"multi_ride": {"status": "paid"}, "mride_price_info": {}})", false},
        {R"({"multi_ride": {"status": "offride"}, "mride_price_info": {}})", false},
        {R"({"multi_ride": {"status": "ONRIDE"}, "mride_price_info": {}})", false},
        {R"({"multi_ride": {"status": "onride "}, "mride_price_info": {}})", false},
        {R"({"multi_ride": {}, "mride_price_info": {}})", false},
        {R"({"multi_ride": "onride", "mride_price_info": {}})", false},
        {R"({"status": "onride", "mride_price_info": {}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto ride = RideEntity::fromJSONString(c.json);
        ASSERT_TRUE(ride);
        EXPECT_EQ(ride->multiRideSuccessed(), c.successed);
    }
}

TEST_F(RideEntityTest, AutoCancelled) {
    struct Case {
        const char* json;
        bool cancelled;
    };
    // The boundary lies between 0, which has run out, and 1, which has not. A countdown sent as
    // the text "30" is read as a number. "Cancelled" with a capital is not the status word, so
    // with 600 left the ride still stands.
    const Case cases[] = {
        {R"({"status": "new", "count_down": 0})", true},
        {R"({"status": "new", "count_down": -5})", true},
        {R"({"status": "new", "count_down": 1})", false},
        {R"({"status": "new", "count_down": "30"})", false},
        {R"({"status": "cancelled", "count_down": 600})", true},
        {R"({"status": "cancelled"})", true},
        {R"({"status": "Cancelled", "count_down": 600})", false},
        {R"({"status": "offride", "count_down": 600})", false},
        {R"({"status": "paid"})", true},  // no countdown: it has run out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto ride = RideEntity::fromJSONString(c.json);
        ASSERT_TRUE(ride);
        EXPECT_EQ(ride->isTripAutoCancelled(), c.cancelled);
    }
}

TEST_F(RideEntityTest, TimeTypeTexts) {
    struct Case {
        std::int32_t timeType;
        const char* text;
    };
    // The last two codes lie outside KLRideTimeType and must fall back to the on-time text.
    const Case cases[] = {{0, "准时出发"}, {1, "随时可走"}, {2, "前后15分钟都行"}, {3, "准时出发"}, {-1, "准时出发"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeType);
        EXPECT_EQ(RideEntity::timeTypeInfoByType(c.timeType), c.text);
    }
}

TEST_F(RideEntityTest, StatusWords) {
    struct Case {
        const char* word;
        KLRideStatus status;
    };
    // The last three words, a one-l spelling, a capitalised form and an empty text, have no row in
    // the status table and must give Unknown.
    const Case cases[] = {
        {"new", KLRideStatus::New},          {"replied", KLRideStatus::Replied},
        {"paid", KLRideStatus::Paid},        {"onride", KLRideStatus::OnRide},
        {"offride", KLRideStatus::OffRide},  {"cancelled", KLRideStatus::Cancelled},
        {"canceled", KLRideStatus::Unknown}, {"OnRide", KLRideStatus::Unknown},
        {"", KLRideStatus::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // The word goes in through the model's reading step, so this also checks that "status"
        // reaches the field rideStatus() uses.
        auto ride = RideEntity::fromDictionary(Json{{"status", c.word}});
        ASSERT_TRUE(ride);
        EXPECT_EQ(ride->rideStatus(), c.status);
        // Many words lead to Unknown, so it cannot be turned back into the word it came from; only
        // the six known ones make the round trip.
        if (c.status != KLRideStatus::Unknown) {
            EXPECT_EQ(wordOfRideStatus(c.status), c.word);
        }
    }
    EXPECT_EQ(wordOfRideStatus(KLRideStatus::Unknown), "");
}

TEST_F(RideEntityTest, IdsAndNestedParts) {
    // Without an "id" the ride is still read, and _id keeps its default of 0.
    auto noId = RideEntity::fromJSONString(R"({"status": "new"})");
    ASSERT_TRUE(noId);
    EXPECT_EQ(noId->_id, 0);
    // This id comes as text and exceeds 2147483647, so it passes only if it is converted to a
    // number and kept in 64 bits.
    auto textId = RideEntity::fromJSONString(R"({"id": "31415926535"})");
    ASSERT_TRUE(textId);
    EXPECT_EQ(textId->_id, 31415926535);

    // Mixes full, partial and missing nested parts in one reply, to show that a gap in one leaves
    // the others readable.
    auto ride = RideEntity::fromJSONString(R"({
        "id": 88, "type": 21, "status": "paid", "price": 60, "suggest_price": 55,
        "voice_msg": {"url": "v.amr"},
        "tourism_info": {"ride_id": 88, "plan_return_time": "20160802180000",
                         "scene": {"id": 3, "name": "灵山", "lat": 31.4, "lon": 120.1}},
        "pkg_info": {"ride_id": 88, "pkg_desc": "书", "recipient_gender": "2"},
        "multi_ride": {"id": 5, "ride_id1": 88, "ride_id2": 89, "status": "onride",
                       "passenger1": {"cid": "p1", "gender": 1}, "map_line2": {"to_poi": {"short_address": "B"}}},
        "order_list": [{"_id": 1, "sum": 60, "pay_time": "2016-08-01T09:00:00+08:00"}],
        "insurance_order_list": [{"_id": 7, "insurance_fee": 1.5}],
        "driver_review_list": [{"_id": 3, "score": 5, "one2one": 1}],
        "passenger_review_list": [{"id": 4, "score": 4}],
        "driver_user_info": {"cid": "d", "currentrole": 2},
        "passenger_user_info": {"cid": "p"}
    })");
    ASSERT_TRUE(ride);
    EXPECT_FALSE(ride->voice_msg);  // no length: no note, the rest stands
    EXPECT_EQ(ride->thanksFee(), 5);
    ASSERT_TRUE(ride->tourism_info && ride->tourism_info->scene);
    EXPECT_EQ(ride->tourism_info->scene->name, "灵山");
    EXPECT_EQ(ride->tourism_info->plan_return_time, "20160802180000");
    ASSERT_TRUE(ride->pkg_info);
    EXPECT_EQ(ride->pkg_info->recipient_gender, 2);
    ASSERT_TRUE(ride->multi_ride);
    EXPECT_EQ(ride->multi_ride->_id, 5);
    EXPECT_EQ(ride->multi_ride->ride_id2, 89);
    ASSERT_TRUE(ride->multi_ride->passenger1);
    // Gender code 1 must read as male.
    EXPECT_TRUE(ride->multi_ride->passenger1->isMale());
    // Only "map_line2" was sent, so the first line stays null.
    EXPECT_FALSE(ride->multi_ride->map_line1);
    ASSERT_TRUE(ride->multi_ride->map_line2 && ride->multi_ride->map_line2->to_poi);
    EXPECT_EQ(ride->multi_ride->map_line2->to_poi->short_address, "B");
    EXPECT_FALSE(ride->multiRideSuccessed());  // no 1+1 prices
    ASSERT_EQ(ride->order_list.size(), 1u);
    // The text gives 09:00 at offset +08:00, which must come out as nine o'clock on the test's
    // wall clock.
    EXPECT_EQ(ride->order_list[0]->pay_time, kelotest::wallClock(2016, 8, 1, 9));
    ASSERT_EQ(ride->insurance_order_list.size(), 1u);
    EXPECT_EQ(ride->insurance_order_list[0]->_id, 7);
    EXPECT_EQ(ride->insurance_order_list[0]->insurance_fee, 1.5);
    // The key was not sent, so the text keeps its empty default.
    EXPECT_EQ(ride->insurance_order_list[0]->user_cid, "");
    ASSERT_EQ(ride->driver_review_list.size(), 1u);
    EXPECT_EQ(ride->driver_review_list[0]->one2one, 1);
    ASSERT_EQ(ride->passenger_review_list.size(), 1u);
    EXPECT_EQ(ride->passenger_review_list[0]->_id, 0);  // ratings read "_id" only
    ASSERT_TRUE(ride->driver_user_info);
    // The reply's key is "currentrole", while the member is named role.
    EXPECT_EQ(ride->driver_user_info->role, 2);

    // Written back, the record reads the same, nested parts included.
    auto again = RideEntity::fromJSONString(ride->toJSONString());
    ASSERT_TRUE(again);
    // Dictionaries are compared because they hold the contents of nested parts; comparing the
    // shared pointers would only tell whether they are the same objects.
    EXPECT_EQ(again->toDictionary(), ride->toDictionary());
    // The key mapping also works when writing: the member _id goes out as "id", here and in the
    // nested scene below.
    EXPECT_EQ(again->toDictionary()["id"], 88);
    EXPECT_EQ(again->toDictionary()["tourism_info"]["scene"]["id"], 3);
    // And an archive of it, too.
    auto restored =
        NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(Value(ride)))
            .object<RideEntity>();
    // The typed read from the archive gives null for a missing or different object, so this must
    // hold before the comparison.
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->toDictionary(), ride->toDictionary());
}

TEST_F(RideEntityTest, PaymentOrderIdsAndTimes) {
    // Both id keys are sent with different values to show which one the order reads. The two times
    // are the same moment in different forms: 1470013200 seconds is 01:00 UTC on 1 August 2016,
    // which is 09:00 at +0800.
    auto order = OrderEntity::fromJSONString(R"({"id": 1, "_id": 2, "pay_time": "2016-08-01T090000+0800",
                                                 "create_time": 1470013200, "refund_time": null})");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->_id, 2);
    EXPECT_EQ(order->pay_time, kelotest::wallClock(2016, 8, 1, 9));
    EXPECT_EQ(order->create_time, kelotest::wallClock(2016, 8, 1, 9));
    // A JSON null leaves the time unset and does not make the order unreadable.
    EXPECT_FALSE(order->refund_time);
}

}  // namespace
