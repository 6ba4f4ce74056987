/*
 * Tests reading and writing properties by key on a few small classes. One order class covers the
 * property kinds (numbers, text, enum, optional, objects, containers), and its subclass adds one
 * key and shadows another. Further classes answer reads themselves, take any key, or are not
 * registered. A long table drives the conversions, and the other tests cover unknown, read-only,
 * disallowed and inherited keys. Refusals are logged and not thrown, so most tests create a
 * ProblemLog first and then compare both the object and the logged lines.
 */
#include "platform/foundation/base/KeyValueCoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "tests/support/ExpectProblem.h"

namespace {

enum class Role { Passenger = 1, Driver = 2 };

// The plain numbers start at -1 and the texts at "unset", values that no accepted row of the
// conversion table produces. A write that did nothing therefore cannot pass for a conversion to 0
// or to empty text.
class KvcOrder : public NSObject {
public:
    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    Role role() const { return role_; }
    void setRole(Role role) { role_ = role; }
    const std::string& shortAddress() const { return shortAddress_; }
    void setShortAddress(const std::string& text) { shortAddress_ = text; }
    // Has no setter and is registered as read-only, so it serves to test refused writes.
    std::int64_t orderCount() const { return 42; }

    std::int64_t rid = -1;
    double latitude = -1;
    float fee = -1;
    bool ignoreRole = false;
    std::optional<std::string> note = "unset";
    // Starts with an object so that writing nil makes a visible change.
    std::shared_ptr<NSObject> source = alloc<NSObject>();
    std::weak_ptr<NSObject> delegate;
    ValueDictionary info{{"k", Value(1)}};

private:
    int type_ = -1;
    Role role_ = Role::Passenger;
    std::string shortAddress_ = "unset";
};

KELO_CLASS(KvcOrder) {
    // A key can be backed by a getter and setter pair or directly by a field. It is a string of
    // its own and need not match the C++ name, as short_address shows.
    cls.property("type", &Self::type, &Self::setType);
    cls.property("role", &Self::role, &Self::setRole);
    cls.property("short_address", &Self::shortAddress, &Self::setShortAddress);
    cls.property("rid", &Self::rid);
    cls.property("latitude", &Self::latitude);
    cls.property("fee", &Self::fee);
    cls.property("ignoreRole", &Self::ignoreRole);
    cls.property("note", &Self::note);
    cls.property("source", &Self::source);
    cls.property("delegate", &Self::delegate);
    cls.property("info", &Self::info);
    cls.readonly("orderCount", &Self::orderCount);
}

// A subclass declares only what it adds or changes.
class KvcCarpoolOrder : public KvcOrder {
public:
    std::string seats = "1";
};

KELO_CLASS(KvcCarpoolOrder) {
    cls.property("seats", &Self::seats);
    // Shadows the base's writable key. Lookup stops at this declaration, so on a carpool order the
    // key reads with the prefix and cannot be written by key.
    cls.readonly("short_address", [](const Self& self) { return "carpool: " + self.shortAddress(); });
}

// A class that answers reads from its own data instead of its properties.
class KvcHomeInfo : public NSObject {
public:
    ValueDictionary last;
    // Replaces the lookup of declared properties altogether. Null and empty text both read as nil,
    // and a missing key is not logged as unknown.
    Value valueForKey(std::string_view key) const override {
        const Value& v = last[key];
        if (v.isNull() || (v.isString() && v.string()->empty())) return Value();
        return v;
    }
};

KELO_CLASS(KvcHomeInfo) {}

// Takes any key, as animations do.
class KvcAnimation : public NSObject {};

KELO_CLASS(KvcAnimation) {
    cls.storeUndefinedKeys();
}

// Has no KELO_CLASS entry, so the lookup finds no class and therefore no keys.
class KvcUndeclared : public NSObject {};

// Collects the problems the layer reports during a test.
class ProblemLog {
public:
    ProblemLog() {
        // The handler keeps a pointer to this object, so a log must stay where it was created
        // until its destructor puts the previous handler back.
        previous_ = platform::setProblemHandler([this](std::string_view text) { lines.emplace_back(text); });
    }
    ~ProblemLog() { platform::setProblemHandler(previous_); }
    std::vector<std::string> lines;

private:
    platform::ProblemHandler previous_;
    // The tests check the lines themselves.
    kelotest::ExpectProblem declared_{"", kelotest::ExpectProblem::kAnyNumber};
};

// One write and what should come of it. For a refused row the test compares with the value it read
// before the write and does not look at expected.
struct ConversionCase {
    const char* key;
    Value input;
    Value expected;  // what valueForKey reads back
    bool refused;    // the set is ignored and logged; expected is then the value before
};

// Adds the type number to failure messages, so that values which print alike, such as a text and a
// number, can still be told apart.
std::string show(const Value& v) {
    return v.description() + " (type " + std::to_string(static_cast<int>(v.type())) + ")";
}

TEST(KeyValueCoding, ConvertsValuesByNSStringRules) {
    // The delegate property holds only a weak reference, so something else has to own this object
    // until it is read back.
    auto source = alloc<NSObject>();
    const ValueDictionary dictionary{{"a", Value("b")}};
    // The text "99999999999" is above 2147483647, so type stops at that limit, while the 64-bit
    // rid keeps 12345678901 whole. "9.99" gives 9 because integer reading stops at the point, and
    // the double 3.9 is cut to 3, not rounded to 4. Text without a leading number gives 0 and is
    // accepted, whereas nil, null and lists are refused by type. For short_address, nil and null
    // are accepted and leave empty text.
    const std::vector<ConversionCase> cases = {
        // int: the leading integer, saturated at 32 bits
        {"type", Value("12abc"), Value(12), false},
        {"type", Value("9.99"), Value(9), false},
        {"type", Value("  -7"), Value(-7), false},
        {"type", Value("abc"), Value(0), false},
        {"type", Value("99999999999"), Value(std::numeric_limits<std::int32_t>::max()), false},
        {"type", Value(3.9), Value(3), false},
        {"type", Value(true), Value(1), false},
        {"type", Value(), Value(-1), true},
        {"type", Value::null(), Value(-1), true},
        {"type", Value(ValueArray{Value("1"), Value("2")}), Value(-1), true},
        // 64-bit integers keep their range
        {"rid", Value("12345678901"), Value(std::int64_t{12345678901}), false},
        {"rid", Value("-42 km"), Value(-42), false},
        // floating point
        {"latitude", Value("39.9042"), Value(39.9042), false},
        {"latitude", Value("1.5e3x"), Value(1500.0), false},
        {"latitude", Value(7), Value(7.0), false},
        {"latitude", Value("north"), Value(0.0), false},
        {"fee", Value("12.5"), Value(12.5), false},
        // bool: YES/true/non-zero digits
        {"ignoreRole", Value("YES"), Value(true), false},
        {"ignoreRole", Value("true"), Value(true), false},
        {"ignoreRole", Value("1"), Value(true), false},
        {"ignoreRole", Value("007"), Value(true), false},
        {"ignoreRole", Value("NO"), Value(false), false},
        {"ignoreRole", Value("0"), Value(false), false},
        {"ignoreRole", Value(""), Value(false), false},
        {"ignoreRole", Value(2), Value(true), false},
        {"ignoreRole", Value(NSDate()), Value(false), true},
        // enums read their underlying integer
        {"role", Value("2"), Value(2), false},
        // text: numbers as NSNumber prints them; nothing gives empty text
        {"short_address", Value(42), Value("42"), false},
        {"short_address", Value(1.5), Value("1.5"), false},
        {"short_address", Value(true), Value("1"), false},
        {"short_address", Value(), Value(""), false},
        {"short_address", Value::null(), Value(""), false},
        {"short_address", Value(ValueArray{Value("a")}), Value("unset"), true},
        // an optional text can be nil
        {"note", Value(), Value(), false},
        {"note", Value(8), Value("8"), false},
        // objects: only objects, or nothing
        {"source", Value(source), Value(source), false},
        {"source", Value(), Value(), false},
        {"source", Value("text"), Value(), true},
        {"delegate", Value(source), Value(source), false},
        // containers: only their own kind
        {"info", Value(dictionary), Value(dictionary), false},
        {"info", Value("{}"), Value(ValueDictionary{{"k", Value(1)}}), true},
        {"info", Value::null(), Value(ValueDictionary{}), false},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + show(c.input));
        // A new log and a new order for each row keep one row's problems and values from reaching
        // the next.
        ProblemLog log;
        auto order = alloc<KvcOrder>();
        // Read first, because a refused write must leave exactly this value behind.
        Value before = order->valueForKey(c.key);
        order->setValueForKey(c.input, c.key);
        Value after = order->valueForKey(c.key);
        if (c.refused) {
            EXPECT_EQ(after, before) << show(after);
            ASSERT_EQ(log.lines.size(), 1u);
            // Only the key is looked for here. Other tests check the full wording.
            EXPECT_NE(log.lines[0].find(c.key), std::string::npos) << log.lines[0];
        } else {
            EXPECT_EQ(after, c.expected) << show(after);
            // Checked besides equality, so that 7 written to latitude must come back as a double
            // and not as an integer, however the comparison treats mixed number types.
            EXPECT_EQ(after.type(), c.expected.type()) << show(after);
            EXPECT_TRUE(log.lines.empty());
        }
    }
}

