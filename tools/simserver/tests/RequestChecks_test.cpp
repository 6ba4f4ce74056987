// The operator's request checks: signature, reserved parameters, client information, the
// session of "token", paths with and without their prefixes.

#include <gtest/gtest.h>
#include <httplib.h>

#include "tools/simserver/core/Router.h"
#include "tools/simserver/core/Signature.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using simserver::SignedParam;

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(SignatureTest, KnownAnswersFromTheSharedKeys) {
    // Computed apart (Python's hashlib) from the salt in resources/Info.plist.
    const ClientKeys keys = ClientKeys::fromResources();
    const std::string vkey = simserver::requestKey("uqjq_wqz", "20160727164105", keys.salt);
    EXPECT_EQ(vkey, "24EE4F2215040277C14BA581E474EDA2");
    // No parameters: the key alone is signed.
    EXPECT_EQ(simserver::computeSignature({}, vkey), "8580590cd66bd4c905f4d78cda843a8b");
    EXPECT_EQ(simserver::computeSignature({{"type", "4"}, {"mpno", "abc"}}, vkey), "2a8506fe1bc89d3ad9d6cf870f1542b4");
}

TEST(SignatureTest, LongTextsAreCutAsTheClientCutsThem) {
    const std::string han = "字";  // 3 bytes, 1 unit
    const std::string emoji = "\xF0\x9F\x98\x80";  // 4 bytes, 2 units
    struct Case {
        const char* what;
        std::string text;
        std::string signedForm;
    } cases[] = {
        {"short text whole", "abc", "abc"},
        {"exactly the limit", repeat("a", 50), repeat("a", 50)},
        {"60 Chinese characters: the first 50", repeat(han, 60), repeat(han, 50)},
        {"49 Chinese characters and an emoji: whole characters within 50 bytes", repeat(han, 49) + emoji, repeat(han, 16)},
        {"an emoji before the cut stays whole", repeat("a", 48) + emoji + "bb", repeat("a", 48) + emoji},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(simserver::signatureValue(c.text, 50), c.signedForm) << c.what;
        // The test side's client, written apart, agrees.
        EXPECT_EQ(OperatorClient::cutForSignature(c.text, 50), c.signedForm) << c.what;
    }
}

TEST(SignatureTest, PairsSortWholeAndBinaryIsSignedAsHexText) {
    const std::string vkey = "KEY";
    // "a=" sorts before "a_b=" because "=" precedes "_".
    EXPECT_EQ(simserver::computeSignature({{"a_b", "2"}, {"a", "1"}}, vkey),
              OperatorClient::signature({{"a", "1"}, {"a_b", "2"}}, vkey));
    const std::string bytes("\x01\x02\x03\x04\x05", 5);
    EXPECT_EQ(simserver::computeSignature({SignedParam{"data", bytes, true}}, vkey),
              OperatorClient::signature({{"data", "<01020304 05>"}}, vkey));
    // Pairs sort as UTF-16 units compare, which is not UTF-8's byte order: a character beyond
    // U+FFFF (a surrogate pair from 0xD800) sorts before U+E000..U+FFFF, and a prefix first.
    const std::vector<std::string> values = {"\xEF\xBC\xA1" /* U+FF21 */, "\xF0\x9F\x98\x80" /* U+1F600 */,
                                             "\xEE\x80\x80" /* U+E000 */, "\xED\x9F\xBF" /* U+D7FF */,
                                             "\xF0\x90\x80\x80" /* U+10000 */, "中", "a", "ab", ""};
    std::vector<SignedParam> params;
    std::vector<std::pair<std::string, std::string>> reference;
    for (const std::string& v : values) {
        params.push_back({"k", v});
        reference.emplace_back("k", v);
    }
    EXPECT_EQ(simserver::computeSignature(params, vkey), OperatorClient::signature(reference, vkey));
    // A text with no UTF-8 form cannot be signed: the client sends its fallback then.
    EXPECT_FALSE(simserver::computeSignature({{"x", std::string("\xff\xfe", 2)}}, vkey));
}

class RequestCheckTest : public SimFixture {};

// One way of breaking a request.
Tamper broken(void (*change)(Tamper&, const ClientKeys&)) {
    Tamper t;
    change(t, ClientKeys::fromResources());
    return t;
}

