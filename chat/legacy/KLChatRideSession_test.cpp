// The ride-bound chat: which path a fetch takes (each history page asked once), the send's
// parameters, its place body, the replies' records and the read state of stored messages.

#include <gtest/gtest.h>

#include "chat/ChatTest_test.h"
#include "chat/legacy/ChatRideRecords.h"
#include "chat/legacy/KLChatRideSession.h"
#include "map/KLMapPoint.h"

namespace {

using namespace CoreDataManager_Chat;

// Gives each test a session with fixed ids, so that keys and parameters can be compared as literal
// text.
class ChatRideSessionTest : public chattest::ChatTest {
protected:
    KLChatRideSessionRef session() {
        auto s = alloc<KLChatRideSession>();
        s->setSenderCID("me");
        s->setReceiverCID("u1");
        s->setRideID("8812");
        return s;
    }
    // Turns a missing request into "(none)", so one string comparison covers both a path and its
    // absence.
    static std::string pathOf(const std::optional<ValueDictionary>& info) {
        return info ? (*info)["url"].stringValue().value_or("") : std::string("(none)");
    }
};

// Walks one session through its paging states in order; each step depends on the ids and flags
// left by the one before.
TEST_F(ChatRideSessionTest, FetchPathsAskEachHistoryPageOnce) {
    auto s = session();
    EXPECT_EQ(s->sessionStoreKey(), "8812_me");
    auto info = s->chatRequestLoadingInfo();
    EXPECT_EQ(pathOf(info), kReceiveRideChatMessagesPath);
    // This refers into info, which is assigned again further down, so the keys are copied out
    // first and params is not used after that.
    const ValueDictionary& params = *(*info)["params"].dictionary();
    std::vector<std::string> keys;
    for (const auto& [key, value] : params) keys.push_back(key);
    // The exact list also shows that no "last_msg_id" goes with a fetch of new messages, and that
    // the parameters keep the order in which they were set.
    EXPECT_EQ(keys, (std::vector<std::string>{"user_cid", "ride_id"}));

    s->setIsQueryingHistory(true);
    s->setLastMsgID("40");
    info = s->chatRequestLoadingInfo();
    EXPECT_EQ(pathOf(info), kReceiveRideChatHistoryPath);
    EXPECT_EQ((*(*info)["params"].dictionary())["last_msg_id"].stringValue(), "40");
    // Building the request has already moved the earlier id to "40", although nothing was sent.
    EXPECT_EQ(s->precedMsgID(), std::optional<std::string>("40"));
    EXPECT_EQ(pathOf(s->chatRequestLoadingInfo()), kReceiveRideChatMessagesPath) << "the same page is not asked twice";
    // A new last id is needed to reach the history flag: "20" differs from the recorded "40". Had
    // it stayed "40", the answer would be the new-message path and not "(none)".
    s->setLastMsgID("20");
    s->setHasAllHistoryMsgs(true);
    EXPECT_EQ(pathOf(s->chatRequestLoadingInfo()), "(none)") << "nothing older to ask";
    s->setHasAllHistoryMsgs(false);
    // The refused call recorded nothing, so page "20" can still be asked once the flag is cleared.
    EXPECT_EQ(pathOf(s->chatRequestLoadingInfo()), kReceiveRideChatHistoryPath);
}

// Runs a send and then a fetch against prepared answers, checking both the fields that went out
// and the records that came back.
TEST_F(ChatRideSessionTest, SendsAndRepliesAsTheOlderPathsHaveThem) {
    logIn();
    auto s = session();
    auto m = std::make_shared<MessageInfoEntity>();
    m->messageStyle = KLChatMessageStylePlace;
    m->content = "我在这里";
    // The quote inside the short address shows that the text is escaped on the way out and
    // restored when the body is read again.
    m->mediaInfo = s->poiJsonFromShortAddressLongAddressLatitudeLongitude("北\"门", "北京市", 39.9, 116.4);
    m->receiverId = "u1";
    EXPECT_EQ(m->mediaInfo, R"({"address":"北京市","shortaddress":"北\"门","lon":"116.400000","lat":"39.900000"})");
    auto point = s->poiPointFromJson(m->mediaInfo);
    EXPECT_EQ(point->short_address(), "北\"门");
    EXPECT_DOUBLE_EQ(point->coordinate().longitude, 116.4);
    // Text that is not JSON still gives a point, with latitude 0, and not a null pointer.
    EXPECT_EQ(s->poiPointFromJson("x")->coordinate().latitude, 0);

