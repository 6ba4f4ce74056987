// The friend store: the friend-list sync and its stamp, the address-book sync and upload,
// lookups (bound values, highest ID), the phone cipher and removing a friend.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "core/api/ApiTestFixture_test.h"
#include "core/api/KLBundleSettings.h"
#include "core/api/NSString+Encoding.h"
#include "core/model/ChatUserEntity.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/session/KLAuth.h"
#include "core/store/KLRealmService.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/services/contacts/ABAddressBook.h"
#include "shell/session/KLFriendManger.h"
#include "tests/support/NotificationRecorder.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// A failed encryption comes back as an empty string, so a test that compares cipher texts reports
// a plain mismatch and does not read an empty optional.
std::string phoneCipher(const std::string& phone) {
    return NSString_Encoding::DESEncryptWithKey(phone, KLBundleSettings::phoneCipherKey()).value_or("");
}

// A partner record as the server sends one; no "phone" for an empty number.
Json partner(const std::string& cid, const std::string& name, const std::string& phone = {}) {
    // The phone belongs beside "user_info", not inside it, as does "last_ride_time". The two
    // counts under "stats", 2 and 3, are what the first test later reads back as 5 in times().
    Json entry = {{"user_info",
                   {{"cid", cid},
                    {"name", name},
                    {"gender", 2},
                    {"logourl", "http://img/" + cid},
                    {"driver_state", 3},
                    {"stats", {{"booking_pay_num", 2}, {"booking_serve_num", 3}}}}},
                  {"last_ride_time", "20161010101010"}};
    // The number travels encrypted, and the sync has to decrypt it: "13800000051" goes in here and
    // the stored record shows the same digits again.
    if (!phone.empty()) entry["phone"] = phoneCipher(phone);
    return entry;
}

// The stamp goes in as given, even when empty. An empty stamp and a reply with no "timestamp" key
// are separate cases, so the second one is written out by hand in the tests.
std::string friendsReply(const std::string& stamp, const Json& friends) {
    return Json{{"code", 0}, {"timestamp", stamp}, {"friends", friends}}.dump();
}

// A set ignores order and folds records with the same cid into one, so it answers who is listed,
// not how many records there are. Tests that care about the number compare size() instead.
std::set<std::string> cidsOf(const KLFriendManger::Records& records) {
    std::set<std::string> out;
    for (const auto& r : records) out.insert(r->cid());
    return out;
}

class KLFriendMangerTest : public kelotest::ApiTest {
protected:
    // The base fixture is set up first, then three paths get a standing reply. A test replaces one
    // by calling peer.answer again for the same path, as the upload test does with its code 215.
    void SetUp() override {
        ApiTest::SetUp();
        peer.answer("/V3/User/userInfoGet", 200, R"({"code":1})");
        peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{}})");
        peer.answer("/V3/User/uploadContacts", 200, R"({"code":0})");
    }
    // One sync, with the reply the peer gives; the form it sent.
    ValueDictionary sync(const std::string& reply) {
        peer.answer("/V3/User/getFriends", 200, reply);
        // Counting beforehand lets the wait below tell this request from earlier ones on the same
        // path, so back() is the form this call sent. It needs a logged-in user, because without
        // one no request goes out and the wait runs dry.
        const std::size_t before = peer.requestsTo("/V3/User/getFriends").size();
        KLFriendManger::getServerMyFriendsListToLocal();
        // The check is an EXPECT because gtest's ASSERT macros work only in functions returning
        // void, and this one returns the form. The second wait gives the reply time to reach the
        // store before the caller looks.
        EXPECT_TRUE(waitFor([&] { return peer.requestsTo("/V3/User/getFriends").size() > before; })) << "the friends request";
        EXPECT_TRUE(kelotest::runUntilLoadsLanded());
        return form(peer.requestsTo("/V3/User/getFriends").back());
    }
    // Puts a record straight into the store, so a test can start from a state that no server reply
    // produced. The result is empty when nobody is logged in.
    static KLFriendManger::Record write(ValueDictionary value) { return KLFriendManger::createOrUpdateWithValue(value); }
};