TEST_F(RequestCheckTest, RefusedRequests) {
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    const std::string driverCid = driver.post("/User/userInfoGet", {})["userinfo"].value("cid", "");
    struct Case {
        const char* what;
        std::string path;
        Params params;
        Tamper tamper;
        int code;
    };
    std::vector<Case> cases = {
        {"missing sig", "/User/userInfoGet", {}, broken([](Tamper& t, const ClientKeys&) { t.drop = {"sig"}; }), 201},
        {"missing ts", "/User/userInfoGet", {}, broken([](Tamper& t, const ClientKeys&) { t.drop = {"ts"}; }), 201},
        {"missing vkey", "/User/userInfoGet", {}, broken([](Tamper& t, const ClientKeys&) { t.drop = {"vkey"}; }), 201},
        {"wrong sig", "/User/userInfoGet", {{"cid", "x"}}, broken([](Tamper& t, const ClientKeys&) { t.sig = "0123456789abcdef0123456789abcdef"; }), 202},
        {"fallback sig where a signature exists", "/User/userInfoGet", {}, broken([](Tamper& t, const ClientKeys& k) { t.sig = k.fallbackSignature; }), 202},
        {"wrong vkey", "/User/userInfoGet", {}, broken([](Tamper& t, const ClientKeys&) { t.vkey = "00000000000000000000000000000000"; }), 202},
        {"another actid", "/User/userInfoGet", {}, broken([](Tamper& t, const ClientKeys&) { t.actId = "booking_app"; }), 202},
        {"no klcinfo", "/User/userInfoGet", {}, broken([](Tamper& t, const ClientKeys&) { t.klcinfo = ""; }), 203},
        {"klcinfo that does not decrypt", "/User/userInfoGet", {}, broken([](Tamper& t, const ClientKeys&) { t.klcinfo = "bm90IGEgY2lwaGVy"; }), 203},
        {"klcinfo that is no JSON object", "/User/userInfoGet", {}, broken([](Tamper& t, const ClientKeys&) { t.infoJson = "[1,2]"; }), 203},
        {"another user's cid", "/User/userInfoGet", {{"cid", driverCid}}, {}, 216},
        {"unknown path", "/User/noSuchThing", {}, {}, 204},
    };
    for (const auto& c : cases) {
        auto reply = passenger.post(c.path, c.params, c.tamper);
        EXPECT_EQ(reply["code"], c.code) << c.what << ": " << reply.dump();
        EXPECT_FALSE(reply.value("message", "").empty()) << c.what;
    }
    // Nothing refused above was let through: the passenger's session still works.
    EXPECT_EQ(passenger.post("/User/userInfoGet", {})["code"], 0);
}

TEST_F(RequestCheckTest, AnUnusableTokenGets205) {
    OperatorClient c = logIn("13800000001", "abc123");
    OperatorClient stranger = client();
    stranger.token = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(stranger.post("/User/userInfoGet", {})["code"], 205);
    // Also where a session is optional: the client believes it has one.
    EXPECT_EQ(stranger.post("/User/getUserHomeInfo", {})["code"], 205);
    // Without a token an optional session is fine, a required one is not.
    stranger.token.clear();
    EXPECT_EQ(stranger.post("/User/getUserHomeInfo", {})["code"], 0);
    EXPECT_EQ(stranger.post("/User/userInfoGet", {})["code"], 205);

    // A session older than its lifetime has expired.
    server().clock().advance(simserver::World::kSessionLifetime + 1);
    EXPECT_EQ(c.post("/User/userInfoGet", {})["code"], 205);
}

TEST_F(RequestCheckTest, PathsMatchWithAndWithoutPrefixes) {
    OperatorClient c = logIn("13800000001", "abc123");
    for (const char* path : {"/V3/User/userInfoGet", "/User/userInfoGet", "/V3/User/userInfoGet/"}) {
        EXPECT_EQ(c.post(path, {})["code"], 0) << path;
    }
    EXPECT_EQ(simserver::Router::canonicalPath("V3/User/lastActiveUserInfo"), "User/lastActiveUserInfo");
    EXPECT_EQ(c.post("/V3/User/lastActiveUserInfo", {{"role", "1"}})["code"], 0);
}

TEST_F(RequestCheckTest, DataControlRequestsSignTheirCommonParametersToo) {
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    // Signed with the common parameters of the same second, or of a few seconds before.
    for (int earlier : {0, 3}) {
        EXPECT_EQ(c.postDataControl("/V3/User/lastActiveUserInfo", {{"cid", cid}, {"role", "1"}}, earlier)["code"], 0) << earlier;
    }
    EXPECT_EQ(c.postDataControl("/V3/Channel/channelMsgGet", {{"cid", cid}}, 1)["code"], 0);
    // Too long ago, or on a path the data-control layer does not send, it is no signature.
    EXPECT_EQ(c.postDataControl("/V3/User/lastActiveUserInfo", {{"cid", cid}, {"role", "1"}}, 60)["code"], 202);
    EXPECT_EQ(c.postDataControl("/User/userInfoGet", {{"cid", cid}}, 0)["code"], 202);
}

TEST_F(RequestCheckTest, LongAndChineseValuesAreSignedAlike) {
    OperatorClient c = logIn("13800000001", "abc123");
    // A signature holds at most 40 UTF-16 units; the long text travels under a key without a limit.
    const std::string signature = repeat("早上八点准时出发", 4) + "\xF0\x9F\x9A\x97";
    const std::string longText = repeat("早上八点准时出发", 9) + "\xF0\x9F\x9A\x97";
    auto reply = c.post("/User/updateUserInfo", {{"signature", signature}, {"name", "王小二"}, {"email", longText}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_EQ(reply["userinfo"]["user_profile_info"]["signature"], signature);
}

TEST_F(RequestCheckTest, RepliesAreTextHtmlJson) {
    httplib::Client http("127.0.0.1", apiPort());
    auto res = http.Post("/V3/User/noSuchThing", "a=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    auto body = nlohmann::json::parse(res->body);
    EXPECT_EQ(body["code"], 204);
}

}  // namespace
}  // namespace simtest
