// The older message requests: what each descriptor asks for, and the channel messages a reply
// writes into the chat store.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chat/ChatTest_test.h"
#include "chat/legacy/MessageGetControl.h"
#include "chat/store/MessageInfoEntity.h"
#include "core/model/GroupEntity.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/NotificationRecorder.h"

namespace {

// Records what the requests post without answering it, so a test can inspect each descriptor as it
// left the sender.
class MessageGetControlTest : public chattest::ChatTest {
protected:
    // The descriptors posted to the data-control layer (no layer runs unless a test starts it).
    std::vector<std::shared_ptr<DataControlRender>> posted() const {
        std::vector<std::shared_ptr<DataControlRender>> out;
        // Notifications whose object is not a descriptor are passed over, so the count covers
        // requests alone.
        for (const auto& note : requests->notifications())
            if (auto r = std::dynamic_pointer_cast<DataControlRender>(note->object())) out.push_back(r);
        return out;
    }
    // Replaces the current user's record but leaves the KLAuth session alone. The two can
    // therefore hold different tokens, which is how the tests tell where a request took its token
    // from.
    static void setRecord(const std::string& cid, std::int64_t role, const std::string& token) {
        auto user = alloc<UserInfoEntity>();
        user->cid = cid;
        user->role = role;
        user->token = token;
        GlobalObj::showCurrentUser(user);
    }
    // Every stored row of the entity, in insertion order.
    static std::vector<MessageInfoRef> allRows() {
        // TRUEPREDICATE matches every row. A fetch that fails is turned into an empty list by
        // value_or below.
        auto request = CoreDataManager_Chat::fetchRequestByEntityNamePredicate(kMessageInfoEntityName, "TRUEPREDICATE");
        std::vector<MessageInfoRef> out;
        for (const auto& row : CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(*request).value_or(
                 std::vector<std::shared_ptr<NSManagedObject>>{}))
            out.push_back(std::dynamic_pointer_cast<MessageInfo>(row));
        return out;
    }

    void SetUp() override {
        ChatTest::SetUp();
        // After the fixture's reset of the notification centre.
        requests = std::make_unique<kelotest::NotificationRecorder>(DATA_CONTROL_SEN_NOTIFICATION);
    }
    void TearDown() override {
        // Released before the base fixture takes its surroundings down, the reverse of the order
        // in SetUp.
        requests.reset();
        ChatTest::TearDown();
    }

