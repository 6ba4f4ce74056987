// A customer-service chat message as the server sends one: every key onto its field, "id"
// into _id.

#include <gtest/gtest.h>

#include "profile/service/CsMessageEntity.h"
#include "tests/support/FieldTable.h"
#include "tests/support/PlatformTest.h"

namespace {

class CsMessageRecord : public kelotest::PlatformTest {};

// Each row holds the JSON key, its value as raw JSON text, the field and the value expected there.
// Two rows also check conversion: msg_type arrives as the number 1 and is read as text, is_got
// arrives as the text "1" and is read as a number.
TEST_F(CsMessageRecord, EveryKeyOntoItsField) {
    CsMessageEntity message;
    // The id is 2^33 + 1, too large for 32 bits; cut to 32 bits it would read 1.
    kelotest::expectFieldTable(message, {
        {"id", "8589934593", "_id", Value(std::int64_t{8589934593})},
        {"user_cid", R"("u-1")", "user_cid", Value("u-1")},
        {"cs_id", R"("cs-9")", "cs_id", Value("cs-9")},
        {"msg_type", "1", "msg_type", Value("1")},
        {"txtMsg", R"("您好，请问有什么可以帮您？")", "txtMsg", Value("您好，请问有什么可以帮您？")},
        {"url", R"("http://127.0.0.1/v.amr")", "url", Value("http://127.0.0.1/v.amr")},
        {"image_url", R"("http://127.0.0.1/i.jpg")", "image_url", Value("http://127.0.0.1/i.jpg")},
        {"media_info", R"("{\"duration\":3}")", "media_info", Value("{\"duration\":3}")},
        {"is_got", R"("1")", "is_got", Value(std::int64_t{1})},
        {"create_time", R"("20160801083000")", "create_time", Value("20160801083000")},
    });
    // Once "id" is mapped to _id, a key spelled "_id" no longer reaches the field, which keeps its
    // default 0.
    auto bare = CsMessageEntity::fromJSONString(R"({"_id": 5})");
    ASSERT_TRUE(bare) << "every field is optional";
    EXPECT_EQ(bare->_id, 0) << "the id comes from \"id\" only";
}

}  // namespace
