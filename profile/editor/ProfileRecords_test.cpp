/*
 * Checks how industry and style-tag records are read from JSON text, and that a tag is written
 * back under the expected keys.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/IndustryEntity.h"
#include "core/model/IndustyEntityList.h"
#include "core/model/StylishEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class ProfileRecords : public kelotest::PlatformTest {};

// The bare number 5 in the array yields no record, so three elements give two industries. An id
// may arrive as a number or as a string: 3 and "1" both end up as integers.
TEST_F(ProfileRecords, IndustriesInServerOrder) {
    auto reply = IndustyEntityList::fromJSONString(
        R"({"industries": [{"id": 3, "name": "教育"}, {"id": "1", "name": "IT", "create_time": "t"}, 5]})");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->industries.size(), 2u);
    EXPECT_EQ(reply->industries[0]->_id, 3);
    EXPECT_EQ(reply->industries[1]->_id, 1);
    EXPECT_EQ(reply->industries[1]->name, "IT");
}

TEST_F(ProfileRecords, StyleTagsRoundTrip) {
    auto list = StylishList::fromJSONString(R"({"list": [{"id": 1, "type": 2, "content": "文艺"}]})");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->list.size(), 1u);
    EXPECT_EQ(list->list[0]->_id, 1);
    EXPECT_EQ(list->list[0]->type, 2);
    // The stored form of a tag uses the key "id".
    EXPECT_EQ(list->list[0]->toJSONString(), R"({"id":1,"type":2,"content":"文艺"})");
}

}  // namespace
