// The current user: reloading the cache, fetching from the server, merging, the app-group
// copy, profile changes and their replies, and the token that leaves with the session.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "core/api/ApiTestFixture_test.h"
#include "core/api/KLPhpClient.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLRecordVault.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/HeldReplies.h"
#include "tests/support/MapTest.h"

namespace {

// Counts "User_Update".
class UserTestListener : public NSObject {
public:
    void updated() { ++count; }
    int count = 0;
};

// The peer keeps its requests for the whole test, so a count from sentTo is a running total: tests
// expect that total or compare it with one taken earlier. Absence is checked after runUntilIdle,
// which gives an unwanted request the time to show up.
class KLUserTest : public kelotest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        listener = alloc<UserTestListener>();
        // The listener is tied to the user object that exists now; after resetAllSingletons a new
        // one takes its place, and updates of that one are not counted here.
        KLUser::currentUser()->on(kUserUpdateEvent, listener, SEL("updated", &UserTestListener::updated));
    }

    // A session whose user record the server has not sent yet: the login's own record.
    void logIn(const ValueDictionary& record = {}) {
        KLAuth::saveSession("1001", "tok-1001");
        // Order matters: the session has to exist before the merge, as a record is not written
        // without one, and the login's fetch has to be over, or its reply could replace what is
        // merged below.
        EXPECT_TRUE(waitFor([] { return !KLUser::currentUser()->isSyncing(); }));  // the fetch a login starts
        ValueDictionary user{{"cid", "1001"}, {"token", "tok-1001"}};
        for (const auto& [key, value] : record) user.set(key, value);
        KLUser::currentUser()->refreshWithEntities(user);
    }
    static std::shared_ptr<KLUser> user() { return KLUser::currentUser(); }
    static Value groupCopy() {
        auto group = alloc<NSUserDefaults>()->initWithSuiteName(KLUser::appGroupSuiteName());
        return group ? group->objectForKey(kUserAppGroupKey) : Value();
    }
    std::size_t sentTo(const std::string& path) const { return peer.requestsTo("/V3" + path).size(); }
    // Needs at least one request to the path, because it takes the last; tests wait for the
    // request before they read its form.
    ValueDictionary lastForm(const std::string& path) const { return form(peer.requestsTo("/V3" + path).back()); }

    std::shared_ptr<UserTestListener> listener;
};

// The running total of fetches: 0 for the sync while logged out, 1 for the one saveSession starts,
// 2 for the single repeat that answers the three calls made meanwhile, 3 after the refused one.
TEST_F(KLUserTest, SyncRunsOneAtATimeAndOnlyWithASession) {
    user()->sync();
    runUntilIdle();
    EXPECT_EQ(sentTo("/User/userInfoGet"), 0u);

    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"userinfo":{"cid":"1001","name":"李四","token":"fresh"}})");
    KLAuth::saveSession("1001", "tok-1001");
    user()->sync();
    user()->sync();  // under way: asked again once the first ends, however often it is asked
    user()->sync();
    EXPECT_TRUE(user()->isSyncing());
    ASSERT_TRUE(waitFor([&] { return sentTo("/User/userInfoGet") == 2u && !user()->isSyncing(); }));
    runUntilIdle();
    EXPECT_EQ(sentTo("/User/userInfoGet"), 2u);
    EXPECT_EQ(lastForm("/User/userInfoGet")["cid"], Value("1001"));
    EXPECT_EQ(lastForm("/User/userInfoGet")["usercid"], Value("1001"));
    EXPECT_EQ(user()->valueForProperty("name"), Value("李四"));
    // The expected token is the reply's "fresh", not the "tok-1001" the session was saved with.
    EXPECT_EQ(KLPhpClient::commonParams()["token"], Value("fresh"));
    // The global record shows the same user.
    ASSERT_TRUE(GlobalObj::userInfoEntity());
    EXPECT_EQ(GlobalObj::userInfoEntity()->name, "李四");

    // A failure leaves the record; a reply without a token leaves the common token.
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":1,"message":"busy"})");
    user()->sync();
    ASSERT_TRUE(waitFor([&] { return !user()->isSyncing(); }));
    EXPECT_EQ(sentTo("/User/userInfoGet"), 3u);
    EXPECT_EQ(user()->valueForProperty("name"), Value("李四"));
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"userinfo":{"cid":"1001","name":"王五"}})");
    user()->sync();
    ASSERT_TRUE(waitFor([&] { return !user()->isSyncing(); }));
    EXPECT_EQ(user()->valueForProperty("name"), Value("王五"));
    EXPECT_EQ(KLPhpClient::commonParams()["token"], Value("fresh"));
}

