// Friends and friend requests: the refusal table, the stamp rule, who sees a phone, and the
// 701 and 702 custom messages reaching only their user. The address book: uploads per user and
// per device, the contact pages and the invitations.

#include <gtest/gtest.h>

#include <string>

#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Lets three logged-in users act on each other's friend lists, requests and address books, and
// checks both the direct replies and the pushes on each user's own device. The world starts with
// the passenger and the driver as friends and the stranger without any, and many expectations rest
// on that. A friendship goes from a request, through the other side's answer, to entries in both
// lists, and each test builds the state it needs in that order. The address-book tests send and
// read phone numbers encrypted under one fixed key, which the two free functions further down
// wrap.
class FriendsTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        passenger = withDevice(logIn("13800000001", "abc123"), "passenger-device");
        driver = withDevice(logIn("13800000002", "abc123"), "driver-device");
        stranger = withDevice(logIn("13800000003", "abc123"), "stranger-device");
        passengerCid = cidOf("13800000001");
        driverCid = cidOf("13800000002");
        strangerCid = cidOf("13800000003");
    }
    // Takes the client by value and returns it with its token set, so the setup can register a
    // fresh login and assign it in one expression.
    OperatorClient withDevice(OperatorClient c, const std::string& device) {
        c.deviceToken = device;
        EXPECT_EQ(c.post("/System/updateDeviceInfo", {{"device_type", "1"},
                                                      {"trigger_source", "app_launch"},
                                                      {"ios_push_devicetoken", device},
                                                      {"jpush_push_devicetoken", "reg-" + device}})["code"],
                  0);
        return c;
    }
    // Dereferences the lookup, so the phone has to belong to an account that the world already
    // holds.
    std::string cidOf(const std::string& phone) { return server().world().userByPhone(phone)->cid; }
    // Returns every type from the start of the feed in order, so a comparison with a full list
    // also proves that nothing else was sent.
    std::vector<int> pushTypes(const std::string& device) {
        std::vector<int> types;
        const Json feed = getJson(apiPort(), "/push/poll?device_token=" + device + "&after=0&wait=0");
        for (const Json& m : feed["messages"])
            types.push_back(m["payload"]["extras"].value("pushInfoType", 0));
        return types;
    }
    // Needs at least one message in the feed, since back() on an empty list is undefined. The
    // tests check the types first.
    Json lastPush(const std::string& device) {
        return getJson(apiPort(), "/push/poll?device_token=" + device + "&after=0&wait=0")["messages"].back()["payload"];
    }
    // Eight characters, which is the length of a DES key.
    static std::string phoneKey() { return "vivo_tx_"; }

    // Stand empty until SetUp assigns the logged-in clients.
    OperatorClient passenger{0, ClientKeys()}, driver{0, ClientKeys()}, stranger{0, ClientKeys()};
    std::string passengerCid, driverCid, strangerCid;
};

