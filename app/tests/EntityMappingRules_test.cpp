// The mapping rules every server record follows, checked on the records themselves: keys and
// key maps, required and optional fields, conversions, writing back and archiving, and the
// width of each declared type.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/model/OrderEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/UserItemInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/values/JsonValue.h"
#include "tests/support/Dates.h"
#include "tests/support/ModelSamples.h"
#include "tests/support/PlatformTest.h"

namespace {

// Adds nothing to the platform fixture; it only gives these tests a suite name of their own.
class EntityRules : public kelotest::PlatformTest {};

// One reading to check. The property is the declared field name, which may differ from the JSON
// key that feeds it. The expected value has the kind of the field, not of the JSON: a count sent
// as the number 3 is expected as the text "3" where the field holds text.
struct FieldCase {
    const char* cls;
    const char* json;
    const char* property;
    Value expected;  // nil: the field is empty (no record, no value)
};

// Reads each case's JSON into a record of its class and compares one field by name.
void expectFields(const std::vector<FieldCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.json + " ." + c.property);
        auto record = kelotest::makeModel(c.cls);
        // The ASSERTs leave this helper and not the calling test: after such a failure the rest of
        // the table is skipped, while a wrong value, being an EXPECT, lets the next case run.
        ASSERT_TRUE(record) << "no model class";
        NSErrorPtr error;
        ASSERT_TRUE(record->initWithString(c.json, &error)) << error->localizedDescription();
        // Without this check a misspelt property could pass for an empty field in the cases that
        // expect nil.
        ASSERT_TRUE(record->modelSchema().entryForProperty(c.property)) << "no such field";
        EXPECT_EQ(record->valueForKey(c.property), c.expected);
    }
}

TEST_F(EntityRules, EveryMappedClassIsRegistered) {
    auto names = kelotest::modelClassNames();
    for (const char* cls :
         {"VoiceMsgEntity", "RideEntity", "OrderEntity", "RideTourismEntity", "RidePkgInfoEntity", "MultiRideEntity",
          "MapLineEntity", "MRidePriceInfoEntity", "UserInfoEntity", "UserSimpleEntity", "SimpleUserEntity",
          "UserStatEntity", "UserPayaccountEntity", "UserProfileEntity", "PersonalityEntity", "InsuredPersonEntity",
          "UserInfo", "UserSimpleInfo", "SimpleDriverEntity", "RideDriverReviewEntity", "RidePassengerReviewEntity",
          "DriverEntity", "RideItemInfoEntity", "UserItemInfoEntity", "BookingRideList", "SimpleRideEntity",
          "SimpleRideInfo", "MapPointEntity", "ProvinceCityEntity", "BasicRouteEntity", "ThroughPointEntity",
          "SceneEntity", "SysAdEventEntity", "GroupEntity", "GroupMemberEntity", "SetoutEntity",
          "PassengerTripEntity", "PassengerTrip", "ChannelEntity", "MapDetail", "SubwayEntityList",
          "DriverTripEntity", "DriverInnerCityLineEntity", "InsuranceOrderEntity", "JoinUserListEntity",
          "WithdrawEntity", "AliapydrawEntity", "ReviewBackEntity", "ReplacePhotoEntity", "IndustyEntityList",
          "IndustryEntity", "StylishEntity", "SubWayEntity"}) {
        // An EXPECT, so one run lists every class that is not registered. The check goes one way:
        // registered classes outside this list, such as GroupInfoGet used further down, do not
        // fail it.
        EXPECT_NE(std::find(names.begin(), names.end(), cls), names.end()) << cls;
    }
}

