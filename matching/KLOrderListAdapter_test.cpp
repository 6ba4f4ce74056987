// The paging data source of every matching list: each adapter's path and keys, paging to the
// empty page, failures that never read as success, options merged, and calls made while a
// page is loading (one pending reload, items kept until a list replaces them).

#include "matching/KLOrderListAdapter.h"

#include <map>

#include "core/api/KLPhpClient.h"
#include "core/model/BasicRouteEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/SceneEntity.h"
#include "matching/KLOrderListAdapters.h"
#include "matching/MatchingTest_test.h"

namespace {

using matchingtest::listReply;
using matchingtest::rideItem;

// Shared helpers for checking the two things an adapter shows to the outside: the form it sends
// and the answers its callbacks get. Network, login and device place come from the base fixture.
class OrderListAdapterTest : public matchingtest::MatchingTest {
protected:
    // Every key of a form that is not one of the client's common ones, as "key=value".
    static std::map<std::string, std::string> ownKeys(const ValueDictionary& form) {
        // Signing an empty form gives the keys the client adds by itself. They are dropped by
        // name, so the expected maps below list just what the adapter put in.
        const ValueDictionary common = KLPhpClient::signedParameters({});
        std::map<std::string, std::string> out;
        for (const auto& [key, value] : form) {
            if (!common.contains(key)) out[key] = text(value);
        }
        return out;
    }
    // A callback that records what it was given.
    struct Calls {
        // The size counts the answers and the entries keep their order. A success is stored as
        // nullopt, which keeps it apart from a call that has not been answered yet.
        std::vector<std::optional<std::string>> messages;
        KLOrderListAdapter::Callback callback() {
            // The lambda holds a plain pointer to this object, so a Calls has to stay in place and
            // outlive the requests it was handed to.
            return [this](const std::optional<std::string>& message) { messages.push_back(message); };
        }
    };
    // Ids count up from first: items(2, 500) gives the rides 500 and 501, which lets a test tell
    // one page's items from another's.
    static std::vector<Json> items(int count, long long first = 1) {
        std::vector<Json> out;
        for (int i = 0; i < count; ++i) out.push_back(rideItem(first + i));
        return out;
    }
};

// Reloads each adapter once with a session and a place present, so that the optional keys show up
// too. The whole map of own keys is compared, so a key too many fails just as a missing one does.
TEST_F(OrderListAdapterTest, EachAdapterAsksItsPathWithItsKeys) {
    login("u-7", "tok-7");
    placeDevice(31.2304, 121.4737, "人民广场");
    // The id is 2^32 + 5. If it were cut to 32 bits anywhere on the way, the form would carry 5
    // instead of 4294967301.
    auto ride = RideEntity::fromDictionary(Json::parse(R"({"id": 4294967301, "type": 3})"));
    // The coordinates are numbers here and texts in the form: 30.25 is expected as "30.250000" and
    // 120.125 as "120.125000".
    auto scene = SceneEntity::fromDictionary(
        Json::parse(R"({"id": 12, "lat": 30.25, "lon": 120.125, "address": "西湖", "long_address": "杭州市西湖区西湖"})"));
    auto base = alloc<KLOrderListAdapter>();
    // Set to something other than the default 0, so the row proves that ride_type follows the
    // setter.
    base->setType(2);
    auto multi = alloc<KLMultiRideListAdapter>();
    multi->setRideId(std::string("4294967301"));
    auto intercity = alloc<KLInterCityListAdapter>();
    intercity->setRouteId(std::string("77"));
    auto searching = alloc<KLRouteSearchingListAdapter>();
    searching->setRouteId(std::string("88"));
    searching->setRouteType(std::string("8"));
    auto scenePassengers = alloc<KLScenePassengerOrderListAdapter>();
    scenePassengers->setScene(scene);
    auto sameRoutes = alloc<KLSameWayRouteListAdapter>();
    sameRoutes->setLastRideEntity(ride);
    auto samePassengers = alloc<KLSameWayPassengerListAdapter>();
    samePassengers->setLastRideEntity(ride);
    auto sameDrivers = alloc<KLSameWayDriverListAdapter>();
    sameDrivers->setLastRideEntity(ride);
    // A first page for the logged-in user. These keys are common to the rows and are merged into
    // each expectation below.
    const std::map<std::string, std::string> paging = {{"page", "1"}, {"page_size", "20"}, {"user_cid", "u-7"}};
    struct Row {
        std::shared_ptr<KLOrderListAdapter> adapter;
        std::string path;
        std::map<std::string, std::string> keys;  // besides the paging keys
        std::string tip;
    };
    // Two details are easy to miss: the scene passenger row expects both plan times to be present
    // with empty text, and the attention row expects the base's tip because that adapter does not
    // override it.
    const std::vector<Row> rows = {
        {base, "/BookingDriver/getBookingRideList", {{"ride_type", "2"}}, "马上公开行程，让乘客也能找到你"},
        {alloc<KLNearbyListAdapter>(), "/BookingDriver/getNearbyBookingRideList",
         {{"ride_type", "3"}, {"center_longitude", "121.473700"}, {"center_latitude", "31.230400"}}, "订单被抢光了，下次要快哦"},
        {alloc<KLNearbyPassengerAdapter>(), "/BookingPassenger/getNearbyRideList", {}, "暂时还没发现附近乘客订单哦"},
        {alloc<KLNearbyDriverDriverAdapter>(), "/Route/searchRouteList", {{"route_type", "3"}}, "暂时还没发现附近车主哦"},
        {alloc<KLSceneDriverRouteListAdapter>(), "/Route/searchRouteList", {{"route_type", "21"}}, "暂时没有顺路车主"},
        {scenePassengers, "/BookingDriver/getTourismRideList",
         {{"scene_id", "12"}, {"end_latitude", "30.250000"}, {"end_longitude", "120.125000"}, {"end_long_address", "杭州市西湖区西湖"},
          {"end_address", "西湖"}, {"start_latitude", "31.230400"}, {"start_longitude", "121.473700"},
          {"start_long_address", "上海市黄浦区人民广场"}, {"start_address", "人民广场"}, {"plan_start_time", ""}, {"plan_return_time", ""}},
         "暂时没有顺路乘客"},
        {alloc<KLAttentionListAdapter>(), "/BookingDriver/getWatchedRideOrderList", {}, "马上公开行程，让乘客也能找到你"},
        {multi, "/BookingDriver/getMultiRideList", {{"last_ride_id", "4294967301"}}, "目前还没有合适的1+1订单"},
        {intercity, "/BookingDriver/getRideListByRoute", {{"route_id", "77"}, {"route_type", "7"}}, "暂无订单"},
        {searching, "/BookingDriver/getRideListByRoute", {{"route_id", "88"}, {"route_type", "8"}},
         "暂无订单，系统会持续搜索至出发时间，\n乘客也有可能主动联系您哦"},
        {sameRoutes, "/Route/getSameWayRouteList", {{"ride_id", "4294967301"}}, "暂时还没发现顺路小伙伴哦"},
        {samePassengers, "/BookingPassenger/getSameWayRides", {{"ride_id", "4294967301"}}, "暂时还没发现顺路小伙伴哦"},
        {sameDrivers, "/BookingPassenger/getSameWayDriverList", {{"ride_id", "4294967301"}}, "当前暂无可推荐的同路车主哦"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // Two of the paths appear in two rows each. Without clearing the log, the second of such
        // rows would find the first one's form as well and the count of 1 would fail.
        net().clearLog();
        answer(row.path, listReply({}));
        Calls calls;
        row.adapter->reload(calls.callback());
        ASSERT_TRUE(runUntil([&] { return !calls.messages.empty(); }));
        const auto forms = sent(row.path);
        ASSERT_EQ(forms.size(), 1u);
        auto expected = paging;
        // Inserting into a map skips keys that are already there; no row names a paging key, so
        // the result is simply both sets together.
        expected.insert(row.keys.begin(), row.keys.end());
        EXPECT_EQ(ownKeys(forms[0]), expected);
        EXPECT_EQ(row.adapter->emptyListTip(), row.tip);
    }
}

// No login and no device place are set up here. The point is that the dependent keys are absent
// altogether, not sent with empty or zero values.
TEST_F(OrderListAdapterTest, WithoutASessionOrAPlaceTheirKeysAreLeftOut) {
    auto nearby = alloc<KLNearbyListAdapter>();
    auto searching = alloc<KLRouteSearchingListAdapter>();
    searching->setRouteType(std::string("7"));
    answer("/BookingDriver/getNearbyBookingRideList", listReply({}));
    answer("/BookingDriver/getRideListByRoute", listReply({}));
    Calls calls;
    nearby->reload(calls.callback());
    searching->reload(calls.callback());
    // Both adapters report to the same recorder and either may finish first, so the wait is for
    // two answers, not for a certain one.
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 2; }));
    EXPECT_EQ(ownKeys(sent("/BookingDriver/getNearbyBookingRideList").at(0)),
              (std::map<std::string, std::string>{{"page", "1"}, {"page_size", "20"}, {"ride_type", "3"}}));
    // A missing route id is left out; the server refuses such a request.
    EXPECT_EQ(ownKeys(sent("/BookingDriver/getRideListByRoute").at(0)),
              (std::map<std::string, std::string>{{"page", "1"}, {"page_size", "20"}, {"route_type", "7"}}));
}

