/*
 * Tests the records that describe places: map points, cities, scenes, routes and advertisements.
 * Each test builds a record from JSON and compares its fields or the location and label texts
 * derived from it. Several inputs are chosen so that a narrower number type or a shared pointer in
 * place of a copy would give a different result.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/BasicRouteEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "core/model/SceneEntity.h"
#include "core/model/SysAdEventEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class PlaceEntities : public kelotest::PlatformTest {};

// Covers the parsing behind MapPointEntity::coordinate, including texts that are no numbers.
TEST_F(PlaceEntities, PointCoordinates) {
    struct Case {
        const char* latitude;
        const char* longitude;
        double lat;
        double lon;
    };
    // Parsing skips leading blanks and stops at the first character that does not fit: " 120"
    // gives 120 and "31.5abc" gives 31.5. Empty and unreadable texts give 0, so the point 0, 0 can
    // also mean that no position was read.
    const Case cases[] = {
        {"31.490123", "120.312345", 31.490123, 120.312345},
        {"39.9", "116.4", 39.9, 116.4},
        {"-33.5", "-70.25", -33.5, -70.25},
        {"", "", 0, 0},
        {"abc", "北京", 0, 0},
        {"31.5abc", " 120", 31.5, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + "," + c.longitude);
        auto point = MapPointEntity::fromDictionary({{"latitude", c.latitude}, {"longitude", c.longitude}});
        ASSERT_TRUE(point);
        EXPECT_EQ(point->coordinate().latitude, c.lat);
        EXPECT_EQ(point->coordinate().longitude, c.lon);
    }
    // Numbers from the server are texts of the record.
    auto numeric = MapPointEntity::fromJSONString(R"({"latitude": 31.25, "longitude": 120})");
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->latitude, "31.25");
    EXPECT_EQ(numeric->coordinate().longitude, 120);
}

// Follows one complete place into a location, then repeats the conversion without a city.
TEST_F(PlaceEntities, PointConversions) {
    auto point = MapPointEntity::fromJSONString(R"({
        "latitude": "31.490123", "longitude": "120.312345", "short_address": "万达广场",
        "long_address": "江苏省无锡市滨湖区", "business": "万达",
        "city": {"id": 5, "baidu_city_id": 317, "city_name": "无锡", "province_name": "江苏"}
    })");
    ASSERT_TRUE(point);

    auto location = point->transform2Location();
    ASSERT_TRUE(location);
    EXPECT_EQ(location->coordinate().latitude, 31.490123);
    EXPECT_EQ(location->coordinate().longitude, 120.312345);
    EXPECT_EQ(location->address(), "江苏省无锡市滨湖区");
    // The two addresses must not change places: the place name goes to short_address and the full
    // one to address.
    EXPECT_EQ(location->short_address(), "万达广场");
    EXPECT_EQ(location->city(), "无锡");
    EXPECT_EQ(location->keloCityName(), "无锡");
    EXPECT_EQ(location->baiduCityId(), 317);

    // Clears the member directly; the conversion has to cope with a null city and still carry over
    // the addresses.
    point->city = nullptr;
    auto cityless = point->transform2Location();
    EXPECT_EQ(cityless->city(), "");
    EXPECT_EQ(cityless->keloCityName(), "");
    EXPECT_EQ(cityless->baiduCityId(), 0);
    EXPECT_EQ(cityless->short_address(), "万达广场");
}

TEST_F(PlaceEntities, SettingTheCityKeepsACopy) {
    auto city = ProvinceCityEntity::fromJSONString(R"({"id": 5, "city_name": "无锡"})");
    MapPointEntity point;
    point.setCity(city);
    ASSERT_TRUE(point.city);
    // Compares the pointers, not the contents: the point must hold an object of its own. The
    // renaming below then shows that the two no longer affect each other.
    EXPECT_NE(point.city, city);
    city->city_name = "苏州";
    EXPECT_EQ(point.city->city_name, "无锡");
    EXPECT_EQ(point.city->_id, 5);
    point.setCity(nullptr);
    EXPECT_FALSE(point.city);
}

// A scene's position goes through float before it becomes a location's double.
TEST_F(PlaceEntities, SceneLocationWidensExactly) {
    auto scene = SceneEntity::fromJSONString(R"({"id": 3, "lat": 31.4235, "lon": 120.0987, "address": "灵山",
                                                  "long_address": "无锡市滨湖区马山", "url": "u", "desc": "d"})");
    ASSERT_TRUE(scene);
    auto location = scene->location();
    // The expected value takes the same way through float. The plain double 31.4235 differs from
    // the widened 31.4235f in its later digits, so an exact comparison with it would fail.
    EXPECT_EQ(location->coordinate().latitude, static_cast<double>(31.4235f));
    EXPECT_EQ(location->coordinate().longitude, static_cast<double>(120.0987f));
    EXPECT_EQ(location->short_address(), "灵山");
    EXPECT_EQ(location->address(), "无锡市滨湖区马山");
    EXPECT_EQ(location->city(), "");
    EXPECT_EQ(location->baiduCityId(), 0);
}

TEST_F(PlaceEntities, RouteLabels) {
    struct Case {
        const char* json;
        const char* type;
        const char* state;
    };
    // Type 7 reads as intercity and 21 as a trip to the surroundings; the other types here, 22 and
    // a missing one included, fall back to the city label. A timeout above 0, even as the text
    // "5", means still searching, while 0, -60 and a missing one mean expired.
    const Case cases[] = {
        {R"({"route_type": 1, "timeout": 0})", "市内", "已超时过期"},
        {R"({"route_type": 2, "timeout": 1})", "市内", "持续寻找中···"},
        {R"({"route_type": 3, "timeout": -60})", "市内", "已超时过期"},
        {R"({"route_type": 7, "timeout": 3600})", "城际", "持续寻找中···"},
        {R"({"route_type": 21, "timeout": "5"})", "周边游", "持续寻找中···"},
        {R"({"route_type": 22})", "市内", "已超时过期"},
        {R"({})", "市内", "已超时过期"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto route = BasicRouteEntity::fromJSONString(c.json);
        ASSERT_TRUE(route);
        EXPECT_EQ(route->routeTypeText(), c.type);
        EXPECT_EQ(route->timeoutText(), c.state);
    }
    auto route = BasicRouteEntity::fromJSONString(
        R"({"id": 4294967297, "start_point": {"short_address": "A"}, "voice_msg": {"url": "v", "duration_seconds": 8}})");
    ASSERT_TRUE(route);
    // This id is 2^32 + 1; cut to 32 bits it would be 1.
    EXPECT_EQ(route->_id, 4294967297);
    ASSERT_TRUE(route->voice_msg);
    EXPECT_EQ(route->voice_msg->duration_seconds, 8);
}

// With both "_id" and "id" in the object, the record takes "_id", so the expected value is 3 and
// not 4.
TEST_F(PlaceEntities, Advertisement) {
    auto ad = SysAdEventEntity::fromJSONString(
        R"({"_id": 3, "id": 4, "description": "夏日", "image_url": "", "url": "https://ad", "city_id": "317"})");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->_id, 3);
    EXPECT_EQ(ad->_description, "夏日");
    EXPECT_EQ(ad->image_url, "");
    EXPECT_EQ(ad->city_id, 317);
    // Writing the record back uses the server's key "description", not the member name
    // _description.
    EXPECT_EQ(ad->toDictionary()["description"], "夏日");
}

}  // namespace
