// The chat message store: the model as declared, next ids, the page requests (history bounded
// by id alone, the unread page), the sent-message writer, outgoing messages stored before they
// leave, deleting a conversation, the thumbnails per style, the server record's keys and the
// server's times.

#include <gtest/gtest.h>

#include "chat/ChatTest_test.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/MessageBodies.h"
#include "chat/store/MessageInfoEntity.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "tests/support/ExpectProblem.h"

namespace {

using namespace CoreDataManager_Chat;

class ChatStoreTest : public chattest::ChatTest {
protected:
    // A row written straight into the context (not saved unless asked).
    static MessageInfoRef row(const std::string& key, std::int64_t id, const std::string& createTime, bool unread = false,
                              bool save = true) {
        auto context = sharedChatContext();
        auto m = std::dynamic_pointer_cast<MessageInfo>(
            NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(kMessageInfoEntityName, context));
        EXPECT_TRUE(m);
        m->setValue("msgKey", key);
        m->setValue("messageId", id);
        m->setValue("createTime", createTime);
        m->setValue("unread", unread);
        if (save) {
            EXPECT_TRUE(context->save());
        }
        return m;
    }
    // `count` rows of the conversation with ids from `first`, straight into the store.
    static void storeRows(const std::string& key, std::int64_t count, std::int64_t first = 1) {
        std::vector<ValueDictionary> rows;
        for (std::int64_t id = first; id < first + count; ++id)
            rows.push_back(ValueDictionary{{"msgKey", Value(key)}, {"messageId", Value(id)}, {"createTime", Value(std::to_string(id))}});
        ASSERT_EQ(sharedChatContext()->executeBatchInsert(kMessageInfoEntityName, rows), std::optional<std::size_t>(rows.size()));
    }
    // The conversations whose deletion is recorded and not finished.
    static std::size_t deletionsRecorded() {
        return sharedChatContext()->countForFetchRequest(*NSFetchRequest::fetchRequestWithEntityName(kConversationDeletionEntityName)).value_or(99);
    }
};

TEST_F(ChatStoreTest, TheModelHasItsAttributesDefaultsAndIndex) {
    auto model = NSManagedObjectModel::modelNamed(kChatModelName);
    sharedChatContext();  // registers and opens
    model = NSManagedObjectModel::modelNamed(kChatModelName);
    ASSERT_TRUE(model);
    auto entity = model->entityNamed(kMessageInfoEntityName);
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->attributes().size(), 29u);
    struct Kind {
        const char* name;
        NSAttributeType type;
        Value initial;
    } kinds[] = {{"messageId", NSInteger64AttributeType, Value()},      {"msgKey", NSStringAttributeType, Value()},
                 {"content", NSStringAttributeType, Value()},           {"createTime", NSStringAttributeType, Value()},
                 {"messageStyle", NSInteger64AttributeType, Value()},   {"senderGender", NSInteger64AttributeType, Value()},
                 {"mediaInfo", NSStringAttributeType, Value()},         {"unread", NSBooleanAttributeType, Value(false)},
                 {"isVisible", NSBooleanAttributeType, Value(true)},    {"sendStatus", NSInteger64AttributeType, Value(0)},
                 {"otherResponseType", NSInteger64AttributeType, Value()}, {"title", NSStringAttributeType, Value()}};
    for (const auto& k : kinds) {
        auto a = entity->attributeNamed(k.name);
        ASSERT_TRUE(a) << k.name;
        EXPECT_EQ(a->attributeType(), k.type) << k.name;
        EXPECT_EQ(a->coerced(a->defaultValue()).value_or(Value()), a->coerced(k.initial).value_or(Value())) << k.name;
    }
    // The store file in Caches carries the (msgKey, messageId) index.
    auto db = platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
    ASSERT_TRUE(db);
    auto indexes = db->query("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'MessageInfo'", {});
    ASSERT_TRUE(indexes);
    ASSERT_EQ(indexes->size(), 1u);
    EXPECT_EQ((*indexes)[0]["name"].stringValue(), "MessageInfo_msgKey_messageId_index");
}