// Follows one adapter through its whole life: page 0 before the first load, page 1 full, page 2
// empty, a refused third page and a reload.
TEST_F(OrderListAdapterTest, AListEndsOnlyAfterAnEmptyPage) {
    auto adapter = alloc<KLOrderListAdapter>();
    EXPECT_TRUE(adapter->hasNext());
    EXPECT_EQ(adapter->currentPage(), 0);
    // Each reply is set up for a single request, so the following page gets the list prepared for
    // it and not this one again.
    answer("/BookingDriver/getBookingRideList", listReply(items(20))).times(1);
    Calls calls;
    adapter->reload(calls.callback());
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 1; }));
    EXPECT_EQ(adapter->orderCount(), 20u);
    EXPECT_TRUE(adapter->hasNext());
    answer("/BookingDriver/getBookingRideList", listReply({})).times(1);
    adapter->loadNext(calls.callback());
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 2; }));
    EXPECT_EQ(calls.messages, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    // The empty page appended nothing, which leaves 20 items, but it still counts as page 2 and is
    // what ends the list.
    EXPECT_FALSE(adapter->hasNext());
    EXPECT_EQ(adapter->orderCount(), 20u);
    EXPECT_EQ(adapter->currentPage(), 2);
    auto forms = sent("/BookingDriver/getBookingRideList");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(text(forms[1]["page"]), "2");
    // Past the end: nil at once, nothing sent; a reload starts again from page 1.
    adapter->loadNext(calls.callback());
    // Checked without waiting: the refused call answers before it returns, so the third message is
    // already there.
    EXPECT_EQ(calls.messages.size(), 3u);
    EXPECT_EQ(calls.messages.back(), std::nullopt);
    EXPECT_EQ(sent("/BookingDriver/getBookingRideList").size(), 2u);
    answer("/BookingDriver/getBookingRideList", listReply(items(3, 100))).times(1);
    adapter->reload(calls.callback());
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 4; }));
    // 3 and not 23, because a reload clears the 20 older items before it appends its own.
    EXPECT_EQ(adapter->orderCount(), 3u);
    EXPECT_EQ(text(sent("/BookingDriver/getBookingRideList").back()["page"]), "1");
    // Row access is bounds-checked.
    EXPECT_NE(adapter->orderAtIndex(2), nullptr);
    EXPECT_EQ(adapter->orderAtIndex(3), nullptr);
    EXPECT_EQ(adapter->orderAtIndex(-1), nullptr);
    // The first row is now ride 100, so the items really come from the new reply and are not
    // leftovers with the right count.
    EXPECT_EQ(platform::integerValue(*adapter->orderAtIndex(0), "id"), 100);
}

