#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "core/model/UserStatEntity.h"
#include "ratings/ReviewBackEntity.h"
#include "ratings/ReviewDataEntity.h"
#include "ratings/ReviewEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class ReviewRecords : public kelotest::PlatformTest {};

TEST_F(ReviewRecords, PageOfReviews) {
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
    EXPECT_EQ(page->list[0]->review_back->_id, "rb1");
    EXPECT_EQ(page->list[0]->review_back->ride_id, 4294967297);
    EXPECT_EQ(page->list[1]->score, 4);
    EXPECT_FALSE(page->list[1]->review_back);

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
    EXPECT_EQ(driverData->toDictionary(), passengerData->toDictionary());
    EXPECT_EQ(driverData->driver_gender, 1);
    ASSERT_TRUE(driverData->driver_review);
    EXPECT_EQ(driverData->driver_review->_id, 9);
    EXPECT_EQ(driverData->className(), "DriverReviewDataEntity");
    EXPECT_EQ(passengerData->className(), "PassengerReviewDataEntity");
}

}  // namespace