TEST_F(ChatStoreTest, NextIdsCountEveryRowOfTheConversationSavedOrNot) {
    EXPECT_EQ(lastMessageIdBySessionKey("me_u1"), 0);
    EXPECT_EQ(nextMessageIdBySessionKey("me_u1"), 1) << "the first message of an empty conversation";
    row("me_u1", 7, "1000");
    row("me_u1", 3, "2000");
    row("me_u2", 40, "3000");
    row("u1_me", 50, "3000");  // the same users with the other one logged in: its own conversation
    EXPECT_EQ(lastMessageIdBySessionKey("me_u1"), 7);
    EXPECT_EQ(nextMessageIdBySessionKey("me_u1"), 8);
    row("me_u1", 8, "4000", false, /*save=*/false);
    EXPECT_EQ(nextMessageIdBySessionKey("me_u1"), 9) << "an insert not saved yet counts";
    // A key with a quote is bound, never spliced into the predicate.
    row("me_o'brien", 2, "1");
    EXPECT_EQ(nextMessageIdBySessionKey("me_o'brien"), 3);
}

TEST_F(ChatStoreTest, PagesAreBoundedByIdAloneAndTheUnreadPageTakesUnreadRows) {
    // 30 rows; row 5 was written late (its time is the newest of all).
    for (int id = 1; id <= 30; ++id) row("me_u1", id, std::to_string(1469000000000 + (id == 5 ? 999999 : id) * 1000), id > 22);
    row("me_u2", 100, "1469000000000", true);
    struct Case {
        const char* name;
        std::optional<std::string> lastMsgID;
        bool history;
        std::optional<std::string> beforeTime;
        std::vector<std::int64_t> ids;
    };
    auto range = [](int from, int to) {
        std::vector<std::int64_t> ids;
        for (int i = from; i >= to; --i) ids.push_back(i);
        return ids;
    };
    const Case cases[] = {
        {"first page, no id", std::nullopt, true, std::nullopt, range(30, 6)},
        {"id \"0\" binds nothing", std::string("0"), true, std::string(""), range(30, 6)},
        {"older than 6", std::string("6"), true, std::nullopt, range(5, 1)},
        {"the time bound does not skip the late row", std::string("6"), true, std::string("1469000006000"), range(5, 1)},
        {"unread rows only, newest first", std::nullopt, false, std::nullopt, range(30, 23)},
    };
    for (const auto& c : cases) {
        auto request = fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime("me_u1", c.lastMsgID, c.history, c.beforeTime);
        EXPECT_EQ(request->fetchLimit(), 25u) << c.name;
        EXPECT_EQ(idsOf(*request), c.ids) << c.name;
    }
    // Invisible rows never come in a page.
    auto hidden = row("me_u1", 31, "1469000031000", true, false);
    hidden->setValue("isVisible", false);
    ASSERT_TRUE(sharedChatContext()->save());
    EXPECT_EQ(idsOf(*fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime("me_u1", std::nullopt, false, std::nullopt)),
              range(30, 23));
    // The unread page holds at most 25; older unread rows wait for the next one.
    for (int id = 1; id <= 40; ++id) row("me_u3", id, std::to_string(1469000000000 + id), true);
    EXPECT_EQ(idsOf(*fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime("me_u3", std::nullopt, false, std::nullopt)),
              range(40, 16));
    // The other requests bind their values.
    EXPECT_EQ(idsOf(*fetchRequestBySessionKeyCreateTime("me_u1", "1469000007000")), std::vector<std::int64_t>{7});
    EXPECT_EQ(idsOf(*fetchRequestBySessionKeyLessOrEqualThanMessageIDSendStatus("me_u2", 100, 0)), std::vector<std::int64_t>{100});
    EXPECT_TRUE(idsOf(*fetchRequestBySessionKeyLessOrEqualThanMessageIDSendStatus("me_u2", 99, 0)).empty());
}

