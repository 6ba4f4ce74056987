// The version check: the numeric comparison of versions, and what the server's answers give.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "platform/foundation/values/NSDate.h"
#include "profile/KLVersionUpdateManager.h"
#include "profile/Version.h"
#include "tests/support/NetworkTest.h"

namespace {

TEST(VersionTest, ComparesPartByPartAsNumbers) {
    struct Row {
        const char* a;
        const char* b;
        int order;
    };
    // The rows with 4.10.0 and 4.3.10 would come out reversed in a plain text comparison. Missing
    // parts count as 0, so 4.4 equals 4.4.0; "12abc" is read as 12, and "junk" and the empty text
    // as 0. The twenty nines would overflow a 64-bit number if read to the end; parsing stops
    // after ten digits, which still gives a value far above 1.
    const Row rows[] = {
        {"4.4.0", "4.4.0", 0},  {"4.4", "4.4.0", 0},     {"4.10.0", "4.9.1", 1}, {"4.3.10", "4.3.9", 1},
        {"5.0", "4.99.99", 1},  {"4.4.0", "4.4.1", -1},  {"12abc", "12", 0},     {"", "0", 0},
        {"junk", "4.4.0", -1},  {"4.4.0.1", "4.4.0", 1}, {"99999999999999999999", "1", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        EXPECT_EQ(Version::compareVersions(row.a, row.b), row.order);
        // Each pair is also compared the other way round and must give the opposite sign, with 0
        // staying 0.
        EXPECT_EQ(Version::compareVersions(row.b, row.a), -row.order);
    }
    auto version = Version::versionWithReply(nlohmann::ordered_json::parse(R"({"code":0,"version":"4.10.0"})"));
    ASSERT_TRUE(version);
    // The server offers 4.10.0, so an app at 4.9.9 is behind, while one at exactly 4.10.0 counts
    // as up to date.
    EXPECT_FALSE(version->isLastVersionThan("4.9.9"));
    EXPECT_TRUE(version->isLastVersionThan("4.10.0"));
    EXPECT_FALSE(version->isLastVersion()) << "the bundle is 4.4.0";
    // A "version" given as a number is refused, although other fields of the reply may be numbers;
    // a reply that is an array is refused before any field is looked up.
    EXPECT_EQ(Version::versionWithReply(nlohmann::ordered_json::parse(R"({"code":0,"version":4})")), nullptr);
    EXPECT_EQ(Version::versionWithReply(nlohmann::ordered_json::parse(R"([1])")), nullptr);
}

class VersionCheckTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        KLHttpClient::setHostRecord("127.0.0.1:9", NSDate::date().timeIntervalSince1970() + 86400);
    }
    // Turns the callback into a return value by running until it has been called. The separate
    // flag is needed because nullptr is a valid answer: it tells "answered with nothing" from "not
    // answered".
    std::shared_ptr<Version> check(bool& answered) {
        std::shared_ptr<Version> got;
        answered = false;
        KLVersionUpdateManager::sharedManager()->checkVersion([&](const std::shared_ptr<Version>& v) {
            got = v;
            answered = true;
        });
        runUntil([&] { return answered; });
        return got;
    }
};

TEST_F(VersionCheckTest, TheServersAnswerGivesAVersionOrNothing) {
    bool answered = false;
    // Each rule serves a single request, so the three checks in this test meet success, refusal
    // and failed transport in turn.
    scripted().on("POST", "*Common/getVersion*").times(1).reply(
        200, R"({"code":0,"message":"成功","version":"4.5.0","description":"更快","download":"itms-apps://x"})");
    auto version = check(answered);
    ASSERT_TRUE(answered);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->latestVersion(), "4.5.0");
    EXPECT_EQ(version->desc(), "更快");
    EXPECT_FALSE(version->isLastVersion());

    // A refusal and a transport failure look the same to the caller: the callback still comes,
    // with nullptr.
    scripted().on("POST", "*Common/getVersion*").times(1).reply(200, R"({"code":3,"message":"no"})");
    EXPECT_EQ(check(answered), nullptr);
    EXPECT_TRUE(answered);
    scripted().on("POST", "*Common/getVersion*").times(1).fail(-1009);
    EXPECT_EQ(check(answered), nullptr);
    EXPECT_TRUE(answered);
}

}  // namespace
