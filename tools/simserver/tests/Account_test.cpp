// Accounts: check codes, sign-up, logins, password and phone changes, sessions.

#include <gtest/gtest.h>

#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

// Exercises the account paths of the simulator server over HTTP, from one-time codes to sessions,
// using helpers that wrap the code and login requests. A typical test asks for a code, reads it
// back with latestCode, spends it on a sign-up, login, password or phone change, and then probes
// which sessions and logins still work. Code state lives in the server, so the order of requests
// matters: a resend has to wait out a limit, and a spent or expired code is refused. Tests move
// the server's clock instead of sleeping, and some reach straight into its world or database.
class AccountTest : public SimFixture {
protected:
    // Returns the whole reply, so a caller can test for a refusal as well as success. The tests
    // below use type 4 for sign-up and code login, 5 for password changes and 6 for a phone
    // change; the number goes out encrypted, the type as plain text.
    nlohmann::json sendCode(OperatorClient& c, const std::string& phone, int type) {
        return c.post("/User/sendCode", {{"mpno", c.encrypt(phone)}, {"type", std::to_string(type)}});
    }
    // Checks a code without spending it: a later login or password change can still use the same
    // code. A wrong guess does count, and the fifth one uses the code up.
    nlohmann::json checkCode(OperatorClient& c, const std::string& phone, int type, const std::string& code) {
        return c.post("/User/checkCode", {{"mpno", c.encrypt(phone)}, {"type", std::to_string(type)}, {"checkcode", code}});
    }
    // Logs in with a code, and creates the account if the number has none. No type is sent, and
    // the key is "code" here, where checkCode sends "checkcode".
    nlohmann::json loginWithCode(OperatorClient& c, const std::string& phone, const std::string& code) {
        return c.post("/User/userLoginWithCode", {{"mpno", c.encrypt(phone)}, {"code", code}});
    }
    // Both the number and the password are encrypted by the client that sends them, so the same
    // client must do the encrypting and the posting.
    nlohmann::json login(OperatorClient& c, const std::string& phone, const std::string& password) {
        return c.post("/User/userLogin", {{"mpno", c.encrypt(phone)}, {"password", c.encrypt(password)}});
    }
};

TEST_F(AccountTest, SignUpByCodeThenCompleteTheProfile) {
    OperatorClient c = client();
    // An ASSERT, because without a sent code the rest of the test has nothing to work on.
    ASSERT_EQ(sendCode(c, "13900000009", 4)["code"], 0);
    const std::string code = latestCode("13900000009");
    ASSERT_EQ(code.size(), 4u);
    auto reply = loginWithCode(c, "13900000009", code);
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    // A reference into reply, which must therefore stay unchanged while info is read. Since it is
    // const, operator[] may only be used for keys that exist; keys that may be missing go through
    // value() or contains().
    const auto& info = reply["userinfo"];
    // The session record: cid and a 128-bit token; a new account has no name nor gender, so
    // the client goes on to profile completion.
    EXPECT_FALSE(info.value("cid", "").empty());
    // 32 characters at four bits per hex digit make the 128 bits.
    EXPECT_EQ(info.value("token", "").size(), 32u);
    EXPECT_EQ(info["phone"], "13900000009");
    EXPECT_FALSE(info.contains("name"));
    EXPECT_FALSE(info.contains("gender"));
    // A code is used once.
    EXPECT_EQ(loginWithCode(c, "13900000009", code)["code"], 207);

    // From here on the client acts as the new user, so the token has to be in place before the
    // profile calls.
    c.token = info["token"];
    const std::string cid = info["cid"];
    auto saved = c.post("/User/updateUserInfo",
                        {{"user_id", cid}, {"nick_name", "新用户"}, {"gender", "2"}, {"cid", cid}, {"user_cid", cid}});
    ASSERT_EQ(saved["code"], 0) << saved.dump();
    // Reads the profile back with a separate request, which shows that the update was stored and
    // not merely echoed in its own reply.
    auto fetched = c.post("/User/userInfoGet", {{"cid", cid}, {"usercid", cid}});
    ASSERT_EQ(fetched["code"], 0);
    EXPECT_EQ(fetched["userinfo"]["name"], "新用户");
    EXPECT_EQ(fetched["userinfo"]["gender"], "2");
    // Reading the record does not change the session: the token stays the one given at login.
    EXPECT_EQ(fetched["userinfo"]["token"], c.token);
    // The entity's nested records are there with their keys.
    for (const char* key : {"driverinfo", "stat_info", "payaccount_info", "user_profile_info", "personality"}) {
        // fetched is not const, so a missing key yields null here and fails the check with its
        // name instead of breaking the run.
        EXPECT_TRUE(fetched["userinfo"][key].is_object()) << key;
    }
    // A new account starts in role 1; the account 13800000002 in the next test is in role 2.
    EXPECT_EQ(fetched["userinfo"]["currentrole"], 1);
}

