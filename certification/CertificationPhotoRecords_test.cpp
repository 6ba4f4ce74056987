/*
 * Checks how the photo records are read from loosely typed dictionaries and from JSON texts. Car
 * photos must survive missing, null or wrongly typed values by falling back to 0 and empty text,
 * while a licence reply without its photo must yield no object.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/CarPhotoInfoEntity.h"
#include "core/model/ReplacePhotoEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class CertificationPhotoRecords : public kelotest::PlatformTest {};

TEST_F(CertificationPhotoRecords, CarPhotoFromADictionary) {
    struct Case {
        const char* name;
        Value dictionary;
        std::int32_t photoId;
        const char* url;
        std::int32_t state;
    };
    // Numeric texts convert, so "4" is read as 4, and unknown keys are ignored.
    const Case cases[] = {
        {"none", Value(), 0, "", 0},
        {"not a dictionary", Value(ValueArray{Value(1)}), 0, "", 0},
        {"numbers", Value(ValueDictionary{{"photo_id", Value(3)}, {"carPhotoUrl", Value("c.jpg")}, {"carPhotoState", Value(1)}}),
         3, "c.jpg", 1},
        {"numeric texts", Value(ValueDictionary{{"photo_id", Value("4")}, {"carPhotoState", Value("2")}}), 4, "", 2},
        {"nulls and strangers",
         Value(ValueDictionary{{"photo_id", Value::null()}, {"carPhotoState", Value(ValueArray{})},
                               {"carPhotoUrl", Value::null()}, {"other", Value(1)}}),
         0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto photo = CarPhotoInfoEntity::carinfoWithDict(c.dictionary);
        // Even an empty value or an array must give a record, never null.
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->photo_id, c.photoId);
        EXPECT_EQ(photo->carPhotoUrl, c.url);
        EXPECT_EQ(photo->carPhotoState, c.state);
    }
}

// The key "id" lands in _id, and absent texts stay empty.
TEST_F(CertificationPhotoRecords, ReplacementLicencePhoto) {
    auto photo = ReplacePhotoEntity::fromJSONString(R"({"id": 7, "photo_state": 1})");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->_id, 7);
    EXPECT_EQ(photo->photo_state, 1);
    EXPECT_EQ(photo->photo_url, "");
    EXPECT_EQ(photo->photo_info, "");

    auto reply = ReplacePhotoInfoEntity::fromJSONString(
        R"({"code": 0, "message": "ok", "photo_info": {"id": 8, "photo_type": 1, "photo_url": "dl.jpg"}})");
    ASSERT_TRUE(reply && reply->photo_info);
    EXPECT_EQ(reply->photo_info->_id, 8);
    // The reply above differs in carrying photo_info; without it parsing fails, although code and
    // message are present.
    EXPECT_FALSE(ReplacePhotoInfoEntity::fromJSONString(R"({"code": 0, "message": "ok"})"));

    auto list = CarPhotoInfoListEntity::fromJSONString(R"({"carPhotoInfos": [{"photo_id": 1}, {"photo_id": 2}]})");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->carPhotoInfos.size(), 2u);
    // The list keeps the order of the JSON, so the last entry is photo 2.
    EXPECT_EQ(list->carPhotoInfos.back()->photo_id, 2);
}

}  // namespace
