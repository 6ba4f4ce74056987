// Blocking and unblocking: which local record gets the flag (by cid, by phone, a new one with
// the next ID), a refused or failed change touches nothing, the sync sets and never clears,
// and a cid is always a bound value.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include <memory>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/session/KLAuth.h"
#include "core/store/KLRealmService.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "ratings/KLUserManager.h"
#include "tests/support/NetworkTest.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// A plain copy of the four stored fields, so that a whole table of records can be compared in one
// assertion through the defaulted operator==.
struct Person {
    std::int64_t id;
    std::string cid;
    std::string phone;
    std::int64_t blocked;
    bool operator==(const Person&) const = default;
};

// gtest finds this operator by argument type and prints readable records when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Person& p) {
    return out << "{" << p.id << ", " << p.cid << ", " << p.phone << ", " << p.blocked << "}";
}

class BlacklistTest : public kelotest::NetworkTest {
protected:
    // The base setup comes first. The saved session is needed because the sync returns early
    // without a logged-in user, and its cid 1001 is the user_cid expected in the request bodies.
    void SetUp() override {
        NetworkTest::SetUp();
        KLHttpClient::setHostRecord("127.0.0.1:9", NSDate::date().timeIntervalSince1970() + 86400);
        KLAuth::saveSession("1001", "tok-1001");
    }
    // Everything goes in with one transaction. The ASSERT macros need a void function, and a
    // failure there leaves only this helper, not the test that called it.
    static void store(const std::vector<Person>& people) {
        auto realm = KLRealmService::userService()->realm();
        ASSERT_TRUE(realm);
        ASSERT_TRUE(realm->transactionWithBlock([&] {
            for (const Person& p : people) {
                auto record = alloc<KLRealmUserInfo>();
                record->setID(p.id);
                record->setCid(p.cid);
                record->setPhone(p.phone);
                record->setIsInBlackList(p.blocked);
                realm->addObject(record);
            }
        }));
    }
    static std::vector<Person> people() {
        std::vector<Person> out;
        for (const auto& object : KLRealmService::userService()->objects(1000, 0, "KLRealmUserInfo")) {
            auto p = std::dynamic_pointer_cast<KLRealmUserInfo>(object);
            // Inserting at the front reverses the order in which objects() returns the records,
            // which gives the ascending IDs the expected tables are written in.
            out.insert(out.begin(), {p->ID(), p->cid(), p->phone(), p->isInBlackList()});
        }
        return out;
    }
    // Runs the change and waits for its answer; which block ran.
    std::string change(const std::function<void(KLUserManager::Block, KLUserManager::Block)>& call) {
        std::string ran;
        // The label also checks what the success block receives. Only a null error together with a
        // reply yields "success"; the other combinations give texts that no test expects.
        call([&ran](const NSErrorPtr& error, const std::optional<Json>& reply) { ran = error ? "success with error" : reply ? "success" : "success without reply"; },
             [&ran](const NSErrorPtr&, const std::optional<Json>&) { ran = "failed"; });
        EXPECT_TRUE(runUntil([&ran] { return !ran.empty(); }));
        return ran;
    }
};