TEST_F(AccountTest, TheUserRecordCarriesTheKeysTheClientReads) {
    OperatorClient c = logIn("13800000002", "abc123");
    // Sent without a cid: the session alone tells the server whose record is wanted. Plain auto
    // copies the record out of the temporary reply, where a reference would dangle.
    auto info = c.post("/User/userInfoGet", {})["userinfo"];
    // The full user record's keys (a key the client maps under another name is listed by its
    // JSON key), then those of the nested driver, statistics, wallet and profile records.
    const char* const userKeys[] = {"cid", "name", "gender", "phone", "currentrole", "role", "likecount", "logourl", "biglogourl",
                                    "latestlogintime", "lastactivedate", "driverinfo", "drivertriplist", "passengertriplist",
                                    "latestlon", "latestlat", "regtime", "groupcount", "token", "email", "haveemail",
                                    "membercount", "stat_info", "payaccount_info", "user_profile_info", "coupon_count",
                                    "personality", "invite_code"};
    // Asks only whether the key is present, so a null or empty value passes too.
    for (const char* key : userKeys) EXPECT_TRUE(info.contains(key)) << key;
    const std::pair<const char*, std::vector<const char*>> nested[] = {
        {"driverinfo", {"cid", "allVerified", "havecarphoto", "havelicensephoto", "havedriverlicensephoto", "carplate",
                        "cartypename", "carcolor", "driver_info_state"}},
        {"stat_info", {"user_cid", "booking_num", "reply_booking_num", "as_driver_average_score", "as_passenger_sum_meters",
                       "as_driver_sum_meters"}},
        {"payaccount_info", {"user_cid", "total_balance", "user_balance", "driver_balance", "coupon_count", "todayIncome"}},
        {"user_profile_info", {"cid", "message_push_state", "push_days", "push_time_preference", "push_voice", "push_watched",
                               "industry_id", "signature", "is_withdraw_password_empty", "n_friend_msg_enable"}},
    };
    for (const auto& [record, keys] : nested) {
        // If a whole nested record is missing, info[record] becomes null and contains() returns
        // false, so each of its keys is reported by name.
        for (const char* key : keys) EXPECT_TRUE(info[record].contains(key)) << record << "." << key;
    }
    // Types the entities read: the role as a number, the gender and photo states as texts.
    EXPECT_TRUE(info["currentrole"].is_number());
    EXPECT_TRUE(info["gender"].is_string());
    EXPECT_TRUE(info["driverinfo"]["havecarphoto"].is_string());
    EXPECT_TRUE(info["driverinfo"]["allVerified"].is_number());
    // Values of this particular account in the fixture's world; a change to that account there has
    // to be matched here.
    EXPECT_EQ(info["currentrole"], 2);
    EXPECT_EQ(info["driverinfo"]["allVerified"], 3);
}