    // Held by pointer because it must not exist until the base SetUp has run; a plain member would
    // be constructed with the fixture, before that.
    std::unique_ptr<kelotest::NotificationRecorder> requests;
};

TEST_F(MessageGetControlTest, EachRequestAsksWhatItShould) {
    // The role is a valid one, so the empty cid is what has to stop the home frame request. The
    // unread list would also stop at the empty token.
    setRecord("", 1, "");
    MessageGetControl::msgGetRequest(2);
    MessageGetControl::channelMsgGetRequest();
    MessageGetControl::HomeFrameInfoGetRequest(false);
    ChannelMsgUnReadList::requestUnreadListWithNotificationName("unread");
    EXPECT_TRUE(posted().empty()) << "a record without a cid sends nothing";

    KLAuth::saveSession("1001", "tok-1001");
    // No data-control layer runs here: the requests are only posted.
    kelotest::ExpectProblem unanswered("with no data-control layer started");
    // One request and the descriptor it should produce. An optional left at nullopt means that the
    // descriptor must not carry that part at all, not that it goes unchecked.
    struct Row {
        const char* what;
        std::int64_t role;
        std::function<void()> send;
        const char* path;
        const char* model;
        bool saveCache;
        float validity;
        std::optional<std::string> cacheKeyEnd;  // nullopt: no key; "*": the GET form with every parameter
        std::optional<std::string> notification;
        std::optional<std::int64_t> returnCheck;
    };
    // The passenger home frame appears twice to show that the refresh flag moves the validity from
    // 5 to 0 and leaves the key "?cid=1001" and the notification as they were.
    const Row rows[] = {
        {"message list", 1, [] { MessageGetControl::msgGetRequest(2); }, "V3/Message/msgGet", "MsgGet", false, 0,
         std::nullopt, std::nullopt, 2},
        {"channel messages", 1, [] { MessageGetControl::channelMsgGetRequest(); }, "V3/Channel/channelMsgGet",
         "ChannelMsgGet", false, 0, std::nullopt, std::nullopt, std::nullopt},
        {"passenger home", 1, [] { MessageGetControl::HomeFrameInfoGetRequest(false); }, "V3/PassengerTrip/passengerHome",
         "PassengerHome", true, 5, "?cid=1001", "passengerHome", std::nullopt},
        {"passenger home now", 1, [] { MessageGetControl::HomeFrameInfoGetRequest(true); },
         "V3/PassengerTrip/passengerHome", "PassengerHome", true, 0, "?cid=1001", "passengerHome", std::nullopt},
        {"driver home", 2, [] { MessageGetControl::HomeFrameInfoGetRequest(false); }, "V3/DriverTrip/driverHome",
         "DriverHome", true, 5, "?cid=1001", "driverHome", std::nullopt},
        {"unread channels", 1, [] { ChannelMsgUnReadList::requestUnreadListWithNotificationName("unread"); },
         "V3/Channel/channelMsgUnRead", "ChannelMsgUnReadList", false, 0, "*", "unread", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The role differs by row, so the record is set anew each time. Its token "tok-record" is
        // deliberately unlike the session's "tok-1001"; with equal tokens the check on the token's
        // source below would prove nothing.
        setRecord("1001", row.role, "tok-record");
        requests->clear();
        row.send();
        // Stops the test here if the count is wrong, since the next line indexes the first
        // element.
        ASSERT_EQ(posted().size(), 1u);
        const auto r = posted()[0];
        // Compares the end alone, because getRequestUrl puts the path behind an address that this
        // test does not fix.
        EXPECT_TRUE(r->requestName().ends_with(row.path)) << r->requestName();
        EXPECT_EQ(r->viewRequestModal(), DataControlRender::RequestCacheFirst);
        EXPECT_EQ(r->modelClass().name(), row.model);
        EXPECT_EQ(r->saveCache(), row.saveCache);
        EXPECT_FLOAT_EQ(r->cacheValidTime(), row.validity);
        EXPECT_EQ(r->notificationName(), row.notification);
        ASSERT_TRUE(r->requestParameters());
        const ValueDictionary& params = *r->requestParameters();
        EXPECT_EQ(params["cid"], Value("1001"));
        // The unread list takes its token from the record, the others from the session.
        EXPECT_EQ(params["token"], Value(row.model == std::string("ChannelMsgUnReadList") ? "tok-record" : "tok-1001"));
        EXPECT_FALSE(params["ts"].isNil()) << "the common parameters with their time";
        if (!row.cacheKeyEnd) {
            EXPECT_FALSE(r->requestURLType());
        } else if (*row.cacheKeyEnd == "*") {
            ASSERT_TRUE(r->requestURLType());
            // Rebuilds the key from the parameters the descriptor carries. A key made after those
            // parameters were moved away would lack them and fail here.
            EXPECT_EQ(*r->requestURLType(), DataControlRender::generateGetURLWithOriginalURL(r->requestName(), params));
        } else {
            ASSERT_TRUE(r->requestURLType());
            // Never the token or the time stamp: a key that changes is never found again.
            EXPECT_EQ(*r->requestURLType(), r->requestName() + *row.cacheKeyEnd);
        }
        if (row.returnCheck) {
            ASSERT_TRUE(r->returnCheckParameters());
            // The number passed to msgGetRequest, 2 in this table, must come back unchanged as a
            // 64-bit value.
            EXPECT_EQ((*r->returnCheckParameters())[kMessageReturnCheckKey], Value(*row.returnCheck));
        } else {
            EXPECT_FALSE(r->returnCheckParameters());
        }
    }

    // A role other than 1 or 2 asks no home frame; the unread list needs the record's token.
    requests->clear();
    // One record serves both refusals: role 3 stops the home frame and the empty token stops the
    // unread list. The cid is filled in, so neither can be stopped for want of one.
    setRecord("1001", 3, "");
    MessageGetControl::HomeFrameInfoGetRequest(false);
    ChannelMsgUnReadList::requestUnreadListWithNotificationName("unread");
    EXPECT_TRUE(posted().empty());
}

TEST_F(MessageGetControlTest, TheSharedInstanceAsksAgainOnTheWayToTheForeground) {
    KLAuth::saveSession("1001", "tok-1001");
    setRecord("1001", 1, "tok-1001");
    kelotest::ExpectProblem unanswered("with no data-control layer started");
    // Posted once before the instance exists, to show that creating it is what starts the
    // observing.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification, nullptr);
    EXPECT_TRUE(posted().empty()) << "nothing observes the foreground until the instance exists";
    MessageGetControl::sharedConstant();
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification, nullptr);
    // Nothing is cleared after creation, so a count of two also shows that making the instance
    // sends no request by itself.
    ASSERT_EQ(posted().size(), 2u);
    // The order matters here: the message list goes out before the channel messages, as
    // enterForegroundAction calls them.
    EXPECT_TRUE(posted()[0]->requestName().ends_with("V3/Message/msgGet"));
    EXPECT_TRUE(posted()[1]->requestName().ends_with("V3/Channel/channelMsgGet"));
}

// Starts the data-control layer on top of the base fixture, so a posted request is sent, answered,
// decoded and stored, and the tests look at the resulting rows.
class ChannelMessagesTest : public MessageGetControlTest {
protected:
    void SetUp() override {
        MessageGetControlTest::SetUp();
        // Logs in before the layer starts. The requests then carry the cid "me" and the token
        // "token-me", and "me" is also the first half of each msgKey.
        logIn("me");
        DataControlCenter::sharedConstantWithDBName("tamu.sqlite");
        // Created after the base SetUp for the same reason as the requests recorder: that step
        // resets the notification center.
        received = std::make_unique<kelotest::NotificationRecorder>(kChannelMessageReceiveNotification);
    }
    void TearDown() override {
        received.reset();
        MessageGetControlTest::TearDown();
    }
    // Builds a message under the server's key names, where "ruserid" is the receiver and "suserid"
    // the sender. Paired fields get different values, such as gender 2 against 1 and response type
    // 5 against 6, so a swapped copy shows up. "unread" 1 and "isVisible" 0 are the opposite of
    // the stored defaults, so copying them by mistake would show as well.
    static nlohmann::json message(const std::string& sender, const std::string& receiver, std::int64_t id,
                                  const std::string& content) {
        return {{"messageid", id},      {"content", content},       {"creattime", "1469587000000"},
                {"messageshowtype", 1}, {"messagestyle", 1},        {"messagetype", 3},
                {"ruserid", receiver},  {"ruserlogo", "http://r"},  {"rgender", 2},
                {"rusername", "收件人"}, {"suserid", sender},         {"suserlogo", "http://s"},
                {"sgender", 1},         {"susername", "可洛"},        {"responsevalue", "v"},
                {"responsetype", 5},    {"responsename", "查看"},     {"title", "通知"},
                {"senderrole", 1},      {"receiverrole", 2},        {"otherresponsevalue", "ov"},
                {"otherresponsetype", 6}, {"otherresponsename", "忽略"}, {"mediavalue", "mv"},
                {"mediainfo", "mi"},    {"unread", 1},              {"isVisible", 0}};
    }
    std::unique_ptr<kelotest::NotificationRecorder> received;
};

TEST_F(ChannelMessagesTest, AListedReplyIsWrittenAsItCame) {
    // Both messages share the id 40 but differ in sender and receiver. That covers the replaced
    // and the untouched sender id, both forms of msgKey, and the absence of any merging by id.
    answer("V3/Channel/channelMsgGet",
           {{"list", nlohmann::json::array({message("0", "me", 40, "系统通知"), message("u7", "u9", 40, "第二条")})}});
    MessageGetControl::channelMsgGetRequest();
    // Sending, storing and the notification on the main queue do not finish inside the call, so
    // the checks have to wait for them.
    ui.settle();
    const auto forms = sent("V3/Channel/channelMsgGet");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].at("cid"), "me");
    EXPECT_EQ(forms[0].at("token"), "token-me");

    const auto rows = allRows();
    // Must stop the test on a mismatch, because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    // A reference into rows, which therefore has to stay alive for the rest of the test.
    const auto& first = *rows[0];
    EXPECT_EQ(first.content(), "系统通知");
    EXPECT_EQ(first.senderId(), "999-999-9999") << "the server's own sender";
    EXPECT_EQ(first.msgKey(), "me_me") << "the key is the receiver's, whoever sent it";
    EXPECT_EQ(rows[1]->senderId(), "u7");
    EXPECT_EQ(rows[1]->msgKey(), "me_u9");
    // Both keep the server's id, even the same one.
    EXPECT_EQ(first.messageId(), 40);
    EXPECT_EQ(rows[1]->messageId(), 40);
    // Attributes that are copied without change, followed by three that the reply must not
    // influence. The sender id and msgKey are derived and so are checked separately above.
    const std::pair<const char*, Value> copied[] = {
        {"createTime", Value("1469587000000")}, {"messageShowType", Value(1)}, {"messageStyle", Value(1)},
        {"messageType", Value(3)}, {"receiverId", Value("me")}, {"receiverLogo", Value("http://r")},
        {"receiverGender", Value(2)}, {"receiverName", Value("收件人")}, {"senderLogo", Value("http://s")},
        {"senderGender", Value(1)}, {"senderName", Value("可洛")}, {"responseValue", Value("v")},
        {"responseType", Value(5)}, {"responseName", Value("查看")}, {"title", Value("通知")},
        {"senderRole", Value(1)}, {"receiverRole", Value(2)}, {"otherResponseValue", Value("ov")},
        {"otherResponseType", Value(6)}, {"otherResponseName", Value("忽略")}, {"mediaValue", Value("mv")},
        {"mediaInfo", Value("mi")},
        // Never from the reply: the model's own.
        {"unread", Value(false)}, {"isVisible", Value(true)}, {"sendStatus", Value(0)}};
    for (const auto& [key, value] : copied) {
        // Reading the attribute from the entity also proves that the name exists in the chat
        // model; a misspelt key stops the test on the next line.
        auto attribute = first.entity()->attributeNamed(key);
        ASSERT_TRUE(attribute) << key;
        // Both sides are coerced to the attribute's type, so a literal such as Value(1) compares
        // equal to the stored form whichever numeric type the model declares.
        EXPECT_EQ(attribute->coerced(first.valueForKey(key)), attribute->coerced(value)) << key;
    }
    // Two messages but one notification, since the whole list is saved as a single batch.
    ASSERT_EQ(received->count(), 1u);
    // The notification carries no object, so an observer has to read the new rows from the store.
    EXPECT_FALSE(received->last()->object());

    // Delivered again, stored again.
    MessageGetControl::channelMsgGetRequest();
    ui.settle();
    // Two rows from each delivery: 2 + 2 = 4.
    EXPECT_EQ(allRows().size(), 4u);
}