// Runs one reload per reply shape with a new adapter, so neither items nor the has-next flag carry
// over from the case before.
TEST_F(OrderListAdapterTest, AReplyWithAListSucceedsWhateverItsCodeAndEveryOtherFails) {
    struct Case {
        const char* name;
        std::optional<std::string> reply;  // nullopt: no connection
        std::optional<std::string> message;
        std::size_t count;
    };
    // The count also decides the expected has-next flag: only the one case with an item leaves
    // another page. A list that is an object or a text takes the failing branch, yet with code 0
    // and no message its callback still gets nullopt. The code may be the number 0 or the text
    // "0". With code 1, or without a code, the same silence turns into the general failure text.
    const std::vector<Case> cases = {
        {"a list under a failing code", R"({"code":1,"list":[{"id":1}]})", std::nullopt, 1},
        {"an empty first page", R"({"code":0,"list":[]})", std::nullopt, 0},
        {"a message without a list", R"({"code":1,"message":"请稍后再试","list":null})", "请稍后再试", 0},
        {"a list that is no array", R"({"code":0,"list":{"id":1}})", std::nullopt, 0},
        {"an empty list text", R"({"code":0,"list":""})", std::nullopt, 0},
        {"success with neither list nor message", R"({"code":0})", std::nullopt, 0},
        {"success as text with an empty message", R"({"code":"0","message":""})", std::nullopt, 0},
        {"neither list nor message", R"({"code":1})", "服务异常，请稍后重试", 0},
        {"no code at all", R"({"message":""})", "服务异常，请稍后重试", 0},
        {"no connection", std::nullopt, "<error>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule of the case before has to go, or it could answer this case's request, which has
        // the same path.
        net().reset();
        net().install();
        auto& rule = net().on("POST", "*/BookingDriver/getBookingRideList");
        // The JSON is labelled as HTML on purpose: the list case passes only if the body is parsed
        // whatever its content type says.
        if (c.reply) rule.reply(200, *c.reply).header("Content-Type", "text/html");
        else rule.fail(-1009);
        auto adapter = alloc<KLOrderListAdapter>();
        Calls calls;
        adapter->reload(calls.callback());
        ASSERT_TRUE(runUntil([&] { return !calls.messages.empty(); }));
        ASSERT_EQ(calls.messages.size(), 1u);
        // "<error>" is a marker of this table, not a text to expect. The wording is the error's
        // own description, so the test asks only that there is one and that it is not empty.
        if (c.message && *c.message == "<error>") {
            ASSERT_TRUE(calls.messages[0]);
            EXPECT_FALSE(calls.messages[0]->empty());
        } else {
            EXPECT_EQ(calls.messages[0], c.message);
        }
        EXPECT_EQ(adapter->orderCount(), c.count);
        EXPECT_EQ(adapter->hasNext(), c.count > 0);
        // Failures have to release the guard as well; otherwise later reloads would only queue and
        // never be sent.
        EXPECT_FALSE(adapter->isLoading());
    }
}

// Filters three times in a row and compares the forms, since what is sent matters here and not
// what comes back; the lists are empty throughout.
TEST_F(OrderListAdapterTest, OptionsAccumulateAndThePagingKeysWin) {
    auto adapter = alloc<KLNearbyListAdapter>();
    answer("/BookingDriver/getNearbyBookingRideList", listReply({}));
    Calls calls;
    // The page 9 and page size 99 are there to collide with the adapter's keys. They are stored as
    // options, but the form must still say 1 and 20.
    adapter->setFilter({{"order_by", "distance_asc"}, {"page", "9"}, {"page_size", "99"}}, calls.callback());
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 1; }));
    // Each filter waits for the reply to the one before. Called while loading, they would share
    // one pending reload and there would be fewer than three forms.
    adapter->setFilter({{"filter_by", "male"}}, calls.callback());
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 2; }));
    adapter->setFilter({{"order_by", "time_asc"}}, calls.callback());
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 3; }));
    const auto forms = sent("/BookingDriver/getNearbyBookingRideList");
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(text(forms[0]["page"]), "1");
    EXPECT_EQ(text(forms[0]["page_size"]), "20");
    EXPECT_EQ(text(forms[1]["order_by"]), "distance_asc");
    EXPECT_EQ(text(forms[1]["filter_by"]), "male");
    // The third call replaced order_by, while filter_by from the second call is still sent:
    // merging overwrites a key it is given and leaves the others.
    EXPECT_EQ(text(forms[2]["order_by"]), "time_asc");
    EXPECT_EQ(text(forms[2]["filter_by"]), "male");
}

