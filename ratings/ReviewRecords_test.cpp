/*
 * Checks how review JSON becomes typed records, and how the KLReviewItem helpers read and change
 * the same kind of data as plain JSON. The first two tests parse literal replies with
 * fromJSONString. The third passes one item through the helpers, and its order counts: setAnswer
 * and setAppeal change that item, so the check that it is unanswered must come before them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "core/model/ReviewBackEntity.h"
#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "core/model/UserStatEntity.h"
#include "ratings/KLReviewItem.h"
#include "ratings/ReviewDataEntity.h"
#include "ratings/ReviewEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class ReviewRecords : public kelotest::PlatformTest {};

TEST_F(ReviewRecords, PageOfReviews) {
    // The ride id is 2^32 + 1, so a field cut to 32 bits would read 1. The second entry's score is
    // the text "4" and must still arrive as a number.
    auto page = ReviewEntity::fromJSONString(R"({"code": 0, "total_count": 2,
        "userStat": {"as_driver_reviews_num": 2, "as_driver_average_score": 4.5, "as_driver_clean": 0.5},
        "list": [{"_id": 1, "ride_id": 4294967297, "score": 5, "clean": 1,
                  "review_back": {"id": "rb1", "ride_id": 4294967297, "content": "谢谢"}},
                 {"_id": 2, "score": "4"}]})");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total_count, 2);
    ASSERT_TRUE(page->userStat);
    EXPECT_DOUBLE_EQ(page->userStat->as_driver_average_score, 4.5);
    ASSERT_EQ(page->list.size(), 2u);
    EXPECT_EQ(page->list[0]->ride_id, 4294967297);
    ASSERT_TRUE(page->list[0]->review_back);
    // The answer's key is "id" while the list entries use "_id", yet both end in a member called
    // _id.
    EXPECT_EQ(page->list[0]->review_back->_id, "rb1");
    EXPECT_EQ(page->list[0]->review_back->ride_id, 4294967297);
    EXPECT_EQ(page->list[1]->score, 4);
    EXPECT_FALSE(page->list[1]->review_back);

    // With only "code" in the reply, the page is still made and keeps its defaults: an empty list,
    // zero and a null userStat.
    auto bare = ReviewEntity::fromJSONString(R"({"code": 0})");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->list.empty());
    EXPECT_EQ(bare->total_count, 0);
    EXPECT_FALSE(bare->userStat);
}

TEST_F(ReviewRecords, ReviewDataRecordsShareTheirFields) {
    const char* json = R"({"driver_name": "王", "driver_gender": "1", "car_model": "别克",
                           "passenger_statinfo": {"booking_num": 3}, "driver_review": {"_id": 9, "score": 5}})";
    auto driverData = DriverReviewDataEntity::fromJSONString(json);
    auto passengerData = PassengerReviewDataEntity::fromJSONString(json);
    ASSERT_TRUE(driverData && passengerData);
    // Equal dictionaries show that neither derived record adds or loses a field; the class name is
    // what tells them apart.
    EXPECT_EQ(driverData->toDictionary(), passengerData->toDictionary());
    EXPECT_EQ(driverData->driver_gender, 1);
    ASSERT_TRUE(driverData->driver_review);
    EXPECT_EQ(driverData->driver_review->_id, 9);
    EXPECT_EQ(driverData->className(), "DriverReviewDataEntity");
    EXPECT_EQ(passengerData->className(), "PassengerReviewDataEntity");
}

TEST_F(ReviewRecords, ReviewItemsAreReadAndWrittenAsTheScreensDo) {
    Json item = {{"id", 41}, {"ride_id", 8823}, {"score", "4"}, {"review_closed", false},
                 {"passenger_info", {{"cid", "p1"}}}, {"driver_info", {{"cid", "d1"}}}};
    // The author by the listed role.
    struct Case {
        long role;
        const char* cid;
    } const roles[] = {{2, "p1"}, {1, "d1"}, {0, "d1"}};
    // Role 2 takes "passenger_info"; 1 and also 0 take "driver_info".
    for (const Case& c : roles) EXPECT_EQ(KLReviewItem::author(item, c.role)["cid"], c.cid) << c.role;
    // A "driver_info" that is not an object gives an empty object, so callers can look up keys in
    // the result.
    EXPECT_EQ(KLReviewItem::author(Json{{"driver_info", "x"}}, 1), Json::object());
    EXPECT_EQ(KLReviewItem::reviewId(item), "41");
    EXPECT_EQ(KLReviewItem::reviewId(Json{{"id", "r-7"}}), "r-7");
    EXPECT_EQ(KLReviewItem::rideId(item), "8823");
    EXPECT_EQ(KLReviewItem::score(item), 4);
    // The whole text must be a number: "4星" gives 0, not the 4 it begins with.
    EXPECT_EQ(KLReviewItem::score(Json{{"score", "4星"}}), 0);
    EXPECT_EQ(KLReviewItem::score(Json{{"score", 3.0}}), 3);

    // Answered once "review_back" is there, whatever it holds; the answer writes only "content".
    EXPECT_FALSE(KLReviewItem::isAnswered(item));
    EXPECT_TRUE(KLReviewItem::isAnswered(Json{{"review_back", Json::object()}}));
    KLReviewItem::setAnswer(item, "谢谢");
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(item["review_back"], (Json{{"content", "谢谢"}}));
    EXPECT_FALSE(KLReviewItem::isClosed(item));
    EXPECT_TRUE(KLReviewItem::isClosed(Json{{"review_closed", 1}}));
    // The appeal is stored under "compaint_info", spelled that way in the data.
    KLReviewItem::setAppeal(item, Json{{"status", "1"}, {"reason", "不符"}});
    EXPECT_EQ(item["compaint_info"]["reason"], "不符");

    // Pages and the one-review reply.
    EXPECT_EQ(KLReviewItem::pageList(Json{{"code", 0}}), Json::array());
    EXPECT_EQ(KLReviewItem::pageTotal(Json{{"code", 0}}), 0);
    EXPECT_EQ(KLReviewItem::pageTotal(Json{{"total_count", "12"}}), 12);
    EXPECT_EQ(KLReviewItem::pageList(Json{{"list", {item}}}).size(), 1u);
    // With both directions present "d2pReview" wins; "p2dReview" is used when it is alone, and a
    // reply with neither gives an empty result.
    auto both = KLReviewItem::oneReview(Json{{"p2dReview", {{"id", 1}}}, {"d2pReview", {{"id", 2}}}});
    ASSERT_TRUE(both);
    EXPECT_EQ((*both)["id"], 2);
    EXPECT_EQ((*KLReviewItem::oneReview(Json{{"p2dReview", {{"id", 1}}}}))["id"], 1);
    EXPECT_FALSE(KLReviewItem::oneReview(Json{{"code", 0}}));
}

}  // namespace
