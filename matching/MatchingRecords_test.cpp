// The recommended trip and the nearby match count as the server sends them: every key onto its
// field, and the recommended trip's rule that all four keys are needed.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "matching/NearByMatchCount.h"
#include "matching/RecommendEntity.h"
#include "tests/support/FieldTable.h"
#include "tests/support/PlatformTest.h"

namespace {

class MatchingRecords : public kelotest::PlatformTest {};

// Each row holds the key, its JSON text, the field and the expected value. Two rows also check a
// conversion: the gender arrives as the text "2" and is read as a number, while the trip id
// arrives as a number and is read as text.
const std::vector<kelotest::FieldRow> kRecommendRows = {
    {"avatar", R"("http://127.0.0.1/a.jpg")", "avatar", Value("http://127.0.0.1/a.jpg")},
    {"gender", R"("2")", "gender", Value(std::int64_t{2})},
    {"name", R"("小雪")", "name", Value("小雪")},
    {"tripid", "8812", "tripid", Value("8812")},
};

TEST_F(MatchingRecords, RecommendedTripReadsEveryKey) {
    RecommendEntity trip;
    kelotest::expectFieldTable(trip, kRecommendRows);
}

TEST_F(MatchingRecords, RecommendedTripNeedsAllFourKeys) {
    for (const auto& missing : kRecommendRows) {
        SCOPED_TRACE(missing.key);
        // Built anew for each key, so exactly one key is missing at a time.
        Json object = kelotest::fieldTableJson(kRecommendRows);
        object.erase(missing.key);
        EXPECT_EQ(RecommendEntity::fromDictionary(object), nullptr);
        object[missing.key] = nullptr;
        EXPECT_EQ(RecommendEntity::fromDictionary(object), nullptr) << "null counts as missing";
    }
    // The complete object is accepted, so the refusals above come from the missing key alone.
    EXPECT_NE(RecommendEntity::fromDictionary(kelotest::fieldTableJson(kRecommendRows)), nullptr);
}

TEST_F(MatchingRecords, NearbyMatchCountReadsItsCount) {
    NearByMatchCount count;
    kelotest::expectFieldTable(count, {{"count", R"("12")", "count", Value(std::int64_t{12})}});
    // Unlike the trip, an empty object still gives a record, with a count of 0.
    auto empty = NearByMatchCount::fromJSONString("{}");
    ASSERT_TRUE(empty) << "the count is optional";
    EXPECT_EQ(empty->count, 0);
}

}  // namespace
