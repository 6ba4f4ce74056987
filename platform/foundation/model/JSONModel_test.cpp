/*
 * Checks how records built on JSONModel turn JSON into typed fields and back again. Small record
 * classes come first, each declaring its fields through the KL_MODEL macros with its own mix of
 * key maps, required fields and checks, and the tests then feed them good, odd and broken input.
 * Input is mapped by key, coerced to the member's type, tested for required values and passed to
 * the record's validate; what survives is compared member by member or written out again. The
 * later tests take the same fields through copying, archiving, key value coding and the schema
 * table. Field order, field counts and initial values in the record classes are part of what is
 * expected, so changing one of them can break tests far below it.
 */
#include "platform/foundation/model/JSONModel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/model/ModelDate.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/PlatformTest.h"

namespace {

// Parsed in text order (the records keep their keys in order).
Json J(const char* text) {
    // Malformed text makes the parser throw, so a typing slip in a test's JSON ends that test and
    // does not pass as empty input.
    return Json::parse(text);
}

// Answering false for each property makes both fields required: {"url": "a.amr"} gives no record
// at all, where a record with optional fields would keep duration_seconds at 0.
class VoiceMsg : public JSONModel {
public:
    std::string url;
    std::int32_t duration_seconds = 0;
    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL(VoiceMsg, KL_FIELD(url), KL_FIELD(duration_seconds))
};

// No field is required here, so {} maps to a valid Point with zeros and an empty address. The
// tests of required holders rely on that.
class Point : public JSONModel {
public:
    float lat = 0;
    float lon = 0;
    std::string short_address;
    KL_MODEL(Point, KL_FIELD(lat), KL_FIELD(lon), KL_FIELD(short_address))
};

// Has no key map, so each JSON key is the property name itself, underscore included. The optional
// around pay_time tells a missing or unreadable date from a real one.
class Order : public JSONModel {
public:
    std::int32_t _id = 0;
    double sum = 0;
    std::optional<NSDate> pay_time;
    KL_MODEL(Order, KL_FIELD(_id), KL_FIELD(sum), KL_FIELD(pay_time))
};

// Covers the field kinds side by side: numbers, text, nested records, arrays of records, of text
// and of plain values, a dictionary, raw JSON and an optional. All of them are optional in the
// input.
class Ride : public JSONModel {
public:
    std::int32_t _id = 0;
    std::int64_t type = 0;
    std::string status;
    double price = 0;
    std::string desc;
    std::int64_t joinTime = 0;
    std::shared_ptr<Point> from_poi;
    std::shared_ptr<VoiceMsg> voice_msg;
    std::vector<std::shared_ptr<Order>> order_list;
    std::vector<std::string> tags;
    std::vector<Value> photos;
    ValueDictionary extra;
    std::shared_ptr<Json> raw;
    std::optional<std::string> remark;

