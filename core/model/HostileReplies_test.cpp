// Replies a broken or hostile server could send, given to every record class: each maps to
// its defined result (no record and an error, or a record with the unusable fields empty),
// never a crash.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/model/RideDriverReviewEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "platform/foundation/values/JsonValue.h"
#include "tests/support/ModelSamples.h"
#include "tests/support/PlatformTest.h"

namespace {

using platform::model::FieldKind;

class HostileReplies : public kelotest::PlatformTest {};

bool hasRequiredField(const JSONModel& record) {
    for (const auto& entry : record.modelSchema().entries())
        if (entry.required) return true;
    return false;
}

// What the class makes of an empty object: every optional field empty.
Json emptyForm(const std::string& name) {
    auto record = kelotest::makeModel(name);
    record->initWithDictionary(Json::object());
    return record->toDictionary();
}

// Whether the class's own check (its amounts, say) refuses the reply.
bool refusedByItsCheck(const std::string& name, const Json& reply) {
    return !kelotest::makeModel(name)->validate(reply);
}

// A reply whose fields cannot be used reads like an empty object, or fails when the class
// has required fields or its own check refuses what it holds.
void expectLikeEmpty(const std::string& name, const Json& reply) {
    auto record = kelotest::makeModel(name);
    NSErrorPtr error;
    bool parsed = record->initWithDictionary(reply, &error);
    if (hasRequiredField(*record) || refusedByItsCheck(name, reply)) {
        EXPECT_FALSE(parsed);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), JSONModelErrorInvalidData);
    } else {
        ASSERT_TRUE(parsed);
        EXPECT_EQ(record->toDictionary(), emptyForm(name));
    }
}

TEST_F(HostileReplies, TextThatIsNoObjectGivesNoRecord) {
    struct Case {
        std::string text;
        long code;
    };
    const Case cases[] = {
        {"", JSONModelErrorBadJSON},
        {"{", JSONModelErrorBadJSON},
        {R"({"id": )", JSONModelErrorBadJSON},
        {"\xff\xfe", JSONModelErrorBadJSON},
        {"{\"status\": \"\xc3\x28\"}", JSONModelErrorBadJSON},  // ill-formed UTF-8 in a text
        {"{\"a\": 1} trailing", JSONModelErrorBadJSON},
        {"null", JSONModelErrorNilInput},
        {"[]", JSONModelErrorInvalidData},
        {"[{}]", JSONModelErrorInvalidData},
        {"1", JSONModelErrorInvalidData},
        {"\"text\"", JSONModelErrorInvalidData},
        {"true", JSONModelErrorInvalidData},
    };
    for (const auto& name : kelotest::modelClassNames()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(name + " " + c.text);
            auto record = kelotest::makeModel(name);
            NSErrorPtr error;
            EXPECT_FALSE(record->initWithString(c.text, &error));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->domain(), JSONModelErrorDomain);
            EXPECT_EQ(error->code(), c.code);
        }
    }
}

TEST_F(HostileReplies, WrongKindsAndNullsLeaveFieldsEmpty) {
    for (const auto& name : kelotest::modelClassNames()) {
        SCOPED_TRACE(name);
        const auto& schema = kelotest::makeModel(name)->modelSchema();
        {
            SCOPED_TRACE("mistyped");
            expectLikeEmpty(name, kelotest::mistypedJson(schema));
        }
        {
            SCOPED_TRACE("nulls");
            expectLikeEmpty(name, kelotest::uniformJson(schema, nullptr));
        }
        {
            // Deep arrays where texts, numbers or records are expected; the parser allows them.
            SCOPED_TRACE("nesting");
            Json deep = Json::array();
            for (int i = 0; i < 300; ++i) deep = Json::array({deep});
            Json reply = kelotest::uniformJson(schema, deep);
            for (const auto& entry : schema.entries())
                if (entry.field.kind == FieldKind::Array) reply[entry.key] = Json::object();
            expectLikeEmpty(name, reply);
        }
    }
}

// Numbers beyond every type's range saturate, texts of any length stay whole, and whatever
// was read writes back to a reply that reads the same again.
TEST_F(HostileReplies, ExtremeValuesStayDefined) {
    const Json values[] = {
        1e308,
        -1e308,
        18446744073709551615ULL,
        std::numeric_limits<std::int64_t>::min(),
        "1" + std::string(400, '9'),
        "-1e999",
        "nan",
        "inf",
        4.9e-324,
        std::string(1 << 16, 'x'),
        "\xe5\x8f\xaf\xe6\xb4\x9b\x00\x01",
        Json::object({{"", nullptr}}),
    };
    for (const auto& name : kelotest::modelClassNames()) {
        for (const auto& value : values) {
            SCOPED_TRACE(name + " " + value.dump().substr(0, 40));
            auto record = kelotest::makeModel(name);
            const Json reply = kelotest::uniformJson(record->modelSchema(), value);
            if (!record->initWithDictionary(reply)) {
                EXPECT_TRUE(hasRequiredField(*record) || refusedByItsCheck(name, reply));
                continue;
            }
            const Json written = record->toDictionary();
            for (const auto& entry : record->modelSchema().entries()) {
                const auto kind = entry.field.kind;
                if ((kind != FieldKind::Integer && kind != FieldKind::Real) || !written.contains(entry.key)) continue;
                ASSERT_TRUE(written[entry.key].is_number()) << entry.key;
                EXPECT_TRUE(std::isfinite(written[entry.key].get<double>())) << entry.key;
            }
            auto again = kelotest::makeModel(name);
            ASSERT_TRUE(again->initWithString(platform::jsonString(written)));
            EXPECT_EQ(again->toDictionary(), written);
        }
    }
}

// A record that nests its own kind (a user, its latest rating, that rating's driver, ...) reads
// as deep as the parser lets a reply go; deeper text is refused whole.
TEST_F(HostileReplies, SelfNestingRecords) {
    auto chain = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += R"({"cid": "u", "as_driver_last_review": {"score": 5, "driver_info": )";
        text += "{}";
        for (int i = 0; i < levels; ++i) text += "}}";
        return text;
    };
    auto user = UserSimpleEntity::fromJSONString(chain(200));
    ASSERT_TRUE(user);
    int depth = 0;
    for (auto u = user; u && u->as_driver_last_review; ++depth)
        u = u->as_driver_last_review->driver_info;
    EXPECT_EQ(depth, 200);

    NSErrorPtr error;
    EXPECT_FALSE(UserSimpleEntity::fromJSONString(chain(400), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), JSONModelErrorBadJSON);
}

}  // namespace