    // The answer is put in place before the request that needs it.
    answer(kSendRideChatMessagePath, {{"msg_id", "77"}, {"create_time", "20160727103800"}});
    std::shared_ptr<MsgSend> reply;
    s->sendRideChatMessageSuccessFailure(
        m, [&](const HTTPRequestOperationPtr&, const std::shared_ptr<MsgSend>& sent, const ErrorEntityPtr&) { reply = sent; },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr&) { ADD_FAILURE(); });
    // The reply comes through a callback, so the test runs until the record is set; the checks
    // below would otherwise read a null pointer.
    ASSERT_TRUE(runUntil([&] { return reply != nullptr; }));
    EXPECT_EQ(reply->msg_id, "77");
    EXPECT_EQ(reply->createdTiem, "20160727103800");
    const auto fields = sent(kSendRideChatMessagePath);
    ASSERT_EQ(fields.size(), 1u);
    // The send names the user "cid", whereas the fetch uses "user_cid".
    EXPECT_EQ(fields[0].at("cid"), "me");
    EXPECT_EQ(fields[0].at("ride_id"), "8812");
    EXPECT_EQ(fields[0].at("txtMsg"), "我在这里");
    EXPECT_EQ(fields[0].at("media_info"), m->mediaInfo);
    EXPECT_EQ(fields[0].at("receiver_cid"), "u1");
    // The style is set as a number but arrives in the sent fields as text.
    EXPECT_EQ(fields[0].at("msg_type"), "4");

    // The extra braces make "bmsMessages" a list holding one message. A list that is not empty
    // also takes the branch that resets polling.
    answer(kReceiveRideChatMessagesPath, {{"userSession", {{"ride_id", 8812}, {"unread_count", 2}}},
                                          {"bmsMessages", {{{"id", 5}, {"msg_type", 1}, {"text", "到了"}}}}});
    std::shared_ptr<ChatMessageInfo> fetched;
    s->loadRideChatMessagesSuccessFailure(
        [&](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageInfo>& info, const ErrorEntityPtr&) { fetched = info; },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr&) { ADD_FAILURE(); });
    ASSERT_TRUE(runUntil([&] { return fetched != nullptr; }));
    ASSERT_EQ(fetched->bmsMessages.size(), 1u);
    EXPECT_EQ(fetched->bmsMessages[0]->_id, 5);
    EXPECT_EQ(fetched->userSession->unread_count, 2);
    // The fetched message led to a polling reset, so polling is stopped before the test ends.
    s->stopPollingMessage();
}

// Stores one message per row of the table and checks the result against the read position given
// with it.
TEST_F(ChatRideSessionTest, StoredMessagesCarryTheirReadState) {
    auto context = sharedChatContext();
    // Ids 10 and 11 lie on either side of the limit 10, id 12 has no read position, and id 13 lies
    // below its limit of 20. Ids 14 and 15 would count as read, but their styles are not stored.
    struct Row {
        std::int32_t id;
        std::int32_t type;
        std::int64_t readUpTo;
        std::optional<std::int64_t> status;  // nullopt: not stored
    } rows[] = {{10, 1, 10, 4}, {11, 1, 10, 0}, {12, 2, 0, 0}, {13, 4, 20, 4}, {14, 8, 20, std::nullopt}, {15, 9, 20, std::nullopt}};
    for (const auto& row : rows) {
        auto message = BMsgEntity::fromDictionary(nlohmann::json{{"id", row.id},
                                                                 {"msg_type", row.type},
                                                                 {"text", "第" + std::to_string(row.id) + "条"},
                                                                 {"sender_cid", "u1"},
                                                                 {"susername", "车主老李"},
                                                                 {"ruserid", "me"},
                                                                 {"image_url", "http://img.test/a.png"},
                                                                 {"create_time", "20160727103800"}});
        ASSERT_TRUE(message);
        auto stored = message->getMessageInfoEntityWithContextSessionStoreKeyLastMsgId(context, "8812_me", row.readUpTo);
        if (!row.status) {
            EXPECT_FALSE(stored) << row.id;
            continue;
        }
        ASSERT_TRUE(stored) << row.id;
        EXPECT_EQ(stored->sendStatus(), *row.status) << row.id;
        EXPECT_EQ(stored->messageId(), row.id);
        // 10:38 on 27 July 2016 read at UTC+8 is 02:38 UTC, which is 1469587080 seconds, kept as
        // text in milliseconds.
        EXPECT_EQ(stored->createTime(), "1469587080000");
        EXPECT_EQ(stored->senderId(), "u1");
        EXPECT_EQ(stored->receiverId(), "me");
        EXPECT_EQ(stored->get<std::string>("mediaValue"), "http://img.test/a.png");
        // Holds for the rows with read status too, as the two values are set independently.
        EXPECT_EQ(stored->unread(), 1);
    }
    EXPECT_TRUE(context->hasChanges()) << "the caller saves";
    ASSERT_TRUE(context->save());
    // Six messages less the two refused styles leave four rows under the key.
    EXPECT_EQ(storedRows("8812_me").size(), 4u);
}

}  // namespace