TEST_F(ChatStoreTest, TheSentMessageWriterSetsItsFieldsAndAFreshId) {
    row("me_u1", 4, "1");
    auto m = std::make_shared<MessageInfoEntity>();
    m->messageId = 77;  // the id in memory is not kept
    m->msgKey = "me_u1";
    m->content = "我在北门等你";
    m->messageShowType = 1;
    m->messageStyle = KLChatMessageStyleText;
    m->messageType = 1;
    m->receiverId = "u1";
    m->receiverName = "车主老李";
    m->senderId = "me";
    m->senderName = "乘客小王";
    m->senderLogo = "http://img.test/me.png";
    m->senderRole = 1;
    m->senderGender = 1;
    m->unread = 1;
    m->sendStatus = KLChatSendStatusFailed;
    std::vector<std::string> outcomes;
    insertMessageCreateTime(m, "1469586960000", [&](const MessageInfoRef& stored, const NSErrorPtr& e) {
        outcomes.push_back(stored && !e ? "saved" : "failed");
    });
    EXPECT_EQ(m->createTime, "1469586960000") << "set on the message at once";
    EXPECT_TRUE(outcomes.empty()) << "the write is queued";
    runUntilIdle();
    EXPECT_EQ(outcomes, std::vector<std::string>{"saved"});
    auto rows = storedRows("me_u1");
    ASSERT_EQ(rows.size(), 2u);
    const auto& r = *rows[1];
    EXPECT_EQ(r.messageId(), 5);
    EXPECT_EQ(r.createTime(), "1469586960000");
    EXPECT_EQ(r.content(), "我在北门等你");
    EXPECT_EQ(r.receiverId(), "u1");
    EXPECT_EQ(r.get<std::string>("receiverName"), "") << "the writer sets only the receiver's id";
    EXPECT_EQ(r.senderId(), "me");
    EXPECT_EQ(r.get<std::string>("senderName"), "乘客小王");
    EXPECT_EQ(r.get<std::string>("senderLogo"), "http://img.test/me.png");
    EXPECT_EQ(r.get<std::int64_t>("senderRole"), 1);
    EXPECT_EQ(r.unread(), 0);
    EXPECT_EQ(r.get<std::int64_t>("isVisible"), 1) << "sent rows count as visible";
    EXPECT_EQ(r.sendStatus(), KLChatSendStatusFailed);
    // Read back into memory, every attribute comes along.
    auto back = MessageInfoEntity::initWithMessageInfoEntity(r);
    EXPECT_EQ(back->messageId, 5);
    EXPECT_EQ(back->msgKey, "me_u1");
    EXPECT_EQ(back->sendStatus, KLChatSendStatusFailed);
    EXPECT_EQ(back->isVisible, 1);
}