// The steps build on one another in a single store: a first list with stamp T2, five replies tried
// against it, an empty list with T4, and last a change of user. Moving a step changes what the
// later ones must expect.
TEST_F(KLFriendMangerTest, TheFriendMarksFollowTheServersStamp) {
    KLFriendManger::getServerMyFriendsListToLocal();
    // Without this wait the next check could pass merely because a request had not arrived yet.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_TRUE(peer.requestsTo("/V3/User/getFriends").empty());  // logged out

    KLAuth::saveSession("C50", "tk-50");
    // The recorder counts from here to the end of the test: 1 after the first list, 2 after the
    // table of replies, 3 after the empty list. A reply that changes nothing must not add to it.
    kelotest::NotificationRecorder changes(kLocalFriendListChangeNotification);
    // No friend at hand: "1".
    auto sent = sync(friendsReply("T2", Json::array({partner("C51", "王五", "13800000051"), partner("C52", "赵六")})));
    EXPECT_EQ(sent["user_cid"].stringValue(), "C50");
    EXPECT_EQ(sent["timestamp"].stringValue(), "1");
    EXPECT_EQ(cidsOf(KLFriendManger::getLocalMyFriendsList()), (std::set<std::string>{"C51", "C52"}));
    EXPECT_EQ(KLFriendManger::localTimestamp(), "T2");
    // The user's cid is part of the key, so each account has its own stamp. That is why C60 finds
    // none at the end, although C50 has stored several by then.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("C50_friendsListTimestampKeyStr"), "T2");
    EXPECT_EQ(changes.count(), 1u);
    auto wang = KLFriendManger::friendInfoWithCid("C51");
    ASSERT_TRUE(wang);
    EXPECT_EQ(wang->name(), "王五");
    EXPECT_EQ(wang->phone(), "13800000051");
    // 2 from booking_pay_num plus 3 from booking_serve_num.
    EXPECT_EQ(wang->times(), 5);
    EXPECT_EQ(wang->gender(), 2);
    EXPECT_EQ(wang->driver_state(), 3);
    EXPECT_EQ(wang->logourl(), "http://img/C51");
    EXPECT_EQ(wang->last_ride_time(), "20161010101010");
    // The reply has no such field; being in the server's list is what sets it.
    EXPECT_EQ(wang->isKeloUser(), 1);
    EXPECT_TRUE(KLFriendManger::isMyFriend(std::string("C51")));
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid("C59"));
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid(std::nullopt));

    struct Row {
        const char* name;
        std::string reply;
        std::set<std::string> friends;
        const char* stamp;
    };
    // The rows run in order on the same store. The first four must each leave the friends and the
    // stamp of the first sync as they were, and only the last may replace them. The first row
    // names a different friend under the known stamp T2, which shows that the stamp alone decides
    // whether a list is taken.
    const Row rows[] = {
        {"the same stamp, other friends", friendsReply("T2", Json::array({partner("C53", "钱七")})), {"C51", "C52"}, "T2"},
        {"no stamp", R"({"code":0,"friends":[]})", {"C51", "C52"}, "T2"},
        {"an empty stamp", R"({"code":0,"timestamp":"","friends":[]})", {"C51", "C52"}, "T2"},
        {"a refusal", R"({"code":216,"timestamp":"T9","friends":[]})", {"C51", "C52"}, "T2"},
        {"a newer list", R"({"code":0,"timestamp":"T3","friends":[)" + partner("C53", "钱七").dump() + R"(],"message":"好友已更新"})",
         {"C53"}, "T3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sent = sync(row.reply);
        EXPECT_EQ(cidsOf(KLFriendManger::getLocalMyFriendsList()), row.friends);
        EXPECT_EQ(KLFriendManger::localTimestamp(), row.stamp);
    }
    // This is the form of the last row. It carries T2, the stamp held before the request, although
    // the reply to it has moved the store on to T3.
    EXPECT_EQ(sent["timestamp"].stringValue(), "T2");
    // One more than before the table: of the five replies only the newer list told its listeners.
    EXPECT_EQ(changes.count(), 2u);
    // The text came with a successful reply, so a message is shown on success too, not just with a
    // refusal.
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "好友已更新");
    // Dropped out: the record stays, unmarked.
    ASSERT_TRUE(KLFriendManger::friendInfoWithCid("C51"));
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("C51")->isMyFriend(), 0);
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("C51")->phone(), "13800000051");

    // A new stamp with no friends clears every mark and still tells once.
    sync(friendsReply("T4", Json::array()));
    EXPECT_TRUE(KLFriendManger::getLocalMyFriendsList().empty());
    EXPECT_EQ(changes.count(), 3u);
    // T4 is the stored stamp at this point, yet "1" is sent. With no marked friend left the stored
    // stamp is passed over, since it would vouch for a list that is no longer there.
    EXPECT_EQ(sync(friendsReply("1", Json::array()))["timestamp"].stringValue(), "1") << "no friend: the whole list";

    // Another user's records are their own.
    KLAuth::saveSession("C60", "tk-60");
    // C53 was written while C50 was logged in, and a lookup reads just the store of the current
    // user.
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid("C53"));
    EXPECT_FALSE(KLFriendManger::localTimestamp());
}