TEST_F(FriendsTest, RefusalsOfTheFriendPaths) {
    // Leaves one request waiting for the passenger. Without it the rows with a wrong or missing
    // "op" would be refused for lack of a request, and not for the "op".
    ASSERT_EQ(stranger.post("/User/requestFriend", {{"friend_cid", passengerCid}, {"comment", "你好"}})["code"], 0);
    // The limit counts characters, not bytes: 200 of these take 600 bytes in UTF-8 and are
    // accepted further down, while one more letter makes 201 and is refused.
    std::string longest;
    for (int i = 0; i < 200; ++i) longest += "好";
    // The codes fall into three groups: 212 for people who are friends already, 216 for a user_cid
    // that is not the caller's, and 215 for the other refusals.
    struct Case {
        const char* what;
        OperatorClient* who;
        const char* path;
        Params params;
        int code;
    } const cases[] = {
        {"a request to oneself", &passenger, "/User/requestFriend", {{"friend_cid", passengerCid}}, 215},
        {"a request to nobody", &passenger, "/User/requestFriend", {{"friend_cid", "C-nobody"}}, 215},
        {"201 characters", &passenger, "/User/requestFriend", {{"friend_cid", strangerCid}, {"comment", longest + "a"}}, 215},
        {"already friends", &passenger, "/User/requestFriend", {{"friend_cid", driverCid}}, 212},
        {"another user's cid", &passenger, "/User/requestFriend", {{"user_cid", strangerCid}, {"friend_cid", driverCid}}, 216},
        {"no pending request", &passenger, "/User/handleFriendAddedRequest", {{"friend_cid", driverCid}, {"op", "1"}}, 215},
        {"the asker answers", &stranger, "/User/handleFriendAddedRequest", {{"friend_cid", passengerCid}, {"op", "1"}}, 215},
        {"op 3", &passenger, "/User/handleFriendAddedRequest", {{"friend_cid", strangerCid}, {"op", "3"}}, 215},
        {"no op", &passenger, "/User/handleFriendAddedRequest", {{"friend_cid", strangerCid}}, 215},
        {"removing a stranger", &passenger, "/User/removeFriend", {{"friend_cid", strangerCid}}, 215},
        {"removing nobody", &passenger, "/User/removeFriend", {{"friend_cid", "C-nobody"}}, 215},
        {"page size 51", &passenger, "/User/getFriendAddedRequest", {{"page_size", "51"}}, 215},
        {"partners, page size 51", &passenger, "/User/getRecommendedFriends", {{"page", "1"}, {"page_size", "51"}}, 215},
        {"partners, page 0", &passenger, "/User/getRecommendedFriends", {{"page", "0"}, {"page_size", "15"}}, 215},
        {"another user's list", &passenger, "/User/getFriends", {{"user_cid", driverCid}, {"timestamp", "1"}}, 216},
    };
    // All rows run against the same world, so a refusal that changed something would show in the
    // rows after it or in the final count.
    for (const Case& c : cases) EXPECT_EQ(c.who->post(c.path, c.params)["code"], c.code) << c.what;
    // The boundaries that pass.
    EXPECT_EQ(passenger.post("/User/requestFriend", {{"friend_cid", strangerCid}, {"comment", longest}})["code"], 0);
    // The largest page allowed; 51 was refused above.
    EXPECT_EQ(passenger.post("/User/getFriendAddedRequest", {{"page_size", "50"}})["code"], 0);
    const Json refused = passenger.post("/User/requestFriend", {{"friend_cid", driverCid}});
    EXPECT_EQ(refused["message"], "你们已经是好友了");
    // Nothing refused left a trace: still one request waits for the passenger.
    EXPECT_EQ(passenger.post("/User/getFriendAddedRequest", {})["requests"].size(), 1u);
}

