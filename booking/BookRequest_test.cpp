// The booking record turned into the price, booking and banner parameters, the paths by ride
// type, and the replies mapped onto their records.

#include <optional>

#include "booking/BookingContract.h"
#include "booking/BookingTest_test.h"
#include "booking/KLBookRequest.h"
#include "booking/RideInfoEntity.h"

namespace bookingtest {
namespace {

using Fields = std::map<std::string, std::optional<std::string>>;

// Supplies a known-good booking record that table cases then bend one field at a time, so each
// expected value can be worked out from the record's fields plus the case's own edit.
class BookRequestTest : public BookingTest {
protected:
    // The city id defaults to one shared value, so a record's two ends lie in the same city unless
    // a case moves one. That is why an unedited intercity booking expects 2037 for both start and
    // end.
    static KLLocationRef place(double lat, double lon, const std::string& shortAddress, const std::string& address,
                               int mapCityId = 2037) {
        auto location = KLLocation::initWithCoordinate({lat, lon});
        location->setShort_address(shortAddress);
        location->setAddress(address);
        location->setBaiduCityId(mapCityId);
        return location;
    }
    // Each call builds new locations as well as a new record, so a case that edits through
    // startLocation or endLocation can't leak into the next one. No thanks fee, check code, scene
    // or return time is set here; cases expecting those keys have to set them.
    static KLBookInfoRef record() {
        auto info = alloc<KLBookInfo>();
        info->startLocation = place(39.916357, 116.404, "天安门广场", "北京市东城区天安门广场");
        info->endLocation = place(39.917261, 116.440307, "国贸大厦", "北京市朝阳区国贸大厦");
        info->personCount = 2;
        info->rideType = 3;
        info->planStartTime = "20160727120000";
        info->suggestPrice = 25;
        info->timeType = 2;
        return info;
    }
    // The parameters as texts (numbers as the form sends them); nullopt for an absent key.
    static Fields texts(const ValueDictionary& params, const std::vector<std::string>& keys) {
        // Only the requested keys are read, so a case says nothing about other parameters the
        // request carries.
        Fields out;
        for (const auto& key : keys) {
            const Value* v = params.find(key);
            // Keeps a missing key apart from one sent with empty text: an intercity booking must
            // carry check_code as "", while a tourism booking must not carry it at all.
            out[key] = v ? std::optional<std::string>(v->description()) : std::nullopt;
        }
        return out;
    }
};

// A nullopt in an expectation demands that the key is absent. The address cases show that the
// fallback runs one way: an empty full address borrows the short one, whereas an empty short
// address drops both address texts and leaves the coordinates in place.
TEST_F(BookRequestTest, CommonAndPriceParametersOverTheEdgeCases) {
    // The first case expects this cid back as user_cid, so the session has to exist before the
    // loop runs.
    logIn("cid-7");
    struct Case {
        const char* what;
        std::function<void(KLBookInfo&)> edit;
        std::int64_t rideType;
        Fields expected;
    } cases[] = {
        {"a same-city price", [](KLBookInfo&) {}, 3,
         {{"user_cid", "cid-7"}, {"start_latitude", "39.916357"}, {"start_longitude", "116.404"}, {"start_address", "天安门广场"},
          {"start_long_address", "北京市东城区天安门广场"}, {"end_address", "国贸大厦"}, {"person_num", "2"}, {"ride_type", "3"},
          {"ride_category", "0"}, {"tip_price", std::nullopt}, {"plan_start_time", "20160727120000"}, {"scene_id", std::nullopt},
          {"start_baidu_city_id", std::nullopt}, {"price", std::nullopt}}},
        {"no person is one", [](KLBookInfo& i) { i.personCount = 0; }, 3, {{"person_num", "1"}}},
        {"a fee of 5", [](KLBookInfo& i) { i.thanksFee = 5; }, 3, {{"tip_price", "5"}}},
        {"an empty full address", [](KLBookInfo& i) { i.startLocation->setAddress(""); }, 3,
         {{"start_address", "天安门广场"}, {"start_long_address", "天安门广场"}}},
        {"a place without its name", [](KLBookInfo& i) { i.endLocation->setShort_address(""); }, 3,
         {{"end_address", std::nullopt}, {"end_long_address", std::nullopt}, {"end_latitude", "39.917261"}}},
        {"no departure", [](KLBookInfo& i) { i.planStartTime.reset(); }, 3, {{"plan_start_time", std::nullopt}}},
        {"intercity city ids", [](KLBookInfo& i) { i.endLocation->setBaiduCityId(2074); }, 7,
         {{"start_baidu_city_id", "2037"}, {"end_baidu_city_id", "2074"}}},
        {"tourism scene 0, one way with a stored return",
         [](KLBookInfo& i) {
             // The return time is stored but the round-trip flag is off, and the key must still be
             // absent: the flag decides, not the presence of a time.
             i.planReturnTime = "20160727180000";
             i.isRoundway = false;
         },
         21, {{"scene_id", std::nullopt}, {"plan_return_time", std::nullopt}}},
        {"tourism scene and round trip",
         [](KLBookInfo& i) {
             i.sceneID = 12;
             i.isRoundway = true;
             i.planReturnTime = "20160727180000";
         },
         21, {{"scene_id", "12"}, {"plan_return_time", "20160727180000"}}},
        {"a goods price carries no goods", [](KLBookInfo& i) {
             // Goods details are present on the record, yet a price request must leave them out;
             // the booking parameters built from such a record do include them.
             i.transportInfo = std::make_shared<ValueDictionary>(ValueDictionary{{"pkg_desc", "文件"}});
             i.rideCategory = 2;
         }, 22, {{"pkg_desc", std::nullopt}, {"ride_category", "2"}, {"ride_type", "22"}}},
    };
    for (const auto& c : cases) {
        auto info = record();
        // The type goes into the record as well as into the argument, so the two agree. It is set
        // before the edit, which therefore has the last word on the record.
        info->rideType = c.rideType;
        c.edit(*info);
        std::vector<std::string> keys;
        // Taking the keys from the expectation gives both maps the same key set, so the comparison
        // can fail only on a value or on presence.
        for (const auto& [key, value] : c.expected) keys.push_back(key);
        EXPECT_EQ(texts(KLBookRequest::p_priceParamsWithBookInfo(*info, c.rideType), keys), c.expected) << c.what;
    }
    // Has to follow the loop, whose first case needs the session. Once logged out, user_cid must
    // vanish from the parameters instead of being sent empty.
    KLAuth::logoutCompletion([](const std::optional<std::string>&) {});
    EXPECT_FALSE(KLBookRequest::p_priceParamsWithBookInfo(*record(), 3).contains("user_cid")) << "logged out";
}

// Booking adds the price and the fields of each form to the common parameters. Type 4 shows the
// split: person_num still appears, but price and check_code, which belong to a form, do not.
TEST_F(BookRequestTest, BookingParametersPerKind) {
    struct Case {
        const char* what;
        std::function<void(KLBookInfo&)> edit;
        std::int64_t rideType;
        Fields expected;
    } cases[] = {
        {"same city", [](KLBookInfo& i) { i.initiatorComment = "我在路边等"; }, 3,
         {{"price", "25.000000"}, {"time_type", "2"}, {"multi_ride", "0"}, {"check_code", ""}, {"initiator_comment", "我在路边等"},
          {"plan_start_time", "20160727120000"}, {"start_baidu_city_id", std::nullopt}}},
        {"same city, 1+1 and a fee, the price added in whole fen",
         [](KLBookInfo& i) {
             // With the fee included, price is 25.4 + 5, that is 2540 + 500 = 3040 fen, sent as
             // "30.400000". The fee is also sent by itself as tip_price.
             i.isMultiRide = true;
             i.thanksFee = 5;
             i.suggestPrice = 25.4;
             i.checkCode = "123456";
         },
         1, {{"multi_ride", "1"}, {"price", "30.400000"}, {"tip_price", "5"}, {"check_code", "123456"}, {"initiator_comment", std::nullopt}}},
        {"a price beyond 2^17 yuan keeps its fen",
         [](KLBookInfo& i) {
             // Guards against single precision in the sum. Between 2^17 and 2^18 floats lie 1/64 =
             // 0.015625 apart, wider than one fen, so 200005.01 would come out as 200005.015625.
             i.thanksFee = 5;
             i.suggestPrice = 200000.01;
         },
         3, {{"price", "200005.010000"}, {"tip_price", "5"}}},
        {"intercity: no 1+1 even when chosen", [](KLBookInfo& i) { i.isMultiRide = true; }, 7,
         {{"multi_ride", "0"}, {"check_code", ""}, {"start_baidu_city_id", "2037"}, {"end_baidu_city_id", "2037"}}},
        {"tourism: no check code",
         [](KLBookInfo& i) {
             // A code on the record must not reach a tourism booking, not even as an empty
             // check_code.
             i.checkCode = "123456";
             i.sceneID = 3;
             i.isRoundway = true;
             i.planReturnTime = "20160727200000";
         },
         21, {{"check_code", std::nullopt}, {"multi_ride", "0"}, {"scene_id", "3"}, {"plan_return_time", "20160727200000"}}},
        {"goods under ride type 1",
         [](KLBookInfo& i) {
             // The category outranks the ride type here: type 1 would normally send multi_ride and
             // the comment, but with category 2 both keys must be absent although the record sets
             // both.
             i.rideCategory = 2;
             i.isMultiRide = true;
             i.initiatorComment = "轻拿轻放";
             // The gender is a number while its neighbours are texts; it is expected as "1"
             // because texts() compares descriptions.
             i.transportInfo = std::make_shared<ValueDictionary>(ValueDictionary{
                 {"pkg_desc", "文件"}, {"recipient_name", "李雷"}, {"recipient_gender", 1}, {"recipient_phone", "13912345678"}});
         },
         1, {{"pkg_desc", "文件"}, {"recipient_gender", "1"}, {"recipient_phone", "13912345678"}, {"multi_ride", std::nullopt},
             {"initiator_comment", std::nullopt}, {"check_code", ""}, {"price", "25.000000"}}},
        {"a rebooked goods record: every entry goes, a price entry replaces the computed one",
         [](KLBookInfo& i) {
             i.rideCategory = 2;
             // The suggested price of 25 would give "25.000000", so expecting "99" fixes the
             // order: goods entries are merged after the price is computed. The reverse order
             // would overwrite the stored entry.
             i.transportInfo = std::make_shared<ValueDictionary>(ValueDictionary{{"pkg_desc", "文件"}, {"ride_id", 8812}, {"price", "99"}});
         },
         22, {{"ride_id", "8812"}, {"price", "99"}}},
        {"a type without a form", [](KLBookInfo&) {}, 4, {{"price", std::nullopt}, {"check_code", std::nullopt}, {"person_num", "2"}}},
    };
    for (const auto& c : cases) {
        auto info = record();
        info->rideType = c.rideType;
        c.edit(*info);
        std::vector<std::string> keys;
        for (const auto& [key, value] : c.expected) keys.push_back(key);
        EXPECT_EQ(texts(KLBookRequest::p_bookParamsWithBookInfo(*info, c.rideType), keys), c.expected) << c.what;
    }
}

// Goods (22) share the same-city paths but have no banner type, so the two can't be derived from
// one another. A nullopt path marks a type that can't be requested.
TEST_F(BookRequestTest, PathsAndBannerParametersByRideType) {
    struct Case {
        std::int64_t rideType;
        std::optional<std::string> price;
        std::optional<std::string> booking;
        std::optional<std::string> adType;
    } cases[] = {
        {1, kPriceRangePath, kBookingRidePath, "passenger_request"},
        {2, kPriceRangePath, kBookingRidePath, "passenger_request"},
        {3, kPriceRangePath, kBookingRidePath, "passenger_request"},
        {7, kInterCityPriceRangePath, kBookingInterCityRidePath, "passenger_intercity_request"},
        {21, kTourismPriceRangePath, kBookingTourismRidePath, std::nullopt},
        {22, kPriceRangePath, kBookingRidePath, std::nullopt},
        {4, std::nullopt, std::nullopt, std::nullopt},
    };
    logIn("cid-9");
    for (const auto& c : cases) {
        EXPECT_EQ(KLBookRequest::p_priceRequestUrlWithRideType(c.rideType), c.price) << c.rideType;
        EXPECT_EQ(KLBookRequest::p_bookRequestUrlWithRideType(c.rideType), c.booking) << c.rideType;
        // The banner path does not depend on the type: even type 4, which has no price or booking
        // path, gets it.
        EXPECT_EQ(KLBookRequest::p_adRequestUrlWithRideType(c.rideType), std::optional<std::string>(kSysEventListPath));
        const ValueDictionary ad = KLBookRequest::p_adParamsWithRideType(c.rideType);
        EXPECT_EQ(ad["role"].integerValue(), 1);
        EXPECT_EQ(ad["user_cid"].description(), "cid-9");
        // Looked up with find so that a type without banners is seen as lacking the key, not as
        // sending an empty ad_type.
        const Value* type = ad.find("ad_type");
        EXPECT_EQ(type ? std::optional<std::string>(type->description()) : std::nullopt, c.adType) << c.rideType;
    }
    // Type 22 must not count as same-city although it uses the same paths; code that tells goods
    // apart relies on this.
    EXPECT_TRUE(KLBookRequest::isSameCityType(1) && KLBookRequest::isSameCityType(3) && !KLBookRequest::isSameCityType(22));
    EXPECT_TRUE(KLBookRequest::isInterCityType(7) && KLBookRequest::isTourismType(21) && KLBookRequest::isTransportType(22));
}

// Follows replies through the three outcomes a caller has to handle: a mapped record, a refusal
// with a status but no record, and a failure passed to the other callback.
TEST_F(BookRequestTest, RepliesMapOntoThePriceAndTheRide) {
    // Newer rules answer first: the full price, then the one without tip rules.
    answer(kPriceRangePath, {{"suggest_price", 12}}).times(1);
    // The limit of one answer is what lets the second request fall through to the older rule.
    // Without it both requests would get the full price and the check for absent tip rules would
    // fail.
    answer(kPriceRangePath, {{"suggest_price", 25.5}, {"coupon_price", 5}, {"unit_cost", 1}, {"multi_price", 21.7},
                             {"multi_save_price_info", "15%"}, {"distance_meters", 5072}, {"an_extra_key", "dropped"},
                             {"tip_info", {{"min", 3}, {"max", 30}, {"incrby", 1}, {"recommend_price", 5}, {"init_price", 0}}}})
        .times(1);
    answer(kBookingRidePath, {{"message", "预约成功"}, {"ride", {{"id", 100001}, {"plan_start_time", "20160727120000"},
                                                            {"from_poi", {{"short_address", "天安门广场"}}}}}});
    std::vector<PriceEntityRef> prices;
    // The second request waits for the first reply, so prices[0] is certain to be the full price
    // and prices[1] the bare one.
    for (int i = 0; i < 2; ++i) {
        KLBookRequest::sendPriceRequestWithBookInfo(*record(), 3, [&](auto, const PriceEntityRef& p, auto) { prices.push_back(p); },
                                                   [](auto, auto) { ADD_FAILURE() << "no transport failure"; });
        ASSERT_TRUE(runUntil([&] { return prices.size() == static_cast<std::size_t>(i + 1); }));
    }
    ASSERT_TRUE(prices[0] && prices[1]);
    EXPECT_EQ(prices[0]->suggest_price, 25.5);
    EXPECT_EQ(prices[0]->coupon_price, 5);
    EXPECT_EQ(prices[0]->multi_save_price_info, "15%");
    ASSERT_TRUE(prices[0]->tip_info);
    EXPECT_EQ(prices[0]->tip_info->recommend_price, 5);
    EXPECT_EQ(prices[1]->tip_info, nullptr) << "a price without tip rules";

    RideInfoEntityRef booked;
    ErrorEntityPtr status;
    // The status arrives on success too, carrying the server's message, so a non-null status alone
    // does not mean that the booking was refused.
    KLBookRequest::sendBookRequestWithBookInfo(*record(), 3, [&](auto, const RideInfoEntityRef& r, const ErrorEntityPtr& s) {
        booked = r;
        status = s;
    }, nullptr);
    // Waits for the status instead of the ride, so a reply that brought no record still ends the
    // wait and is reported by the assertion below.
    ASSERT_TRUE(runUntil([&] { return status != nullptr; }));
    ASSERT_TRUE(booked && booked->ride);
    EXPECT_EQ(booked->ride->_id, 100001);
    EXPECT_EQ(status->message(), std::optional<std::string>("预约成功"));

    // A refusal hands over its code and message without a record.
    answer(kPriceRangePath, {{"code", 1534}, {"message", "该区域暂未开通服务"}});
    ErrorEntityPtr refused;
    // Starts as a real object so that the null checked later can only have come from the callback.
    PriceEntityRef none = alloc<PriceEntity>();
    KLBookRequest::sendPriceRequestWithBookInfo(*record(), 3, [&](auto, const PriceEntityRef& p, const ErrorEntityPtr& s) {
        none = p;
        refused = s;
    }, nullptr);
    ASSERT_TRUE(runUntil([&] { return refused != nullptr; }));
    // The refusal reaches the completion callback, not the failure one, which is null in this
    // call.
    EXPECT_EQ(refused->code(), 1534);
    EXPECT_EQ(none, nullptr);

    // A price that is no amount is a reply that does not map: the transport's failure, no record.
    for (const Json& price : {Json{{"suggest_price", 1e308}}, Json{{"suggest_price", 25.5}, {"coupon_price", "NaN"}},
                              Json{{"suggest_price", 25.5}, {"multi_price", "-Infinity"}}, Json{{"suggest_price", "二十五"}},
                              // a price, a coupon and a cost are never below 0
                              Json{{"suggest_price", -5}}, Json{{"suggest_price", 25.5}, {"coupon_price", "-0.01"}},
                              Json{{"suggest_price", 25.5}, {"unit_cost", -1}}, Json{{"suggest_price", 25.5}, {"multi_price", -20}}}) {
        SCOPED_TRACE(price.dump());
        // Each pass adds a newer rule for the same path, which takes precedence over the refusal
        // and over the replies of earlier passes.
        answer(kPriceRangePath, price);
        NSErrorPtr unmapped;
        bool mapped = false;
        KLBookRequest::sendPriceRequestWithBookInfo(*record(), 3, [&](auto, auto, auto) { mapped = true; },
                                                   [&](auto, const NSErrorPtr& e) { unmapped = e; });
        // Either callback ends the wait, so a bad amount that is wrongly accepted shows up at once
        // as mapped instead of as a timeout.
        ASSERT_TRUE(runUntil([&] { return mapped || unmapped; }));
        EXPECT_FALSE(mapped);
        EXPECT_TRUE(unmapped);
    }
    // Marks the edge of the rule against negative amounts: "-0.01" is rejected above, but "-0" is
    // accepted as zero. Numeric texts map as well, so "5.50" becomes 5.5.
    answer(kPriceRangePath, {{"suggest_price", "-0"}, {"coupon_price", "5.50"}});
    PriceEntityRef signless;
    KLBookRequest::sendPriceRequestWithBookInfo(*record(), 3, [&](auto, const PriceEntityRef& p, auto) { signless = p; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return signless != nullptr; }));
    // Checks the sign bit because -0.0 == 0.0 holds in C++, so an equality check would let a
    // negative zero through.
    EXPECT_FALSE(std::signbit(signless->suggest_price));
    EXPECT_EQ(signless->coupon_price, 5.5);