TEST_F(AccountTest, PasswordLoginAndRegistration) {
    OperatorClient c = client();
    EXPECT_EQ(login(c, "13800000001", "abc123")["code"], 0);
    auto wrong = login(c, "13800000001", "abc124");
    EXPECT_EQ(wrong["code"], 206);
    EXPECT_EQ(wrong["message"], "手机号或密码错误");
    // An unknown number gets the same answer as a wrong password.
    EXPECT_EQ(login(c, "13911112222", "abc123"), wrong);

    ASSERT_EQ(sendCode(c, "13700000007", 4)["code"], 0);
    // Unlike the code login, this path sets the password, name and gender in one request, and
    // needs the type 4 code sent just before.
    auto registered = c.post("/User/v4UserRegister", {{"mpno", c.encrypt("13700000007")},
                                                      {"password", c.encrypt("pass1234")},
                                                      {"checkcode", latestCode("13700000007")},
                                                      {"name", "小张"},
                                                      {"gender", "1"}});
    ASSERT_EQ(registered["code"], 0) << registered.dump();
    EXPECT_EQ(registered["userinfo"]["name"], "小张");
    EXPECT_EQ(login(c, "13700000007", "pass1234")["code"], 0);

    // A second sign-up of the number is refused, whatever the code.
    server().clock().advance(61);
    // Sending a type 4 code to a registered number still works, so the refusal below comes from
    // the registration itself, with a valid code in hand.
    ASSERT_EQ(sendCode(c, "13700000007", 4)["code"], 0);
    auto again = c.post("/User/v4UserRegister", {{"mpno", c.encrypt("13700000007")},
                                                 {"password", c.encrypt("pass1234")},
                                                 {"checkcode", latestCode("13700000007")},
                                                 {"name", "小张"},
                                                 {"gender", "1"}});
    EXPECT_EQ(again["code"], 211);

    // Passwords are kept as salted slow hashes, never as they came.
    auto row = server().world().database().first("SELECT password_hash FROM users WHERE phone = ?", {std::string("13700000007")});
    ASSERT_TRUE(row);
    const std::string stored = row->text("password_hash");
    // rfind with position 0 can only match at the start, so this is a "starts with" test. The
    // prefix also pins the fixture's own number of rounds, which shows that the server hashes with
    // that setting and not with the default.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$" + std::to_string(kTestPasswordRounds) + "$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("pass1234"), std::string::npos);
}

TEST_F(AccountTest, AHashKeepsTheRoundsItWasMadeWith) {
    // A record made at the full count (a world kept from a run at the default) still logs in on
    // a server that makes cheaper hashes, and the other way round.
    const std::string full = simserver::hashPassword("full1234");
    EXPECT_EQ(full.rfind("pbkdf2-sha256$" + std::to_string(simserver::kPasswordHashRounds) + "$", 0), 0u) << full;
    auto user = server().world().userByPhone("13800000001");
    ASSERT_TRUE(user);
    // Changes a local copy of the user; nothing reaches the server's world until saveUser below.
    user->passwordHash = full;
    ASSERT_TRUE(server().world().saveUser(*user));
    OperatorClient c = client();
    // Works only if the server takes the number of rounds from the record and not from its own
    // setting. The wrong password after it shows that the hash is really compared.
    EXPECT_EQ(login(c, "13800000001", "full1234")["code"], 0);
    EXPECT_EQ(login(c, "13800000001", "full1235")["code"], 206);

    // Three rounds keep the hash quick to make; the count is written into the record, where
    // verifyPassword finds it.
    const std::string cheap = simserver::hashPassword("cheap123", 3);
    EXPECT_EQ(cheap.rfind("pbkdf2-sha256$3$", 0), 0u) << cheap;
    EXPECT_TRUE(simserver::verifyPassword("cheap123", cheap));
    EXPECT_FALSE(simserver::verifyPassword("cheap124", cheap));
    // Counts out of the range a record may hold are refused, never run.
    for (const char* count : {"0", "-5", "10000001", "x"}) {
        std::string forged = cheap;
        // Swaps only the single digit "3" that follows the 14 characters of "pbkdf2-sha256$",
        // giving for example "pbkdf2-sha256$0$...". Salt and hash stay those of the right
        // password. This relies on cheap having a count of one digit.
        forged.replace(std::string("pbkdf2-sha256$").size(), 1, count);
        EXPECT_FALSE(simserver::verifyPassword("cheap123", forged)) << forged;
    }
}