    // Each pair runs from JSON key to property name. The last one names a property that does not
    // exist and must do no harm, even when the input carries that key.
    static JSONKeyMapper keyMapper() {
        return {{"id", "_id"}, {"description", "desc"}, {"ghost_key", "no_such_property"}};
    }
    // The order here is the order of the schema entries, with _id first. The key given to joinTime
    // is fixed on the field itself, so it holds even where a subclass brings a different key map.
    KL_MODEL(Ride, KL_FIELD(_id), KL_FIELD(type), KL_FIELD(status), KL_FIELD(price), KL_FIELD(desc),
             KL_FIELD(joinTime).key("jointime"), KL_FIELD(from_poi), KL_FIELD(voice_msg), KL_FIELD(order_list),
             KL_FIELD(tags), KL_FIELD(photos), KL_FIELD(extra), KL_FIELD(raw), KL_FIELD(remark))
};

// Initial values that differ from zero show when a field is left alone.
class Scalars : public JSONModel {
public:
    std::int32_t i32 = 7;
    std::int64_t i64 = 7;
    double d = 7.5;
    float f = 7.5f;
    bool b = true;
    std::string s = "init";
    KL_MODEL(Scalars, KL_FIELD(i32), KL_FIELD(i64), KL_FIELD(d), KL_FIELD(f), KL_FIELD(b), KL_FIELD(s))
};

// Makes a single field required and leaves the others optional, in contrast to VoiceMsg, which
// demands all of its fields.
class Wrapper : public JSONModel {
public:
    std::int32_t code = 0;
    std::shared_ptr<Point> info;
    std::vector<std::shared_ptr<VoiceMsg>> notes;
    KL_MODEL(Wrapper, KL_FIELD(code), KL_FIELD(info).required(), KL_FIELD(notes))
};

// With this map _id is read from "ride_id", and "id" means nothing to the class any more. The
// inherited field table is taken over through KL_MODEL_EXTENDS, which adds only driver.
class DetailedRide : public Ride {
public:
    std::string driver;
    // A subclass's key map replaces the inherited one, for inherited fields too.
    static JSONKeyMapper keyMapper() { return {{"ride_id", "_id"}, {"driver_name", "driver"}}; }
    KL_MODEL_EXTENDS(DetailedRide, Ride, KL_FIELD(driver))
};

// Holds records of its own class. Its field table is therefore declared here and defined after the
// class body, where Comment is a complete type.
class Comment : public JSONModel {
public:
    std::string text;
    std::vector<std::shared_ptr<Comment>> replies;
    KL_MODEL_DECLARE(Comment)
};
KL_MODEL_DEFINE(Comment, KL_FIELD(text), KL_FIELD(replies))

class Empty : public JSONModel {
public:
    KL_MODEL(Empty)
};

// Archives nothing, so it cannot be read back.
class Silent : public JSONModel {
public:
    std::string text;
    // With nothing written there is no JSON text to find on reading, which gives the archive test
    // its failing case.
    void encodeWithCoder(NSCoder&) override {}
    KL_MODEL(Silent, KL_FIELD(text))
};

// A record with a check of its own: a fare is a number not below 0, read from the object
// itself since the member cannot tell a saturated figure from a real one.
class Fare : public JSONModel {
public:
    float yuan = 0;
    // An absent fare is accepted and keeps 0. The type is tested before the value is fetched,
    // because asking a JSON text for a double throws. The upper bound is exclusive and catches
    // figures such as 1e300, which the float would hold as its largest value and so make look like
    // a plain number.
    bool validate(const Json& dictionary) override {
        const auto it = dictionary.find("yuan");
        return it == dictionary.end() || (it->is_number() && it->get<double>() >= 0 && it->get<double>() < 1e6);
    }
    KL_MODEL(Fare, KL_FIELD(yuan))
};

// Holds fares: a refused one leaves the field nil (or out of the array) unless the holder
// refuses itself with it.
class Trip : public JSONModel {
public:
    std::string name;
    std::shared_ptr<Fare> fare;
    std::vector<std::shared_ptr<Fare>> fares;
    KL_MODEL(Trip, KL_FIELD(name), KL_FIELD(fare), KL_FIELD(fares))
};

class PaidTrip : public Trip {
public:
    // The fare member is looked at here, so the check has to run after the fields are mapped.
    // {"fare": {"yuan": -1}} leaves fare nil although one was given, and the trip is refused; with
    // {"yuan": 1} the member is set and the trip stands.
    bool validate(const Json& dictionary) override { return keptWhereGiven(dictionary, "fare", fare != nullptr); }
    KL_MODEL_EXTENDS(PaidTrip, Trip)
};

// A key that matches nothing is no error: the record still parses and its members stay at 0 or
// empty. That is why each row can assert a record before comparing the members.
TEST(JSONModel, KeyMapsTable) {
    struct Case {
        Json input;
        std::int32_t id;
        std::string desc;
        std::int64_t joinTime;
    };
    // The first row is the one that matches; the rest differ from it in the spelling of the keys
    // and must leave the members untouched.
    const Case cases[] = {
        {J(R"({"id": 5, "description": "d", "jointime": 9})"), 5, "d", 9},
        {J(R"({"_id": 5, "desc": "d", "joinTime": 9})"), 0, "", 0},  // property names are not keys here
        {J(R"({"ID": 5, "Description": "d", "JOINTIME": 9})"), 0, "", 0},  // exact case only
        {J(R"({"ghost_key": 1, "no_such_property": 2})"), 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.dump());
        auto ride = Ride::fromDictionary(c.input);
        ASSERT_TRUE(ride);
        EXPECT_EQ(ride->_id, c.id);
        EXPECT_EQ(ride->desc, c.desc);
        EXPECT_EQ(ride->joinTime, c.joinTime);
    }
    // Without a key map the id comes from "_id" and "id" is ignored.
    auto order = Order::fromDictionary(J(R"({"id": 3, "_id": 4})"));
    ASSERT_TRUE(order);
    EXPECT_EQ(order->_id, 4);
}

// Both "id" and "ride_id" are in the input with different numbers, so the value 2 shows which map
// was used. Had the inherited map still applied, _id would be 1.
TEST(JSONModel, InheritedFieldsFollowTheSubclassKeyMap) {
    auto ride = DetailedRide::fromDictionary(
        J(R"({"id": 1, "ride_id": 2, "driver_name": "Li", "status": "new", "jointime": 3})"));
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->_id, 2);
    EXPECT_EQ(ride->driver, "Li");
    EXPECT_EQ(ride->status, "new");
    EXPECT_EQ(ride->joinTime, 3);  // an explicit key stays
    // Writing goes through the same map as reading, so the subclass key comes out as well.
    EXPECT_EQ(ride->toDictionary()["ride_id"], 2);
    // The subclass has the 14 entries of Ride and one more, so inherited fields are neither lost
    // nor listed twice.
    EXPECT_EQ(DetailedRide::schema().entries().size(), Ride::schema().entries().size() + 1);
}