TEST_F(KLFriendMangerTest, FriendsWithoutAStampSendAnEmptyOneAndALateReplyChangesNothing) {
    KLAuth::saveSession("C50", "tk-50");
    // A marked friend but no stamp is the third case of what the request sends: an empty string,
    // where no friends gives "1" and a known list gives its stamp.
    write({{"ID", std::int64_t(1)}, {"cid", "C51"}, {"isMyFriend", std::int64_t(1)}});
    EXPECT_EQ(sync(friendsReply("", Json::array()))["timestamp"].stringValue(), "");

    // The reply lands after the session changed: neither account's store takes it.
    peer.answer("/V3/User/getFriends", 200, friendsReply("T7", Json::array({partner("C57", "孙八")})));
    kelotest::NotificationRecorder changes(kLocalFriendListChangeNotification);
    KLFriendManger::getServerMyFriendsListToLocal();
    // Nothing may run the main loop between the request and this change of session. A wait here
    // would let the reply land while C50 is still current, and the late case would not be tested.
    KLAuth::saveSession("C60", "tk-60");
    // Two requests in all: the one from sync() above and the one just sent.
    ASSERT_TRUE(waitFor([&] { return peer.requestsTo("/V3/User/getFriends").size() == 2; }));
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(changes.count(), 0u);
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid("C57"));
    EXPECT_FALSE(KLFriendManger::localTimestamp());
    // Going back to the first account matters, because the checks above looked only into C60's
    // store. The reply belonged to C50, which must not have taken it either.
    KLAuth::saveSession("C50", "tk-50b");
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid("C57"));
    EXPECT_FALSE(KLFriendManger::localTimestamp());
}

TEST_F(KLFriendMangerTest, ABlockedContactKeepsItsFlagsWhenItLeavesTheList) {
    KLAuth::saveSession("C50", "tk-50");
    // The record starts as a blocked contact from the address book that is not yet a friend. The
    // T1 list marks it and the empty T2 list takes the mark off again. All that may change for
    // good is what the server supplied, such as the name.
    write({{"ID", std::int64_t(1)}, {"cid", "C51"}, {"phone", "13800000051"}, {"contactName", "老王"},
           {"isExistPhone", std::int64_t(1)}, {"isInBlackList", std::int64_t(1)}});
    sync(friendsReply("T1", Json::array({partner("C51", "王五", "13800000051")})));
    ASSERT_TRUE(KLFriendManger::isMyFriend(std::string("C51")));
    sync(friendsReply("T2", Json::array()));
    auto record = KLFriendManger::friendInfoWithCid("C51");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ID(), 1) << "matched, not added";
    EXPECT_EQ(record->isMyFriend(), 0);
    EXPECT_EQ(record->isInBlackList(), 1);
    EXPECT_EQ(record->isExistPhone(), 1);
    EXPECT_EQ(record->contactName(), "老王");
    EXPECT_EQ(record->name(), "王五");
}

