/*
 * Parses one line from JSON, then checks its numbers, nested points and written form. The id
 * 8589934593 is 2^33 + 1, so a cut to 32 bits would leave 1, the very value of the decoy "_id"
 * key.
 */
#include "core/model/DriverInnerCityLineEntity.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/MapPointEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class DriverInnerCityLineEntityTest : public kelotest::PlatformTest {};

TEST_F(DriverInnerCityLineEntityTest, LineFields) {
    auto line = DriverInnerCityLineEntity::fromJSONString(R"({"id": 8589934593, "_id": 1, "distance_meters": "15000",
        "timeout": 4294967296, "name": "上班", "plan_start_time": "20160801083000",
        "start_point": {"short_address": "家"}, "end_point": {"short_address": "公司"}})");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->_id, 8589934593);
    EXPECT_EQ(line->distance_meters, 15000);
    // 4294967296 is 2^32, which would become 0 in 32 bits.
    EXPECT_EQ(line->timeout, 4294967296);
    ASSERT_TRUE(line->start_point && line->end_point);
    EXPECT_EQ(line->end_point->short_address, "公司");
    EXPECT_EQ(line->toDictionary()["id"], 8589934593);
}

}  // namespace
