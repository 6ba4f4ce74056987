// The reply records of registration and of a check-code request.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/UserSimpleEntity.h"
#include "shell/session/KLUserRegister.h"
#include "shell/session/SendCodeResponse.h"
#include "tests/support/PlatformTest.h"

namespace {

class ReplyModels : public kelotest::PlatformTest {};

// Shows how forgiving the parsing is: the text "12" reads as code 12 and the number 5 as message
// "5", while a missing, null or unusable value leaves the default. Only a reply that is no object
// fails as a whole.
TEST_F(ReplyModels, UserRegister) {
    struct Case {
        const char* name;
        const char* json;
        // False means that fromJSONString returns null, not a record of defaults.
        bool reads;
        std::int32_t code;
        std::string message;
        const char* userCid;  // nullptr: no user
    };
    const Case cases[] = {
        {"success", R"({"code":0,"message":"注册成功","userinfo":{"cid":"1001","token":"t1","name":"小可","gender":1}})",
         true, 0, "注册成功", "1001"},
        {"refusal", R"({"code":201,"message":"验证码错误"})", true, 201, "验证码错误", nullptr},
        {"code as text, message as number", R"({"code":"12","message":5})", true, 12, "5", nullptr},
        {"a numeric cid", R"({"userinfo":{"cid":1001}})", true, 0, "", "1001"},
        {"nothing: every field is optional", "{}", true, 0, "", nullptr},
        {"nulls", R"({"code":null,"message":null,"userinfo":null})", true, 0, "", nullptr},
        {"a user that is no record", R"({"code":0,"userinfo":"1001"})", true, 0, "", nullptr},
        {"a code that is no number", R"({"code":{},"message":"x"})", true, 0, "x", nullptr},
        {"a list", "[]", false, 0, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = KLUserRegister::fromJSONString(c.json);
        // ASSERT leaves the whole test at the first mismatch, so later rows do not run after it.
        ASSERT_EQ(reply != nullptr, c.reads);
        if (!reply) continue;
        EXPECT_EQ(reply->code, c.code);
        EXPECT_EQ(reply->message, c.message);
        // Must be an ASSERT, since the cid is read through this pointer just below.
        ASSERT_EQ(reply->userinfo != nullptr, c.userCid != nullptr);
        if (c.userCid) {
            EXPECT_EQ(reply->userinfo->cid, c.userCid);
        }
    }

    // Relies on the success row staying first in the table; its gender 1 is what makes isMale
    // true.
    auto success = KLUserRegister::fromJSONString(cases[0].json);
    ASSERT_TRUE(success);
    EXPECT_EQ(success->userinfo->token, "t1");
    EXPECT_EQ(success->userinfo->name, "小可");
    EXPECT_TRUE(success->userinfo->isMale());
    const Json written = success->toDictionary();
    EXPECT_EQ(written["code"], 0);
    EXPECT_EQ(written["message"], "注册成功");
    EXPECT_EQ(written["userinfo"]["cid"], "1001");
}

// The JSON key is the lowercase "checkcode", unlike the field checkCode, and one row pins that
// difference.
TEST_F(ReplyModels, SendCodeResponse) {
    struct Case {
        const char* name;
        const char* json;
        bool reads;
        // Held as text so that a code such as "012345" keeps its leading zero.
        std::string checkCode;
    };
    const Case cases[] = {
        {"the code", R"({"code":0,"checkcode":"123456"})", true, "123456"},
        {"a numeric code", R"({"checkcode":123456})", true, "123456"},
        {"a leading zero kept", R"({"checkcode":"012345"})", true, "012345"},
        {"the property's own name is not the key", R"({"checkCode":"123456"})", true, ""},
        {"nothing: the field is optional", "{}", true, ""},
        {"null", R"({"checkcode":null})", true, ""},
        {"a code that is no text", R"({"checkcode":{"v":1}})", true, ""},
        {"no object", R"("123456")", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = SendCodeResponse::fromJSONString(c.json);
        ASSERT_EQ(reply != nullptr, c.reads);
        if (reply) {
            EXPECT_EQ(reply->checkCode, c.checkCode);
        }
    }

    auto reply = SendCodeResponse::fromJSONString(cases[0].json);
    ASSERT_TRUE(reply);
    // Compares the whole object, so the "code" of the parsed reply must not reappear in the
    // written one.
    EXPECT_EQ(reply->toDictionary(), Json::parse(R"({"checkcode":"123456"})"));
}

}  // namespace