// A field reads the key of its own name unless the key map names another; keys match exactly.
TEST_F(EntityRules, KeysAndKeyMaps) {
    // A mapped field has no fallback to its own name: RideEntity reads _id from "id", so {"_id":
    // 5} leaves 0. The map belongs to each class, since OrderEntity and both review records do
    // read "_id". Maps may also cross names: in UserInfoEntity "currentrole" feeds role, and
    // "role" feeds roleInitial. Where a sample holds both keys with different values, the result
    // shows which one was read. A key that is not found leaves a number at 0 and a text empty.
    expectFields({
        {"RideEntity", R"({"id": 5})", "_id", Value(5)},
        {"RideEntity", R"({"_id": 5})", "_id", Value(0)},
        {"RideEntity", R"({"ID": 5, "Status": "new"})", "_id", Value(0)},
        {"RideEntity", R"({"ID": 5, "Status": "new"})", "status", Value("")},
        {"UserInfoEntity", R"({"role": 2, "currentrole": 1})", "role", Value(1)},
        {"UserInfoEntity", R"({"role": 2, "currentrole": 1})", "roleInitial", Value(2)},
        {"UserInfoEntity", R"({"logourl": "a.png", "logoUrl": "b.png"})", "logoUrl", Value("a.png")},
        {"UserInfoEntity", R"({"lastactivedate": "t", "lastActivityTime": "u"})", "lastActivityTime", Value("t")},
        {"UserInfoEntity", R"({"coupon_count": 3})", "coupon_count", Value(3)},
        {"UserSimpleEntity", R"({"latestlat": "30.1", "latestLan": "9"})", "latestLan", Value("30.1")},
        {"UserSimpleEntity", R"({"groupcount": "4", "membercount": 5})", "groupCount", Value(4)},
        {"UserSimpleEntity", R"({"groupcount": "4", "membercount": 5})", "memberCount", Value(5)},
        {"DriverEntity", R"({"cartypelogo": "L", "carlogo": "X"})", "carlogo", Value("L")},
        {"DriverEntity", R"({"carlogo": "X"})", "carlogo", Value("")},
        {"DriverEntity", R"({"havedriverlicensephoto": "2"})", "haveDriveLicensePhoto", Value("2")},
        {"SysAdEventEntity", R"({"description": "d", "_description": "x"})", "_description", Value("d")},
        {"SysAdEventEntity", R"({"_id": 4, "id": 5})", "_id", Value(4)},
        {"OrderEntity", R"({"id": 3, "_id": 4})", "_id", Value(4)},
        {"RideDriverReviewEntity", R"({"id": 9})", "_id", Value(0)},
        {"RideDriverReviewEntity", R"({"_id": 9})", "_id", Value(9)},
        {"RidePassengerReviewEntity", R"({"id": 9})", "_id", Value(0)},
        {"RidePassengerReviewEntity", R"({"_id": 9})", "_id", Value(9)},
        {"ReviewBackEntity", R"({"id": "r1", "_id": "r2"})", "_id", Value("r1")},
        {"InsuredPersonEntity", R"({"id": 2})", "_id", Value(2)},
        {"ProvinceCityEntity", R"({"id": 131, "baidu_city_id": 289})", "_id", Value(131)},
        {"SceneEntity", R"({"id": 8})", "_id", Value(8)},
        {"BasicRouteEntity", R"({"id": 8})", "_id", Value(8)},
        {"MultiRideEntity", R"({"id": 8})", "_id", Value(8)},
        {"SetoutEntity", R"({"id": "s1", "tripid": "t1", "seatnum": "3"})", "setoutId", Value("s1")},
        {"SetoutEntity", R"({"id": "s1", "tripid": "t1", "seatnum": "3"})", "tripId", Value("t1")},
        {"SetoutEntity", R"({"id": "s1", "tripid": "t1", "seatnum": "3"})", "seatNum", Value("3")},
        {"ChannelEntity", R"({"id": "c", "name": "n", "count": 3})", "channelId", Value("c")},
        {"ChannelEntity", R"({"id": "c", "name": "n", "count": 3})", "channeName", Value("n")},
        {"ChannelEntity", R"({"id": "c", "name": "n", "count": 3})", "channeCount", Value("3")},
        {"PassengerTripEntity", R"({"isverify": 1, "fromlon": "121.4"})", "isVerify", Value(true)},
        {"PassengerTripEntity", R"({"isverify": 1, "fromlon": "121.4"})", "fromLon", Value("121.4")},
        {"DriverTripEntity", R"({"cartypename": "X", "matchReason": "m", "matchtype": 2})", "carName", Value("X")},
        {"DriverTripEntity", R"({"cartypename": "X", "matchReason": "m", "matchtype": 2})", "matchReason", Value("m")},
        {"DriverTripEntity", R"({"matchreason": "m"})", "matchReason", Value("")},
        {"DriverTripEntity", R"({"cartypename": "X", "matchReason": "m", "matchtype": 2})", "matchType", Value(2)},
        {"JoinUserListEntity", R"({"jointime": "t", "joinTime": "u"})", "joinTime", Value("t")},
        {"SubWayEntity", R"({"id": "s", "isrecommend": "1"})", "subwayId", Value("s")},
        {"SubWayEntity", R"({"id": "s", "isrecommend": "1"})", "isRecommend", Value("1")},
        {"StylishEntity", R"({"id": 3, "type": 1})", "_id", Value(3)},
        {"IndustryEntity", R"({"id": 3})", "_id", Value(3)},
        {"ReplacePhotoEntity", R"({"id": 7})", "_id", Value(7)},
        {"DriverInnerCityLineEntity", R"({"id": 7})", "_id", Value(7)},
    });
}