// A message the user sends is stored before it leaves: its outcome finishes that row (no
// second row), a chat that is over takes it away, and a send the last run did not see end
// (queued or sending when the process ended) is failed when the store opens, with its resend.
TEST_F(ChatStoreTest, OutgoingMessagesAreStoredFirstAndACutOffSendIsFailedAtTheNextRun) {
    leftByLastRun("me_u1", {{"已送达", KLChatSendStatusSent},
                            {"路上被截断", KLChatSendStatusSending},
                            {"排队时结束", KLChatSendStatusQueued},
                            {"已失败", KLChatSendStatusFailed}});
    auto statuses = [] {
        std::vector<std::int64_t> out;
        for (const auto& r : storedRows("me_u1")) out.push_back(r->sendStatus());
        return out;
    };
    EXPECT_EQ(statuses(), (std::vector<std::int64_t>{0, 3, 3, 3}));

    auto outgoing = [](const std::string& text) {
        auto m = std::make_shared<MessageInfoEntity>();
        m->msgKey = "me_u1";
        m->content = text;
        m->messageStyle = KLChatMessageStyleText;
        m->receiverId = "u1";
        m->senderId = "me";
        m->createTime = "1469586960000";
        m->sendStatus = KLChatSendStatusQueued;
        return m;
    };
    auto sent = outgoing("我在北门等你");
    ASSERT_TRUE(storeOutgoingMessage(sent));
    EXPECT_EQ(sent->messageId, 5) << "the message holds its row's id";
    EXPECT_EQ(sent->sendStatus, KLChatSendStatusQueued) << "its cell still sends it";
    ASSERT_EQ(storedRows("me_u1").size(), 5u) << "stored at once, not queued";
    EXPECT_EQ(storedRows("me_u1")[4]->sendStatus(), KLChatSendStatusSending);
    EXPECT_EQ(storedRows("me_u1")[4]->content(), "我在北门等你");

    sent->sendStatus = KLChatSendStatusSent;
    finishOutgoingMessage(sent, "1469586990000");
    auto over = outgoing("对方已拒收");
    ASSERT_TRUE(storeOutgoingMessage(over));
    removeOutgoingMessage(over);
    auto unstored = outgoing("没存上");  // the store refused it before it left
    unstored->sendStatus = KLChatSendStatusFailed;
    finishOutgoingMessage(unstored, "1469587000000");
    runUntilIdle();
    const auto rows = storedRows("me_u1");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4]->content(), "我在北门等你");
    EXPECT_EQ(rows[4]->sendStatus(), KLChatSendStatusSent);
    EXPECT_EQ(rows[4]->createTime(), "1469586990000");
    EXPECT_EQ(rows[5]->content(), "没存上");
    EXPECT_EQ(rows[5]->sendStatus(), KLChatSendStatusFailed);
    EXPECT_EQ(rows[5]->messageId(), 6);
}

// A conversation is deleted in steps straight in the store, whatever its length: its rows go,
// and its record, the other conversations keep theirs, and an object the main context held of
// one of its rows leaves the context.
TEST_F(ChatStoreTest, DeletingAConversationLeavesTheOthers) {
    storeRows("me_u1", 4500);
    auto held = row("me_u1", 4501, "4501");
    storeRows("me_u2", 2);
    std::vector<std::string> outcomes;
    deleteLocalMsgWithSessionKey("me_u1", [&] { outcomes.push_back("ok"); }, [&](const NSErrorPtr&) { outcomes.push_back("failed"); });
    EXPECT_EQ(deletionsRecorded(), 1) << "recorded at once, before the rows go";
    deleteLocalMsgWithSessionKey("me_u2", nullptr, nullptr);  // no handlers: nothing to call
    runUntilIdle();
    EXPECT_EQ(outcomes, std::vector<std::string>{"ok"});
    EXPECT_TRUE(storedRows("me_u1").empty());
    EXPECT_TRUE(storedRows("me_u2").empty());
    EXPECT_EQ(held->managedObjectContext(), nullptr);
    EXPECT_FALSE(sharedChatContext()->hasChanges());
    EXPECT_EQ(deletionsRecorded(), 0);
    EXPECT_EQ(nextMessageIdBySessionKey("me_u1"), 1);
    row("me_u3", 1, "1");
    deleteLocalMsgWithSessionKey("me_u1", nullptr, nullptr);
    runUntilIdle();
    EXPECT_EQ(storedRows("me_u3").size(), 1u);
    EXPECT_EQ(deletionsRecorded(), 0);
}