TEST_F(AccountTest, CheckCodeRefusals) {
    OperatorClient c = client();
    const std::string phone = "13600000006";
    // Each request is kept as a function, so it is sent when the loop reaches it and not while the
    // table is built. Order matters for the last row: it needs a number for which no earlier row
    // has managed to send a code.
    struct Case {
        const char* what;
        std::function<nlohmann::json()> request;
        int code;
    } cases[] = {
        {"number that is no mobile number", [&] { return sendCode(c, "1360000000", 4); }, 213},
        {"number that does not decrypt", [&] { return c.post("/User/sendCode", {{"mpno", "abcd"}, {"type", "4"}}); }, 213},
        {"unknown purpose", [&] { return sendCode(c, phone, 9); }, 215},
        {"password code for a number without account", [&] { return sendCode(c, phone, 5); }, 214},
        {"phone-change code for a number in use", [&] { return sendCode(c, "13800000001", 6); }, 211},
        {"check before any code", [&] { return checkCode(c, phone, 4, "1234"); }, 207},
    };
    // The requests go out here, one after another. The first row's number has 10 digits where a
    // mobile number has 11, and gets the same 213 as text that cannot be decrypted.
    for (const auto& k : cases) EXPECT_EQ(k.request()["code"], k.code) << k.what;

    ASSERT_EQ(sendCode(c, phone, 4)["code"], 0);
    // A resend within 60 s gets 212, the code that restarts the client's countdown.
    EXPECT_EQ(sendCode(c, phone, 4)["code"], 212);
    // One second past the resend limit, so the next request sends a new code.
    server().clock().advance(61);
    ASSERT_EQ(sendCode(c, phone, 4)["code"], 0);
    const std::string code = latestCode(phone);
    // Picks a guess that differs from the real code even when that happens to be "0000".
    const std::string wrong = code == "0000" ? "1111" : "0000";
    // Four wrong tries answer 207 and leave the code alive.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(checkCode(c, phone, 4, wrong)["code"], 207) << "wrong try " << i;
    // The fifth wrong try uses the code up, and then even the right code is refused.
    EXPECT_EQ(checkCode(c, phone, 4, wrong)["code"], 209);
    EXPECT_EQ(checkCode(c, phone, 4, code)["code"], 209);

    // A code lives ten minutes.
    server().clock().advance(61);
    ASSERT_EQ(sendCode(c, phone, 4)["code"], 0);
    const std::string fresh = latestCode(phone);
    // 599 s is one second short of the ten minutes, so the check still passes.
    server().clock().advance(599);
    EXPECT_EQ(checkCode(c, phone, 4, fresh)["code"], 0);
    // Now 601 s after sending. The successful check two seconds earlier neither spent the code nor
    // extended its life: the answer is 208 for expired, not 207.
    server().clock().advance(2);
    EXPECT_EQ(loginWithCode(c, phone, fresh)["code"], 208);
}