TEST_F(BlacklistTest, BlockingFlagsTheRecordByCidThenPhoneElseANewOne) {
    // Records 1 and 2 share a cid to test the choice of the highest ID, and record 3 is known by
    // phone only. The first case passes the phone of record 3 as well, but the cid match wins and
    // record 2 is flagged.
    store({{1, "c-a", "13800000011", 0}, {2, "c-a", "13800000012", 0}, {3, "", "13800000013", 0}});
    scripted().on("POST", "*User/add2BlackList*").times(4).reply(200, R"({"code":0,"message":"屏蔽成功"})");
    struct Case {
        const char* what;
        std::string cid;
        std::optional<std::string> phone;
    } const cases[] = {
        {"by cid: the highest ID of that cid", "c-a", "13800000013"},
        {"by phone when no record has the cid", "c-b", "13800000013"},
        {"a new record with the next ID", "c-c", "13800000099"},
        {"a new record without a phone", "c-d", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(change([&](auto ok, auto no) { KLUserManager::addToBlacklistWithUser(c.cid, c.phone, ok, no); }), "success") << c.what;
    }
    // Record 1 stays at 0 although its cid was blocked. The two new records continue after the
    // highest stored ID with 4 and 5.
    EXPECT_EQ(people(), (std::vector<Person>{{1, "c-a", "13800000011", 0},
                                             {2, "c-a", "13800000012", 1},
                                             {3, "", "13800000013", 1},
                                             {4, "c-c", "13800000099", 1},
                                             {5, "c-d", "", 1}}));
    // Entry 0 of the log is the first case, hence the cid c-a in the body.
    const std::string body = scripted().requestLog()[0].bodyString();
    EXPECT_NE(body.find("user_cid=1001"), std::string::npos);
    EXPECT_NE(body.find("black_user_cids=c-a"), std::string::npos);
    EXPECT_TRUE(KLUserManager::isInBlacklistWithUser("c-a"));
    EXPECT_TRUE(KLUserManager::isInBlacklistWithUser("c-c"));
    EXPECT_FALSE(KLUserManager::isInBlacklistWithUser("c-b"));  // flagged by phone, cid not stored
    EXPECT_FALSE(KLUserManager::isInBlacklistWithUser("c-z"));
    EXPECT_FALSE(KLUserManager::isInBlacklistWithUser(std::nullopt));
}

// The second cid has no record, so one is added with ID 7 + 1 = 8 and the flag at 0.
TEST_F(BlacklistTest, UnblockingClearsTheFlagOrStoresAnUnflaggedRecord) {
    store({{7, "c-a", "", 1}});
    scripted().on("POST", "*User/removeFromBlackList*").times(2).reply(200, R"({"code":0,"message":"移除成功"})");
    EXPECT_EQ(change([](auto ok, auto no) { KLUserManager::removeFromBlacklistWithUser("c-a", ok, no); }), "success");
    EXPECT_EQ(change([](auto ok, auto no) { KLUserManager::removeFromBlacklistWithUser("c-n", ok, no); }), "success");
    EXPECT_EQ(people(), (std::vector<Person>{{7, "c-a", "", 0}, {8, "c-n", "", 0}}));
    EXPECT_FALSE(KLUserManager::isInBlacklistWithUser("c-a"));
}

TEST_F(BlacklistTest, ARefusedOrFailedChangeTouchesNoFlagAndShowsNothing) {
    store({{1, "c-a", "", 0}, {2, "c-b", "", 1}});
    // The refusal arrives with HTTP status 200; it is the code 215 in the body that makes it a
    // failure.
    scripted().on("POST", "*User/add2BlackList*").times(1).reply(200, R"({"code":215,"message":"用户不存在"})");
    // This one fails in the network layer, so there is no server code to judge. Record 2 starts
    // flagged so that a wrongly applied removal would show.
    scripted().on("POST", "*User/removeFromBlackList*").times(1).fail(-1009);
    EXPECT_EQ(change([](auto ok, auto no) { KLUserManager::addToBlacklistWithUser("c-a", std::nullopt, ok, no); }), "failed");
    EXPECT_EQ(change([](auto ok, auto no) { KLUserManager::removeFromBlacklistWithUser("c-b", ok, no); }), "failed");
    // Without a failed block the refusal is silent too.
    scripted().on("POST", "*User/add2BlackList*").times(1).reply(200, R"({"code":215,"message":"用户不存在"})");
    KLUserManager::addToBlacklistWithUser("c-a", std::nullopt, nullptr, nullptr);
    // With no block to wait for, the third logged request is the sign that the call went out.
    // Running until idle afterwards lets its reply be handled before the records are compared.
    ASSERT_TRUE(runUntil([this] { return scripted().requestLog().size() == 3; }));
    runUntilIdle();
    EXPECT_EQ(people(), (std::vector<Person>{{1, "c-a", "", 0}, {2, "c-b", "", 1}}));
    EXPECT_TRUE(KLNotifyViewManager::defaultManager()->shownMessages().empty());
    // An empty cid asks nothing.
    KLUserManager::addToBlacklistWithUser(std::string(), "138", nullptr, nullptr);
    KLUserManager::removeFromBlacklistWithUser(std::nullopt, nullptr, nullptr);
    runUntilIdle();
    // Still three requests: neither the empty nor the missing cid produced one, even though a
    // phone was given with the first.
    EXPECT_EQ(scripted().requestLog().size(), 3u);
}

TEST_F(BlacklistTest, TheSyncSetsListedFlagsAndNeverClears) {
    // The value contains both kinds of quotes and an OR clause, so pasted into the query text it
    // would change the condition. Bound as a value it must match record 3 alone.
    const std::string quoted = R"(c"q' OR 1=1)";
    // Record 4 is the control. The reply names it under "cid" and not "user_cid", so that entry is
    // skipped, as is the bare number 7, and its flag must stay 0.
    store({{1, "2002", "", 0}, {2, "3003", "", 1}, {3, quoted, "", 0}, {4, "c-other", "", 0}});
    scripted().on("POST", "*User/getBlackList*").times(1).reply(
        200, R"({"code":0,"blackList":[{"user_cid":"2002"},{"user_cid":"c\"q' OR 1=1"},{"user_cid":"9009"},{"cid":"c-other"},7]})");
    KLUserManager::syncBlacklist();
    // The sync has no completion block, so the test waits for a flag it is known to set. Running
    // until idle then catches anything that would still change.
    ASSERT_TRUE(runUntil([] { return KLUserManager::isInBlacklistWithUser("2002"); }));
    runUntilIdle();
    // 3003 is missing from the list and keeps its flag; 9009 has no record and gets none.
    EXPECT_EQ(people(), (std::vector<Person>{{1, "2002", "", 1}, {2, "3003", "", 1}, {3, quoted, "", 1}, {4, "c-other", "", 0}}));
    EXPECT_NE(scripted().requestLog()[0].bodyString().find("user_cid=1001"), std::string::npos);

    // A refusal changes nothing; logged out nothing is asked.
    store({{5, "4004", "", 0}});
    // The refused reply does list 4004, which now has a local record, so its flag would be set if
    // the code were ignored.
    scripted().on("POST", "*User/getBlackList*").times(1).reply(200, R"({"code":1,"blackList":[{"user_cid":"4004"}]})");
    KLUserManager::syncBlacklist();
    // Nothing is expected to change here, so the wait is on the request count and not on a flag.
    ASSERT_TRUE(runUntil([this] { return scripted().requestLog().size() == 2; }));
    runUntilIdle();
    EXPECT_FALSE(KLUserManager::isInBlacklistWithUser("4004"));
    KLAuth::logoutCompletion(nullptr);
    KLUserManager::syncBlacklist();
    runUntilIdle();
    // The count stays at 2, which shows that the sync after the logout returned before sending
    // anything.
    EXPECT_EQ(scripted().requestLog().size(), 2u);
}

}  // namespace
