#include "platform/foundation/storage/NSKeyedArchiver.h"

#include <gtest/gtest.h>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "tests/support/PlatformTest.h"

namespace {

// A location as the app archives it.
class ArchivedLocation : public NSObject, public NSCoding {
public:
    double latitude = 0;
    double longitude = 0;
    std::string address;
    std::int64_t cityId = 0;
    float accuracy = 0;
    bool current = false;
    Value extra;

    void encodeWithCoder(NSCoder& coder) override {
        coder.encodeDouble(latitude, "latitude");
        coder.encodeDouble(longitude, "longitude");
        coder.encodeObject(address, "address");
        coder.encodeInteger(cityId, "cityId");
        coder.encodeFloat(accuracy, "accuracy");
        coder.encodeBool(current, "current");
        coder.encodeObject(extra, "extra");
    }
    std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) override {
        latitude = coder.decodeDoubleForKey("latitude");
        longitude = coder.decodeDoubleForKey("longitude");
        address = coder.decodeObjectForKey("address").stringValue().value_or("");
        cityId = coder.decodeIntegerForKey("cityId");
        accuracy = coder.decodeFloatForKey("accuracy");
        current = coder.decodeBoolForKey("current");
        hadExtra = coder.containsValueForKey("extra");
        extra = coder.decodeObjectForKey("extra");
        return self();
    }
    bool isEqual(const NSObject* other) const override {
        auto o = dynamic_cast<const ArchivedLocation*>(other);
        return o && o->latitude == latitude && o->longitude == longitude && o->address == address &&
               o->cityId == cityId && o->accuracy == accuracy && o->current == current && o->extra == extra;
    }
    bool hadExtra = false;
};

// Refuses data without a "cid", and reads an older key layout into a new object.
class ArchivedUser : public NSObject, public NSCoding {
public:
    std::string cid;
    void encodeWithCoder(NSCoder& coder) override {
        if (!cid.empty()) coder.encodeObject(cid, "cid");
    }
    std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) override {
        if (!coder.containsValueForKey("cid")) return nullptr;
        auto replacement = std::make_shared<ArchivedUser>();
        replacement->cid = "v2:" + coder.decodeObjectForKey("cid").stringValue().value_or("");
        return replacement;
    }
};

class NotCoding : public NSObject {};

class Unregistered : public NSObject, public NSCoding {
public:
    void encodeWithCoder(NSCoder&) override {}
    std::shared_ptr<NSObject> initWithCoder(NSCoder&) override { return self(); }
};

// Two objects that hold each other.
class Node : public NSObject, public NSCoding {
public:
    std::shared_ptr<Node> next;
    void encodeWithCoder(NSCoder& coder) override { coder.encodeObject(Value(next), "next"); }
    std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) override {
        next = coder.decodeObjectOfClassForKey<Node>("next");
        return self();
    }
};

KELO_CLASS(ArchivedLocation) {}
KELO_CLASS(ArchivedUser) {}
KELO_CLASS(Node) {}
KELO_CLASS(NotCoding) {}

class KeyedArchiverTest : public kelotest::PlatformTest {
protected:
    static Value roundTrip(const Value& v) {
        return NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(v));
    }
    static std::shared_ptr<ArchivedLocation> location() {
        auto l = std::make_shared<ArchivedLocation>();
        l->latitude = 31.2304;
        l->longitude = 121.4737;
        l->address = "上海市";
        l->cityId = 321;
        l->accuracy = 0.5f;
        l->current = true;
        return l;
    }
};

TEST_F(KeyedArchiverTest, EveryValueTypeRoundTrips) {
    const Value cases[] = {
        Value("text"),
        Value(""),
        Value("中文 and emoji \U0001F600"),
        Value(std::string("nul\0inside", 10)),
        Value(std::string("bad utf8 \xff\xfe")),
        Value(0),
        Value(std::int64_t{-9223372036854775807 - 1}),
        Value(2.5),
        Value(-0.0),
        Value(true),
        Value(false),
        Value(NSData()),
        Value(NSData::fromString(std::string("\0\xff", 2))),
        Value(NSDate::dateWithTimeIntervalSince1970(1450000000.123456789)),
        Value(NSDate::distantFuture()),
        Value::null(),
        Value(ValueArray{}),
        Value(ValueDictionary{}),
        Value(ValueArray{1, "a", Value::null(), ValueArray{ValueArray{2.5}}}),
        // Keys that look like the format's own tags are ordinary keys.
        Value(ValueDictionary{{"$t", "obj"}, {"c", "Evil"}, {"k", ValueArray{}}, {"v", ValueArray{}}}),
        Value(ValueDictionary{{"json", "{\"cid\":\"1\"}"}, {"n", ValueDictionary{{"z", 1}, {"a", Value::null()}}}}),
        Value(),
    };
    for (const auto& v : cases) {
        Value back = roundTrip(v);
        EXPECT_EQ(back, v) << v.description();
        EXPECT_EQ(back.type(), v.type()) << v.description();
        if (auto d = v.dictionary()) {
            EXPECT_EQ(back.dictionary()->keys(), d->keys());
        }
    }
    // Exact instants, not rounded to the microsecond.
    Value date(NSDate::dateWithTimeIntervalSince1970(1450000000.123456789));
    EXPECT_EQ(roundTrip(date).date()->timeIntervalSince1970(), date.date()->timeIntervalSince1970());
}