TEST_F(AccountTest, UpstreamSmsCodeCountsOnlyAfterThePhoneSentIt) {
    OperatorClient c = client();
    // Here the code comes back in the reply, and the user's phone has to send it in. Knowing the
    // code therefore proves nothing until that message arrives.
    auto reply = c.post("/User/generateUploadCheckCode", {{"mpno", c.encrypt("13500000005")}, {"type", "4"}});
    ASSERT_EQ(reply["code"], 0);
    const std::string code = reply["check_code"];
    EXPECT_NE(reply["sms_message"].get<std::string>().find(code), std::string::npos);
    EXPECT_FALSE(reply.value("upload_phone", "").empty());
    // 217 means that the code is right but its message has not been received.
    EXPECT_EQ(checkCode(c, "13500000005", 4, code)["code"], 217);
    // Plays the part of the phone: hands the server a text as if sent from that number. "accepted"
    // counts the codes it confirmed.
    auto sms = postJson(apiPort(), "/__sim/sms", {{"phone", "13500000005"}, {"text", reply["sms_message"]}});
    EXPECT_EQ(sms["accepted"], 1);
    EXPECT_EQ(loginWithCode(c, "13500000005", code)["code"], 0);
}

// The carrier of the app's SMS composer: only a message to the upstream number that names a live
// upstream code counts, for the phone that asked for that code.
TEST_F(AccountTest, TheCarrierDeliversTheComposersUpstreamSms) {
    OperatorClient c = client();
    auto reply = c.post("/User/generateUploadCheckCode", {{"mpno", c.encrypt("13500000006")}, {"type", "4"}});
    ASSERT_EQ(reply["code"], 0);
    const std::string code = reply["check_code"];
    const std::string to = reply["upload_phone"];
    const std::string text = reply["sms_message"];
    // One message that must not count: the right text to a wrong number, or the right number with
    // a text that lacks the code.
    struct Row {
        const char* name;
        std::string to, text;
        int accepted;
    };
    const Row refused[] = {{"another recipient", "10086", text, 0}, {"another text", to, "KLYZ", 0}};
    for (const Row& row : refused) {
        auto answer = postJson(apiPort(), "/__sim/carrier", {{"to", row.to}, {"text", row.text}});
        EXPECT_EQ(answer["accepted"], row.accepted) << row.name;
        // Still 217 after each refused message, so the code was neither confirmed nor lost.
        EXPECT_EQ(checkCode(c, "13500000006", 4, code)["code"], 217) << row.name;
    }
    // A request without a recipient is an error with its own code, unlike an undeliverable
    // message, which is answered with accepted 0.
    EXPECT_NE(postJson(apiPort(), "/__sim/carrier", {{"text", text}})["code"], 0) << "no recipient";
    // No sending phone is given; the server finds it through the code in the text. The login that
    // follows shows that it was matched to the number that asked.
    EXPECT_EQ(postJson(apiPort(), "/__sim/carrier", {{"to", to}, {"text", text}})["accepted"], 1);
    EXPECT_EQ(loginWithCode(c, "13500000006", code)["code"], 0);
}

TEST_F(AccountTest, PasswordChangeKeepsThisSessionAndEndsTheOthers) {
    OperatorClient here = logIn("13800000001", "abc123");
    // A second login to the same account does not end the first, so both sessions are open when
    // the password changes.
    OperatorClient elsewhere = logIn("13800000001", "abc123");
    ASSERT_EQ(sendCode(here, "13800000001", 5)["code"], 0);
    const std::string code = latestCode("13800000001");
    // The check leaves the code usable; passwordModify below sends the same code again and spends
    // it.
    ASSERT_EQ(checkCode(here, "13800000001", 5, code)["code"], 0);
    const std::string cid = here.post("/User/userInfoGet", {})["userinfo"]["cid"];
    auto changed = here.post("/User/passwordModify",
                             {{"cid", cid}, {"type", "1"}, {"password", here.encrypt("newpass1")}, {"code", code}});
    ASSERT_EQ(changed["code"], 0) << changed.dump();
    EXPECT_EQ(here.post("/User/userInfoGet", {})["code"], 0);
    // The other session gets 205, while the one that made the change goes on working with its old
    // token.
    EXPECT_EQ(elsewhere.post("/User/userInfoGet", {})["code"], 205);
    OperatorClient c = client();
    EXPECT_EQ(login(c, "13800000001", "abc123")["code"], 206);
    EXPECT_EQ(login(c, "13800000001", "newpass1")["code"], 0);
    // The code was used by the change.
    EXPECT_EQ(here.post("/User/passwordModify", {{"cid", cid}, {"type", "1"}, {"password", here.encrypt("other123")}, {"code", code}})["code"],
              207);
}