// Goes from a required field in the record itself, through a failed record in an optional field,
// to a field that demands its record.
TEST(JSONModel, RequiredValues) {
    NSErrorPtr error;
    EXPECT_FALSE(VoiceMsg::fromDictionary(J(R"({"url": "a.amr"})"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), JSONModelErrorDomain);
    EXPECT_EQ(error->code(), JSONModelErrorInvalidData);
    // Asserted first because the next line reads through the pointer, which is null when the entry
    // is not an array.
    ASSERT_TRUE(error->userInfo()["missingKeys"].array());
    // The missing key is listed and the one that was present is not, so the list can be used to
    // tell what the input lacked.
    EXPECT_EQ(*error->userInfo()["missingKeys"].array(), ValueArray{Value("duration_seconds")});
    EXPECT_NE(error->localizedDescription().find("duration_seconds"), std::string::npos);

    struct Case {
        Json input;
        bool parses;
    };
    // A value counts as present when it can be coerced to the member's type: "12" becomes 12 and 5
    // becomes "5", while an object or array can become neither.
    const Case cases[] = {
        {J(R"({"url": "a.amr", "duration_seconds": "12"})"), true},
        {J(R"({"url": 5, "duration_seconds": 12})"), true},           // a number is a usable text
        {J(R"({"url": "a.amr", "duration_seconds": null})"), false},  // null counts as missing
        {J(R"({"url": "a.amr", "duration_seconds": {}})"), false},    // so does an unreadable value
        {J(R"({"url": [], "duration_seconds": 1})"), false},
        {J(R"({})"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.dump());
        EXPECT_EQ(VoiceMsg::fromDictionary(c.input) != nullptr, c.parses);
    }

    // A failed record in an optional field leaves it empty; the outer record parses.
    auto ride = Ride::fromDictionary(J(R"({"id": 8, "voice_msg": {"url": "a.amr"}})"), &error);
    ASSERT_TRUE(ride);
    // The error still held the failure from the top of the test, so finding it empty shows two
    // things: a successful call clears it, and a failure swallowed by an optional field is not
    // passed up.
    EXPECT_FALSE(error);
    EXPECT_FALSE(ride->voice_msg);
    EXPECT_EQ(ride->_id, 8);

    // A field made required with .required(): absent, null or a failed record fails.
    EXPECT_TRUE(Wrapper::fromDictionary(J(R"({"info": {}})")));
    // The input has a valid code, so the lack of info alone is what refuses the record. An empty
    // object was enough one line earlier, because Point asks for nothing.
    EXPECT_FALSE(Wrapper::fromDictionary(J(R"({"code": 0})")));
    EXPECT_FALSE(Wrapper::fromDictionary(J(R"({"info": null})")));
    EXPECT_FALSE(Wrapper::fromDictionary(J(R"({"info": "text"})")));
}

// Puts one JSON value into all six scalar types at once, so each row shows where the types part
// ways on the same input.
TEST(JSONModel, ScalarCoercionTable) {
    constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
    constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        Json value;
        std::int32_t i32;
        std::int64_t i64;
        double d;
        float f;
        bool b;
        const char* s;
    };
    // Integers cut toward zero, so -12.9 gives -12, and stop at the ends of their range, so
    // 99999999999 fits the 64-bit member but becomes i32max in the other. Text is read as far as
    // it forms a number: "12abc" gives 12. For "1e400" the integer reading stops at the e and
    // gives 1, while the floating one overflows and is held at the largest finite value. A bool
    // follows its own rule: 0.5 is true though it cuts to 0, and "true" is true though it reads as
    // 0.
    const Case cases[] = {
        {12, 12, 12, 12, 12, true, "12"},
        {"12", 12, 12, 12, 12, true, "12"},
        {"12abc", 12, 12, 12, 12, true, "12abc"},
        {" -3", -3, -3, -3, -3, true, " -3"},
        {12.9, 12, 12, 12.9, 12.9f, true, "12.9"},
        {-12.9, -12, -12, -12.9, -12.9f, true, "-12.9"},
        {0.5, 0, 0, 0.5, 0.5f, true, "0.5"},
        {true, 1, 1, 1, 1, true, "1"},
        {false, 0, 0, 0, 0, false, "0"},
        {"true", 0, 0, 0, 0, true, "true"},
        {"false", 0, 0, 0, 0, false, "false"},
        {"0", 0, 0, 0, 0, false, "0"},
        {"1", 1, 1, 1, 1, true, "1"},
        {"abc", 0, 0, 0, 0, false, "abc"},
        {"", 0, 0, 0, 0, false, ""},
        {99999999999LL, i32max, 99999999999LL, 99999999999.0, 99999999999.0f, true, "99999999999"},
        {18446744073709551615ULL, i32max, i64max, 18446744073709551615.0, 18446744073709551615.0f, true,
         "1.8446744073709552e+19"},
        {1e30, i32max, i64max, 1e30, 1e30f, true, "1e+30"},
        {-1e300, i32min, i64min, -1e300, -FLT_MAX, true, "-1e+300"},
        {"1e400", 1, 1, DBL_MAX, FLT_MAX, true, "1e400"},
        {"-99999999999999999999", i32min, i64min, -1e20, -1e20f, true, "-99999999999999999999"},
        // Nothing usable: every member keeps its initial value.
        {nullptr, 7, 7, 7.5, 7.5f, true, "init"},
        {Json::object(), 7, 7, 7.5, 7.5f, true, "init"},
        {Json::array({1}), 7, 7, 7.5, 7.5f, true, "init"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // Each inner pair of a text and a value makes the whole list a JSON object. That still
        // works where the value is itself an array or object.
        Json input = {{"i32", c.value}, {"i64", c.value}, {"d", c.value}, {"f", c.value}, {"b", c.value}, {"s", c.value}};
        auto record = Scalars::fromDictionary(input);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->i32, c.i32);
        EXPECT_EQ(record->i64, c.i64);
        // Floating members are compared within a few units in the last place, integers and text
        // exactly.
        EXPECT_DOUBLE_EQ(record->d, c.d);
        EXPECT_FLOAT_EQ(record->f, c.f);
        EXPECT_EQ(record->b, c.b);
        EXPECT_EQ(record->s, c.s);
    }
    // Absent keys leave the initial values too.
    auto untouched = Scalars::fromDictionary(Json::object());
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->s, "init");
    EXPECT_EQ(untouched->i32, 7);
}