// A deletion whose step never commits (the process ends, or the store refuses it) leaves the
// steps before it done, the rest stored and the record; the next run's store opening deletes
// the rest before anything else, and a conversation the record names is gone even when the last
// run ended before any step.
TEST_F(ChatStoreTest, ADeletionCutOffIsFinishedByTheNextRun) {
    storeRows("me_u1", 4500);
    storeRows("me_u2", 3);
    auto file = platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->exec("CREATE TRIGGER cut BEFORE DELETE ON MessageInfo WHEN old.msgKey = 'me_u1' AND old.messageId = 3000 "
                           "BEGIN SELECT RAISE(ABORT, 'cut off'); END"));
    std::vector<std::string> outcomes;
    {
        kelotest::ExpectProblem refused("cut off", kelotest::ExpectProblem::kAnyNumber);
        deleteLocalMsgWithSessionKey("me_u1", [&] { outcomes.push_back("ok"); }, [&](const NSErrorPtr&) { outcomes.push_back("failed"); });
        runUntilIdle();
    }
    EXPECT_EQ(outcomes, std::vector<std::string>{"failed"});
    auto left = storedRows("me_u1");
    ASSERT_EQ(left.size(), 2500u) << "the first step went whole, the second not at all";
    EXPECT_EQ(left.front()->messageId(), 2001);
    EXPECT_EQ(deletionsRecorded(), 1);
    ASSERT_TRUE(file->exec("DROP TRIGGER cut"));

    endRun();
    sharedChatContext();  // the next run opens the store
    runUntilIdle();
    EXPECT_TRUE(storedRows("me_u1").empty());
    EXPECT_EQ(storedRows("me_u2").size(), 3u);
    EXPECT_EQ(deletionsRecorded(), 0);

    // Recorded by a run that ended before the first step: the next one deletes it all.
    storeRows("me_u2", 3, 4);
    ASSERT_TRUE(file->execute("INSERT INTO ConversationDeletion (msgKey) VALUES (?)", {Value(std::string("me_u2"))}));
    endRun();
    sharedChatContext();
    runUntilIdle();
    EXPECT_TRUE(storedRows("me_u2").empty());
    EXPECT_EQ(deletionsRecorded(), 0);
}

TEST_F(ChatStoreTest, ThumbnailsPerStyle) {
    auto session = alloc<KLChatFriendSession>();
    const std::string place = session->poiJsonFromShortAddressLongAddressLatitudeLongitude("北门", "北京市海淀区北门", 39.9, 116.4);
    const std::string placeNoShort = session->poiJsonFromShortAddressLongAddressLatitudeLongitude("", "北京市海淀区北门", 39.9, 116.4);
    const std::string trip = KLChatFriendSession::rideInfoJson("8812", "20160727120000", "天安门", "国贸", std::nullopt);
    const std::string link = session->linkMsgWithMsgLink("加个好友吧", "kelorusomi://requestFriend");
    // The older ride chat's place body: the same place under its own keys.
    const std::string ridePlace = R"({"address":"北京市海淀区北门","shortaddress":"北门","lon":"116.4","lat":"39.9"})";
    struct Case {
        std::int64_t style;
        std::string content;
        std::string mediaInfo;
        std::optional<std::string> thumbnail;
        const ChatBodies::PlaceBodyFormat& format = ChatBodies::kFriendPlaceBody;
    } cases[] = {{1, "你好", "", std::string("你好")},
                 {4, "", ridePlace, std::string("[分享位置：北门]"), ChatBodies::kRidePlaceBody},
                 {4, "", ridePlace, std::string("[分享位置：]")},
                 {4, "", place, std::string("[分享位置：]"), ChatBodies::kRidePlaceBody},
                 {2, "对方已上车", "", std::string("对方已上车")},
                 {4, "", place, std::string("[分享位置：北门]")},
                 {4, "", placeNoShort, std::string("[分享位置：北京市海淀区北门]")},
                 {4, "", "not json", std::string("[分享位置：]")},
                 {6, "", "", std::string("[视频]")},
                 {7, "", "", std::string("[图片]")},
                 {8, "", trip, std::string("[发送订单：今天(周三)12:00出发]")},
                 {9, link, "", std::string("加个好友吧")},
                 {3, "x", "", std::nullopt},
                 {5, "x", "", std::nullopt}};
    for (const auto& c : cases) {
        auto r = row("me_u1", c.style, "1", false, false);
        r->setValue("messageStyle", c.style);
        r->setValue("content", c.content);
        r->setValue("mediaInfo", c.mediaInfo);
        EXPECT_EQ(r->messageThumbnail(c.format), c.thumbnail) << "style " << c.style << " " << c.mediaInfo;
    }
}