// Optional fields: missing or null leaves them empty. Required ones fail their record; a
// failed record in an optional field leaves that field empty and the outer record parses.
TEST_F(EntityRules, RequiredAndOptionalFields) {
    struct Case {
        const char* cls;
        const char* json;
        bool parses;
    };
    // A null counts as absent, so a voice note with a null duration fails like one without it. The
    // JSON kind must fit too: a required record takes neither a text nor an array, and a required
    // list takes an empty array but not an object. An empty object is enough for a required record
    // whose own fields are all optional, which is why {"info": {}} parses.
    const Case cases[] = {
        {"VoiceMsgEntity", R"({"url": "a.amr", "duration_seconds": 3})", true},
        {"VoiceMsgEntity", R"({"url": "a.amr"})", false},
        {"VoiceMsgEntity", R"({"duration_seconds": 3})", false},
        {"VoiceMsgEntity", R"({"url": "a.amr", "duration_seconds": null})", false},
        {"SimpleRideEntity", R"({"driver_user_info": {}, "rideMessage": "m"})", true},
        {"SimpleRideEntity", R"({"driver_user_info": {}})", false},
        {"SimpleRideEntity", R"({"rideMessage": "m"})", false},
        {"SimpleRideEntity", R"({"driver_user_info": "d", "rideMessage": "m"})", false},
        {"MapDetail", R"({"info": {}})", true},
        {"MapDetail", R"({})", false},
        {"MapDetail", R"({"info": [{}]})", false},
        {"SubwayEntityList", R"({"list": []})", true},
        {"SubwayEntityList", R"({})", false},
        {"SubwayEntityList", R"({"list": null})", false},
        {"SubwayEntityList", R"({"list": {"id": "1"}})", false},
        {"GroupInfoGet", R"({"info": {}})", true},
        {"GroupInfoGet", R"({})", false},
        {"ReplacePhotoInfoEntity", R"({"photo_info": {"id": 1}})", true},
        {"ReplacePhotoInfoEntity", R"({"code": 0, "message": "ok"})", false},
        // Records of optional fields only take any object, even an empty one.
        {"RideEntity", R"({})", true},
        {"UserInfoEntity", R"({})", true},
        {"SimpleRideInfo", R"({})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.json);
        auto record = kelotest::makeModel(c.cls);
        ASSERT_TRUE(record);
        NSErrorPtr error;
        EXPECT_EQ(record->initWithString(c.json, &error), c.parses);
        // The error is set exactly when parsing fails, so a caller may test either the result or
        // the error. Each of these failures carries the same domain and code, whether a field is
        // absent or of the wrong kind.
        EXPECT_EQ(error != nullptr, !c.parses);
        if (error) {
            EXPECT_EQ(error->domain(), JSONModelErrorDomain);
            EXPECT_EQ(error->code(), JSONModelErrorInvalidData);
        }
    }

    // "Empty" depends on the kind of the field: after a null a text reads as "", a number as 0, a
    // record as nil and a list of records as an empty array. The voice notes here lack either the
    // duration or the url, so the note alone is dropped, and the id or cid beside it still reads.
    // The same goes for rideInfo, which lacks its required driver_user_info.
    expectFields({
        {"RideEntity", R"({"id": 1, "voice_msg": {"url": "a.amr"}})", "voice_msg", Value()},
        {"RideEntity", R"({"id": 1, "voice_msg": {"url": "a.amr"}})", "_id", Value(1)},
        {"RideEntity", R"({"status": null, "price": null, "from_poi": null, "order_list": null})", "status", Value("")},
        {"RideEntity", R"({"status": null, "price": null, "from_poi": null, "order_list": null})", "price", Value(0.0)},
        {"RideEntity", R"({"status": null, "price": null, "from_poi": null, "order_list": null})", "from_poi", Value()},
        {"RideEntity", R"({"status": null, "price": null, "from_poi": null, "order_list": null})", "order_list",
         Value(ValueArray{})},
        {"SimpleRideInfo", R"({"rideInfo": {"rideMessage": "m"}})", "rideInfo", Value()},
        {"BasicRouteEntity", R"({"id": 2, "voice_msg": {"duration_seconds": 4}})", "voice_msg", Value()},
        {"UserItemInfoEntity", R"({"cid": "c", "voice_msg": {"url": "v"}})", "voice_msg", Value()},
        {"UserItemInfoEntity", R"({"cid": "c", "voice_msg": {"url": "v"}})", "cid", Value("c")},
    });

    // A nested voice note two levels down fails alone too.
    auto user = kelotest::makeModel("UserInfoEntity");
    // The note lacks its duration. The failure stops at the nearest optional field: voice_msg
    // becomes nil, while the personality record around it and the user around that are both kept.
    ASSERT_TRUE(user->initWithString(R"({"cid": "c", "personality": {"homeTown": "北京", "voice_msg": {"url": "v"}}})"));
    auto personality = user->valueForKey("personality").object<JSONModel>();
    ASSERT_TRUE(personality);
    EXPECT_EQ(personality->valueForKey("homeTown"), Value("北京"));
    EXPECT_TRUE(personality->valueForKey("voice_msg").isNil());
}

// Numbers and numeric texts convert both ways; records and arrays of records nest; plain
// arrays stay as they came.
TEST_F(EntityRules, Conversions) {
    // Fractions are cut, not rounded: 12.9 becomes 12. A text that is no number gives 0 and does
    // not fail the record. The same key can differ in kind between classes: gender is a text in
    // UserItemInfoEntity and a number in UserSimpleEntity. A plain array keeps even its 2 and its
    // null, but an object in its place is not wrapped and leaves the array empty.
    expectFields({
        {"RideEntity", R"({"distance": "12"})", "distance", Value(12)},
        {"RideEntity", R"({"distance": 12.9})", "distance", Value(12)},
        {"RideEntity", R"({"type": "7"})", "type", Value(7)},
        {"RideEntity", R"({"price": "15.8"})", "price", Value(15.8)},
        {"RideEntity", R"({"status": 12})", "status", Value("12")},
        {"RideEntity", R"({"initiator_comment": 1.5})", "initiator_comment", Value("1.5")},
        {"RideEntity", R"({"count_down": "abc"})", "count_down", Value(0)},
        {"DriverEntity", R"({"havecarphoto": 1})", "havaCarPhoto", Value("1")},
        {"DriverEntity", R"({"allVerified": "3"})", "allVerified", Value(3)},
        {"UserItemInfoEntity", R"({"gender": 1})", "gender", Value("1")},
        {"UserSimpleEntity", R"({"gender": "1"})", "gender", Value(1)},
        {"SceneEntity", R"({"lon": "121.5"})", "lon", Value(121.5)},
        {"PassengerTripEntity", R"({"isverify": "true"})", "isVerify", Value(true)},
        {"PassengerTripEntity", R"({"isverify": 0})", "isVerify", Value(false)},
        {"DriverEntity", R"({"carPhotoInfos": [{"carPhotoState": 1}, 2, null]})", "carPhotoInfos",
         Value::fromJson(Json::parse(R"([{"carPhotoState": 1}, 2, null])"))},
        {"DriverEntity", R"({"carPhotoInfos": {"carPhotoState": 1}})", "carPhotoInfos", Value(ValueArray{})},
    });

    // An array of records keeps its objects in order and skips elements that are none.
    auto ride = RideEntity::fromJSONString(
        R"({"order_list": [{"_id": 1}, 2, null, "x", [], {"_id": "3"}], "from_poi": {"latitude": 31.2}})");
    ASSERT_TRUE(ride);
    // Of six elements only the two objects become records. The others leave no gap, so the last
    // one moves from position 5 to 1: an index into the list need not match the index in the
    // server's array.
    ASSERT_EQ(ride->order_list.size(), 2u);
    EXPECT_EQ(ride->order_list[0]->_id, 1);
    EXPECT_EQ(ride->order_list[1]->_id, 3);
    ASSERT_TRUE(ride->from_poi);
    // The nested record converts by its own rules: the latitude arrives as the number 31.2 and is
    // kept as text.
    EXPECT_EQ(ride->valueForKey("from_poi").object<JSONModel>()->valueForKey("latitude"), Value("31.2"));
}

// A date takes seconds since 1970 or the ISO form, with or without the colons.
TEST_F(EntityRules, DatesFromSecondsOrText) {
    // Noon at +08:00 is 04:00 UTC, which is 1433131200 seconds after 1970, so every form below
    // names this one instant.
    const NSDate instant = kelotest::wallClock(2015, 6, 1, 12, 0, 0);
    // The forms are pasted into the JSON as they stand, so the inner quotes decide the kind: the
    // first two are JSON numbers, the others texts.
    const char* forms[] = {"1433131200", "1433131200.0", R"("2015-06-01T12:00:00+08:00")",
                           R"("2015-06-01T12:00:00+0800")", R"("2015-06-01T120000+0800")",
                           R"("2015-06-01T04:00:00Z")"};
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        auto order = OrderEntity::fromJSONString(std::string(R"({"pay_time": )") + form + "}");
        ASSERT_TRUE(order);
        EXPECT_EQ(order->pay_time, instant);
        auto user = UserItemInfoEntity::fromJSONString(std::string(R"({"lastactivedate": )") + form + "}");
        ASSERT_TRUE(user);
        EXPECT_EQ(user->lastactivedate, instant);
    }
    // A day without a time, bare digits in a text, an object and a boolean are no dates; true in
    // particular is not taken as the number 1. The date is optional, so the record itself still
    // parses and only the field stays empty.
    for (const char* bad : {R"("2015-06-01")", R"("20150601120000")", "{}", "true"}) {
        SCOPED_TRACE(bad);
        auto order = OrderEntity::fromJSONString(std::string(R"({"pay_time": )") + bad + "}");
        ASSERT_TRUE(order);
        EXPECT_FALSE(order->pay_time);
    }
    // Written back in the ISO form of the app's time zone.
    OrderEntity order;
    order.pay_time = instant;
    // Several forms can be read but one is written: local time with an offset without a colon. A
    // date that was never set is left out of the dictionary altogether and not written as null.
    EXPECT_EQ(order.toDictionary()["pay_time"], "2015-06-01T12:00:00+0800");
    EXPECT_FALSE(order.toDictionary().contains("refund_time"));
}