// The old session's fetch hangs: the new user's record is fetched at once, not after that one
// times out, and the old reply, landing last, is dropped.
TEST_F(KLUserTest, ANewSessionsFetchDoesNotWaitForTheOldOnes) {
    kelotest::HeldReplies held(peer.baseURL());
    // A hold catches one request to its path and keeps the reply back until release(). Caught
    // requests are not in the peer's list, which is why the wait below expects 1 although two
    // fetches were sent.
    auto& old = held.hold("/V3/User/userInfoGet", R"({"code":0,"userinfo":{"cid":"1001","name":"张三"}})");
    KLAuth::saveSession("1001", "tok-1001");
    ASSERT_TRUE(user()->isSyncing());
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"userinfo":{"cid":"2002","name":"李四"}})");
    KLAuth::saveSession("2002", "tok-2002");
    ASSERT_TRUE(waitFor([&] { return sentTo("/User/userInfoGet") == 1u && !user()->isSyncing(); }));
    EXPECT_EQ(lastForm("/User/userInfoGet")["cid"], Value("2002"));
    EXPECT_EQ(user()->valueForProperty("name"), Value("李四"));
    old.release();
    // Without waiting for the old reply to arrive, the name would still be 李四 simply because
    // nothing had come in yet.
    ASSERT_TRUE(held.land());
    runUntilIdle();
    EXPECT_EQ(user()->valueForProperty("name"), Value("李四"));
    EXPECT_EQ(user()->valueForProperty("cid"), Value("2002"));
    EXPECT_FALSE(user()->isSyncing());
}

// A fetch that read the server before a change the server confirmed (a merge, a stored entity,
// an update's reply) lands after it: the change stands. A fresh fetch goes at once and brings
// the server's record as it is after the change.
TEST_F(KLUserTest, AFetchSentBeforeAConfirmedChangeNeverUndoesIt) {
    struct Row {
        const char* how;
        std::function<void()> change;
    };
    // Each row moves allVerified from 0 to 1 by another road, so the check after the change is the
    // same for the three.
    const Row rows[] = {
        {"a merge", [] { user()->refreshWithEntities({{"driverinfo", ValueDictionary{{"allVerified", 1}}}}); }},
        {"a stored entity",
         [] {
             auto entity = user()->compactObject();
             entity->driverInfo->allVerified = 1;
             GlobalObj::setUserInfoEntity(entity);
         }},
        {"an update's reply",
         [this] {
             peer.answer("/V3/User/driverInfoSet", 200, R"({"code":0,"userinfo":{"driverinfo":{"allVerified":1}}})");
             bool done = false;
             // The form sends just the cid; the 1 comes from the userinfo in the reply scripted
             // above.
             user()->setDriverInfo({{"cid", "1001"}}, [&done](const std::optional<std::string>&) { done = true; });
             ASSERT_TRUE(waitFor([&] { return done; }));
         }},
    };
    // The two replies differ in allVerified alone: a 0 at the end would mean the held reply undid
    // the change.
    const std::string before = R"({"code":0,"userinfo":{"cid":"1001","name":"张三","driverinfo":{"allVerified":0}}})";
    const std::string after = R"({"code":0,"userinfo":{"cid":"1001","name":"张三","driverinfo":{"allVerified":1}}})";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        // The peer may still answer with the 1 scripted in the row before, but logIn merges after
        // its fetch has ended, so the row starts at 0 again.
        logIn({{"name", "张三"}, {"driverinfo", ValueDictionary{{"allVerified", 0}}}});
        kelotest::HeldReplies held(peer.baseURL());
        auto& stale = held.hold("/V3/User/userInfoGet", before);
        user()->sync();
        ASSERT_TRUE(user()->isSyncing());
        peer.answer("/V3/User/userInfoGet", 200, after);
        // Taken while the first fetch is held and so not counted; fetched + 1 is then exactly the
        // fetch the change starts.
        const std::size_t fetched = sentTo("/User/userInfoGet");
        row.change();
        EXPECT_EQ(user()->driverInfo()["allVerified"].intValue(), 1);
        ASSERT_TRUE(waitFor([&] { return sentTo("/User/userInfoGet") == fetched + 1 && !user()->isSyncing(); }))
            << "the fetch after the change goes at once";
        // Released last, the reply with the 0 meets a record that already has both the change and
        // the newer fetch.
        stale.release();
        ASSERT_TRUE(held.land());
        runUntilIdle();
        EXPECT_EQ(user()->driverInfo()["allVerified"].intValue(), 1);
        EXPECT_EQ(sentTo("/User/userInfoGet"), fetched + 1);
        KLAuth::logoutCompletion(nullptr);
    }
}