// The optional is empty for a missing key, a null or an unreadable value, but holds "" when the
// input said "". Writing must keep that difference: an empty optional leaves no key, an empty text
// does.
TEST(JSONModel, AbsentAndEmptyStayApartInOptionalMembers) {
    struct Case {
        Json input;
        std::optional<std::string> remark;
    };
    const Case cases[] = {
        {Json::object(), std::nullopt},
        {J(R"({"remark": null})"), std::nullopt},
        {J(R"({"remark": {}})"), std::nullopt},
        {J(R"({"remark": ""})"), std::string()},
        {J(R"({"remark": 0})"), std::string("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.dump());
        auto ride = Ride::fromDictionary(c.input);
        ASSERT_TRUE(ride);
        EXPECT_EQ(ride->remark, c.remark);
        EXPECT_EQ(ride->toDictionary().contains("remark"), c.remark.has_value());
    }
}

// A date may come as seconds since 1970 or as text with an offset. The text forms accepted here
// all carry a zone, since without one they would not name an instant.
TEST(JSONModel, DatesFromTextOrSecondsNameTheSameInstant) {
    const NSDate instant = NSDate::dateWithTimeIntervalSince1970(1433131200);  // 2015-06-01 12:00 in Beijing
    // The offsets are worked in, not dropped: 23:00 on 31 May at -05:00 and 12:00 on 1 June at
    // +08:00 are both 04:00 UTC on 1 June. The colon in the offset may be left out, and so may
    // those in the time.
    const Json forms[] = {
        1433131200,
        1433131200.0,
        "2015-06-01T12:00:00+08:00",
        "2015-06-01T12:00:00+0800",
        "2015-06-01T120000+0800",
        "2015-06-01T04:00:00Z",
        "2015-05-31T23:00:00-05:00",
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.dump());
        auto order = Order::fromDictionary({{"pay_time", form}});
        ASSERT_TRUE(order);
        ASSERT_TRUE(order->pay_time);
        EXPECT_EQ(*order->pay_time, instant);
    }
    // Dates are stricter than numbers: a trailing x spoils the text, and true is not taken as one
    // second. 253402300800 is the first second of the year 10000 and -62135596801 the last one
    // before the year 1, both in UTC.
    const Json bad[] = {"2015-06-01", "2015-06-01 12:00:00", "2015-13-01T12:00:00+0800", "2015-06-01T12:00:00+0800x",
                        "yesterday", "", Json::object(), true,
                        // Seconds beyond the years the text form can write.
                        1e308, -1e308, 253402300800.0, -62135596801.0, 18446744073709551615ULL};
    for (const auto& form : bad) {
        SCOPED_TRACE(form.dump());
        auto order = Order::fromDictionary({{"pay_time", form}});
        // An unreadable date costs the field alone, as pay_time is optional; the order itself must
        // still be there.
        ASSERT_TRUE(order);
        EXPECT_FALSE(order->pay_time);
    }
    // The ends of that range write and read back.
    for (double seconds : {253402300799.0, -62135596800.0}) {
        // These are the last second of the year 9999 and the first of the year 1, each one second
        // inside a value refused above.
        auto order = Order::fromDictionary({{"pay_time", seconds}});
        ASSERT_TRUE(order && order->pay_time);
        auto again = Order::fromJSONString(order->toJSONString());
        ASSERT_TRUE(again && again->pay_time);
        // An exact match is fair here because both are whole seconds, which the text form can
        // carry.
        EXPECT_EQ(*again->pay_time, *order->pay_time);
    }
}

class JSONModelDates : public kelotest::PlatformTest {};

TEST_F(JSONModelDates, WrittenInTheAppTimeZone) {
    const NSDate instant = NSDate::dateWithTimeIntervalSince1970(1433131200);
    // The zone is looked up when the text is made: changing the setting between two calls changes
    // the text of the same instant from 12:00 at +0800 to 04:00 at +0000.
    platform::settings().timeZoneName = "Asia/Shanghai";
    EXPECT_EQ(platform::model::textFromDate(instant), "2015-06-01T12:00:00+0800");
    Order order;
    order.pay_time = instant;
    EXPECT_EQ(order.toDictionary()["pay_time"], "2015-06-01T12:00:00+0800");
    platform::settings().timeZoneName = "UTC";
    EXPECT_EQ(platform::model::textFromDate(instant), "2015-06-01T04:00:00+0000");
}

// Typed arrays drop what they cannot convert, while plain arrays and raw JSON keep everything. The
// same kinds of odd element are put into both to show the difference.
TEST(JSONModel, NestedRecordsAndArrays) {
    auto ride = Ride::fromDictionary(J(R"({
        "from_poi": {"lat": "31.2", "lon": 121.5, "short_address": "人民广场"},
        "order_list": [{"_id": 1}, 5, null, "x", [], {"_id": "2", "sum": "9.5"}],
        "tags": ["a", 1, 2.5, true, {}, null, []],
        "photos": [{"u": 1}, null, [1, [2]], "p"],
        "extra": {"k": [1, {"n": null}]},
        "raw": [1, "two", {"three": 3}]
    })"));
    ASSERT_TRUE(ride);
    ASSERT_TRUE(ride->from_poi);
    EXPECT_FLOAT_EQ(ride->from_poi->lat, 31.2f);
    EXPECT_EQ(ride->from_poi->short_address, "人民广场");

    // Elements that are not records are skipped; records keep their order.
    ASSERT_EQ(ride->order_list.size(), 2u);
    EXPECT_EQ(ride->order_list[0]->_id, 1);
    EXPECT_EQ(ride->order_list[1]->_id, 2);
    EXPECT_DOUBLE_EQ(ride->order_list[1]->sum, 9.5);

    // A JSON true turns into "1", as it does for a scalar text member; the object, the null and
    // the array have no text form and are dropped.
    EXPECT_EQ(ride->tags, (std::vector<std::string>{"a", "1", "2.5", "1"}));

    // Plain arrays and dictionaries are kept as they came.
    ASSERT_EQ(ride->photos.size(), 4u);
    // Nulls hold their place in a plain array, so positions still match those in the input.
    EXPECT_TRUE(ride->photos[1].isNull());
    EXPECT_EQ(Value(ride->photos).toJson(), J(R"([{"u": 1}, null, [1, [2]], "p"])"));
    EXPECT_EQ(Value(ride->extra).toJson(), J(R"({"k": [1, {"n": null}]})"));
    ASSERT_TRUE(ride->raw);
    EXPECT_EQ(*ride->raw, J(R"([1, "two", {"three": 3}])"));

    // Wrong shapes leave the fields empty.
    auto odd = Ride::fromDictionary(
        J(R"({"from_poi": [1], "order_list": {"_id": 1}, "tags": "a", "photos": {}, "extra": [], "raw": null})"));
    // A single object or text is not wrapped into an array of one: {"_id": 1} given for order_list
    // leaves the array empty. None of these mismatches refuses the record.
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->from_poi);
    EXPECT_TRUE(odd->order_list.empty());
    EXPECT_TRUE(odd->tags.empty());
    EXPECT_TRUE(odd->photos.empty());
    EXPECT_TRUE(odd->extra.empty());
    EXPECT_FALSE(odd->raw);
}