// Holds a reply back to keep the adapter loading, makes one call of each kind in the meantime and
// then lets the reply through.
TEST_F(OrderListAdapterTest, CallsWhileLoadingBecomeOnePendingReloadThatAnswersEveryCallback) {
    auto adapter = alloc<KLNearbyListAdapter>();
    // The first page is held; the pending reload's page comes back at once.
    auto& first = answer("/BookingDriver/getNearbyBookingRideList", listReply(items(20))).times(1).hold();
    Calls calls;
    adapter->reload(calls.callback());
    // The callback cannot be waited for while the reply is held, so the sign that loading has
    // begun is the form having been sent.
    ASSERT_TRUE(runUntil([&] { return sent("/BookingDriver/getNearbyBookingRideList").size() == 1; }));
    EXPECT_TRUE(adapter->isLoading());

    // A next page while loading answers at once; a reload and a sort wait as one reload, the
    // sort's option merged now.
    Calls next, again, sort;
    adapter->loadNext(next.callback());
    EXPECT_EQ(next.messages, (std::vector<std::optional<std::string>>{std::nullopt}));
    adapter->reload(again.callback());
    adapter->setFilter({{"order_by", "distance_asc"}}, sort.callback());
    EXPECT_EQ(text(adapter->options()["order_by"]), "distance_asc");
    EXPECT_TRUE(again.messages.empty());
    EXPECT_TRUE(sort.messages.empty());

    // Set up before the release, because the pending reload is sent as soon as the first reply has
    // been taken and has to find its answer ready.
    net().on("POST", "*/BookingDriver/getNearbyBookingRideList").replyJson(200, listReply(items(2, 500))).header("Content-Type", "text/html").times(1);
    first.release();
    ASSERT_TRUE(runUntil([&] { return !again.messages.empty() && !sort.messages.empty(); }));
    // The first caller hears only about its own request. The pending reload answers the two that
    // waited and does not call this one a second time.
    EXPECT_EQ(calls.messages, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_EQ(again.messages, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_EQ(sort.messages, (std::vector<std::optional<std::string>>{std::nullopt}));
    const auto forms = sent("/BookingDriver/getNearbyBookingRideList");
    ASSERT_EQ(forms.size(), 2u) << "one pending reload, not two";
    EXPECT_EQ(text(forms[1]["page"]), "1");
    EXPECT_EQ(text(forms[1]["order_by"]), "distance_asc");
    // Had the second list been appended, the count would be 22.
    EXPECT_EQ(adapter->orderCount(), 2u) << "the reload's list replaced the first page";
    EXPECT_FALSE(adapter->isLoading());
}

// Checks the rows at two moments of a failing reload: while it is in flight and after it has
// failed.
TEST_F(OrderListAdapterTest, ItemsStayUntilAListReplacesThem) {
    auto adapter = alloc<KLOrderListAdapter>();
    answer("/BookingDriver/getBookingRideList", listReply(items(3))).times(1);
    Calls calls;
    adapter->reload(calls.callback());
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 1; }));
    // A reload that is still on its way and then fails leaves the rows their items.
    auto& failing = net().on("POST", "*/BookingDriver/getBookingRideList").fail(-1001).times(1).hold();
    adapter->reload(calls.callback());
    ASSERT_TRUE(runUntil([&] { return sent("/BookingDriver/getBookingRideList").size() == 2; }));
    // Starting a reload removes nothing. The old items go only when a new list has arrived, so a
    // table can keep drawing its three rows meanwhile.
    EXPECT_EQ(adapter->orderCount(), 3u);
    failing.release();
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 2; }));
    EXPECT_TRUE(calls.messages[1].has_value());
    EXPECT_EQ(adapter->orderCount(), 3u);
    // The rows survive but paging stops: after a failure loadNext answers at once without asking,
    // and only a reload goes on.
    EXPECT_FALSE(adapter->hasNext());
}