TEST_F(KLFriendMangerTest, LookupsBindTheirValuesAndTakeTheHighestId) {
    // Called while logged out, it must be harmless and leave nothing behind for the checks that
    // follow.
    KLFriendManger::getServerMyFriendsListToLocal();
    EXPECT_FALSE(write({{"ID", std::int64_t(1)}, {"cid", "X"}})) << "logged out: nothing written";
    KLAuth::saveSession("C50", "tk-50");
    EXPECT_EQ(KLFriendManger::userInfoDicWithCid(std::nullopt, std::nullopt)["ID"].integerValue(), 1) << "empty table";
    // The IDs 1, 2, 4 and 9 leave gaps on purpose. The next free ID has to be 10, the highest plus
    // one, where counting the four records would give 5 and a clash later on.
    write({{"ID", std::int64_t(1)}, {"cid", "a'b"}, {"name", "quote"}});
    write({{"ID", std::int64_t(2)}, {"cid", "a"}, {"name", "plain"}, {"phone", "139"}});
    write({{"ID", std::int64_t(4)}, {"cid", "dup"}, {"name", "old"}, {"phone", "138"}});
    write({{"ID", std::int64_t(9)}, {"cid", "dup"}, {"name", "new"}, {"phone", "138"}});

    ASSERT_TRUE(KLFriendManger::friendInfoWithCid("a'b"));
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("a'b")->name(), "quote");
    // Pasted into the text of a query, this value would match other records. Bound as a value it
    // is just a cid that nobody has, so nothing is found. The cid "a'b" above shows the other
    // side: a quote in a real cid still matches.
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid("a' OR cid != '"));
    EXPECT_FALSE(KLFriendManger::friendInfoWithPhone("1' OR '1'='1"));
    // Two records share this cid, IDs 4 and 9, and the higher one wins. The same holds for their
    // shared phone in the next line.
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("dup")->name(), "new");
    EXPECT_EQ(KLFriendManger::friendInfoWithPhone("138")->ID(), 9);

    struct Row {
        const char* name;
        std::optional<std::string> cid, phone;
        std::int64_t id;
        std::optional<std::string> phoneOut;
    };
    // The cid is tried first, and an empty one counts as not given, so "139" in the third row
    // finds ID 2 by phone. A phone passed with a known cid replaces the stored one in the result:
    // "150" instead of "139". The last two rows both get 10, so asking for the next ID does not
    // reserve it.
    const Row rows[] = {
        {"by cid, its phone", "dup", std::nullopt, 9, "138"},
        {"by cid, the given phone", "a", "150", 2, "150"},
        {"by phone", "", "139", 2, "139"},
        {"unknown: the next ID", "zz", std::nullopt, 10, std::nullopt},
        {"nothing", std::nullopt, "", 10, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ValueDictionary value = KLFriendManger::userInfoDicWithCid(row.cid, row.phone);
        EXPECT_EQ(value["ID"].integerValue(), row.id);
        // The comparison is between optionals, so a row without a phone demands that the value has
        // none at all. An empty string would fail, even in the last row, where an empty phone was
        // passed in.
        EXPECT_EQ(value["phone"].stringValue(), row.phoneOut);
    }
}

TEST_F(KLFriendMangerTest, TheStoreOpenedAheadOpensOnTheMainLoopsNextTurnForWhoeverIsLoggedInThen) {
    // Each user has a directory named by cid with a store file in it, so the file's existence
    // shows whether that user's store was opened.
    const auto storeFile = [](const char* cid) {
        return std::filesystem::path(platform::documentsDirectory()) / cid / KLRealmFileName;
    };
    KLAuth::saveSession("C60", "tk-60");
    KLFriendManger::openStoreWhenIdle();
    EXPECT_FALSE(std::filesystem::exists(storeFile("C60"))) << "not in the caller's turn";
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(std::filesystem::exists(storeFile("C60")));

    // Logged out before the turn: nothing opens.
    KLAuth::saveSession("C61", "tk-61");
    KLFriendManger::openStoreWhenIdle();
    // The logout comes after the call but before the main loop turns. The user is looked up in
    // that turn, not at the call, so C61 must get no store.
    KLAuth::logoutCompletion(nullptr);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_FALSE(std::filesystem::exists(storeFile("C61")));
}

