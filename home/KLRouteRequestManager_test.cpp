// The route parameters as they are sent, and the route requests' outcomes: which block runs and
// what is shown, for every kind of reply.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/ApiTestFixture_test.h"
#include "core/location/KLLocation.h"
#include "core/session/KLAuth.h"
#include "home/KLRouteRequestManager.h"
#include "home/RoutePublishParams.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// A place whose long address is its name behind a fixed "北京市", whatever city is passed. A
// baiduCityId of 0 stands for a place without a map city id.
std::shared_ptr<KLLocation> routePlace(double lat, double lon, const char* name, const char* city, int baiduCityId) {
    auto place = KLLocation::initWithCoordinate({lat, lon});
    place->setShort_address(name);
    place->setAddress(std::string("北京市") + name);
    place->setCity(city);
    place->setKeloCityName(city);
    place->setBaiduCityId(baiduCityId);
    return place;
}

// Drives the real request code against a scripted peer, so that the blocks, the messages shown and
// the form sent can all be checked.
class RouteRequestTest : public kelotest::ApiTest {
protected:
    struct Outcome {
        int successes = 0;
        int failures = 0;
        Value routeId;
    };
    // The list keeps growing during a test, so the tests compare its size before and after a
    // request.
    std::vector<std::string> toasts() const { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    // Sends and waits for the reply to be handled.
    Outcome add(const RoutePublishParams& params) {
        // Shared with both blocks, so the counters outlive this function even if a reply comes
        // after the waiting has given up.
        auto outcome = std::make_shared<Outcome>();
        // The table tests send to the same path again and again, so the wait is for a rise above
        // this count, not for a first request. The path carries the "/V3" prefix that the request
        // code doesn't name.
        const std::size_t before = peer.requestsTo("/V3/Route/addRoute").size();
        KLRouteRequestManager::addRouteWithPublishParamObject(
            params, [outcome](const Value& id) { ++outcome->successes, outcome->routeId = id; }, [outcome] { ++outcome->failures; });
        // This only shows that the request reached the peer; its reply may still be on the way.
        EXPECT_TRUE(waitFor([&] { return peer.requestsTo("/V3/Route/addRoute").size() > before; }));
        // Some replies call neither block: the reply has been handled once nothing is loading.
        EXPECT_TRUE(kelotest::runUntilLoadsLanded());
        return *outcome;
    }
};

// Checks the dictionary before it is encoded as a form, which is why the city ids are still
// numbers here.
TEST_F(RouteRequestTest, ParametersAsTheyAreSent) {
    RoutePublishParams params;
    params.user_cid = "1001";
    params.route_type = 3;
    params.plan_start_time = "20160727180000";
    params.setStartLocation(*routePlace(39.9, 116.4, "天安门", "北京", 131));
    // No map city id: the city list's id for the city's name; an unknown city gives 0.
    params.setEndLocation(*routePlace(39.99, 116.327, "中关村", "北京市", 0));
    ValueDictionary sent = params.requestParameters();
    // Compares the order of the keys as well as their names. The return time and the comment
    // aren't set yet, so they must be missing.
    EXPECT_EQ(sent.keys(), (std::vector<std::string>{"user_cid", "route_type", "plan_start_time", "start_longitude",
                                                     "start_latitude", "start_address", "start_long_address",
                                                     "start_baidu_city_id", "end_longitude", "end_latitude", "end_address",
                                                     "end_long_address", "end_baidu_city_id"}));
    // Coordinates go out as text with six decimals: 116.4 becomes "116.400000".
    EXPECT_EQ(sent["start_longitude"], Value("116.400000"));
    EXPECT_EQ(sent["start_latitude"], Value("39.900000"));
    EXPECT_EQ(sent["end_latitude"], Value("39.990000"));
    // The start brought its own id, 131, which is passed on without a lookup by name.
    EXPECT_EQ(sent["start_baidu_city_id"], Value(131));
    EXPECT_EQ(sent["end_address"], Value("中关村"));
    EXPECT_EQ(sent["end_long_address"], Value("北京市中关村"));
    // Only the sign is checked, so the test doesn't depend on the number the city list holds.
    EXPECT_GT(sent["end_baidu_city_id"].integerValue(), 0) << "found by the city's name";
    // Replaces the earlier end, so the id found for the last city must not linger: an unknown name
    // has to bring it back to 0.
    params.setEndLocation(*routePlace(22.5, 114.0, "无名", "无名城", 0));
    EXPECT_EQ(params.requestParameters()["end_baidu_city_id"], Value(0));

    // An empty message is no message; a real one goes along.
    params.initiator_comment = "";
    EXPECT_FALSE(params.requestParameters().contains("initiator_comment"));
    params.initiator_comment = "准时出发";
    EXPECT_EQ(params.requestParameters()["initiator_comment"], Value("准时出发"));
    // The return time is optional as well and appears only once it is set.
    params.plan_return_time = "20160728180000";
    EXPECT_EQ(params.requestParameters()["plan_return_time"], Value("20160728180000"));
}

TEST_F(RouteRequestTest, PublishingRunsOneBlockPerOutcome) {
    // One reply and what it must lead to. There is no failure column, because the sum checked
    // below makes it 1 - successes.
    struct Row {
        const char* what;
        int status;
        const char* body;
        int successes;
        const char* toast;  // nullptr: nothing shown
    };
    const Row rows[] = {
        {"published", 200, R"({"code":0,"route_id":77})", 1, nullptr},
        {"published, id as text", 200, R"({"code":0,"route_id":"78"})", 1, nullptr},
        {"no route id", 200, R"({"code":0})", 0, nullptr},
        {"an empty route id", 200, R"({"code":0,"route_id":""})", 0, nullptr},
        {"refused with a message", 200, R"({"code":218,"message":"您还未完成车主认证，无法公开行程哦"})", 0,
         "您还未完成车主认证，无法公开行程哦"},
        {"refused without a message", 200, R"({"code":1})", 0, nullptr},
        {"no code", 200, R"({"route_id":5})", 0, nullptr},
        {"no readable reply", 502, "<html>", 0, "服务异常，请稍后重试"},
    };
    // One set of parameters serves all rows, since the outcome depends on the reply alone.
    RoutePublishParams params;
    params.route_type = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        peer.answer("/V3/Route/addRoute", row.status, row.body);
        const std::size_t shown = toasts().size();
        Outcome outcome = add(params);
        // With the next check this pins both counters: a row with 0 successes must have run
        // failure once, and no row may run both blocks or none.
        EXPECT_EQ(outcome.successes + outcome.failures, 1) << "exactly one block";
        EXPECT_EQ(outcome.successes, row.successes);
        if (row.successes) {
            // Compared with the parsed body, so the type counts too: 77 must arrive as a number
            // and "78" as text.
            EXPECT_EQ(outcome.routeId, Value::fromJson(Json::parse(row.body)["route_id"]));
        }
        const auto now = toasts();
        if (row.toast) {
            // An ASSERT, so that back() is read only when the row really added a message.
            ASSERT_EQ(now.size(), shown + 1);
            EXPECT_EQ(now.back(), row.toast);
        } else {
            EXPECT_EQ(now.size(), shown);
        }
    }
}