// Loads a page that carries a route and then one that is not given any, and expects the route to
// outlast the second.
TEST_F(OrderListAdapterTest, TheRouteSearchingListKeepsTheLastRouteItWasSent) {
    auto adapter = alloc<KLRouteSearchingListAdapter>();
    adapter->setRouteId(std::string("88"));
    adapter->setRouteType(std::string("8"));
    Json first = listReply(items(20));
    // Added next to the list at the top level of the reply, which is where takeReply looks for it.
    first["route_info"] = {{"id", 88}, {"route_type", 3}, {"plan_start_time", "20160727180000"}};
    answer("/BookingDriver/getRideListByRoute", first).times(1);
    Calls calls;
    adapter->reload(calls.callback());
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 1; }));
    ASSERT_TRUE(adapter->routeEntity());
    EXPECT_EQ(adapter->routeEntity()->_id, 88);
    // An empty list is still a success, so takeReply runs for this page too. It finds no
    // route_info and returns before touching the stored route.
    answer("/BookingDriver/getRideListByRoute", listReply({})).times(1);
    adapter->loadNext(calls.callback());
    ASSERT_TRUE(runUntil([&] { return calls.messages.size() == 2; }));
    ASSERT_TRUE(adapter->routeEntity());
    EXPECT_EQ(adapter->routeEntity()->plan_start_time, "20160727180000");
}

}  // namespace