TEST_F(KLFriendMangerTest, ThePhoneCipherIsTheServersAndABadPhoneCountsAsNone) {
    // Cipher texts made apart from our code (DES-CBC, key and IV "vivo_tx_", PKCS7).
    EXPECT_EQ(KLBundleSettings::phoneCipherKey(), "vivo_tx_");
    // Fixed texts are compared because a round trip through our own code would also pass if both
    // directions were wrong in the same way. DES works in blocks of 8 bytes: 11 digits are padded
    // to 16 bytes, which makes 24 base64 characters, and the 23 characters of the second line
    // become 24 bytes and 32 characters.
    EXPECT_EQ(phoneCipher("13800000022"), "HLlV4UUSW/etzoR2gK6K2Q==");
    EXPECT_EQ(phoneCipher("13800000021,13912345678"), "HLlV4UUSW/dwwFxQWb3QdFFSIeHvUjbK");

    KLAuth::saveSession("C50", "tk-50");
    write({{"ID", std::int64_t(3)}, {"cid", "C71"}, {"phone", "13800000071"}});
    // A contact without a cid, to show that a friend whose phone can't be read is not joined to it
    // by accident.
    write({{"ID", std::int64_t(4)}, {"phone", "13800000072"}, {"contactName", "通讯录"}});
    Json bad = partner("C71", "甲");
    // Three kinds of phone follow: text that is not base64, text in base64 form that still yields
    // no number, and a good one from the cipher texts above. The unreadable ones must not spoil
    // the rest of the list.
    bad["phone"] = "not base64 !!";
    Json wrong = partner("C72", "乙");
    wrong["phone"] = "AAAAAAAAAAA=";
    Json good = partner("C73", "丙");
    good["phone"] = "HLlV4UUSW/etzoR2gK6K2Q==";
    sync(friendsReply("T1", Json::array({bad, wrong, good})));
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("C71")->phone(), "13800000071") << "kept";
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("C72")->phone(), "") << "matched by cid only";
    EXPECT_EQ(KLFriendManger::friendInfoWithPhone("13800000072")->cid(), "") << "the contact stays apart";
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("C73")->phone(), "13800000022");

    // A server entry without a phone is not stored by addorUpdateLocalFriend.
    EXPECT_FALSE(KLFriendManger::addorUpdateLocalFriend(ChatUserEntity::fromJson(partner("C74", "丁"))));
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid("C74"));
    EXPECT_TRUE(KLFriendManger::addorUpdateLocalFriend(ChatUserEntity::fromJson(good)));
}

TEST_F(KLFriendMangerTest, RequestAndAcceptMarks) {
    KLAuth::saveSession("C50", "tk-50");
    KLFriendManger::addorUpdateLocalMyAddFriends(ChatUserEntity::fromJson(partner("C81", "请求")));
    KLFriendManger::addorUpdateLocalMyAcceptFriends(ChatUserEntity::fromJson(partner("C82", "接受")), "你好");
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("C81")->isRequestAddFriend(), 1);
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("C81")->isMyFriend(), 0);
    auto accepted = KLFriendManger::getLocalmyAcceptAddFriendsList();
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0]->cid(), "C82");
    EXPECT_EQ(accepted[0]->requestComment(), "你好");

    KLFriendManger::removeLocalAcceptAddFriendWithCid("C82");
    EXPECT_TRUE(KLFriendManger::getLocalmyAcceptAddFriendsList().empty());
    // Taking someone off the accepted list does not undo the friendship: the record stays and
    // counts as a friend.
    EXPECT_EQ(KLFriendManger::friendInfoWithCid("C82")->isMyFriend(), 1);
    // An unknown cid gains a record holding only it.
    KLFriendManger::removeLocalAcceptAddFriendWithCid("C89");
    auto only = KLFriendManger::friendInfoWithCid("C89");
    ASSERT_TRUE(only);
    EXPECT_EQ(only->name(), "");
    EXPECT_EQ(only->firstLetter(), "#");
    // C81 and C82 took the IDs 1 and 2, so the record made here gets the next one.
    EXPECT_EQ(only->ID(), 3);
}

class FriendContactsTest : public KLFriendMangerTest {
protected:
    using Contact = platform::addressbook::Contact;
    static Contact person(const std::string& name, const std::string& phone) {
        return {name, "", {{kABPersonPhoneMobileLabel, phone}}, std::nullopt};
    }
    std::size_t uploads() { return peer.requestsTo("/V3/User/uploadContacts").size(); }
    void runSync() {
        KLFriendManger::synchroLocalAddServerContactInfo();
        // There is a wait on both sides of the main loop's turn. The first covers the work the
        // sync starts itself, the second whatever that turn starts in its wake, so the upload has
        // been answered when this returns.
        ASSERT_TRUE(kelotest::runUntilLoadsLanded());
        runUntilIdle();
        ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    }
};