// Reads, writes, reads the written text and writes again. Comparing with the same expected value
// both times shows that the second pass changes nothing.
TEST(JSONModel, RoundTrip) {
    const Json input = J(R"({
        "id": 77, "type": 21, "status": "paid", "price": 15.8, "description": "早班", "jointime": 1433131200,
        "from_poi": {"lat": 31.2, "lon": 121.5, "short_address": "A"},
        "voice_msg": {"url": "v.amr", "duration_seconds": 9},
        "order_list": [{"_id": 1, "sum": 15.8, "pay_time": "2015-06-01T12:00:00+08:00"}],
        "tags": ["x"], "photos": [1, null], "extra": {"a": 1}, "raw": {"b": [2]}, "remark": "",
        "unknown": "ignored"
    })");
    auto ride = Ride::fromDictionary(input);
    ASSERT_TRUE(ride);
    // Differs from the input in two places: the unknown key is gone, and the date has the offset
    // without a colon. The +0800 holds as long as the app time zone setting has that offset.
    const Json expected = J(R"({
        "id": 77, "type": 21, "status": "paid", "price": 15.8, "description": "早班", "jointime": 1433131200,
        "from_poi": {"lat": 31.2, "lon": 121.5, "short_address": "A"},
        "voice_msg": {"url": "v.amr", "duration_seconds": 9},
        "order_list": [{"_id": 1, "sum": 15.8, "pay_time": "2015-06-01T12:00:00+0800"}],
        "tags": ["x"], "photos": [1, null], "extra": {"a": 1}, "raw": {"b": [2]}, "remark": ""
    })");
    // The equality also needs lat to be written as 31.2. The stored float widened to a double
    // would be 31.200000762939453 and would not match.
    EXPECT_EQ(ride->toDictionary(), expected);

    // Text form: compact, declaration order, floats in their own shortest form, UTF-8 as is.
    EXPECT_EQ(ride->from_poi->toJSONString(), R"({"lat":31.2,"lon":121.5,"short_address":"A"})");

    auto again = Ride::fromJSONString(ride->toJSONString());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->toDictionary(), expected);

    // Empty members: strings and numbers are written, nil ones are not.
    EXPECT_EQ(Ride().toDictionary(),
              J(R"({"id": 0, "type": 0, "status": "", "price": 0.0, "description": "", "jointime": 0,
                    "order_list": [], "tags": [], "photos": [], "extra": {}})"));
    EXPECT_EQ(Empty().toJSONString(), "{}");
}

// Compares the contents first, then shows that the pointers differ, and last changes the twin and
// looks at the original. Either of the first two alone could pass with something still shared
// further down.
TEST(JSONModel, CopyIsDeepAndKeepsTheClass) {
    auto ride = Ride::fromDictionary(J(R"({
        "id": 5, "status": "paid", "remark": "", "from_poi": {"lat": 31.2, "short_address": "A"},
        "voice_msg": {"url": "v", "duration_seconds": 3}, "order_list": [{"_id": 1, "pay_time": 1433131200.5}],
        "tags": ["t"], "photos": [{"u": 1}], "extra": {"k": 1}, "raw": [1, 2]
    })"));
    ASSERT_TRUE(ride);
    std::shared_ptr<Ride> twin = ride->copy();
    ASSERT_TRUE(twin);
    EXPECT_NE(twin, ride);
    EXPECT_EQ(twin->toDictionary(), ride->toDictionary());
    // Fractions of a second survive, which a trip through the text form would lose.
    EXPECT_EQ(twin->order_list[0]->pay_time, ride->order_list[0]->pay_time);
    // The remark was given as "", and the copy must hold that empty text and not an empty
    // optional.
    EXPECT_EQ(twin->remark, std::string());
    // Nested records and kept JSON are copies, not shared.
    EXPECT_NE(twin->from_poi, ride->from_poi);
    EXPECT_NE(twin->order_list[0], ride->order_list[0]);
    EXPECT_NE(twin->raw, ride->raw);
    twin->from_poi->short_address = "B";
    twin->order_list[0]->_id = 9;
    *twin->raw = Json::array();
    EXPECT_EQ(ride->from_poi->short_address, "A");
    EXPECT_EQ(ride->order_list[0]->_id, 1);
    EXPECT_EQ(*ride->raw, J("[1, 2]"));

    // Through the base, the copy is still of the record's own class, with every field.
    std::shared_ptr<JSONModel> base = DetailedRide::fromDictionary(J(R"({"ride_id": 4, "driver_name": "Li"})"));
    ASSERT_TRUE(base);
    // A copy made as a plain JSONModel would give null from this cast.
    auto copied = std::dynamic_pointer_cast<DetailedRide>(base->copy());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->_id, 4);
    EXPECT_EQ(copied->driver, "Li");
    // Empty members stay empty.
    EXPECT_EQ(Ride().copy()->toDictionary(), Ride().toDictionary());
}

// Serialising with a list of property names writes just those fields, with the list setting the
// order.
TEST(JSONModel, RestrictedSerialisation) {
    auto ride = Ride::fromDictionary(J(R"({"id": 3, "status": "new", "tags": ["a", "b"]})"));
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->toJSONString({"tags"}), R"({"tags":["a","b"]})");
    // Property names in, JSON keys out, in the order asked; unknown and repeated names skipped.
    EXPECT_EQ(ride->toDictionary({"status", "_id", "nope", "status", "voice_msg"}).dump(),
              R"({"status":"new","id":3})");
    // An empty list writes no field, whereas a call without a list writes the whole record.
    EXPECT_EQ(ride->toDictionary(std::vector<std::string>{}), Json::object());
}