TEST_F(ChatStoreTest, TheServerRecordReadsItsKeys) {
    auto m = MessageInfoEntity::fromDictionary(nlohmann::json{
        {"content", "通知"},        {"messageid", "12"},       {"creattime", "1469586960000"}, {"messageshowtype", 1},
        {"messagestyle", 1},        {"messagetype", 1},        {"ruserid", "me"},              {"ruserlogo", "r.png"},
        {"rgender", 2},             {"rusername", "我"},       {"suserid", "0"},               {"suserlogo", "s.png"},
        {"sgender", 1},             {"susername", "可洛"},     {"responsevalue", "rv"},        {"responsetype", 3},
        {"responsename", "rn"},     {"title", "标题"},         {"senderrole", 2},              {"receiverrole", 1},
        {"otherresponsevalue", "o"}, {"otherresponsetype", 4}, {"otherresponsename", "on"},   {"mediavalue", "m.png"},
        {"mediainfo", "{}"},        {"sendStatus", 3},         {"msgKey", "x"},                {"unread", 1},
        {"isVisible", 0}});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->messageId, 12);
    EXPECT_EQ(m->createTime, "1469586960000");
    EXPECT_EQ(m->receiverId, "me");
    EXPECT_EQ(m->receiverGender, 2);
    EXPECT_EQ(m->senderName, "可洛");
    EXPECT_EQ(m->responseType, 3);
    EXPECT_EQ(m->otherResponseName, "on");
    EXPECT_EQ(m->mediaValue, "m.png");
    EXPECT_EQ(m->sendStatus, 3);
    EXPECT_EQ(m->senderRole, 2);
    EXPECT_EQ(m->msgKey, "") << "never from JSON";
    EXPECT_EQ(m->unread, 0);
    EXPECT_EQ(m->isVisible, 0);
    EXPECT_TRUE(MessageInfoEntity::fromDictionary(nlohmann::json::object()));
}


// A long received batch: each conversation's newest rows in the first step, with the ids after
// the older rows'; the older rows in the second; in the end every row in the batch's order.
TEST_F(ChatStoreTest, ALongReceivedBatchIsWrittenNewestFirstWithTheIdsInOrder) {
    std::vector<ReceivedChatMessage> batch;
    const int longCount = static_cast<int>(kReceivedNewestFirst) + 49;
    for (int i = 1; i <= longCount; ++i) {
        batch.push_back({"me_A", "A", 1, "A" + std::to_string(i), 1, "20160727100000"});
        if (i % 100 == 0) batch.push_back({"me_B", "B", 2, "B" + std::to_string(i / 100), 1, "20160727100000"});
    }
    struct Seen {
        std::size_t stored = 0;
        std::size_t rowsA = 0;
        std::int64_t lowestA = 0;
        bool last = false;
    };
    std::vector<Seen> steps;
    storeReceivedMessages(batch, [&steps](const ReceivedWriteStep& step) {
        EXPECT_FALSE(step.error);
        const auto rows = storedRows("me_A");
        steps.push_back({step.stored.size(), rows.size(), rows.empty() ? 0 : rows.front()->messageId(), step.last});
    });
    ui.settle();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].stored, kReceivedNewestFirst + 2);
    EXPECT_EQ(steps[0].rowsA, kReceivedNewestFirst);
    EXPECT_EQ(steps[0].lowestA, 50);
    EXPECT_FALSE(steps[0].last);
    EXPECT_EQ(steps[1].stored, 49u);
    EXPECT_TRUE(steps[1].last);
    const auto rows = storedRows("me_A");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(longCount));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->messageId(), static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(rows[i]->content(), "A" + std::to_string(i + 1));
    }
    EXPECT_EQ(storedRows("me_B").size(), 2u);

    // A short batch after it: one step, the ids after the highest.
    steps.clear();
    storeReceivedMessages({{"me_A", "A", 1, "next", 1, "20160727100001"}}, [&steps](const ReceivedWriteStep& step) {
        steps.push_back({step.stored.size(), 0, 0, step.last});
    });
    ui.settle();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(steps[0].last);
    EXPECT_EQ(storedRows("me_A").back()->messageId(), longCount + 1);
}