TEST(KeyValueCoding, UnknownAndReadOnlyKeysAreIgnoredAndLogged) {
    ProblemLog log;
    auto order = alloc<KvcOrder>();
    order->setValueForKey(Value("1"), "nosuch");
    EXPECT_TRUE(order->valueForKey("nosuch").isNil());
    order->setValueForKey(Value(7), "orderCount");
    EXPECT_EQ(order->valueForKey("orderCount"), Value(42));
    // The three lines come from writing nosuch, reading nosuch and writing orderCount. Reading
    // orderCount is allowed and adds none.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "KvcOrder is not key value coding-compliant for the key nosuch.");
    EXPECT_EQ(log.lines[1], "KvcOrder is not key value coding-compliant for the key nosuch.");
    EXPECT_EQ(log.lines[2], "KvcOrder.orderCount is read-only.");

    // A class nobody declared has no keys at all.
    auto undeclared = alloc<KvcUndeclared>();
    undeclared->setValueForKey(Value(1), "type");
    EXPECT_TRUE(undeclared->valueForKey("type").isNil());
    // One more line for the write and one for the read bring the count from 3 to 5.
    EXPECT_EQ(log.lines.size(), 5u);
    EXPECT_FALSE(platform::hasProperty(*undeclared, "type"));
}

TEST(KeyValueCoding, OutsideInputSetsOnlyAllowedKeys) {
    ProblemLog log;
    auto order = alloc<KvcOrder>();
    // As a URL's query arrives: every value is text, a repeated key a list of texts.
    ValueDictionary query{{"type", Value("3")},
                          {"rid", Value("99")},
                          {"short_address", Value("Dongcheng")},
                          {"latitude", Value(ValueArray{Value("1"), Value("2")})},
                          {"fromType", Value("push")}};
    // The list and the declarations differ on purpose: rid is declared but not allowed, and
    // fromType is allowed but not declared. Each is stopped at a different stage and logged with a
    // different message.
    platform::KeyAllowList allowed{"type", "short_address", "latitude", "fromType"};
    // Of the five entries only rid is turned away, which leaves 4. The result counts allowed keys
    // and not successful writes, so latitude and fromType are included although neither changes
    // the order.
    EXPECT_EQ(platform::setValuesForAllowedKeys(*order, query, allowed), 4u);
    EXPECT_EQ(order->type(), 3);
    EXPECT_EQ(order->shortAddress(), "Dongcheng");
    EXPECT_EQ(order->rid, -1);          // not allowed
    EXPECT_EQ(order->latitude, -1.0);   // a list fits no number
    // The lines follow the order of the query: rid, latitude, fromType. The two keys that were
    // stored add nothing.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "KvcOrder: the key rid may not be set from outside input.");
    EXPECT_EQ(log.lines[1], "KvcOrder.latitude cannot take a array value.");
    EXPECT_EQ(log.lines[2], "KvcOrder is not key value coding-compliant for the key fromType.");
}