// Every record class: a reply with every key filled reads every field, writes back the same
// keys and values, reads its own dictionary back to the same record, survives a keyed
// archive under its class name, and copies whole.
TEST_F(EntityRules, EveryRecordRoundTrips) {
    // Runs over the registry and not over a fixed list, so a newly registered class is covered
    // without a change here.
    for (const auto& name : kelotest::modelClassNames()) {
        SCOPED_TRACE(name);
        auto record = kelotest::makeModel(name);
        const auto& schema = record->modelSchema();
        // The sample is built from the schema itself, with a value under every key, so an entry
        // that reads one key and writes another shows up as a difference below.
        const Json sample = kelotest::sampleJson(schema);
        NSErrorPtr error;
        ASSERT_TRUE(record->initWithDictionary(sample, &error)) << error->localizedDescription();

        const Json written = record->toDictionary();
        for (const auto& entry : schema.entries()) {
            SCOPED_TRACE(entry.field.property);
            ASSERT_TRUE(written.contains(entry.key));
            // Nested records and arrays are checked here only for being present. Their content is
            // covered by the comparisons below, which take the whole written dictionary, nested
            // parts included.
            if (entry.field.kind != platform::model::FieldKind::Record &&
                entry.field.kind != platform::model::FieldKind::Array) {
                EXPECT_EQ(written[entry.key], sample[entry.key]);
            }
        }

        auto again = kelotest::makeModel(name);
        // From here on what the record wrote is the reference, not the sample: reading it back and
        // writing it again must change nothing. The text form just after must lead to the same
        // dictionary.
        ASSERT_TRUE(again->initWithDictionary(written));
        EXPECT_EQ(again->toDictionary(), written);
        auto fromText = kelotest::makeModel(name);
        ASSERT_TRUE(fromText->initWithString(record->toJSONString()));
        EXPECT_EQ(fromText->toDictionary(), written);

        NSData archive = NSKeyedArchiver::archivedDataWithRootObject(Value(record));
        ASSERT_FALSE(archive.empty());
        auto restored = NSKeyedUnarchiver::unarchiveObjectWithData(archive).object<JSONModel>();
        ASSERT_TRUE(restored);
        // The archive has to carry the class name, because the reader gets only the bytes and must
        // build the right record from them. Equal dictionaries alone would not show that the type
        // was kept.
        EXPECT_EQ(restored->className(), name);
        EXPECT_EQ(restored->toDictionary(), written);

        auto twin = record->copy();
        // Compares pointers: the copy must be an object of its own, with the same class and the
        // same content.
        EXPECT_NE(twin, record);
        EXPECT_EQ(twin->className(), name);
        EXPECT_EQ(twin->toDictionary(), written);
    }
}