TEST_F(FriendsTest, ARequestAcceptedMakesFriendsAndTellsEachSideOnce) {
    ASSERT_EQ(stranger.post("/User/requestFriend", {{"friend_cid", passengerCid}, {"comment", "一起拼车"}})["code"], 0);
    ASSERT_EQ(stranger.post("/User/requestFriend", {{"friend_cid", passengerCid}, {"comment", "再问一次"}})["code"], 0);
    // Each of the two requests is announced, although only one stays pending.
    EXPECT_EQ(pushTypes("passenger-device"), (std::vector<int>{701, 701}));
    EXPECT_TRUE(pushTypes("stranger-device").empty());
    EXPECT_TRUE(pushTypes("driver-device").empty());
    // The push names the asker twice: by cid in the extras and by name in the text shown to the
    // user.
    const Json told = lastPush("passenger-device");
    EXPECT_EQ(told["extras"]["sender"], strangerCid);
    const std::string strangerName = server().world().userByCid(strangerCid)->name;
    EXPECT_EQ(told["content"], strangerName + "请求添加您为好友");

    // The simulator's control path shows the asker's side, which the app's request list does not:
    // a request sent and not yet answered. The stamp is still "1" because no friendship exists
    // before the answer.
    const Json control = getJson(apiPort(), "/__sim/friends?phone=13800000003");
    ASSERT_EQ(control["sent"].size(), 1u) << control.dump();
    EXPECT_EQ(control["sent"][0]["cid"], passengerCid);
    EXPECT_EQ(control["timestamp"], "1");
    const Json waiting = passenger.post("/User/getFriendAddedRequest", {{"page_size", "20"}});
    ASSERT_EQ(waiting["requests"].size(), 1u) << "a repeat renews the request";
    EXPECT_EQ(waiting["requests"][0]["comment"], "再问一次");
    // The requester as a partner record, which the app reads as "user_info"."user_info".
    EXPECT_EQ(waiting["requests"][0]["user_info"]["user_info"]["cid"], strangerCid);
    EXPECT_EQ(waiting["requests"][0]["user_info"]["user_info"]["name"], strangerName);
    EXPECT_FALSE(waiting["requests"][0].contains("phone"));

    // The answer comes from the receiver and names the asker; op 1 accepts and op 2 declines.
    ASSERT_EQ(passenger.post("/User/handleFriendAddedRequest", {{"friend_cid", strangerCid}, {"op", "1"}})["code"], 0);
    // Only the asker hears of the acceptance. The passenger, who gave it, gets no 702, and the
    // driver has no part in it.
    EXPECT_EQ(pushTypes("stranger-device"), (std::vector<int>{702}));
    EXPECT_EQ(lastPush("stranger-device")["extras"]["sender"], passengerCid);
    EXPECT_EQ(pushTypes("driver-device"), (std::vector<int>{}));
    EXPECT_TRUE(passenger.post("/User/getFriendAddedRequest", {})["requests"].empty());
    // The acceptance has to move the entry: the passenger now stands among the stranger's friends
    // and is gone from the sent requests.
    const Json seen = getJson(apiPort(), "/__sim/friends?phone=13800000003");
    ASSERT_EQ(seen["friends"].size(), 1u) << seen.dump();
    EXPECT_EQ(seen["friends"][0]["user_info"]["cid"], passengerCid);
    EXPECT_TRUE(seen["sent"].empty());
    const Json list = stranger.post("/User/getFriends", {{"timestamp", "1"}});
    ASSERT_EQ(list["friends"].size(), 1u);
    EXPECT_EQ(list["friends"][0]["user_info"]["cid"], passengerCid);
    EXPECT_EQ(passenger.post("/User/handleFriendAddedRequest", {{"friend_cid", strangerCid}, {"op", "1"}})["code"], 215)
        << "answered once";

    // A declined request is dropped, nobody is told.
    ASSERT_EQ(driver.post("/User/requestFriend", {{"friend_cid", strangerCid}})["code"], 0);
    // The stranger is the receiver this time, so declining is up to the stranger.
    ASSERT_EQ(stranger.post("/User/handleFriendAddedRequest", {{"friend_cid", driverCid}, {"op", "2"}})["code"], 0);
    EXPECT_TRUE(stranger.post("/User/getFriendAddedRequest", {})["requests"].empty());
    EXPECT_TRUE(pushTypes("driver-device").empty());
    // The one friend is the passenger from the world's own data; the declined request added
    // nobody.
    EXPECT_EQ(driver.post("/User/getFriends", {{"timestamp", "1"}})["friends"].size(), 1u);
}

TEST_F(FriendsTest, TheStampIsOneForNoFriendsAndMovesWithEveryChange) {
    const Json none = stranger.post("/User/getFriends", {{"timestamp", "1"}});
    EXPECT_EQ(none["timestamp"], "1");
    EXPECT_TRUE(none["friends"].empty());

    // The passenger has the driver as a friend from the start, so this stamp is already a real one
    // and differs from "1".
    const Json first = passenger.post("/User/getFriends", {{"timestamp", "1"}});
    const std::string before = first["timestamp"];
    EXPECT_NE(before, "1");
    ASSERT_EQ(stranger.post("/User/requestFriend", {{"friend_cid", passengerCid}})["code"], 0);
    ASSERT_EQ(passenger.post("/User/handleFriendAddedRequest", {{"friend_cid", strangerCid}, {"op", "1"}})["code"], 0);
    // Each call sends the stamp of the previous reply, as a client holding a cached list would.
    const std::string added = passenger.post("/User/getFriends", {{"timestamp", before}})["timestamp"];
    ASSERT_EQ(passenger.post("/User/removeFriend", {{"friend_cid", strangerCid}})["code"], 0);
    const std::string removed = passenger.post("/User/getFriends", {{"timestamp", added}})["timestamp"];
    // Changes in the same millisecond still give new stamps.
    EXPECT_LT(std::stoll(before), std::stoll(added));
    EXPECT_LT(std::stoll(added), std::stoll(removed));
    // The stamp does not keep growing for an emptied list: the passenger's removal also took the
    // stranger's only friend away, and the stamp falls back to "1".
    EXPECT_EQ(stranger.post("/User/getFriends", {{"timestamp", "1"}})["timestamp"], "1") << "no friend again";
}

