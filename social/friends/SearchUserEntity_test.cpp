// Users in the shape of a user search: every key of one user onto its field; the list's "list"
// is required, its elements read as users.

#include <gtest/gtest.h>

#include "social/friends/SearchUserEntity.h"
#include "tests/support/FieldTable.h"
#include "tests/support/PlatformTest.h"

namespace {

class SearchUserRecords : public kelotest::PlatformTest {};

TEST_F(SearchUserRecords, OneUserReadsEveryKey) {
    SearchUserEntity user;
    // The gender row feeds the quoted text "1" and expects the integer 1, so a number sent as a
    // string must still convert.
    kelotest::expectFieldTable(user, {
        {"cid", R"("u-7")", "cid", Value("u-7")},
        {"username", R"("老王")", "username", Value("老王")},
        {"gender", R"("1")", "gender", Value(std::int64_t{1})},
        {"avatar", R"("http://127.0.0.1/a.jpg")", "avatar", Value("http://127.0.0.1/a.jpg")},
        {"cartypename", R"("大众 帕萨特")", "cartypename", Value("大众 帕萨特")},
        {"carplate", R"("京A12345")", "carplate", Value("京A12345")},
    });
    EXPECT_TRUE(SearchUserEntity::fromJSONString("{}")) << "every field is optional";
}

TEST_F(SearchUserRecords, TheListNeedsItsList) {
    struct Case {
        const char* json;
        bool maps;
        // The first row has three elements but expects 2 users: the string "junk" is dropped and
        // does not fail the whole list.
        std::size_t users;
    } const cases[] = {
        {R"({"list": [{"cid": "u-1"}, "junk", {"cid": "u-2", "carplate": "京B1"}]})", true, 2},
        {R"({"list": []})", true, 0},
        {R"({"code": 0})", false, 0},
        {R"({"list": null})", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto list = DriverListEntity::fromJSONString(c.json);
        // A missing "list" and an explicit null must both give no object, while an empty array
        // maps to zero users.
        ASSERT_EQ(list != nullptr, c.maps);
        if (!list) continue;
        ASSERT_EQ(list->list.size(), c.users);
        if (c.users == 2) {
            // Index 1 is the third JSON element, so the users keep their order once the junk
            // between them is gone.
            EXPECT_EQ(list->list[1]->carplate, "京B1");
        }
    }
}

}  // namespace