TEST_F(ChannelMessagesTest, RepliesWithoutMessages) {
    // A reply that leaves the store empty, with the number of notifications it should still cause.
    struct Row {
        const char* what;
        nlohmann::json reply;
        std::size_t told;
    };
    // The first case separates an empty list, which is saved and announced, from a missing or
    // unreadable one, which is neither. The refusal carries a well-formed message on purpose: its
    // list alone would have been stored, so the reply's code must be what prevents it.
    const Row rows[] = {
        {"an empty list still saves and tells", {{"list", nlohmann::json::array()}}, 1},
        {"no list", nlohmann::json::object(), 0},
        {"a list that is no list", {{"list", "none"}}, 0},
        {"a refusal", {{"code", 215}, {"message", "参数错误"}, {"list", nlohmann::json::array({message("0", "me", 1, "x")})}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Drops the answers and the sent requests of the previous case, so the count of one below
        // belongs to this case alone.
        net().reset();
        net().install();
        received->clear();
        answer("V3/Channel/channelMsgGet", row.reply);
        MessageGetControl::channelMsgGetRequest();
        ui.settle();
        // Shows that the request really went out; otherwise a case expecting no notification would
        // pass without any reply having been handled.
        EXPECT_EQ(sent("V3/Channel/channelMsgGet").size(), 1u);
        // No case stores a row, so the store needs no clearing between rounds.
        EXPECT_TRUE(allRows().empty());
        EXPECT_EQ(received->count(), row.told);
    }
}

TEST_F(ChannelMessagesTest, AFailedSaveWritesAndTellsNothing) {
    // Opens the chat store first, so that its file and the MessageInfo table exist when the second
    // connection below adds a trigger to them.
    CoreDataManager_Chat::sharedChatContext();
    auto db = platform::SQLiteDatabase::open(
        NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
    ASSERT_TRUE(db);
    // Rejects only the row whose content is '坏'. In SQLite, RAISE(ABORT) undoes the failing
    // statement and keeps earlier changes of the same transaction, so an empty table afterwards
    // shows that the save as a whole was rolled back.
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON MessageInfo WHEN NEW.content = '坏' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The acceptable message is listed first, so the test would notice if it were left behind when
    // the second is refused.
    answer("V3/Channel/channelMsgGet",
           {{"list", nlohmann::json::array({message("0", "me", 1, "好"), message("0", "me", 2, "坏")})}});
    {
        // The inner scope limits the expected failure to this one request; a problem reported
        // later is not covered by it.
        kelotest::ExpectProblem saving("saving failed");
        MessageGetControl::channelMsgGetRequest();
        ui.settle();
    }
    EXPECT_TRUE(allRows().empty()) << "one save: all or nothing";
    // The notification is posted from the success callback alone, so a failed batch stays silent.
    EXPECT_EQ(received->count(), 0u);
}

// Checks the mapping from reply keys to fields without a fixture, since decoding these records
// needs neither a user nor a store.
TEST(OlderRecordsTest, RecordsReadTheirKeys) {
    // "istwoway" comes as the string "1" and "isvisible" as a real boolean; both must read as
    // true.
    auto item = ChannelItemEntity::fromDictionary(nlohmann::json{
        {"cid", "7"}, {"nickname", "小张"}, {"mpno", "13800000000"}, {"tripid", "88"}, {"startaddress", "北门"},
        {"endaddress", "南站"}, {"order", 2}, {"time", "0800"}, {"avatar", "a"}, {"isverify", 1}, {"gender", 2},
        {"role", 2}, {"istwoway", "1"}, {"isvisible", true}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "小张");
    EXPECT_EQ(item->tripId, "88");
    EXPECT_EQ(item->fromAddress, "北门");
    EXPECT_EQ(item->toAddress, "南站");
    EXPECT_EQ(item->orderTime, "0800");
    EXPECT_EQ(item->isVerify, 1);
    EXPECT_TRUE(item->isTwoWay);
    EXPECT_TRUE(item->isVisible);

    const nlohmann::json detail{{"description", "d"}, {"name", "n"}, {"setoutcount", 3}, {"membercount", 9}};
    // The complete record has to decode first, so that each failure in the loop can be put down to
    // the key it removes.
    ASSERT_TRUE(ChannelDetailEntity::fromDictionary(detail));
    EXPECT_EQ(ChannelDetailEntity::fromDictionary(detail)->_description, "d");
    for (const char* key : {"description", "name", "setoutcount", "membercount"}) {
        // Starts again from the full record each round, so exactly one key is missing at a time.
        auto missing = detail;
        missing.erase(key);
        EXPECT_FALSE(ChannelDetailEntity::fromDictionary(missing)) << key << " is required";
    }
    EXPECT_FALSE(GroupListByCid::fromDictionary(nlohmann::json::object())) << "groupList is required";
    // The nested braces make "groupList" an array holding one object, [{"tripid": "5"}], and not
    // an object.
    auto groups = GroupListByCid::fromDictionary(nlohmann::json{{"groupList", {{{"tripid", "5"}}}}});
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->groupList.size(), 1u);
    EXPECT_EQ(groups->groupList[0]->tripid, "5");

    // Several fields of the group, "tripid" and "membercount" among them, are left out and it
    // still decodes. Fields are optional unless a class overrides propertyIsOptional, as
    // ChannelDetailEntity and GroupListByCid do.
    auto joined = JoinGroup::fromDictionary(nlohmann::json{
        {"groupSimpleEntity", {{"groupId", "g"}, {"driverid", "d"}, {"groupname", "早班"}, {"grouplogo", "l"}}}});
    ASSERT_TRUE(joined && joined->groupSimpleEntity);
    EXPECT_EQ(joined->groupSimpleEntity->driverId, "d");
    EXPECT_EQ(joined->groupSimpleEntity->groupName, "早班");

    auto channels = ChannelList::fromDictionary(nlohmann::json{{"list", {{{"cid", "1"}}}}, {"mytriplist", nlohmann::json::array()}, {"totalcount", 4}});
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->totalCount, 4);
    // The word has no "create_time" and is read all the same; its "id" lands in _id.
    auto words = MessageEntityList::fromDictionary(nlohmann::json{{"list", {{{"id", 12}, {"content", "早"}}}}});
    ASSERT_TRUE(words && words->list.size() == 1u);
    EXPECT_EQ(words->list[0]->_id, 12);
    // One id is a string and the other a number. The list holds generic values, so both are kept
    // and neither is converted or dropped.
    auto unread = ChannelMsgUnReadList::fromDictionary(nlohmann::json{{"list", {"c1", 2}}});
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->channelIdList.size(), 2u);
}

TEST_F(MessageGetControlTest, ARecentContactRowCopiesIntoItsPlainForm) {
    auto context = CoreDataManager_Chat::sharedChatContext();
    // Insertion returns the general managed object type. The cast succeeds only if the entity's
    // rows are created as RecentContactInfo, which the getters used further down depend on.
    auto row = std::dynamic_pointer_cast<RecentContactInfo>(
        NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(kRecentContactInfoEntityName, context));
    ASSERT_TRUE(row) << "the chat model holds the recent contacts, of their own class";
    // Four of the ten attributes are filled in, so the copy is checked for both set and unset
    // ones.
    row->setValue("content", "在吗");
    row->setValue("otherId", "u2");
    row->setValue("isNew", 1);
    row->setValue("otherGenger", 2);
    ASSERT_TRUE(context->save());
    // The stored row fits the template because its getters have the names that the copy calls; no
    // common base class is involved.
    const auto plain = RecentContactInfoEntity::initWithRecentContactInfoEntity(*row);
    EXPECT_EQ(plain.content, "在吗");
    EXPECT_EQ(plain.otherId, "u2");
    EXPECT_EQ(plain.isNew, 1);
    EXPECT_EQ(plain.otherGenger, 2);
    // visible was not set on the row, so this is the value an untouched attribute yields after the
    // copy.
    EXPECT_EQ(plain.visible, 0);
}

}  // namespace