    // A type without a path fails with a text to show, and sends nothing.
    const auto before = net().requestLog().size();
    NSErrorPtr failed;
    KLBookRequest::sendBookRequestWithBookInfo(*record(), 4, nullptr, [&](auto, const NSErrorPtr& e) { failed = e; });
    // Gives the failure time to be delivered, and a request sent by mistake time to reach the log,
    // before either is checked.
    runUntilIdle();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->localizedDescription().empty());
    // Compares against the earlier log size because the log already holds the requests sent above.
    EXPECT_EQ(net().requestLog().size(), before);
}

// Covers mapping only, by feeding dictionaries straight to fromDictionary with no request
// involved.
TEST_F(BookRequestTest, TheUnusedRecordsOfTheFamilyMap) {
    auto contract = BookingContract::fromDictionary(Json{{"contract_text", "合乘协议"}});
    auto price = TurePriceEntity::fromDictionary(Json{{"price", "18.5"}});
    // The extra key must not make the mapping fail; keys without a field are ignored.
    auto ask = Ask4CarpoolEntity::fromDictionary(Json{{"pushmsg", "有人想和你拼车"}, {"other", 1}});
    ASSERT_TRUE(contract && price && ask);
    EXPECT_EQ(contract->contract_text, "合乘协议");
    EXPECT_EQ(price->price, "18.5");
    EXPECT_EQ(ask->pushmsg, "有人想和你拼车");
    auto info = RideInfoEntity::fromDictionary(Json{{"ride", {{"id", 5}}}, {"enable_ride_count", 2}, {"ad_entity", {{"url", "x"}}}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->enable_ride_count, 2);
    ASSERT_TRUE(info->ad_entity);
    // The banner entry has no typed record here: it stays a dictionary whose values are read by
    // key.
    EXPECT_EQ((*info->ad_entity)["url"].description(), "x");
}

}  // namespace
}  // namespace bookingtest
