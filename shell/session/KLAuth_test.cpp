// The session: what a stored record counts as, the replies of the logins and of
// registration, password reset, logout, and how the record is kept on the device.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/api/ApiTestFixture_test.h"
#include "core/api/NSString+Encoding.h"
#include "core/api/ServerReply.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLRecordVault.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/device/Keychain.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/PlatformTest.h"

namespace {

// Asks for the defaults anew at each use, because authTestRelaunch() resets the singletons and a
// pointer kept from before could belong to the old instance.
std::shared_ptr<NSUserDefaults> authTestDefaults() { return NSUserDefaults::standardUserDefaults(); }

// What a relaunch does to the session: it is read from the stored record again.
void authTestRelaunch() {
    // Has to come before the reset, or a value not yet written could go with the old instance.
    NSUserDefaults::standardUserDefaults()->synchronize();
    platform::resetAllSingletons();
}

// The search runs over a std::string, where a zero byte within the data does not end it.
bool authTestBytesHold(const NSData& bytes, const std::string& needle) {
    return bytes.string().find(needle) != std::string::npos;
}

class KLAuthStoredTest : public kelotest::PlatformTest {};

// Each row stores one kind of value, relaunches and asks the three queries. The cid and the token
// are judged separately: with an empty token the cid still reads "1001", but nobody is logged in.
TEST_F(KLAuthStoredTest, WhatAStoredRecordCountsAs) {
    struct Row {
        const char* name;
        std::function<void()> store;
        bool loggedIn;
        std::optional<std::string> cid;
        std::optional<std::string> token;
    };
    // Returns a function, so that sealing happens when the row runs and not while the table is
    // built. One row deletes the keychain's items; records sealed before that would be unreadable
    // in the rows after it. The record is captured by copy because the parameter ends with this
    // call.
    auto sealed = [](ValueDictionary record) {
        return [record] { authTestDefaults()->setObject(Value(*KLRecordVault::seal(record, kAuthSessionKey)), kAuthSessionKey); };
    };
    const std::vector<Row> rows = {
        {"absent", [] {}, false, std::nullopt, std::nullopt},
        {"garbage", [] { authTestDefaults()->setObject(Value(NSData::fromString("not a record at all, not at all")), kAuthSessionKey); },
         false, std::nullopt, std::nullopt},
        {"a text", [] { authTestDefaults()->setObject(Value("1001"), kAuthSessionKey); }, false, std::nullopt, std::nullopt},
        {"the older form (built-in key, CBC)",
         [] {
             // The cid and token inside are those of a valid session, so it is the form of the
             // record alone that makes it count as absent.
             NSData archive = NSKeyedArchiver::archivedDataWithRootObject(Value(ValueDictionary{{"cid", "1001"}, {"token", "t"}}));
             auto old = platform::aes256CbcEncrypt(archive, platform::fittedKey("__vanshuttle_qeno_4738", 32));
             authTestDefaults()->setObject(Value(*old), kAuthSessionKey);
         },
         false, std::nullopt, std::nullopt},
        {"sealed as the user's record",
         [] {
             // The same content as a valid session, sealed under another record's name. It must
             // not open here, which shows that a sealed record belongs to the name it was sealed
             // for.
             auto other = KLRecordVault::seal(ValueDictionary{{"cid", "1001"}, {"token", "t"}}, kUserCacheKey);
             authTestDefaults()->setObject(Value(*other), kAuthSessionKey);
         },
         false, std::nullopt, std::nullopt},
        {"sealed under a key the keychain lost",
         [sealed] {
             // The trailing call runs the returned function at once, so the record is sealed and
             // stored while its key still exists.
             sealed(ValueDictionary{{"cid", "1001"}, {"token", "t"}})();
             // A query with nothing but the class matches each generic password item, so the
             // sealing key goes whatever its account name is.
             SecItemDelete(ValueDictionary{{kSecClass, kSecClassGenericPassword}});
         },
         false, std::nullopt, std::nullopt},
        {"an empty token", sealed(ValueDictionary{{"cid", "1001"}, {"token", ""}}), false, "1001", ""},
        {"a null token", sealed(ValueDictionary{{"cid", "1001"}, {"token", Value::null()}}), false, "1001", std::nullopt},
        {"no cid", sealed(ValueDictionary{{"token", "t"}}), false, std::nullopt, "t"},
        {"a number as cid", sealed(ValueDictionary{{"cid", 1001}, {"token", "t"}}), true, "1001", "t"},
        {"a session", sealed(ValueDictionary{{"cid", "1001"}, {"token", "t"}, {"name", "张三"}}), true, "1001", "t"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        authTestDefaults()->removeObjectForKey(kAuthSessionKey);
        row.store();
        // The session is read once per run, so without a relaunch the queries could still answer
        // with the previous row's record.
        authTestRelaunch();
        EXPECT_EQ(KLAuth::isLoggedIn(), row.loggedIn);
        // A cid stored as the number 1001 comes back as the text "1001". For the token below, null
        // reads as absent while empty text stays empty text, and either one means logged out.
        EXPECT_EQ(KLAuth::userCid(), row.cid);
        EXPECT_EQ(KLAuth::token(), row.token);
    }
}

TEST_F(KLAuthStoredTest, TheStoredRecordIsSealedAndReadOncePerRun) {
    KLAuth::saveSession("1001", "0a1b2c3d4e5f6071");
    auto first = authTestDefaults()->dataForKey(kAuthSessionKey);
    ASSERT_TRUE(first);
    EXPECT_FALSE(authTestBytesHold(*first, "1001"));
    EXPECT_FALSE(authTestBytesHold(*first, "0a1b2c3d4e5f6071"));
    // Saves the same cid and token again, so any difference between the two stored values comes
    // from the sealing.
    KLAuth::saveSession("1001", "0a1b2c3d4e5f6071");
    auto second = authTestDefaults()->dataForKey(kAuthSessionKey);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);  // a fresh IV each write

    authTestRelaunch();
    // This query loads the record into memory; the token check at the end depends on that having
    // happened before the stored value is removed.
    EXPECT_TRUE(KLAuth::isLoggedIn());
    // Read once: a change of the stored value later in the run is not seen.
    authTestDefaults()->removeObjectForKey(kAuthSessionKey);
    EXPECT_EQ(KLAuth::token(), "0a1b2c3d4e5f6071");
}

TEST_F(KLAuthStoredTest, LogoutEndsTheSessionOnceAndKeepsTheLastLoginFlag) {
    kelotest::NotificationRecorder changes(kAuthStateChangedNotification);
    int completions = 0;
    KLAuth::logoutCompletion([&](const std::optional<std::string>& message) {
        EXPECT_EQ(message, std::nullopt);
        ++completions;
    });
    // Checked without running the loop, so the completion has to be called before
    // logoutCompletion() returns, even with no session to end.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(changes.count(), 0u);  // nothing to end
    EXPECT_FALSE(KLAuth::lastLogin());

    KLAuth::saveSession("1001", "t");
    EXPECT_TRUE(KLAuth::lastLogin());
    ASSERT_EQ(changes.count(), 1u);
    // The notification of a save carries the session record and that of a logout carries nothing,
    // so an observer can tell them apart.
    EXPECT_EQ(changes.last()->userInfo()["cid"], Value("1001"));
    KLAuth::logoutCompletion([&](const std::optional<std::string>& message) {
        EXPECT_EQ(message, std::nullopt);
        ++completions;
    });
    EXPECT_EQ(completions, 2);
    ASSERT_EQ(changes.count(), 2u);
    EXPECT_TRUE(changes.last()->userInfo().empty());
    EXPECT_FALSE(KLAuth::isLoggedIn());
    EXPECT_EQ(KLAuth::userCid(), std::nullopt);
    EXPECT_TRUE(authTestDefaults()->objectForKey(kAuthSessionKey).isNil());
    // A flag, not the phone number, and logout leaves it.
    EXPECT_EQ(authTestDefaults()->objectForKey(kAuthLastLoginKey), Value(true));
    authTestRelaunch();
    EXPECT_FALSE(KLAuth::isLoggedIn());
    EXPECT_TRUE(KLAuth::lastLogin());
}

class KLAuthRequestTest : public kelotest::ApiTest {
protected:
    // The account calls take the phone number already encrypted and send it on as given, so the
    // tests encrypt it themselves. A failed encryption gives empty text.
    static std::string mpno(const std::string& phone) {
        return NSString_Encoding::DESEncryptWithKey(phone, "Tq9wLm2Zc0A=").value_or("");
    }
};

// The three requests that can end in a session. They share the table of replies but differ in the
// callback, the text of a transport failure and the time of the home refresh.
enum class AuthTestKind { Password, Code, Registration };

// Each account request with each kind of reply: the failure handed over, the notification,
// the session, and when the home information is refreshed.
TEST_F(KLAuthRequestTest, LoginAndRegistrationReplies) {
    const std::string phone = mpno("13800138000");
    // A transport failure is reported with one error in two wordings: the logins hand over its
    // localized description, registration its full description.
    const std::string unreadable = ServerReply::serviceFailureError()->localizedDescription();
    const std::string unreadableDescription = ServerReply::serviceFailureError()->description();
    // In a failing row an absent message means that the failure must carry none, and "(transport)"
    // is a marker that the loop replaces with the real text.
    struct Reply {
        const char* name;
        int status;
        const char* body;
        bool success;
        std::optional<std::string> message;  // of the failure
    };
    // Success takes both code 0 and a userinfo that is a record: a full userinfo without a code
    // fails, and so does code 0 with a text as userinfo. A code sent as the text "7" is a refusal
    // too, and an empty message counts as none.
    const Reply replies[] = {
        {"transport failure", 502, "<html>Bad Gateway</html>", false, "(transport)"},
        {"refused with a message", 200, R"({"code":3,"message":"密码错误"})", false, "密码错误"},
        {"refused without a message", 200, R"({"code":3})", false, std::nullopt},
        {"refused with an empty message", 200, R"({"code":"7","message":""})", false, std::nullopt},
        {"code 0 without userinfo", 200, R"({"code":0,"message":"ok"})", false, std::nullopt},
        {"code 0 with a userinfo that is no record", 200, R"({"code":0,"userinfo":"1001"})", false, std::nullopt},
        {"no code", 200, R"({"userinfo":{"cid":"9","token":"x"}})", false, std::nullopt},
        {"success", 200, R"({"code":0,"userinfo":{"cid":"1001","token":"tok-1001","name":"张三","gender":1}})", true,
         std::nullopt},
    };
    const std::pair<AuthTestKind, const char*> kinds[] = {{AuthTestKind::Password, "/V3/User/userLogin"},
                                                          {AuthTestKind::Code, "/V3/User/userLoginWithCode"},
                                                          {AuthTestKind::Registration, "/V3/User/v4UserRegister"}};
    // Three requests times eight replies make 24 rounds on one peer and one set of singletons, so
    // each round first undoes what the one before it left.
    for (const auto& [kind, path] : kinds) {
        for (const Reply& reply : replies) {
            SCOPED_TRACE(std::string(path) + ": " + reply.name);
            // The last reply of the table logs in, so the next kind would begin with a session.
            // This runs before the recorder exists, which keeps its notification out of the count.
            KLAuth::logoutCompletion(nullptr);
            // Later checks take the existence of this singleton as the sign that a home refresh
            // was begun, so each round starts without it.
            platform::Singleton<KLHomeInfo>::reset();
            peer.answer(path, reply.status, reply.body);
            kelotest::NotificationRecorder changes(kAuthStateChangedNotification);
            bool done = false;
            KLAuth::Failure failure;
            std::optional<ValueDictionary> userInfo;
            bool homeSyncStartedFirst = false;
            // The peer keeps the requests of earlier rounds, so a new one shows only as growth
            // over this number.
            const std::size_t homeAsked = peer.requestsTo("/V3/User/getUserHomeInfo").size();
            // Notes at the moment of the callback whether the home refresh is already running,
            // since waiting until afterwards would hide the order. exists() is asked first because
            // sharedInfo() could itself create the object that other checks expect to be absent.
            auto finished = [&](const KLAuth::Failure& error) {
                failure = error;
                done = true;
                homeSyncStartedFirst = platform::Singleton<KLHomeInfo>::exists() && KLHomeInfo::sharedInfo()->isUpdating();
            };
            switch (kind) {
                case AuthTestKind::Password:
                    KLAuth::loginWithPassword(phone, "c2VjcmV0", finished);
                    break;
                case AuthTestKind::Code:
                    // This callback also hands over the user's record, so a wrapper keeps it and
                    // passes the failure on to the shared handler.
                    KLAuth::loginWithCheckCode(phone, "31415",
                                               [&](const KLAuth::Failure& error, const std::optional<ValueDictionary>& info) {
                                                   userInfo = info;
                                                   finished(error);
                                               });
                    break;
                case AuthTestKind::Registration:
                    KLAuth::create(phone, "c2VjcmV0", "31415", "张三", 2, finished);
                    break;
            }
            ASSERT_TRUE(waitFor([&] { return done; }));
            if (!reply.success) {
                // A failure without a message is an empty dictionary, not an absent one; absent
                // means success.
                ASSERT_TRUE(failure);
                std::optional<std::string> expected = reply.message;
                // Turns the marker into the wording that belongs to this kind of request.
                if (expected == "(transport)") {
                    expected = kind == AuthTestKind::Registration ? unreadableDescription : unreadable;
                }
                EXPECT_EQ((*failure)["message"].stringValue(), expected);
                // The size tells a missing message from an empty one: {"code":3} gives 0 entries,
                // a refusal with a text gives exactly 1.
                EXPECT_EQ(failure->size(), expected ? 1u : 0u);
                EXPECT_EQ(userInfo, std::nullopt);
                // From here on, a refused request must leave no trace: no notification, no session
                // in memory or in the defaults, and no home refresh.
                EXPECT_EQ(changes.count(), 0u);
                EXPECT_FALSE(KLAuth::isLoggedIn());
                EXPECT_TRUE(authTestDefaults()->objectForKey(kAuthSessionKey).isNil());
                EXPECT_FALSE(platform::Singleton<KLHomeInfo>::exists());
                continue;
            }
            EXPECT_EQ(failure, std::nullopt);
            EXPECT_TRUE(KLAuth::isLoggedIn());
            EXPECT_EQ(KLAuth::userCid(), "1001");
            EXPECT_EQ(KLAuth::token(), "tok-1001");
            // The whole userinfo is kept, not just the cid and the token that the queries above
            // return.
            EXPECT_EQ(KLAuth::sessionRecord().value_or(ValueDictionary{})["name"], Value("张三"));
            ASSERT_EQ(changes.count(), 1u);
            EXPECT_EQ(changes.last()->userInfo()["token"], Value("tok-1001"));
            EXPECT_TRUE(authTestDefaults()->dataForKey(kAuthSessionKey));
            EXPECT_TRUE(KLAuth::lastLogin());
            switch (kind) {
                case AuthTestKind::Password:
                    // The password login starts the refresh before it calls back.
                    EXPECT_TRUE(homeSyncStartedFirst);
                    break;
                case AuthTestKind::Code:
                    EXPECT_FALSE(homeSyncStartedFirst);  // the record first, then the refresh
                    ASSERT_TRUE(userInfo);
                    EXPECT_EQ((*userInfo)["cid"], Value("1001"));
                    // The refresh itself may already be answered; that it was asked is what counts.
                    EXPECT_TRUE(waitFor([&] { return peer.requestsTo("/V3/User/getUserHomeInfo").size() > homeAsked; }));
                    break;
                case AuthTestKind::Registration:
                    // Registration saves the session but never touches the home information, so
                    // the object does not even exist.
                    EXPECT_FALSE(platform::Singleton<KLHomeInfo>::exists());
                    break;
            }
            // Logins merge the record into the current user; registration does not.
            if (kind != AuthTestKind::Registration) {
                EXPECT_EQ(KLUser::currentUser()->valueForProperty("name"), Value("张三"));
            }
            // Lets the refresh begun in this round finish, so that a late reply does not land in
            // the next one after its reset.
            runUntilIdle();
        }
    }
    // What each request sent, in the server's field names, as given.
    auto sent = form(peer.requestsTo("/V3/User/userLogin").back());
    EXPECT_EQ(sent["mpno"], Value(phone));
    EXPECT_EQ(sent["password"], Value("c2VjcmV0"));
    sent = form(peer.requestsTo("/V3/User/userLoginWithCode").back());
    EXPECT_EQ(sent["mpno"], Value(phone));
    EXPECT_EQ(sent["code"], Value("31415"));
    sent = form(peer.requestsTo("/V3/User/v4UserRegister").back());
    EXPECT_EQ(sent["checkcode"], Value("31415"));
    EXPECT_EQ(sent["name"], Value("张三"));
    // The call was given the number 2; form fields are text, so it arrives as "2".
    EXPECT_EQ(sent["gender"], Value("2"));
    EXPECT_EQ(sent["password"], Value("c2VjcmV0"));
}

// Here 210 is the code of success and 0 is a failure like any other: the reply with code 0 and
// message "ok" hands "ok" over as the failure's message.
TEST_F(KLAuthRequestTest, PasswordResetSucceedsOnlyWith210) {
    struct Row {
        const char* body;
        bool success;
        std::optional<std::string> message;
    };
    const Row rows[] = {
        {R"({"code":210,"message":"修改成功"})", true, std::nullopt},
        {R"({"code":0,"message":"ok"})", false, "ok"},
        {R"({"code":0})", false, std::nullopt},
        {R"({"code":5,"message":"用户不存在"})", false, "用户不存在"},
    };
    // Gives the reset a session it could disturb; the token must still be "t" after each row,
    // whether the reset succeeded or failed.
    KLAuth::saveSession("1001", "t");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        peer.answer("/V3/User/passwordForget", 200, row.body);
        bool done = false;
        KLAuth::Failure failure;
        KLAuth::resetPassword(mpno("13800138000"), "bmV3", [&](const KLAuth::Failure& error) {
            failure = error;
            done = true;
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(failure.has_value(), !row.success);
        if (failure) {
            EXPECT_EQ((*failure)["message"].stringValue(), row.message);
        }
        EXPECT_EQ(KLAuth::token(), "t");  // the session is not touched
    }
    auto sent = form(peer.requestsTo("/V3/User/passwordForget").back());
    // Encrypting the same number again gives the same text, which this comparison relies on.
    EXPECT_EQ(sent["mpno"], Value(mpno("13800138000")));
    EXPECT_EQ(sent["password"], Value("bmV3"));
}

// Nothing secret of a whole login reaches the log: not the number (plain or encrypted), the
// password, the code or the token, even at the most verbose level.
TEST_F(KLAuthRequestTest, ALoginLeavesNoSecretInTheLog) {
    // Starts before the login is sent, so the request, the reply and the saving of the session all
    // fall within the capture.
    platform::log::ScopedLogCapture logs(platform::log::Level::Verbose);
    peer.answer("/V3/User/userLoginWithCode", 200,
                R"({"code":0,"userinfo":{"cid":"1001","token":"f00dfacecafe4242","name":"张三","gender":1}})");
    // Answers the sync of the current user that the wait below includes; its reply holds the token
    // as well, so that path is searched too.
    peer.answer("/V3/User/userInfoGet", 200,
                R"({"code":0,"userinfo":{"cid":"1001","token":"f00dfacecafe4242","name":"张三","gender":1}})");
    bool done = false;
    KLAuth::loginWithCheckCode(mpno("13800138000"), "271828", [&](const KLAuth::Failure&, const std::optional<ValueDictionary>&) {
        done = true;
    });
    // The callback alone is not the end: the user may still be syncing, and what that logs must be
    // captured before the search.
    ASSERT_TRUE(waitFor([&] { return done && !KLUser::currentUser()->isSyncing(); }));
    runUntilIdle();
    // The number is looked for in both forms, because the encrypted text is what the request
    // really carries.
    for (const std::string& secret : {std::string("13800138000"), mpno("13800138000"), std::string("271828"),
                                      std::string("f00dfacecafe4242")}) {
        EXPECT_FALSE(logs->contains(secret)) << secret;
    }
}

}  // namespace
