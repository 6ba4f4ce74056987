#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "map/KLLocation.h"
#include "map/KLMapPoint.h"
#include "map/SubWayEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class MapObjects : public kelotest::PlatformTest {};

TEST_F(MapObjects, LocationStartsWithOnlyItsCoordinate) {
    auto location = KLLocation::initWithCoordinate({31.5, 120.25});
    EXPECT_EQ(location->coordinate().latitude, 31.5);
    EXPECT_EQ(location->coordinate().longitude, 120.25);
    EXPECT_EQ(location->address(), "");
    EXPECT_EQ(location->short_address(), "");
    EXPECT_EQ(location->city(), "");
    EXPECT_EQ(location->keloCityName(), "");
    EXPECT_EQ(location->cityId(), 0);
    EXPECT_EQ(location->baiduCityId(), 0);
}

TEST_F(MapObjects, MapPointAddresses) {
    auto point = KLMapPoint::initWithCoordinate({31.5, 120.25});
    EXPECT_EQ(point->reuseIndentify(), "MapPoint");
    point->setAddress("江苏省无锡市", "万达");
    EXPECT_EQ(point->address(), "江苏省无锡市");
    EXPECT_EQ(point->short_address(), "万达");
    EXPECT_EQ(point->coordinate().longitude, 120.25);
}

TEST_F(MapObjects, SubwayStation) {
    auto station = SubWayEntity::fromJSONString(R"({"id": 12, "name": "市民中心", "isrecommend": true})");
    ASSERT_TRUE(station);
    EXPECT_EQ(station->subwayId, "12");
    EXPECT_EQ(station->isRecommend, "1");
    EXPECT_EQ(station->toDictionary()["id"], "12");
}

}  // namespace