// A fetch that read the server before a confirmed change is overtaken by the fetch the change
// starts, and that one fails: the older reply still lands, with the change over it, in either
// order. A merge that changes nothing overtakes nothing.
TEST_F(KLUserTest, AnOvertakenFetchIsKeptWhenTheFetchAfterTheChangeFails) {
    struct Row {
        const char* how;
        ValueDictionary change;
        bool olderFirst;
        std::size_t fetches;  // sent after the first
        int allVerified;
    };
    const ValueDictionary verified{{"driverinfo", ValueDictionary{{"allVerified", 3}}}};
    // Repeats just what logIn stores below, so the merge leaves no field different and no second
    // fetch is due.
    const ValueDictionary same{{"driverinfo", ValueDictionary{{"allVerified", 0}}}, {"name", "张三"}};
    const Row rows[] = {
        {"the newer fails first", verified, false, 1, 3},
        {"the older lands first", verified, true, 1, 3},
        {"a merge that changes nothing", same, true, 0, 0},
        {"an empty merge", {}, true, 0, 0},
    };
    // carplate and carPhotoInfos are not in the record logIn makes, so finding them later proves
    // the older reply was taken, while its allVerified of 0 gives way to a confirmed 3.
    const std::string older = R"({"code":0,"userinfo":{"cid":"1001","name":"张三","driverinfo":)"
                              R"({"allVerified":0,"carplate":"沪A12345","carPhotoInfos":[{"url":"c1"}]}}})";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        logIn({{"name", "张三"}, {"driverinfo", ValueDictionary{{"allVerified", 0}}}});
        kelotest::HeldReplies held(peer.baseURL());
        auto& first = held.hold("/V3/User/userInfoGet", older);
        user()->sync();
        // In place before the change, so the fetch that the change starts is caught here and fails
        // only when released.
        auto& second = held.hold("/V3/User/userInfoGet", R"({"code":1,"message":"busy"})");
        const std::size_t fetched = sentTo("/User/userInfoGet");
        user()->refreshWithEntities(row.change);
        runUntilIdle();
        // 1 + 1 = 2 requests for the two rows with a real change, 1 + 0 = 1 for the others, where
        // the second hold stays empty.
        ASSERT_EQ(first.hitCount() + second.hitCount(), static_cast<int>(1 + row.fetches));
        (row.olderFirst ? first : second).release();
        // In the first row the newer fetch has already failed when the older reply lands; in the
        // second the outcome of the newer one is still open at that point.
        ASSERT_TRUE(held.land());
        (row.olderFirst ? second : first).release();
        ASSERT_TRUE(held.land());
        runUntilIdle();
        EXPECT_FALSE(user()->isSyncing());
        // The holds caught what was sent, so an equal count means the failure was not followed by
        // another try.
        EXPECT_EQ(sentTo("/User/userInfoGet"), fetched);
        EXPECT_EQ(user()->driverInfo()["carplate"], Value("沪A12345")) << "the older reply's keys";
        EXPECT_EQ(user()->driverInfo()["carPhotoInfos"].at(0)["url"], Value("c1"));
        EXPECT_EQ(user()->driverInfo()["allVerified"].intValue(), row.allVerified) << "the change stands";
        EXPECT_EQ(GlobalObj::userInfoEntity()->driverInfo->carPlate, "沪A12345");
        KLAuth::logoutCompletion(nullptr);
    }
}