// A bad element is left out and the rest is still returned, so a caller gets both a usable array
// and an error. Having records back does not mean that there was no failure.
TEST(JSONModel, ArraysOfModels) {
    NSErrorPtr error;
    auto notes = VoiceMsg::arrayOfModelsFromDictionaries(
        J(R"([{"url": "a", "duration_seconds": 1}, {"url": "b"}, 7, {"url": "c", "duration_seconds": 3}])"),
        &error);
    // The second element lacks its duration and the third is no object, so two of the four remain,
    // in their order.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->url, "a");
    EXPECT_EQ(notes[1]->url, "c");
    ASSERT_TRUE(error);  // the first failure is reported
    EXPECT_EQ(error->code(), JSONModelErrorInvalidData);

    // One record on its own is not taken as an array of one; the result is empty and an error is
    // set.
    EXPECT_TRUE(VoiceMsg::arrayOfModelsFromDictionaries(J(R"({"url": "a"})"), &error).empty());
    ASSERT_TRUE(error);
    EXPECT_TRUE(VoiceMsg::arrayOfModelsFromDictionaries(Json(), &error).empty());
    // Null input has its own code, which tells nothing given apart from something of the wrong
    // shape.
    EXPECT_EQ(error->code(), JSONModelErrorNilInput);
    EXPECT_TRUE(VoiceMsg::arrayOfModelsFromDictionaries(Json::array(), &error).empty());
    // An empty array is a success: it clears the error left by the call before it. The empty
    // result alone cannot tell these cases apart, so callers have to look at the error.
    EXPECT_FALSE(error);

    // Inside a record the same rule applies to an array of required records.
    auto wrapper = Wrapper::fromDictionary(J(R"({"info": {}, "notes": [{"url": "a"}, {"url": "b", "duration_seconds": 2}]})"));
    ASSERT_TRUE(wrapper);
    // The note without a duration is dropped, and the wrapper stands because notes is an optional
    // field.
    ASSERT_EQ(wrapper->notes.size(), 1u);
    EXPECT_EQ(wrapper->notes[0]->url, "b");
}

// Whatever the input, a refusal has to come back as a null record and, where one is asked for, an
// error code, without an exception reaching the caller.
TEST(JSONModel, HostileInput) {
    NSErrorPtr error;
    EXPECT_FALSE(Ride::fromJSONString("{\"id\": 1,", &error));
    EXPECT_EQ(error->code(), JSONModelErrorBadJSON);
    EXPECT_FALSE(Ride::fromJSONString("", &error));
    EXPECT_FALSE(Ride::fromJSONString("[1,2]", &error));
    // The text parsed but is not an object, so the code differs from that of text that is no JSON
    // at all. A bare null gets the code for nil input instead.
    EXPECT_EQ(error->code(), JSONModelErrorInvalidData);
    EXPECT_FALSE(Ride::fromJSONString("null", &error));
    EXPECT_EQ(error->code(), JSONModelErrorNilInput);
    EXPECT_FALSE(Ride::fromDictionary(Json("text"), &error));
    EXPECT_FALSE(Ride::fromDictionary(Json(3), &error));

    // Text nested deeper than the parser allows is refused as a whole.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_FALSE(Ride::fromJSONString(R"({"id": 1, "photos": )" + deep + "}", &error));
    EXPECT_EQ(error->code(), JSONModelErrorBadJSON);

    // Records nested in themselves as deep as the parser allows read fully.
    std::string chain;
    // Each round opens an object and an array, so 200 rounds and the innermost {} nest 401 levels
    // deep. The parser's limit must not fall below that.
    for (int i = 0; i < 200; ++i) chain += R"({"text": "c", "replies": [)";
    chain += "{}";
    for (int i = 0; i < 200; ++i) chain += "]}";
    auto comment = Comment::fromJSONString(chain);
    ASSERT_TRUE(comment);
    int depth = 0;
    // Follows the first reply from record to record and stops at the innermost one, which has
    // none. A chain cut short on the way would give a smaller count.
    for (auto c = comment; c && !c->replies.empty(); c = c->replies[0]) ++depth;
    EXPECT_EQ(depth, 200);

    // Broken UTF-8 set by the app does not stop the text form.
    Point point;
    // The literal is split because a b straight after \xff would be read as one more hex digit.
    point.short_address = std::string("a\xff") + "b";
    // The byte 0xFF cannot occur in UTF-8 and is written as the replacement character U+FFFD,
    // whose bytes are EF BF BD. The letters around it are kept.
    EXPECT_EQ(point.toJSONString(), "{\"lat\":0.0,\"lon\":0.0,\"short_address\":\"a\xEF\xBF\xBD" "b\"}");

    // Huge texts and numbers of any size are fine.
    auto big = Scalars::fromDictionary({{"s", std::string(1 << 20, 'x')}, {"i32", "1" + std::string(400, '9')}});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->s.size(), 1u << 20);
    EXPECT_EQ(big->i32, std::numeric_limits<std::int32_t>::max());
}

TEST(JSONModel, ArchiveTextAndDescription) {
    auto ride = Ride::fromDictionary(J(R"({"id": 9, "voice_msg": {"url": "v", "duration_seconds": 1}})"));
    ASSERT_TRUE(ride);
    // Fixes the text of the key, because archived data is found again by it.
    EXPECT_EQ(kJSONModelArchiveKey, "json");
    Ride restored;
    // Fills an existing object and reports success, where the other readers build a new one. Text
    // that does not parse makes it return false.
    ASSERT_TRUE(restored.initWithArchiveText(ride->archiveText()));
    EXPECT_EQ(restored.toDictionary(), ride->toDictionary());
    EXPECT_EQ(restored.voice_msg->url, "v");
    EXPECT_FALSE(Ride().initWithArchiveText("not json"));
    EXPECT_EQ(ride->from_poi, nullptr);
    // The description is the class name in angle brackets followed by the same compact text that
    // toJSONString gives.
    EXPECT_EQ(Point().description(), R"(<Point> {"lat":0.0,"lon":0.0,"short_address":""})");
}