TEST_F(FriendsTest, OnlyAFriendSeesThePhoneUnderThePhoneKey) {
    // Cipher texts made apart from the server's code (DES-CBC, key and IV "vivo_tx_", PKCS7).
    EXPECT_EQ(simserver::desEncryptBase64("13800000022", phoneKey()), "HLlV4UUSW/etzoR2gK6K2Q==");
    // An upload joins numbers with commas before encrypting. These 23 characters are padded to 24
    // bytes, three DES blocks, which makes 32 characters of Base64.
    EXPECT_EQ(simserver::desDecryptBase64("HLlV4UUSW/dwwFxQWb3QdFFSIeHvUjbK", phoneKey()), "13800000021,13912345678");

    const Json list = passenger.post("/User/getFriends", {{"timestamp", "1"}});
    ASSERT_EQ(list["friends"].size(), 1u);
    const Json& entry = list["friends"][0];
    // A friend's phone stands beside "user_info" and not inside it, and it is encrypted even for a
    // friend.
    EXPECT_EQ(simserver::desDecryptBase64(entry.value("phone", ""), phoneKey()), "13800000002");
    for (const char* key : {"cid", "name", "gender", "logourl", "driver_state", "stats"})
        EXPECT_TRUE(entry["user_info"].contains(key)) << key;
    EXPECT_FALSE(entry["user_info"].contains("phone"));
    EXPECT_EQ(entry["user_info"]["name"], "车主老李");

    ASSERT_EQ(stranger.post("/User/requestFriend", {{"friend_cid", passengerCid}})["code"], 0);
    const Json request = passenger.post("/User/getFriendAddedRequest", {})["requests"][0];
    // A request nests a partner record, which nests the user, so the phone has to be absent on all
    // three levels.
    EXPECT_FALSE(request.contains("phone"));
    EXPECT_FALSE(request["user_info"].contains("phone")) << "a requester is not a friend yet";
    EXPECT_FALSE(request["user_info"]["user_info"].contains("phone"));
}