// An entity stored back counts only for the fields the caller changed in it: a fetch sent
// before lands with those over it and keeps its fresher values of the rest, whichever of it and
// the fetch the change starts (which fails) ends first.
TEST_F(KLUserTest, AStoredEntityConfirmsOnlyWhatItChanged) {
    // Against the record below, this reply is fresher in logourl (a2 for a1) and allVerified (3
    // for 0) but behind in name, which the caller is about to change.
    const std::string older = R"({"code":0,"userinfo":{"cid":"1001","name":"张三","logourl":"a2",)"
                              R"("driverinfo":{"allVerified":3,"carplate":"沪A12345"}}})";
    for (const bool olderFirst : {true, false}) {
        SCOPED_TRACE(olderFirst ? "the older lands first" : "the newer fails first");
        logIn({{"name", "张三"}, {"logourl", "a1"}, {"driverinfo", ValueDictionary{{"allVerified", 0}, {"carplate", "沪A12345"}}}});
        kelotest::HeldReplies held(peer.baseURL());
        auto& first = held.hold("/V3/User/userInfoGet", older);
        user()->sync();
        auto& second = held.hold("/V3/User/userInfoGet", R"({"code":1,"message":"busy"})");
        // Built while the fetch is held, the entity carries a1 and 0 as well; stored back whole,
        // it would put them over a2 and 3 if unchanged fields counted as changes.
        auto entity = user()->compactObject();
        ASSERT_TRUE(entity);
        entity->name = "赵六";
        GlobalObj::setUserInfoEntity(entity);
        runUntilIdle();
        ASSERT_EQ(first.hitCount() + second.hitCount(), 2);
        (olderFirst ? first : second).release();
        ASSERT_TRUE(held.land());
        (olderFirst ? second : first).release();
        ASSERT_TRUE(held.land());
        runUntilIdle();
        EXPECT_EQ(user()->valueForProperty("name"), Value("赵六")) << "the change stands";
        EXPECT_EQ(user()->valueForProperty("logourl"), Value("a2")) << "the fetch's fresher fields";
        EXPECT_EQ(user()->driverInfo()["allVerified"].intValue(), 3);
        KLAuth::logoutCompletion(nullptr);
    }
}

TEST_F(KLUserTest, SyncReplacesWhileMergesKeepWhatTheyDoNotMention) {
    logIn({{"name", "张三"}, {"driverinfo", ValueDictionary{{"havecarphoto", 3}, {"car_no", "沪A12345"}}}});
    // The merge goes inside driverinfo: allVerified joins car_no there instead of replacing the
    // dictionary.
    user()->refreshWithEntities({{"driverinfo", ValueDictionary{{"allVerified", 3}}}, {"gender", 1}});
    EXPECT_EQ(user()->valueForProperty("name"), Value("张三"));
    EXPECT_EQ(user()->driverInfo()["car_no"], Value("沪A12345"));
    EXPECT_EQ(user()->driverInfo()["allVerified"], Value(3));
    EXPECT_EQ(user()->valueForProperty("gender"), Value(1));

    // The reply has no name and no driverinfo; after a sync both read as nil, since its userinfo
    // becomes the whole record.
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"userinfo":{"cid":"1001","gender":2}})");
    user()->sync();
    ASSERT_TRUE(waitFor([&] { return !user()->isSyncing(); }));
    EXPECT_EQ(user()->valueForProperty("gender"), Value(2));
    EXPECT_TRUE(user()->valueForProperty("name").isNil());
    EXPECT_TRUE(user()->driverInfo().isNil());

    // The record survives a restart.
    NSUserDefaults::standardUserDefaults()->synchronize();
    // Dropping the singletons makes currentUser() build a new object, so the 2 below has to come
    // from the defaults, not from memory.
    platform::resetAllSingletons();
    EXPECT_EQ(KLUser::currentUser()->valueForProperty("gender"), Value(2));
}

