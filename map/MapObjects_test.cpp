/*
 * Checks the map's value objects: a location and a map point built from a coordinate, a place
 * record parsed from JSON and turned into a map point, and a subway record read from JSON and
 * written to a dictionary. Each test builds its own objects, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/location/KLLocation.h"
#include "core/location/SubWayEntity.h"
#include "core/model/MapPointEntity.h"
#include "map/KLMapPoint.h"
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

TEST_F(MapObjects, PlaceRecordBecomesAMapPoint) {
    // The coordinates arrive as strings and are compared exactly below, so they must reach the map
    // point as full doubles; a step through float would fail.
    auto point = MapPointEntity::fromJSONString(R"({
        "latitude": "31.490123", "longitude": "120.312345", "short_address": "万达广场",
        "long_address": "江苏省无锡市滨湖区", "city": {"id": 5, "baidu_city_id": 317, "city_name": "无锡"}
    })");
    ASSERT_TRUE(point);
    auto mapPoint = point->transform2MapPoint();
    ASSERT_TRUE(mapPoint);
    EXPECT_EQ(mapPoint->coordinate().latitude, 31.490123);
    EXPECT_EQ(mapPoint->coordinate().longitude, 120.312345);
    EXPECT_EQ(mapPoint->address(), "江苏省无锡市滨湖区");
    EXPECT_EQ(mapPoint->short_address(), "万达广场");
    EXPECT_EQ(mapPoint->reuseIndentify(), "MapPoint");
}

TEST_F(MapObjects, SubwayStation) {
    // The id is a number and the flag a boolean here, yet both are kept as strings: 12 becomes
    // "12" and true becomes "1".
    auto station = SubWayEntity::fromJSONString(R"({"id": 12, "name": "市民中心", "isrecommend": true})");
    ASSERT_TRUE(station);
    EXPECT_EQ(station->subwayId, "12");
    EXPECT_EQ(station->isRecommend, "1");
    EXPECT_EQ(station->toDictionary()["id"], "12");
}

}  // namespace