TEST_F(FriendContactsTest, TheAddressBookIsReadOnceInSevenDaysAndUploadedWhenChanged) {
    platform::addressbook::setAuthorizationStatus(kABAuthorizationStatusAuthorized);
    platform::addressbook::setContacts({person("张三", "13800000021"), person("", "13912345678"),
                                        person("apple", "15000000001"), person("123", "15000000002")});
    KLAuth::saveSession("C50", "tk-50");
    // A contact of an earlier sync, gone from the book since.
    write({{"ID", std::int64_t(1)}, {"phone", "18600000000"}, {"contactName", "旧人"}, {"isExistPhone", std::int64_t(1)}});
    runSync();

    struct Row {
        const char* phone;
        const char* contactName;
        const char* letter;
    };
    // A contact without a name takes its number as the name. The letter comes from the name: Z for
    // 张三 by its pinyin, a capital A for "apple", and "#" for anything that begins with a digit.
    const Row rows[] = {
        {"13800000021", "张三", "Z"},
        {"13912345678", "13912345678", "#"},
        {"15000000001", "apple", "A"},
        {"15000000002", "123", "#"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.phone);
        auto record = KLFriendManger::friendInfoWithPhone(std::string(row.phone));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->contactName(), row.contactName);
        EXPECT_EQ(record->firstLetter(), row.letter);
        EXPECT_EQ(record->isExistPhone(), 1);
    }
    // A number gone from the book loses its mark, but its record is kept.
    EXPECT_EQ(KLFriendManger::friendInfoWithPhone("18600000000")->isExistPhone(), 0);
    std::vector<std::string> letters;
    for (const auto& r : KLFriendManger::getLocalNotKeloUserList()) letters.push_back(r->firstLetter());
    EXPECT_EQ(letters, (std::vector<std::string>{"#", "#", "A", "Z"})) << "by index letter";
    // A contact who became a friend moves from the invitable list to the friends in the book.
    sync(friendsReply("T1", Json::array({partner("C21", "结伴小周", "13800000021")})));
    EXPECT_EQ(KLFriendManger::getLocalNotKeloUserList().size(), 3u);
    auto inBook = KLFriendManger::getLocalmyAddSuccessFriendsList();
    ASSERT_EQ(inBook.size(), 1u);
    EXPECT_EQ(inBook[0]->cid(), "C21");
    EXPECT_EQ(inBook[0]->contactName(), "张三") << "the server's entry joins the contact's record";
    EXPECT_EQ(inBook[0]->name(), "结伴小周");
    ASSERT_EQ(uploads(), 1u);
    const auto sent = form(peer.requestsTo("/V3/User/uploadContacts").back());
    EXPECT_EQ(sent["user_cid"].stringValue(), "C50");
    // The numbers are joined by commas in the order of the book. The stored tag is the MD5 of
    // exactly this text, so another order would count as a changed list.
    const std::string phones = "13800000021,13912345678,15000000001,15000000002";
    EXPECT_EQ(NSString_Encoding::DESDecryptWithKey(sent["phones_data"].stringValue().value_or(""), "vivo_tx_"), phones);
    // This key holds no cid, unlike the one for the time below. The tag is shared by all accounts
    // on the device, while each account has its own seven days.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("contactsTagStr"), NSString_Encoding::md5String(phones));
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->stringForKey("synchroContactInfoTime_C50"));

    // Within 7 days nothing happens, even after the book changed.
    kelotest::NotificationRecorder synced(kLocalContactsSyncedNotification);
    platform::addressbook::setContacts({person("张三", "13800000021"), person("李四", "13912345678")});
    // One short of the interval; the later advance(1) then reaches it exactly, so both sides of
    // the limit are tested.
    advance(kContactsSyncInterval - 1);
    runSync();
    EXPECT_EQ(KLFriendManger::friendInfoWithPhone("15000000001")->isExistPhone(), 1);
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(synced.count(), 0u);
    // At 7 days it runs: the book's marks and names follow (screens listing the store hear of
    // it), the new list goes up.
    advance(1);
    runSync();
    EXPECT_EQ(synced.count(), 1u);
    EXPECT_EQ(KLFriendManger::friendInfoWithPhone("15000000001")->isExistPhone(), 0);
    EXPECT_EQ(KLFriendManger::friendInfoWithPhone("13912345678")->contactName(), "李四");
    EXPECT_EQ(KLFriendManger::friendInfoWithPhone("13912345678")->firstLetter(), "L");
    EXPECT_EQ(uploads(), 2u);

    // The same list is not uploaded again by another account on this device.
    KLAuth::saveSession("C60", "tk-60");
    runSync();
    // This record proves that C60's sync did run, since its store was empty before. Without it the
    // unchanged upload count could also mean that nothing had happened.
    ASSERT_TRUE(KLFriendManger::friendInfoWithPhone("13912345678"));
    EXPECT_EQ(uploads(), 2u);
}