TEST_F(KLUserTest, UsableValuesAndCompleteness) {
    EXPECT_FALSE(user()->addressInfoCompleted());
    EXPECT_FALSE(user()->driverInfoCompleted());
    EXPECT_EQ(user()->compactObject(), nullptr);
    // Three kinds of emptiness: valueForProperty gives nil for the empty string and the null,
    // while a 0 is a value and comes back as such through valueForKey.
    logIn({{"nick", ""}, {"empty", Value::null()}, {"zero", 0}});
    EXPECT_TRUE(user()->valueForProperty("nick").isNil());
    EXPECT_TRUE(user()->valueForProperty("empty").isNil());
    EXPECT_EQ(user()->valueForKey("zero"), Value(0));

    struct Row {
        const char* name;
        Value driverinfo;
        bool completed;
    };
    // Complete means havecarphoto equals 3, as a number or as text. The values 2 and 4 lie on
    // either side of it, so a test for "at least 3" would fail the row with 4.
    const Row rows[] = {
        {"no driverinfo", Value(), false},
        {"no photo state", ValueDictionary{{"car_no", "x"}}, false},
        {"null", ValueDictionary{{"havecarphoto", Value::null()}}, false},
        {"2", ValueDictionary{{"havecarphoto", 2}}, false},
        {"4", ValueDictionary{{"havecarphoto", 4}}, false},
        {"3", ValueDictionary{{"havecarphoto", 3}}, true},
        {"\"3\"", ValueDictionary{{"havecarphoto", "3"}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A merge keeps keys it does not name, so driverinfo is set to null first; otherwise the
        // photo state of one row could carry over to the next.
        user()->refreshWithEntities({{"driverinfo", Value::null()}});
        if (!row.driverinfo.isNil()) user()->refreshWithEntities({{"driverinfo", row.driverinfo}});
        EXPECT_EQ(user()->driverInfoCompleted(), row.completed);
    }

    user()->refreshWithEntities({{"user_profile_info", ValueDictionary{{"living_point", ValueDictionary{{"lat", 31.2}}}}}});
    EXPECT_FALSE(user()->addressInfoCompleted());
    // The second merge names the working point alone. The result turns true because the living
    // point from the first is kept inside user_profile_info: 31.2 and 31.3 then stand side by
    // side.
    user()->refreshWithEntities({{"user_profile_info", ValueDictionary{{"working_point", ValueDictionary{{"lat", 31.3}}}}}});
    EXPECT_TRUE(user()->addressInfoCompleted());

    // The record as an entity, and an entity merged back in.
    auto entity = user()->compactObject();
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->cid, "1001");
    entity->name = "赵六";
    user()->setCompactObject(entity);
    EXPECT_EQ(user()->valueForProperty("name"), Value("赵六"));
    EXPECT_TRUE(user()->addressInfoCompleted());  // kept
}

// Nobody is logged in, and there is nothing to merge into: neither a filled entity nor a null one
// may create a record, in memory or in the defaults, or tell the listeners.
TEST_F(KLUserTest, AnEntityNeedsACachedRecord) {
    auto entity = alloc<UserInfoEntity>();
    entity->cid = "1001";
    user()->setCompactObject(entity);
    user()->setCompactObject(nullptr);
    EXPECT_EQ(user()->userInfo(), std::nullopt);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey).isNil());
    EXPECT_EQ(listener->count, 0);
}

TEST_F(KLUserTest, NothingOfTheUserOutlivesTheSession) {
    auto stored = [] { return !NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey).isNil(); };
    // A forced logout lands while the user's fetch is on its way; its reply keeps nothing.
    logIn({{"name", "张三"}});
    ASSERT_TRUE(stored());
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"userinfo":{"cid":"1001","name":"李四","token":"late"}})");
    user()->sync();
    KLAuth::logoutCompletion(nullptr);
    // The login's fetch is the first request and the sync the second; waiting for 2 makes sure
    // that the late reply was asked for before its absence is checked.
    ASSERT_TRUE(waitFor([&] { return !user()->isSyncing() && sentTo("/User/userInfoGet") >= 2u; }));
    runUntilIdle();
    EXPECT_EQ(user()->userInfo(), std::nullopt);
    EXPECT_FALSE(stored());
    EXPECT_TRUE(groupCopy().isNil());
    EXPECT_TRUE(KLPhpClient::commonParams()["token"].isNil());

    // A record a killed run left without its session is gone at the next start.
    auto sealed = KLRecordVault::seal(ValueDictionary{{"cid", "1001"}, {"name", "张三"}}, kUserCacheKey);
    // Sealed directly, since the user's own methods keep nothing without a session; the second
    // argument names the key the record is stored under, as it does for open.
    ASSERT_TRUE(sealed);
    NSUserDefaults::standardUserDefaults()->setObject(Value(*sealed), kUserCacheKey);
    NSUserDefaults::standardUserDefaults()->synchronize();
    platform::resetAllSingletons();
    EXPECT_EQ(KLUser::currentUser()->userInfo(), std::nullopt);
    EXPECT_FALSE(stored());
}

// The session's end removes the user's record and the app group's copy itself, in a run where
// the user object was never made; and nothing writes the record again without a session.
TEST_F(KLUserTest, TheSessionsEndRemovesTheRecordAndNothingWritesItWithoutASession) {
    logIn({{"name", "张三"}});
    auto stored = [] { return !NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey).isNil(); };
    ASSERT_TRUE(stored());
    ASSERT_FALSE(groupCopy().isNil());
    // The next run: logged in from the stored session, and the user object not made yet.
    NSUserDefaults::standardUserDefaults()->synchronize();
    platform::resetAllSingletons();
    ASSERT_TRUE(KLAuth::isLoggedIn());
    // Asking for the login state must not make the user object, or the removal below could be the
    // work of that object instead of the session's end.
    ASSERT_FALSE(platform::Singleton<KLUser>::exists());
    KLAuth::logoutCompletion(nullptr);
    // Still not made: the record and the group copy were removed without it.
    EXPECT_FALSE(platform::Singleton<KLUser>::exists());
    EXPECT_FALSE(stored());
    EXPECT_TRUE(groupCopy().isNil());

    // Logged out, every road that writes the record keeps nothing.
    user()->refreshWithEntities({{"driverinfo", ValueDictionary{{"allVerified", 3}}}});
    auto entity = alloc<UserInfoEntity>();
    entity->cid = "1001";
    user()->setCompactObject(entity);
    EXPECT_EQ(user()->userInfo(), std::nullopt);
    EXPECT_FALSE(stored());
    EXPECT_TRUE(groupCopy().isNil());
}