TEST_F(RouteRequestTest, CancellingAsItsRepliesSay) {
    // Gives the cancel request a user id to send; the check of "user_cid" at the end relies on it.
    KLAuth::saveSession("1001", "t");
    // Unlike the publishing rows these count failures separately, because a cancel reply may run
    // neither block, as {"code":0} does.
    struct Row {
        const char* body;
        int successes;
        int failures;
        const char* toast;
    };
    const Row rows[] = {
        {R"({"code":0,"route_id":"12"})", 1, 0, nullptr},
        {R"({"code":0})", 0, 0, nullptr},
        {R"({"code":1})", 0, 1, nullptr},
        {R"({"code":216,"message":"无权操作该路线"})", 0, 1, "无权操作该路线"},
        {R"({"message":"x"})", 0, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        peer.answer("/V3/Route/cancelRoute", 200, row.body);
        int successes = 0, failures = 0;
        const std::size_t before = peer.requestsTo("/V3/Route/cancelRoute").size(), shown = toasts().size();
        KLRouteRequestManager::cancelRouteWithRouteId("12", [&] { ++successes; }, [&] { ++failures; });
        ASSERT_TRUE(waitFor([&] { return peer.requestsTo("/V3/Route/cancelRoute").size() > before; }));
        ASSERT_TRUE(kelotest::runUntilLoadsLanded());
        EXPECT_EQ(successes, row.successes);
        EXPECT_EQ(failures, row.failures);
        // A row with a text must add one message and a row without one none. The last row's "x"
        // must therefore stay hidden, since its reply has no code.
        EXPECT_EQ(toasts().size(), shown + (row.toast ? 1 : 0));
        if (row.toast) {
            EXPECT_EQ(toasts().back(), row.toast);
        }
    }
    // Reads back the last request as the peer got it. Form values are text, so "auto", set as the
    // number 0, is compared with "0".
    ValueDictionary sent = form(peer.requestsTo("/V3/Route/cancelRoute").back());
    EXPECT_EQ(sent["user_cid"], Value("1001"));
    EXPECT_EQ(sent["route_id"], Value("12"));
    EXPECT_EQ(sent["auto"], Value("0"));
}

}  // namespace