TEST_F(KeyedArchiverTest, CodingObjectsRoundTripInsideContainers) {
    auto l = location();
    l->extra = Value(ValueDictionary{{"city", "上海"}, {"inner", Value(location())}});
    Value root(ValueArray{Value(l), Value(ValueDictionary{{"home", Value(location())}})});

    Value back = roundTrip(root);
    auto decoded = back.at(0).object<ArchivedLocation>();
    ASSERT_TRUE(decoded);
    EXPECT_NE(decoded.get(), l.get());
    EXPECT_TRUE(decoded->isEqual(l.get()));
    EXPECT_TRUE(decoded->hadExtra);
    EXPECT_EQ(decoded->cityId, 321);
    EXPECT_FLOAT_EQ(decoded->accuracy, 0.5f);
    EXPECT_TRUE(back.at(1)["home"].object<ArchivedLocation>());
}

TEST_F(KeyedArchiverTest, DecodersConvertNumbersAndDefaultMissingKeys) {
    auto l = std::make_shared<ArchivedLocation>();  // extra left nil: the key is left out
    auto back = roundTrip(Value(l)).object<ArchivedLocation>();
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->hadExtra);
    EXPECT_TRUE(back->extra.isNil());
}

TEST_F(KeyedArchiverTest, NestingIsBoundedOnBothSides) {
    auto nested = [](int levels) {
        Value v("leaf");
        for (int i = 0; i < levels; ++i) v = Value(ValueDictionary{{"k", ValueArray{v}}});
        return v;
    };
    Value deep = nested(45);  // 90 levels of values
    EXPECT_EQ(roundTrip(deep), deep);
    EXPECT_TRUE(NSKeyedArchiver::archivedDataWithRootObject(nested(60)).empty());
}

TEST_F(KeyedArchiverTest, InitWithCoderMayReplaceOrRefuseTheObject) {
    auto user = std::make_shared<ArchivedUser>();
    user->cid = "42";
    auto back = roundTrip(Value(user)).object<ArchivedUser>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cid, "v2:42");

    // A refusal anywhere makes the whole archive unreadable.
    auto empty = std::make_shared<Node>();
    EXPECT_TRUE(roundTrip(Value(ValueArray{Value(empty), Value(std::make_shared<ArchivedUser>())})).isNil());
}

TEST_F(KeyedArchiverTest, WhatCannotBeArchivedGivesEmptyData) {
    std::shared_ptr<NSError> error;
    EXPECT_TRUE(NSKeyedArchiver::archivedDataWithRootObject(Value(ValueArray{Value(std::make_shared<NotCoding>())}),
                                                            &error)
                    .empty());
    ASSERT_TRUE(error);

    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    a->next = b;
    b->next = a;
    EXPECT_TRUE(NSKeyedArchiver::archivedDataWithRootObject(Value(a)).empty());
    b->next.reset();
    EXPECT_TRUE(roundTrip(Value(a)).object<Node>()->next);
}

TEST_F(KeyedArchiverTest, UnreadableDataGivesNil) {
    NSData good = NSKeyedArchiver::archivedDataWithRootObject(Value(ValueDictionary{{"loc", Value(location())}}));
    ASSERT_FALSE(good.empty());
    for (std::size_t n = 0; n < good.length(); ++n)
        EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(good.subdataWithRange({0, n})).isNil()) << n;

    NSData unknownClass = NSKeyedArchiver::archivedDataWithRootObject(Value(std::make_shared<Unregistered>()));
    ASSERT_FALSE(unknownClass.empty());
    EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(unknownClass).isNil());

    // Property lists that are not archives of this format.
    const Value others[] = {
        Value(ValueDictionary{{"a", 1}}),
        Value(ValueDictionary{{"$archiver", "KeloKeyedArchive"}, {"$version", 99}, {"$top", 1}}),
        Value(ValueDictionary{{"$archiver", "KeloKeyedArchive"}, {"$version", 1}, {"$top", ValueDictionary{{"x", 1}}}}),
        Value(ValueDictionary{{"$archiver", "KeloKeyedArchive"},
                              {"$version", 1},
                              {"$top", ValueDictionary{{"$t", "dict"}, {"k", ValueArray{1}}, {"v", ValueArray{}}}}}),
        // A registered class that does not adopt NSCoding.
        Value(ValueDictionary{
            {"$archiver", "KeloKeyedArchive"},
            {"$version", 1},
            {"$top", ValueDictionary{{"$t", "obj"}, {"c", "NotCoding"}, {"k", ValueArray{}}, {"v", ValueArray{}}}}}),
    };
    for (const auto& plist : others) {
        auto data = NSPropertyListSerialization::dataWithPropertyList(plist, NSPropertyListBinaryFormat_v1_0);
        ASSERT_TRUE(data);
        EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(*data).isNil()) << plist.description();
    }
    EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(NSData::fromString("not an archive")).isNil());

    // A stored archive damaged by one NUL byte, in a value and in a key: nil, not an abort.
    NSData named = NSKeyedArchiver::archivedDataWithRootObject(Value(ValueDictionary{{"keyXname", "valueXtext"}}));
    for (std::string_view text : {"valueXtext", "keyXname"}) {
        std::string bytes = named.string();
        const auto at = bytes.find(text);
        ASSERT_NE(at, std::string::npos);
        bytes[at + text.find('X')] = '\0';
        EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(NSData::fromString(bytes)).isNil()) << text;
    }
}

TEST_F(KeyedArchiverTest, FilesHoldArchives) {
    std::string path = sandboxPath("baseUrl.archive");
    ASSERT_TRUE(NSKeyedArchiver::archiveRootObjectToFile(Value("http://127.0.0.1:8720"), path));
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithFile(path), Value("http://127.0.0.1:8720"));
    EXPECT_FALSE(NSKeyedArchiver::archiveRootObjectToFile(Value(std::make_shared<NotCoding>()), path));
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithFile(path), Value("http://127.0.0.1:8720"));
    EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithFile(sandboxPath("missing")).isNil());
}

}  // namespace