TEST_F(KLUserTest, TheAppGroupCopyHasNoTokenAndGoesWithTheSession) {
    logIn({{"name", "张三"}});
    const Value shared = groupCopy();
    ASSERT_TRUE(shared.data());
    // The bytes are sealed, so a token inside would not be seen by this search either; that it is
    // absent shows only after the copy is opened below.
    EXPECT_EQ(shared.data()->string().find("tok-1001"), std::string::npos);
    auto opened = KLRecordVault::open(shared, kUserAppGroupKey);
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)["name"], Value("张三"));
    EXPECT_FALSE(opened->contains("token"));
    EXPECT_TRUE(user()->userInfo()->contains("token"));  // the app's own record keeps it
    // The stored record shows neither the name nor the token.
    auto stored = NSUserDefaults::standardUserDefaults()->dataForKey(kUserCacheKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->string().find("tok-1001"), std::string::npos);
    EXPECT_EQ(stored->string().find("张三"), std::string::npos);

    const int before = listener->count;
    KLAuth::logoutCompletion(nullptr);
    EXPECT_EQ(listener->count, before + 1);
    EXPECT_EQ(user()->userInfo(), std::nullopt);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey).isNil());
    EXPECT_TRUE(groupCopy().isNil());
    ASSERT_TRUE(GlobalObj::userInfoEntity() == nullptr || GlobalObj::userInfoEntity()->cid.empty());

    // Before iOS 8 there are no app groups.
    platform::settings().foundationVersionNumber = 1047.25;
    logIn({{"name", "张三"}});
    // The logout above removed the first copy, so nil here means that this login wrote none.
    EXPECT_TRUE(groupCopy().isNil());
}

// No request after a logout carries the old token: the common parameter leaves with the
// session, and a later login's fetch brings the new one back.
TEST_F(KLUserTest, TheTokenLeavesWithTheSession) {
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"userinfo":{"cid":"1001","token":"tok-1001"}})");
    KLAuth::saveSession("1001", "tok-1001");  // the user observes: a fetch follows
    ASSERT_TRUE(waitFor([&] { return sentTo("/User/userInfoGet") == 1 && !user()->isSyncing(); }));
    EXPECT_EQ(KLPhpClient::commonParams()["token"], Value("tok-1001"));

    KLAuth::logoutCompletion(nullptr);
    // Checked without a wait: the token has to be gone when logoutCompletion returns.
    EXPECT_FALSE(KLPhpClient::commonParams().contains("token"));
    KLPhpClient::request("/User/getFriends", {{"user_cid", "1001"}}, nullptr);
    ASSERT_TRUE(waitFor([&] { return sentTo("/User/getFriends") == 1; }));
    EXPECT_FALSE(lastForm("/User/getFriends").contains("token"));

    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"userinfo":{"cid":"2002","token":"tok-2002"}})");
    KLAuth::saveSession("2002", "tok-2002");
    ASSERT_TRUE(waitFor([&] { return sentTo("/User/userInfoGet") == 2 && !user()->isSyncing(); }));
    // This form went out before its own reply came, so the new token was in the common parameters
    // by the time the fetch left, not first put there by the reply.
    EXPECT_EQ(lastForm("/User/userInfoGet")["token"], Value("tok-2002"));
    EXPECT_EQ(KLPhpClient::commonParams()["token"], Value("tok-2002"));
}

