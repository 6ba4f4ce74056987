// The reply of the drivers notified of a waiting order: its one key, each element read as a
// driver, elements that are no driver skipped.

#include <gtest/gtest.h>

#include "core/model/MapPointEntity.h"
#include "core/model/SimpleDriverEntity.h"
#include "tests/support/PlatformTest.h"
#include "trip/waiting/RideDriversEntityInfo.h"

namespace {

class RideDriversRecord : public kelotest::PlatformTest {};

TEST_F(RideDriversRecord, DriversReadAsDriverRecords) {
    auto reply = RideDriversEntityInfo::fromJSONString(R"({"code": 0, "drivers": [
        {"user_cid": "d-1", "name": "老王", "gender": 1, "item_img_url": "http://127.0.0.1/m.png",
         "driver_start_point": {"latitude": "39.9", "longitude": "116.4"}}, "junk", 7]})");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->drivers.size(), 1u) << "only the object is a driver";
    EXPECT_TRUE(reply->toDictionary().contains("drivers"));
    const auto& driver = reply->drivers[0];
    EXPECT_EQ(driver->user_cid, "d-1");
    EXPECT_EQ(driver->gender, 1);
    EXPECT_EQ(driver->item_img_url, "http://127.0.0.1/m.png");
    ASSERT_TRUE(driver->driver_start_point);
    EXPECT_EQ(driver->driver_start_point->latitude, "39.9");

    auto none = RideDriversEntityInfo::fromJSONString(R"({"code": 0})");
    ASSERT_TRUE(none) << "the list is optional";
    EXPECT_TRUE(none->drivers.empty());
}

}  // namespace