// int is 32 bits, long 64; ride ids are 64-bit wherever they appear; float fields keep single
// precision and double fields double.
TEST_F(EntityRules, DeclaredWidths) {
    // Chosen because its low 32 bits are all zero: a field that wrapped would read 0, one that
    // clamps reads 2147483647, and a 64-bit field keeps the number. The three outcomes cannot be
    // confused.
    constexpr std::int64_t big = 1099511627776;  // 2^40
    const Value int32Max(std::numeric_limits<std::int32_t>::max());
    // 32-bit fields stop at their maximum and do not wrap, as distance, booking_num and the
    // order's _id show. The width belongs to the field, not to its name: _id is wide in RideEntity
    // and narrow in OrderEntity. The second ride id is one higher than the first, which shows that
    // the last digit survives and that the two are not mixed up. Single precision turns
    // 31.123456789 into 31.123457. The balance 200000.01 needs a double, since single precision
    // has steps of about 0.016 there and would lose the cent.
    expectFields({
        {"RideEntity", R"({"id": 1099511627776})", "_id", Value(big)},
        {"RideEntity", R"({"id": "1099511627776"})", "_id", Value(big)},
        {"RideEntity", R"({"type": 1099511627776})", "type", Value(big)},
        {"RideItemInfoEntity", R"({"id": 1099511627776})", "_id", Value(big)},
        {"MultiRideEntity", R"({"ride_id1": 1099511627776, "ride_id2": 1099511627777})", "ride_id2", Value(big + 1)},
        {"RideTourismEntity", R"({"ride_id": 1099511627776})", "ride_id", Value(big)},
        {"RidePkgInfoEntity", R"({"ride_id": 1099511627776})", "ride_id", Value(big)},
        {"RideDriverReviewEntity", R"({"ride_id": 1099511627776})", "ride_id", Value(big)},
        {"RidePassengerReviewEntity", R"({"ride_id": 1099511627776})", "ride_id", Value(big)},
        {"ReviewBackEntity", R"({"ride_id": 1099511627776})", "ride_id", Value(big)},
        {"InsuranceOrderEntity", R"({"order_id": 1099511627776})", "order_id", Value(big)},
        {"OrderEntity", R"({"product_id": 1099511627776})", "product_id", Value(big)},
        {"BasicRouteEntity", R"({"id": 1099511627776, "timeout": 1099511627776})", "timeout", Value(big)},
        {"UserInfoEntity", R"({"currentrole": 1099511627776})", "role", Value(big)},
        {"UserProfileEntity", R"({"n_friend_msg_enable": 1099511627776})", "n_friend_msg_enable", Value(big)},
        {"RideEntity", R"({"distance": 1099511627776})", "distance", int32Max},
        {"UserStatEntity", R"({"booking_num": 1099511627776})", "booking_num", int32Max},
        {"OrderEntity", R"({"_id": 1099511627776})", "_id", int32Max},
        {"RideEntity", R"({"price": 31.123456789})", "price", Value(31.123456789)},
        {"RideEntity", R"({"driver_last_active_lat": 31.123456789})", "driver_last_active_lat", Value(31.123457)},
        {"SceneEntity", R"({"lat": 31.123456789})", "lat", Value(31.123457)},
        {"UserPayaccountEntity", R"({"total_balance": 0.1})", "total_balance", Value(0.1)},
        {"UserPayaccountEntity", R"({"total_balance": 200000.01})", "total_balance", Value(200000.01)},
        {"MRidePriceInfoEntity", R"({"mride_price": 12.3456789})", "mride_price", Value(12.3456789)},
    });
}

}  // namespace