TEST_F(KLUserTest, ProfileChangesGoWhereTheirKindSays) {
    struct Row {
        const char* name;
        // The type of the value and the property's name choose the path; for driverinfo, whether
        // the driver's data are complete counts too.
        Value value;
        const char* property;
        bool driverCompleted;
        const char* path;  // nullptr: nothing is sent and the completion never runs
        ValueDictionary sent;
        std::vector<std::string> notSent;
    };
    const ValueDictionary form{{"nick_name", "张三"}, {"gender", "1"}};
    // Text and numbers go out under the property's name. A dictionary goes out as its own keys, so
    // nick_name is sent and userInfo is not. driverinfo uses driverInfoSet until havecarphoto is 3
    // and infoModify afterwards, with cid instead of user_cid. An array and a nil are ignored.
    const std::vector<Row> rows = {
        {"text", Value("张三"), "nick_name", false, "/User/updateUserInfo", {{"nick_name", "张三"}, {"user_cid", "1001"}}, {"cid"}},
        {"number", Value(2), "gender", false, "/User/updateUserInfo", {{"gender", "2"}, {"user_cid", "1001"}}, {"cid"}},
        {"driver, not yet complete", ValueDictionary{{"car_no", "沪A1"}}, "driverinfo", false, "/User/driverInfoSet",
         {{"car_no", "沪A1"}, {"cid", "1001"}}, {"user_cid", "driverinfo"}},
        {"driver, complete", ValueDictionary{{"car_no", "沪A1"}}, "driverinfo", true, "/User/infoModify",
         {{"car_no", "沪A1"}, {"cid", "1001"}}, {"user_cid", "driverinfo"}},
        {"other dictionary", form, "userInfo", false, "/User/updateUserInfo",
         {{"nick_name", "张三"}, {"gender", "1"}, {"cid", "1001"}, {"user_cid", "1001"}}, {"userInfo"}},
        {"array", ValueArray{Value("a")}, "tags", false, nullptr, {}, {}},
        {"nil", Value(), "name", false, nullptr, {}, {}},
    };
    peer.answer("/V3/User/updateUserInfo", 200, R"({"code":0})");
    peer.answer("/V3/User/driverInfoSet", 200, R"({"code":0})");
    peer.answer("/V3/User/infoModify", 200, R"({"code":0})");
    logIn();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Chooses the driver state for the row, 3 being complete and 1 not; done before the count
        // is taken, so the count covers the change alone.
        user()->refreshWithEntities({{"driverinfo", ValueDictionary{{"havecarphoto", row.driverCompleted ? 3 : 1}}}});
        const std::size_t before = peer.requestCount();
        bool completed = false;
        user()->setValueForProperty(row.value, row.property, [&](const std::optional<std::string>& message) {
            EXPECT_EQ(message, std::nullopt);
            completed = true;
        });
        if (!row.path) {
            runUntilIdle();
            EXPECT_EQ(peer.requestCount(), before);
            EXPECT_FALSE(completed);
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return completed; }));
        const ValueDictionary sent = lastForm(row.path);
        // Compared as text, because form values are text: the number 2 arrives as "2".
        for (const auto& [key, value] : row.sent) EXPECT_EQ(sent[key].stringValue(), value.stringValue()) << key;
        for (const auto& key : row.notSent) EXPECT_FALSE(sent.contains(key)) << key;
    }

    // The avatar goes as a JPEG upload.
    bool uploaded = false;
    // The last row left havecarphoto at 1, so infoModify is used here because of the avatar and
    // not because the driver is complete.
    user()->setValueForProperty(ValueDictionary{{"avatar", NSData::fromString("\xff\xd8\xff\xe0 jpeg")}}, "avatar",
                                [&](const std::optional<std::string>&) { uploaded = true; });
    ASSERT_TRUE(waitFor([&] { return uploaded; }));
    const auto upload = peer.requestsTo("/V3/User/infoModify").back();
    ASSERT_TRUE(upload.part("avatar"));
    EXPECT_EQ(upload.part("avatar")->filename, "a.jpg");
    ASSERT_TRUE(upload.part("cid"));
    EXPECT_EQ(upload.part("cid")->content, "1001");

    // Logged out: nothing, and no completion.
    KLAuth::logoutCompletion(nullptr);
    const std::size_t before = peer.requestCount();
    bool called = false;
    user()->setValueForProperty(Value("x"), "nick_name", [&](const std::optional<std::string>&) { called = true; });
    runUntilIdle();
    EXPECT_EQ(peer.requestCount(), before);
    EXPECT_FALSE(called);
}