TEST(JSONModel, ArchivedUnderJsonAndReadBackByClassName) {
    // Reading back looks the class up by name, so it has to be registered first. Silent is
    // registered as well, so that its nil result further down comes from the missing text and not
    // from an unknown class.
    platform::model::registerModelClass<Ride>();
    platform::model::registerModelClass<Silent>();
    auto ride = Ride::fromDictionary(J(R"({"id": 9, "status": "paid", "order_list": [{"_id": 2}]})"));
    ASSERT_TRUE(ride);
    NSData data = NSKeyedArchiver::archivedDataWithRootObject(Value(ride));
    ASSERT_FALSE(data.empty());
    auto back = NSKeyedUnarchiver::unarchiveObjectWithData(data).object<Ride>();
    ASSERT_TRUE(back);
    // A different object with equal content shows that the record was rebuilt from the archived
    // data.
    EXPECT_NE(back, ride);
    EXPECT_EQ(back->toDictionary(), ride->toDictionary());

    // KL_MODEL_DEFINE registers its class by itself.
    auto comment = Comment::fromJSONString(R"({"text": "hi", "replies": [{"text": "yo"}]})");
    ASSERT_TRUE(comment);
    auto comments = NSKeyedUnarchiver::unarchiveObjectWithData(
        NSKeyedArchiver::archivedDataWithRootObject(Value(ValueArray{Value(comment), Value("x")})));
    // Records can be archived inside a plain array next to ordinary values, and each is restored
    // to its own class.
    ASSERT_TRUE(comments.array());
    auto first = comments.at(0).object<Comment>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->replies.at(0)->text, "yo");

    // No JSON text under the key: nothing comes back.
    auto silent = std::make_shared<Silent>();
    EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(Value(silent)))
                    .isNil());
}

// Uses property names, not JSON keys, so the id is reached as "_id". Values set this way go
// through the same coercion as mapped JSON. The accepted settings run before the refused ones,
// because the log is checked in between.
TEST(JSONModel, KeyValueCodingReachesFields) {
    platform::log::ScopedLogCapture logs;
    auto ride = Ride::fromDictionary(J(R"({"id": 5, "status": "new", "from_poi": {"lat": 1.5},
                                          "order_list": [{"_id": 1, "pay_time": 1433131200}]})"));
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->valueForKey("_id"), Value(5));
    EXPECT_EQ(ride->valueForKey("status"), Value("new"));
    // Compares pointers: reading a record field hands out the held object itself, so a change made
    // through it shows in the ride.
    EXPECT_EQ(ride->valueForKey("from_poi").object<Point>(), ride->from_poi);
    EXPECT_TRUE(ride->valueForKey("remark").isNil());
    EXPECT_TRUE(ride->valueForKey("voice_msg").isNil());
    Value orders = ride->valueForKey("order_list");
    ASSERT_TRUE(orders.array());
    ASSERT_EQ(orders.array()->size(), 1u);
    EXPECT_EQ(orders.at(0).object<Order>(), ride->order_list[0]);
    EXPECT_EQ(ride->order_list[0]->valueForKey("pay_time"), Value(NSDate::dateWithTimeIntervalSince1970(1433131200)));
    // 1.5 has an exact float form, so the value can be compared without a tolerance.
    EXPECT_EQ(ride->from_poi->valueForKey("lat"), Value(1.5));

    ride->setValueForKey(Value("12"), "_id");
    ride->setValueForKey(Value(3.9), "status");
    ride->setValueForKey(Value("x"), "remark");
    // A dictionary is mapped into a new record of the field's class. Both keys are given because
    // VoiceMsg requires them.
    ride->setValueForKey(Value(ValueDictionary{{"url", Value("v")}, {"duration_seconds", Value(2)}}), "voice_msg");
    auto order = std::make_shared<Order>();
    // Mixes the three kinds of element: a finished record is kept as the same object, a dictionary
    // is mapped to a new Order, and the number is dropped.
    ride->setValueForKey(Value(ValueArray{Value(order), Value(ValueDictionary{{"_id", Value(3)}}), Value(7)}),
                         "order_list");
    EXPECT_EQ(ride->_id, 12);
    EXPECT_EQ(ride->status, "3.9");
    EXPECT_EQ(ride->remark, "x");
    ASSERT_TRUE(ride->voice_msg);
    EXPECT_EQ(ride->voice_msg->duration_seconds, 2);
    ASSERT_EQ(ride->order_list.size(), 2u);
    EXPECT_EQ(ride->order_list[0], order);
    EXPECT_EQ(ride->order_list[1]->_id, 3);

    // nil empties what can be empty and is refused for numbers; refusals are reported.
    ride->setValueForKey(Value(), "status");
    ride->setValueForKey(Value::null(), "from_poi");
    ride->setValueForKey(Value(), "remark");
    EXPECT_EQ(ride->status, "");
    EXPECT_FALSE(ride->from_poi);
    EXPECT_FALSE(ride->remark);
    // Shows that nothing so far was reported as refused, so the messages looked for below can only
    // come from the calls that follow.
    EXPECT_FALSE(logs->contains("cannot take"));
    // Has to stand before the refused calls, one for each of the three it expects.
    kelotest::ExpectProblem refused("cannot take", 3);
    ride->setValueForKey(Value(), "_id");
    ride->setValueForKey(Value(order), "voice_msg");  // a record of another class
    ride->setValueForKey(Value(ValueArray{}), "status");
    // A refused value leaves the member as it was: 12 stays, and so does the voice message set
    // from the dictionary.
    EXPECT_EQ(ride->_id, 12);
    EXPECT_TRUE(ride->voice_msg);
    EXPECT_EQ(ride->status, "");
    EXPECT_TRUE(logs->contains("Ride._id cannot take"));
    EXPECT_TRUE(logs->contains("Ride.voice_msg cannot take"));
    EXPECT_TRUE(logs->contains("Ride.status cannot take"));

    // Keys that are no field go to the class tables as for any object.
    kelotest::ExpectProblem unknown("not key value coding-compliant for the key no_such_key");
    ride->setValueForKey(Value(1), "no_such_key");
    EXPECT_TRUE(logs->contains("no_such_key"));
    // Refusals and unknown keys are warnings and do not reach a more severe level.
    for (const auto& m : logs->messages()) EXPECT_EQ(m.level, platform::log::Level::Warn);
}