TEST(KeyValueCoding, SubclassesInheritAndShadowDeclaredKeys) {
    auto order = alloc<KvcCarpoolOrder>();
    EXPECT_TRUE(platform::hasProperty(*order, "type"));
    EXPECT_TRUE(platform::hasProperty(*order, "seats"));
    // The key is declared only by the base class, yet it is found and converted through the
    // subclass object.
    order->setValueForKey(Value("5"), "type");
    order->setValueForKey(Value(3), "seats");
    EXPECT_EQ(order->type(), 5);
    EXPECT_EQ(order->seats, "3");
    // Uses the C++ setter because the subclass makes this key read-only for access by key.
    order->setShortAddress("Chaoyang");
    EXPECT_EQ(order->valueForKey("short_address"), Value("carpool: Chaoyang"));
    // The subclass's own keys come first, each key once.
    std::vector<std::string> keys = platform::keysOf(*order);
    // Stops the test here if the list is too short, since the next lines index into it.
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "seats");
    EXPECT_EQ(keys[1], "short_address");
    // Both classes declare this key, so a plain concatenation of their keys would give 2.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "short_address"), 1);
    // The base class is unaffected by the subclass's declarations.
    EXPECT_FALSE(platform::hasProperty(*alloc<KvcOrder>(), "seats"));
}

TEST(KeyValueCoding, ClassesMayAnswerReadsThemselves) {
    ProblemLog log;
    auto info = alloc<KvcHomeInfo>();
    info->last = ValueDictionary{{"driver_allVerified", Value(3)}, {"drivers_count", Value("")},
                                 {"driver_complaint", Value::null()}};
    // Reading through a pointer to the base shows that the override is reached by virtual
    // dispatch, as it would be from code that knows only NSObject.
    std::shared_ptr<NSObject> asObject = info;
    EXPECT_EQ(asObject->valueForKey("driver_allVerified"), Value(3));
    EXPECT_TRUE(asObject->valueForKey("drivers_count").isNil());
    EXPECT_TRUE(asObject->valueForKey("driver_complaint").isNil());
    EXPECT_TRUE(asObject->valueForKey("missing").isNil());
    // The class declares no keys, so the inherited lookup would have logged each of the four
    // reads. An empty log proves that the override answered them.
    EXPECT_TRUE(log.lines.empty());
}

TEST(KeyValueCoding, ClassesThatTakeAnyKeyKeepIt) {
    ProblemLog log;
    auto animation = alloc<KvcAnimation>();
    animation->setValueForKey(Value(7), "tag");
    // No property named tag is declared, so the value comes back from the object's associated
    // values.
    EXPECT_EQ(animation->valueForKey("tag"), Value(7));
    EXPECT_TRUE(animation->valueForKey("other").isNil());
    // Writing nil makes the key read as it did before it was first set.
    animation->setValueForKey(Value(), "tag");
    EXPECT_TRUE(animation->valueForKey("tag").isNil());
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