TEST_F(KLUserTest, UpdateRepliesMergeOrReport) {
    struct Row {
        const char* name;
        int status;
        const char* body;
        std::optional<std::string> message;
        bool merged;
    };
    const std::string unreadable = ServerReply::serviceFailureError()->localizedDescription();
    // The message handed to the completion and the merge are separate results: code 0 without
    // userinfo and a refusal without text both complete with no message and leave the record as it
    // was.
    const Row rows[] = {
        {"success", 200, R"({"code":0,"userinfo":{"nick_name":"新名","driverinfo":{"allVerified":3}}})", std::nullopt, true},
        {"code 0 without userinfo or message", 200, R"({"code":0})", std::nullopt, false},
        {"refused", 200, R"({"code":4,"message":"昵称已被使用"})", "昵称已被使用", false},
        {"refused without message", 200, R"({"code":4})", std::nullopt, false},
        {"unreadable", 500, "oops", unreadable, false},
    };
    logIn({{"nick_name", "旧名"}, {"driverinfo", ValueDictionary{{"car_no", "沪A1"}}}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first row's success leaves 新名 in the record; putting 旧名 back gives each row the same
        // start.
        user()->refreshWithEntities({{"nick_name", "旧名"}});
        peer.answer("/V3/User/updateUserInfo", row.status, row.body);
        bool done = false;
        std::optional<std::string> message;
        // Each row sends 新名, so a 旧名 afterwards shows that the form itself is not merged, just the
        // userinfo of a successful reply.
        user()->updateUserInfo({{"nick_name", "新名"}}, [&](const std::optional<std::string>& m) {
            message = m;
            done = true;
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(user()->valueForProperty("nick_name"), Value(row.merged ? "新名" : "旧名"));
        EXPECT_EQ(user()->driverInfo()["car_no"], Value("沪A1"));  // a merge keeps what it does not name
        if (row.merged) {
            EXPECT_EQ(user()->driverInfo()["allVerified"], Value(3));
        }
    }
    // Without a cached user a success merges nothing.
    KLAuth::logoutCompletion(nullptr);
    // saveSession without logIn's merge gives a session with no cached record, unlike the rows
    // above.
    KLAuth::saveSession("1001", "tok-1001");
    peer.answer("/V3/User/updateUserInfo", 200, R"({"code":0,"userinfo":{"nick_name":"新名"}})");
    bool done = false;
    user()->updateUserInfo({{"nick_name", "新名"}}, [&](const std::optional<std::string>& m) {
        EXPECT_EQ(m, std::nullopt);
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(user()->userInfo(), std::nullopt);
}

TEST_F(KLUserTest, PositionReport) {
    // A request from this call would make the total below 2 instead of 1.
    user()->locateUpdate();  // logged out
    logIn();
    user()->locateUpdate();
    ASSERT_TRUE(waitFor([&] { return sentTo("/User/updateCurrentInfo") == 1; }));
    ValueDictionary sent = lastForm("/User/updateCurrentInfo");
    EXPECT_EQ(sent["user_cid"], Value("1001"));
    EXPECT_EQ(sent["role"], Value("1"));
    EXPECT_EQ(sent["trigger_source"], Value("auto"));
    // With no position known the report still goes out, and it omits the coordinates instead of
    // sending zeros.
    EXPECT_FALSE(sent.contains("latitude"));
    EXPECT_FALSE(sent.contains("longitude"));

    // The phone, in the foreground with location allowed, stands in 上海.
    UIApplication::sharedApplication()->becomeActive();
    kelotest::map::allowLocation();
    kelotest::map::putDeviceAtMapPoint({31.25, 121.5});
    // Moves the clock on in steps of 0.1, at most 50 of them or 5 in total, and stops as soon as a
    // position is there.
    for (int i = 0; i < 50 && !KLLocationService::defaultService()->currentLocation(); ++i) advance(0.1);
    ASSERT_NE(KLLocationService::defaultService()->currentLocation(), nullptr);
    user()->locateUpdate();
    ASSERT_TRUE(waitFor([&] { return sentTo("/User/updateCurrentInfo") == 2; }));
    sent = lastForm("/User/updateCurrentInfo");
    // The reported point must be the one set on the map, to within a millionth of a degree; the
    // form carries it as text, so exact equality is not asked for.
    EXPECT_NEAR(sent["latitude"].doubleValue(), 31.25, 1e-6);
    EXPECT_NEAR(sent["longitude"].doubleValue(), 121.5, 1e-6);
}

TEST_F(KLUserTest, EveryReloadTellsTheListeners) {
    EXPECT_EQ(listener->count, 0);
    user()->reloadInfo();
    EXPECT_EQ(listener->count, 1);
    logIn();  // one store
    // 2 means that the merge in logIn emitted once and the login's own fetch, which brought no
    // record, not at all.
    EXPECT_EQ(listener->count, 2);
    KLAuth::logoutCompletion(nullptr);
    EXPECT_EQ(listener->count, 3);
}

}  // namespace