TEST_F(AccountTest, PasswordResetNeedsAVerifiedCode) {
    OperatorClient session = logIn("13800000002", "abc123");
    OperatorClient c = client();
    // Builds the request without any code: this path depends on the server remembering that a type
    // 5 code was checked for the number.
    auto params = [&](const std::string& password) {
        return Params{{"mpno", c.encrypt("13800000002")}, {"password", c.encrypt(password)}};
    };
    // Nothing has been verified yet, so the reset is refused.
    EXPECT_EQ(c.post("/User/passwordForget", params("reset999"))["code"], 207);
    ASSERT_EQ(sendCode(c, "13800000002", 5)["code"], 0);
    ASSERT_EQ(checkCode(c, "13800000002", 5, latestCode("13800000002"))["code"], 0);
    // 210 is this path's success.
    EXPECT_EQ(c.post("/User/passwordForget", params("reset999"))["code"], 210);
    // The reset came from a client that is not logged in, so there is no session to spare and the
    // open one ends.
    EXPECT_EQ(session.post("/User/userInfoGet", {})["code"], 205);
    EXPECT_EQ(login(c, "13800000002", "reset999")["code"], 0);
    // One verified code allows one reset; a second needs a new code.
    EXPECT_EQ(c.post("/User/passwordForget", params("again999"))["code"], 207);
}

TEST_F(AccountTest, PhoneChangeMovesTheAccountAndEndsItsSessions) {
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    auto change = [&](const std::string& phone, const std::string& code) {
        return c.post("/User/changePhoneNumber", {{"user_cid", cid}, {"new_phone", c.encrypt(phone)}, {"code", code}});
    };
    // "1234" was never sent, yet the answer is 211 and not 207: whether the number is taken is
    // decided before the code is looked at.
    EXPECT_EQ(change("13800000002", "1234")["code"], 211);
    // The code goes to the new number, which proves that the user holds it.
    ASSERT_EQ(sendCode(c, "13300000003", 6)["code"], 0);
    const std::string code = latestCode("13300000003");
    // A single wrong try stays below the limit of five, so the real code still works in the next
    // request.
    EXPECT_EQ(change("13300000003", code == "9999" ? "8888" : "9999")["code"], 207);
    auto done = change("13300000003", code);
    ASSERT_EQ(done["code"], 0) << done.dump();
    // The session that made the change ends too, unlike after a password change.
    EXPECT_EQ(c.post("/User/userInfoGet", {})["code"], 205);
    OperatorClient again = client();
    auto relogin = login(again, "13300000003", "abc123");
    ASSERT_EQ(relogin["code"], 0);
    // The same cid under the new number: the account was moved, not created again. Its password
    // came along, as the login just above shows.
    EXPECT_EQ(relogin["userinfo"]["cid"], cid);
    // The old number now answers like one that has no account.
    EXPECT_EQ(login(again, "13800000001", "abc123")["code"], 206);
}

TEST_F(AccountTest, RevokedSessionsGet205) {
    OperatorClient c = logIn("13800000001", "abc123");
    // Shows that the session works first, so the 205 further down can only come from the
    // revocation.
    ASSERT_EQ(c.post("/User/userInfoGet", {})["code"], 0);
    auto revoked = postJson(apiPort(), "/__sim/revoke", {{"phone", "13800000001"}});
    // At least one, since the count covers the number's sessions and not just this client's.
    EXPECT_GE(revoked["revoked"].get<int>(), 1);
    auto reply = c.post("/User/userInfoGet", {});
    EXPECT_EQ(reply["code"], 205);
    EXPECT_EQ(reply["message"], "登录已失效，请重新登录");
}

}  // namespace
}  // namespace simtest