TEST_F(FriendContactsTest, AFailedUploadIsOfferedAgain) {
    peer.answer("/V3/User/uploadContacts", 200, R"({"code":215,"message":"号码无效"})");
    KLAuth::saveSession("C50", "tk-50");
    KLFriendManger::uploadContacts("13800000021");
    ASSERT_TRUE(waitFor([&] { return uploads() == 1; }));
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    // The tag is written only after the server has accepted the list. Written at sending, it would
    // make the next call with the same numbers look done already.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->stringForKey("contactsTagStr"));
    peer.answer("/V3/User/uploadContacts", 200, R"({"code":0})");
    // The same numbers as before: with a tag in place this call would send nothing and the wait
    // for a second upload would fail.
    KLFriendManger::uploadContacts("13800000021");
    ASSERT_TRUE(waitFor([&] { return uploads() == 2; }));
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("contactsTagStr"), NSString_Encoding::md5String("13800000021"));
}

TEST_F(KLFriendMangerTest, DeletingAFriendClearsEveryRecordOfItsCid) {
    KLAuth::saveSession("C50", "tk-50");
    write({{"ID", std::int64_t(1)}, {"cid", "C91"}, {"isMyFriend", std::int64_t(1)}});
    // A second record of the same cid. Clearing just one of the two would leave C91 in the friends
    // list.
    write({{"ID", std::int64_t(2)}, {"cid", "C91"}, {"isMyFriend", std::int64_t(1)}});
    write({{"ID", std::int64_t(3)}, {"cid", "C92"}, {"isMyFriend", std::int64_t(1)}});

    int succeeded = 0, failed = 0;
    peer.answer("/V3/User/removeFriend", 200, R"({"code":215,"message":"对方不是您的好友"})");
    KLFriendManger::deleteFriend("C91", [&](const NSErrorPtr&, const std::optional<Json>&) { ++succeeded; },
                                 [&](const NSErrorPtr&, const std::optional<Json>&) { ++failed; });
    // Code 215 arrives as a reply without a transport error and still ends in the failure
    // callback. The friend mark must survive it, because the server has removed nobody.
    ASSERT_TRUE(waitFor([&] { return failed == 1; }));
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "对方不是您的好友");
    EXPECT_TRUE(KLFriendManger::isMyFriend(std::string("C91")));

    peer.answer("/V3/User/removeFriend", 200, R"({"code":0})");
    // An error would add 10, so waiting for exactly 1 shows that the callback came once and
    // without an error. The refused attempt above must have added nothing either.
    KLFriendManger::deleteFriend("C91", [&](const NSErrorPtr& error, const std::optional<Json>&) { succeeded += error ? 10 : 1; },
                                 [&](const NSErrorPtr&, const std::optional<Json>&) { ++failed; });
    ASSERT_TRUE(waitFor([&] { return succeeded == 1; }));
    EXPECT_EQ(form(peer.requestsTo("/V3/User/removeFriend").back())["friend_cid"].stringValue(), "C91");
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "删除好友成功");
    EXPECT_EQ(cidsOf(KLFriendManger::getLocalMyFriendsList()), (std::set<std::string>{"C92"}));
    EXPECT_EQ(cidsOf(KLFriendManger::getLocalMyFriendsList()).count("C91"), 0u);
    ASSERT_TRUE(KLFriendManger::friendInfoWithCid("C91")) << "kept, unmarked";
}

}  // namespace