TEST_F(FriendsTest, PartnersAreThoseWhoSharedARideNeverAFriendOrABlockedUser) {
    auto& world = server().world();
    const auto me = world.userByCid(passengerCid)->id;
    const auto friendId = world.userByCid(driverCid)->id;
    const auto strangerId = world.userByCid(strangerCid)->id;
    const auto blockedId = world.userByPhone("13800000004")->id;
    // Of the four rides only this one may yield a partner. The others are with a friend, with a
    // blocked user, or without the caller at all.
    ASSERT_TRUE(world.putRide(970001, me, strangerId, {{"create_time", "20260101080000"}}));
    ASSERT_TRUE(world.putRide(970002, me, friendId, {{"create_time", "20260102080000"}}));
    // A ride of the other user with driver id 0 and without the caller, so it must not link the
    // two.
    ASSERT_TRUE(world.putRide(970003, blockedId, 0, {{"create_time", "20260103080000"}}));
    ASSERT_TRUE(world.putRide(970004, me, blockedId, {{"create_time", "20260104080000"}}));
    // The blocked user did share ride 970004 with the caller, so only this entry keeps that user
    // out of the list.
    ASSERT_TRUE(world.addToBlacklist(me, blockedId));
    const Json reply = passenger.post("/User/getRecommendedFriends", {{"page", "1"}, {"page_size", "15"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    ASSERT_EQ(reply["friends"].size(), 1u) << reply.dump();
    EXPECT_EQ(reply["friends"][0]["user_info"]["cid"], strangerCid);
    // The time is the shared ride's "create_time". The later rides with the friend and the blocked
    // user do not affect it.
    EXPECT_EQ(reply["friends"][0]["last_ride_time"], "20260101080000");
    EXPECT_FALSE(reply["friends"][0].contains("phone")) << "not a friend";
    EXPECT_TRUE(passenger.post("/User/getRecommendedFriends", {{"page", "2"}, {"page_size", "15"}})["friends"].empty());
    // The stranger sees the passenger the same way.
    EXPECT_EQ(stranger.post("/User/getRecommendedFriends", {{"page", "1"}, {"page_size", "15"}})["friends"][0]["user_info"]["cid"],
              passengerCid);
}

// Repeats the key because the fixture's phoneKey() is protected and out of reach for a free
// function.
std::string cipherOf(const std::string& plain) { return *simserver::desEncryptBase64(plain, "vivo_tx_"); }
// A missing phone arrives as null, and reading that as a string would throw. Returning no value
// makes the comparison fail with a message instead.
std::optional<std::string> plainOf(const Json& cipher) {
    return cipher.is_string() ? simserver::desDecryptBase64(cipher.get<std::string>(), "vivo_tx_") : std::nullopt;
}

TEST_F(FriendsTest, RefusalsOfTheAddressBookPaths) {
    // Counts from 1000000 to 1005000, so every number has seven digits, well between the refused
    // lengths of 4 and 21. Only the count can be the reason for a refusal.
    std::string tooMany;
    for (int i = 0; i < 5001; ++i) tooMany += (i ? "," : "") + std::to_string(1000000 + i);
    // Cutting at the last comma drops exactly one number and leaves the 5,000 that are still
    // accepted.
    std::string most = tooMany.substr(0, tooMany.rfind(','));
    // Uses up the passenger's invitations for the day, and repeats to the same phone count too.
    // The rows on a bad phone or name therefore use the stranger, whose refusals cannot come from
    // this limit.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(passenger.post("/User/inviteFriend", {{"friend_phone", "13912345678"}, {"friend_name", "李四"}})["code"], 0) << i;
    }
    std::string fiftyOne(51, 'a');
    // Some rows expect 0: they sit right at a limit, next to the row that goes one past it.
    struct Case {
        const char* what;
        OperatorClient* who;
        const char* path;
        Params params;
        int code;
    } const cases[] = {
        {"5,000 numbers", &passenger, "/User/uploadContacts", {{"phones_data", cipherOf(most)}}, 0},
        {"5,001 numbers", &passenger, "/User/uploadContacts", {{"phones_data", cipherOf(tooMany)}}, 215},
        {"a number of 4 digits", &passenger, "/User/uploadContacts", {{"phones_data", cipherOf("13800000002,1234")}}, 215},
        {"a number of 21 digits", &passenger, "/User/uploadContacts", {{"phones_data", cipherOf(std::string(21, '1'))}}, 215},
        {"a number with a dash", &passenger, "/User/uploadContacts", {{"phones_data", cipherOf("139-1234-5678")}}, 215},
        {"an empty entry", &passenger, "/User/uploadContacts", {{"phones_data", cipherOf("13800000002,,13800000003")}}, 215},
        {"plain numbers", &passenger, "/User/uploadContacts", {{"phones_data", "13800000002"}}, 215},
        {"no numbers at all", &passenger, "/User/uploadContacts", {}, 215},
        {"another user's cid", &passenger, "/User/uploadContacts", {{"user_cid", strangerCid}, {"phones_data", cipherOf("13800000002")}}, 216},
        {"count 500", &passenger, "/User/getContactList", {{"count", "500"}}, 0},
        {"count 501", &passenger, "/User/getContactList", {{"count", "501"}}, 215},
        {"count 0", &passenger, "/User/getContactList", {{"count", "0"}}, 215},
        {"no count", &passenger, "/User/getContactList", {}, 215},
        {"a plain last", &passenger, "/User/getContactList", {{"count", "20"}, {"last", "13800000002"}}, 215},
        {"another user's list", &passenger, "/User/getContactList", {{"user_cid", driverCid}, {"count", "20"}}, 216},
        {"the 21st invitation", &passenger, "/User/inviteFriend", {{"friend_phone", "13912345678"}, {"friend_name", "李四"}}, 215},
        {"a 4-digit invitee", &stranger, "/User/inviteFriend", {{"friend_phone", "1234"}}, 215},
        {"a 51-character name", &stranger, "/User/inviteFriend", {{"friend_phone", "13912345678"}, {"friend_name", fiftyOne}}, 215},
        {"another user's invitation", &stranger, "/User/inviteFriend", {{"user_cid", driverCid}, {"friend_phone", "13912345678"}}, 216},
    };
    // The rows build on one world in order, so the 5,000 uploaded numbers are in place when the
    // contact list is read.
    for (const Case& c : cases) {
        const Json reply = c.who->post(c.path, c.params);
        // Indexing a const value that is not an object is an error, so the check has to come
        // before the code is read.
        ASSERT_TRUE(reply.is_object()) << c.what;
        // Only the first 200 characters are printed, because a page of contacts can be very long.
        EXPECT_EQ(reply["code"], c.code) << c.what << ": " << reply.dump().substr(0, 200);
    }
    // The next day the count starts again.
    server().clock().advance(86400);
    // Also shows that the friend's name may be left out.
    EXPECT_EQ(passenger.post("/User/inviteFriend", {{"friend_phone", "13912345678"}})["code"], 0);
}

TEST_F(FriendsTest, AnInvitationNamesTheInviterAndTheDownloadPage) {
    const Json reply = passenger.post("/User/inviteFriend", {{"friend_phone", "13912345678"}, {"friend_name", "李四"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    // The server only returns the text. The checks look for its parts and not its exact wording,
    // so the phrasing around them may change.
    const std::string text = reply["sms_msg"];
    EXPECT_NE(text.find("李四"), std::string::npos) << text;
    EXPECT_NE(text.find("乘客小王"), std::string::npos) << text;
    EXPECT_NE(text.find(server().webBase() + "/app/download/"), std::string::npos) << text;
    int status = 0;
    // Fetches the page the message points to, on the web port and not the API port, so the link in
    // the text is known to lead somewhere.
    EXPECT_NE(getText(webPort(), "/app/download/", &status).find("可洛拼车"), std::string::npos);
    EXPECT_EQ(status, 200);
}

TEST_F(FriendsTest, ContactPagesListUploadedUsersByNumberAfterLast) {
    // The driver is a friend already, the caller's own number and an unknown one are skipped.
    const std::string numbers = "13800000009,13800000001,13800000003,13800000002,13912345678,13800000004";
    ASSERT_EQ(passenger.post("/User/uploadContacts", {{"phones_data", cipherOf(numbers)}})["code"], 0);
    // Six numbers were sent and four remain, ending in 02, 03, 04 and 09. With two to a page that
    // makes two full pages and then an empty one.
    const Json first = passenger.post("/User/getContactList", {{"count", "2"}});
    ASSERT_EQ(first["code"], 0) << first.dump();
    ASSERT_EQ(first["list"].size(), 2u);
    EXPECT_EQ(plainOf(first["list"][0]["phone"]), "13800000002");
    EXPECT_EQ(plainOf(first["list"][1]["phone"]), "13800000003");
    EXPECT_EQ(first["list"][1]["user_info"]["cid"], strangerCid) << "a stranger whose number was uploaded shows its phone";
    // "last" is the encrypted phone exactly as the previous page gave it, and the page starts
    // after that number, so 03 is not repeated.
    const Json next = passenger.post("/User/getContactList", {{"count", "2"}, {"last", first["list"][1]["phone"]}});
    ASSERT_EQ(next["list"].size(), 2u) << next.dump();
    EXPECT_EQ(plainOf(next["list"][0]["phone"]), "13800000004");
    EXPECT_EQ(plainOf(next["list"][1]["phone"]), "13800000009");
    EXPECT_TRUE(passenger.post("/User/getContactList", {{"count", "2"}, {"last", next["list"][1]["phone"]}})["list"].empty());

    // Another account on the same device finds the device's numbers; on another device it
    // finds nothing.
    OperatorClient sameDevice = logIn("13800000007", "abc123");
    // Five and not four: the passenger's own number, skipped in the passenger's list, is an
    // ordinary contact for this account. Only the unknown number drops out.
    EXPECT_EQ(sameDevice.post("/User/getContactList", {{"count", "500"}})["list"].size(), 5u);
    OperatorClient otherDevice = logIn("13800000008", "abc123");
    // Here the idfa is what marks a device. The account above matched without ever being given the
    // passenger's push token.
    otherDevice.idfa = "1111-OTHER";
    EXPECT_TRUE(otherDevice.post("/User/getContactList", {{"count", "500"}})["list"].empty());

    // A new upload replaces the last one, for the user and for the device.
    ASSERT_EQ(passenger.post("/User/uploadContacts", {{"phones_data", cipherOf("13800000009")}})["code"], 0);
    // One entry where there were four, so the numbers of the earlier upload are gone and not
    // merged in.
    EXPECT_EQ(passenger.post("/User/getContactList", {{"count", "500"}})["list"].size(), 1u);
    ASSERT_EQ(passenger.post("/User/uploadContacts", {{"phones_data", cipherOf("")}})["code"], 0);
    EXPECT_TRUE(passenger.post("/User/getContactList", {{"count", "500"}})["list"].empty());
}

}  // namespace
}  // namespace simtest