// Received batches read thousands of server times; each must read as the formatter reads the
// whole text, in the device's zone, including the hours a zone skips or repeats.
TEST_F(ChatStoreTest, ServerTimesReadAsTheFormatterReadsThem) {
    const std::string zoneBefore = platform::settings().timeZoneName;
    const std::vector<std::string> stamps = {
        "20160727103630", "20160727103631", "20160727100000", "20160727105959", "20160727235959",
        "20160228120000", "20160229120000", "20150229120000", "20161231235959", "20170101000000",
        // Spring forward and fall back in New York.
        "20160313013000", "20160313023000", "20160313033000", "20161106013000", "20161106015959",
        // Out of range or not digits: the formatter's own answer.
        "20161306120000", "20160732120000", "20160727246000", "20160727106000", "20160727103660",
        "2016072710363a", "2016-07-27 10:", "+0160727103630", "20160727103630 ", "2016072710363",
        // Zones that move at :45 (Chatham) and by half an hour at :00 or :30 (Lord Howe): the hours
        // around each change, both ways.
        "20170402024500", "20170402025000", "20170402034459", "20170402034500", "20170402035000",
        "20160925024459", "20160925024500", "20160925034500", "20160925035000", "20160925040000",
        "20170402010000", "20170402014500", "20170402015959", "20170402020000", "20171001020000",
        "20171001021500", "20171001023000", "20171001024500"};
    for (const std::string zone : {"Asia/Shanghai", "America/New_York", "UTC", "Pacific/Chatham", "Australia/Lord_Howe"}) {
        platform::settings().timeZoneName = zone;
        for (const auto& stamp : stamps) {
            std::optional<std::string> whole;
            if (stamp.size() == 14)
                if (auto date = platform::dateFromString(stamp, "yyyyMMddHHmmss"))
                    whole = millisecondsText(date->timeIntervalSince1970());
            EXPECT_EQ(millisecondsFromServerTime(stamp), whole) << zone << " " << stamp;
        }
    }
    // More hours than are kept at once, then the first of them again: an hour that fell out is
    // read afresh, never taken from another hour's place. New York crosses both changes.
    platform::settings().timeZoneName = "America/New_York";
    auto hourly = [](int hour) {
        return platform::stringFromDate(NSDate::dateWithTimeIntervalSince1970(1457000000.0 + hour * 3600.0),
                                        "yyyyMMddHH") + "1742";
    };
    for (int round = 0; round < 2; ++round)
        for (int hour = 0; hour < 24 * 250; hour += (round == 0 ? 1 : 37)) {
            const std::string stamp = hourly(hour);
            const auto date = platform::dateFromString(stamp, "yyyyMMddHHmmss");
            ASSERT_TRUE(date) << stamp;
            EXPECT_EQ(millisecondsFromServerTime(stamp), millisecondsText(date->timeIntervalSince1970())) << stamp;
        }
    platform::settings().timeZoneName = "Asia/Shanghai";
    EXPECT_EQ(millisecondsFromServerTime("20160727103630"), std::optional<std::string>("1469586990000"));
    platform::settings().timeZoneName = "UTC";
    EXPECT_EQ(millisecondsFromServerTime("20160727103630"), std::optional<std::string>("1469615790000"));
    platform::settings().timeZoneName = zoneBefore;
}

}  // namespace