TEST(JSONModel, SchemaLists) {
    const auto& entries = Ride::schema().entries();
    // Asserted because entry 0 is read next. The number has to follow each field added to or taken
    // from Ride.
    ASSERT_EQ(entries.size(), 14u);
    EXPECT_EQ(entries[0].field.property, "_id");
    EXPECT_EQ(entries[0].key, "id");
    EXPECT_EQ(entries[0].field.kind, platform::model::FieldKind::Integer);
    EXPECT_EQ(Ride::schema().entryForProperty("from_poi")->field.kind, platform::model::FieldKind::Record);
    EXPECT_EQ(Ride::schema().entryForProperty("order_list")->field.kind, platform::model::FieldKind::Array);
    EXPECT_FALSE(Ride::schema().entryForProperty("no_such_property"));
    // Records and arrays of records name the table of their class; other fields none.
    struct Nested {
        const char* property;
        const platform::model::ModelSchema* schema;
    };
    // The schemas are compared by address, which works because schema() hands out the same table
    // on each call for a class.
    const Nested nested[] = {{"from_poi", &Point::schema()}, {"order_list", &Order::schema()},
                             {"voice_msg", &VoiceMsg::schema()}, {"tags", nullptr},
                             {"photos", nullptr},                 {"raw", nullptr},
                             {"remark", nullptr},                 {"_id", nullptr}};
    for (const auto& n : nested) {
        SCOPED_TRACE(n.property);
        // The entry holds a function that yields the schema, not the schema itself, and it is
        // empty for fields without records, so it is tested before the call.
        auto make = Ride::schema().entryForProperty(n.property)->field.recordSchema;
        EXPECT_EQ(make ? &make() : nullptr, n.schema);
    }
    // The table of Comment refers to itself here, which works because the nested schema is fetched
    // on request.
    EXPECT_EQ(&Comment::schema().entryForProperty("replies")->field.recordSchema(), &Comment::schema());
    // The required mark looks the same in the table whether it came from propertyIsOptional, as
    // for url, or from required() on the field, as for info.
    EXPECT_TRUE(VoiceMsg::schema().entryForProperty("url")->required);
    EXPECT_FALSE(Wrapper::schema().entryForProperty("code")->required);
    EXPECT_TRUE(Wrapper::schema().entryForProperty("info")->required);
    // The virtual accessor answers for the dynamic class.
    std::shared_ptr<JSONModel> base = std::make_shared<DetailedRide>();
    // Called through a base pointer, the accessor still has to return the very table of the
    // subclass, not that of Ride or an equal copy.
    EXPECT_EQ(&base->modelSchema(), &DetailedRide::schema());
    EXPECT_EQ(base->modelSchema().className(), "DetailedRide");
}

// Every mapping runs the record's own check: at the top, nested, in arrays, from text and from
// an archive; a holder refuses itself only when it asks to.
TEST(JSONModel, EveryMappingRunsTheRecordsCheck) {
    NSErrorPtr error;
    EXPECT_TRUE(Fare::fromDictionary(J(R"({"yuan": 12.5})"), &error));
    EXPECT_FALSE(error);
    // Nothing is missing here and -1 fits the member, so it is validate that refuses the record.
    // It is reported with the same code as a missing required value.
    EXPECT_EQ(Fare::fromDictionary(J(R"({"yuan": -1})"), &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), JSONModelErrorDomain);
    EXPECT_EQ(error->code(), JSONModelErrorInvalidData);
    EXPECT_EQ(Fare::fromDictionary(J(R"({"yuan": 1e300})")), nullptr) << "what the float member saturates";
    EXPECT_EQ(Fare::fromJSONString(R"({"yuan": -1})"), nullptr);
    EXPECT_EQ(Fare::arrayOfModelsFromDictionaries(J(R"([{"yuan": 1}, {"yuan": -1}, {"yuan": 2}])")).size(), 2u);

    auto trip = Trip::fromDictionary(J(R"({"name": "t", "fare": {"yuan": -1}, "fares": [{"yuan": 1}, {"yuan": -2}, {"yuan": 3}]})"));
    ASSERT_TRUE(trip);
    EXPECT_EQ(trip->name, "t");
    // The refused fare leaves its field nil and the trip is kept, since Trip has no check that
    // asks for more.
    EXPECT_EQ(trip->fare, nullptr);
    ASSERT_EQ(trip->fares.size(), 2u);
    // The third fare has moved to position 1 after the refused one was left out.
    EXPECT_EQ(trip->fares[1]->yuan, 3.0f);

    struct Case {
        const char* text;
        bool maps;
    };
    // Only a fare given as an object and then refused brings the holder down. A missing key, a
    // null or a text does not count as a fare given, so those trips are kept.
    for (const Case& c : {Case{R"({"fare": {"yuan": -1}})", false}, Case{R"({"fare": {"yuan": 1}})", true},
                          Case{R"({"name": "no fare"})", true}, Case{R"({"fare": null})", true},
                          Case{R"({"fare": "a text is no fare given"})", true}}) {
        EXPECT_EQ(PaidTrip::fromJSONString(c.text) != nullptr, c.maps) << c.text;
    }

    // An archive is read back through the same check.
    platform::model::registerModelClass<Fare>();
    auto fare = Fare::fromDictionary(J(R"({"yuan": 5})"));
    ASSERT_TRUE(fare);
    // Assigning to the member runs no check, so the archive is written with -5 in it. The check
    // meets the figure on reading and the result is nil.
    fare->yuan = -5;  // as an older build may have kept it
    EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(Value(fare))).isNil());
}

}  // namespace
