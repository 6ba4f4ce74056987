// The chat session: the poll timeline, the fetch and what it stores, the send parameters per
// ride-id source, the message bodies, and a send without the chat screen (stored rows, the
// recent-chat row, toasts).

#include <gtest/gtest.h>

#include "chat/ChatTest_test.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/KLRecentChat.h"
#include "core/model/RideEntity.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "tests/support/ExpectProblem.h"

namespace {

using namespace CoreDataManager_Chat;

// A chat screen stand-in: answers pollingMessage (or not) and notes when it was asked.
class PollRecorder : public NSObject, public KLChatHttpRequestsOperation {
public:
    // Read afresh at each tick. When false, the tick returns before it counts the poll, so neither
    // the count nor the interval moves.
    bool answers = true;
    // Absolute readings of the monotonic clock in seconds. Nothing here empties the list, so a
    // test that measures a second span clears it first.
    std::vector<double> polls;
    bool answersPollingMessage() const override { return answers; }
    void pollingMessage() override { polls.push_back(platform::Clock::monotonicTime()); }
};

// Tests share one way to make a session and one way to measure its polls. The timelines are
// compared as exact doubles, so they rely on advance to move the clock rather than on real
// waiting.
class ChatSessionTest : public chattest::ChatTest {
protected:
    // Gives a session without a delegate and without a running timer. The sender is set by hand,
    // which logs nobody in: tests that fetch or send call logIn first. With the default user the
    // conversation's rows are stored under "me_u1".
    KLChatFriendSessionRef session(const std::string& other = "u1") {
        auto s = alloc<KLChatFriendSession>();
        s->setSenderCID("me");
        s->setReceiverCID(other);
        s->setReceiverName("车主老李");
        s->setReceiverLogourl("http://img.test/u1.png");
        s->setReceiverGender(1);
        return s;
    }
    // Seconds after start of each poll within the span.
    std::vector<double> pollTimes(KLChatSession& s, PollRecorder& recorder, double span) {
        // Taken before the timer starts, so the first entry is the first interval itself: 3 for a
        // new session.
        const double start = platform::Clock::monotonicTime();
        // The timer is still running when pollTimes returns, which lets a caller look at the grown
        // interval; ending the polls is up to the caller.
        s.startPollingMessage();
        advance(span);
        std::vector<double> out;
        // Goes through all that the recorder holds. Polls left over from an earlier span would
        // come out as negative times.
        for (double t : recorder.polls) out.push_back(t - start);
        return out;
    }
};

// The expected timeline is worked out by a loop of its own, then single gaps are pinned as plain
// numbers, so that a mistake shared by the loop and the session would still show. The first 45
// polls take 5 * (3 + 6 + ... + 27) = 675 s; the remaining 225 s hold seven more at 30 s, the last
// at 885 s, which makes 52.
TEST_F(ChatSessionTest, PollsLengthenEveryFifthPollUpToThirtySeconds) {
    auto s = session();
    auto recorder = alloc<PollRecorder>();
    s->setDelegate(recorder);
    EXPECT_EQ(s->timerInterval(), 3.0);
    const auto times = pollTimes(*s, *recorder, 900);
    std::vector<double> expected;
    double t = 0, interval = 3;
    for (int n = 1; t + interval <= 900; ++n) {
        t += interval;
        expected.push_back(t);
        // The step follows the push, so the poll that is a multiple of 5 still comes at the old
        // interval and the one after it at the new. Poll 5 is at 15 s, poll 6 at 21 s.
        if (n % 5 == 0) interval = std::min(interval + 3, 30.0);
    }
    ASSERT_GE(expected.size(), 46u);
    EXPECT_EQ(times, expected);
    EXPECT_EQ(std::vector<double>(times.begin(), times.begin() + 6), (std::vector<double>{3, 6, 9, 12, 15, 21}))
        << "polls 1-5 3 s apart, the sixth 6 s after the fifth";
    // Indexes are one less than the poll's number: this is the gap before the 45th poll, the last
    // one of 27 s.
    EXPECT_EQ(times[44] - times[43], 27.0);
    EXPECT_EQ(times[45] - times[44], 30.0) << "from the 45th poll on, 30 s apart";
    EXPECT_EQ(times.back() - times[times.size() - 2], 30.0) << "never beyond 30 s";
    EXPECT_EQ(s->timerInterval(), 30.0);
    EXPECT_TRUE(s->isPollingMessage());

    // Stopping sets 3 s back; the count goes on, so the next step comes at the next multiple of 5.
    const auto count = s->pollingTimes();
    s->stopPollingMessage();
    EXPECT_FALSE(s->isPollingMessage());
    EXPECT_EQ(s->timerInterval(), 3.0);
    recorder->polls.clear();
    const auto again = pollTimes(*s, *recorder, 30);
    // With 52 polls counted, 52 % 5 is 2 and three polls are left to the next step. They come at
    // 3, 6 and 9 s, and the one after them at 15 s. A count that is itself a multiple of 5 gives
    // 5, not 0.
    const int toStep = static_cast<int>(5 - count % 5);
    ASSERT_GT(again.size(), static_cast<std::size_t>(toStep));
    EXPECT_EQ(again[toStep - 1], 3.0 * toStep);
    EXPECT_EQ(again[toStep] - again[toStep - 1], 6.0);
    s->stopPollingMessage();
    recorder->polls.clear();
    // Twice the longest interval, so a timer left over at any pace would have ticked.
    advance(60);
    EXPECT_TRUE(recorder->polls.empty()) << "no timer after stopping";
}

TEST_F(ChatSessionTest, ATickWithoutAnAnsweringDelegateOnlyClearsTheHistoryState) {
    auto s = session();
    auto recorder = alloc<PollRecorder>();
    recorder->answers = false;
    s->setDelegate(recorder);
    s->setIsQueryingHistory(true);
    s->setLastMsgID("12");
    s->startPollingMessage();
    // One tick at the first interval: enough to clear the history flag and lastMsgID, which
    // happens before the delegate is asked whether it answers.
    advance(3);
    EXPECT_FALSE(s->isQueryingHistory());
    EXPECT_FALSE(s->lastMsgID());
    EXPECT_EQ(s->pollingTimes(), 0);
    EXPECT_TRUE(recorder->polls.empty());
    // Ten more ticks. Had they been counted, the fifth would have lengthened the interval.
    advance(30);
    EXPECT_EQ(s->timerInterval(), 3.0) << "the interval never moves";
    s->stopPollingMessage();
    // With no delegate at all, likewise.
    auto lone = session();
    // An empty delegate reads as a screen that is gone, so the tick at 3 s already stops the timer
    // and the rest of the 9 s brings none.
    lone->startPollingMessage();
    advance(9);
    EXPECT_EQ(lone->pollingTimes(), 0);
    lone->stopPollingMessage();
}

TEST_F(ChatSessionTest, AFetchThatBringsMessagesStartsTheIntervalAgain) {
    logIn();
    auto s = session();
    auto recorder = alloc<PollRecorder>();
    s->setDelegate(recorder);
    // The timer is left running on purpose: a reset restarts the polls of a session that has a
    // timer. The cases that must keep 6 s come before the one that sets 3 s back, as they share
    // this session.
    pollTimes(*s, *recorder, 21);  // six polls: now at 6 s
    ASSERT_EQ(s->timerInterval(), 6.0);
    struct Case {
        const char* name;
        nlohmann::json reply;
        double interval;
    } cases[] = {{"code 1", {{"code", 1}, {"msg_list", {{{"message", "x"}}}}}, 6.0},
                 {"empty list", {{"msg_list", nlohmann::json::array()}}, 6.0},
                 {"messages", {{"msg_list", {{{"message", "你好"}, {"msg_type", 1}, {"timestamp", "20160727103700"}}}}}, 3.0}};
    for (const auto& c : cases) {
        // The request log has to start empty for each case, or the check for exactly one request
        // below would count the earlier ones.
        net().reset();
        net().install();
        answer(kReceiveChatMsgPath, c.reply);
        // A reply with code 1 and one with an empty list both reach the success handler. The
        // failure handler fails the test, so the interval is what tells the cases apart.
        int outcomes = 0;
        s->loadChatMessageSuccessFailure(
            [&](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { ++outcomes; },
            [&](const HTTPRequestOperationPtr&, const NSErrorPtr&) { ADD_FAILURE() << c.name; });
        ASSERT_TRUE(runUntil([&] { return outcomes == 1; })) << c.name;
        EXPECT_EQ(s->timerInterval(), c.interval) << c.name;
        const auto fields = sent(kReceiveChatMsgPath);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].at("user_cid"), "me");
        EXPECT_EQ(fields[0].at("friend_cid"), "u1");
    }
    s->stopPollingMessage();
    // While history is asked for there is no request and no handler.
    net().reset();
    net().install();
    // Set after the polls were stopped, since a tick would clear the flag again and let the fetch
    // through.
    s->setIsQueryingHistory(true);
    s->loadChatMessageSuccessFailure([](auto&&...) { ADD_FAILURE(); }, [](auto&&...) { ADD_FAILURE(); });
    runUntilIdle();
    EXPECT_TRUE(net().requestLog().empty());
}

// A session lives as long as its screen wants polls. Whatever lands after the screen went, or
// however the screen went, no timer is left holding the session and polling for nobody.
TEST_F(ChatSessionTest, NoTimerOutlivesTheScreenThatPolled) {
    logIn();
    const nlohmann::json withMessages = {{"msg_list", {{{"message", "好的，准时到"}, {"msg_type", 1}, {"timestamp", "20160727103700"}}}}};
    const nlohmann::json empty = {{"msg_list", nlohmann::json::array()}};
    struct Case {
        const char* name;
        nlohmann::json reply;
        bool screenStops;  // the screen stopped the polls as it went (or only let go)
    } cases[] = {{"messages land after the screen stopped", withMessages, true},
                 {"nothing lands after the screen stopped", empty, true},
                 {"messages land after the screen went without stopping", withMessages, false},
                 {"the screen went without stopping, nothing landing", empty, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net().reset();
        net().install();
        // The reply is held back until the block below has ended, so that it lands on a session
        // whose screen is already gone.
        auto& rule = answer(kReceiveChatMsgPath, c.reply).hold();
        std::weak_ptr<KLChatFriendSession> weak;
        int outcomes = 0;
        {
            auto s = session();
            weak = s;
            // The session holds its delegate weakly, so this is the recorder's owner and the end
            // of the block stands for the screen going away.
            auto recorder = alloc<PollRecorder>();
            s->setDelegate(recorder);
            s->startPollingMessage();
            s->loadChatMessageSuccessFailure(
                [&](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { ++outcomes; },
                [&](const HTTPRequestOperationPtr&, const NSErrorPtr&) { ADD_FAILURE(); });
            runUntilIdle();
            // The two ways out differ. After a stop, the reply's reset finds no timer and starts
            // none. Without a stop the timer lives on, restarted at 3 s if messages came, until a
            // tick finds the delegate expired and stops it.
            if (c.screenStops) s->stopPollingMessage();
        }
        rule.release();
        ASSERT_TRUE(runUntil([&] { return outcomes == 1; }));
        // Longer than the longest interval of 30 s, so the tick that notices the missing screen is
        // bound to have come.
        advance(31);  // a tick at any interval
        EXPECT_TRUE(weak.expired()) << "a timer still holds the session";
        // Reached with a session when the check above failed: its timer is stopped so that it does
        // not tick on into the next cases.
        if (auto kept = weak.lock()) kept->stopPollingMessage();
    }
    // A screen that is still there keeps its polls through a reply that brings messages.
    net().reset();
    net().install();
    answer(kReceiveChatMsgPath, withMessages);
    auto s = session();
    auto recorder = alloc<PollRecorder>();
    s->setDelegate(recorder);
    s->startPollingMessage();
    int outcomes = 0;
    s->loadChatMessageSuccessFailure(
        [&](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { ++outcomes; },
        [&](const HTTPRequestOperationPtr&, const NSErrorPtr&) { ADD_FAILURE(); });
    ASSERT_TRUE(runUntil([&] { return outcomes == 1; }));
    // Polls made while the reply was awaited are dropped. The reply restarted the timer at 3 s, so
    // the 3 s that follow hold exactly one.
    recorder->polls.clear();
    advance(3);
    EXPECT_EQ(recorder->polls.size(), 1u);
    s->stopPollingMessage();
}

TEST_F(ChatSessionTest, AFetchedTextIsCleanedAndBoundedBeforeItIsKept) {
    logIn();
    auto s = session();
    // A text of 4 MiB: the server keeps no more than 4,000 bytes of one, nor does the app.
    std::string huge;
    while (huge.size() < 4 * 1024 * 1024) huge += "长消息";
    // Holds a right-to-left override, a bell, an escape and a NUL. The NUL is added as a string of
    // its own because a string built from a literal would end at it and lose the "!".
    const std::string spoof = std::string("乘客\u202egnp.exe\x07\x1B[0m") + std::string(1, '\0') + "!";
    answer(kReceiveChatMsgPath, {{"msg_list",
                                  {{{"message", spoof}, {"msg_type", 1}, {"timestamp", "20160727103700"}},
                                   {{"message", huge}, {"msg_type", 1}, {"timestamp", "20160727103701"}},
                                   {{"message", "第一行\n第二行"}, {"msg_type", 1}, {"timestamp", "20160727103702"}}}}});
    std::shared_ptr<ChatMessageEntityInfo> fetched;
    s->loadChatMessageSuccessFailure(
        [&](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>& info, const ErrorEntityPtr&) { fetched = info; },
        [&](const HTTPRequestOperationPtr&, const NSErrorPtr&) { ADD_FAILURE(); });
    // Waits for the handler and for the rows, so the test does not depend on which of them comes
    // first.
    ASSERT_TRUE(runUntil([&] { return fetched != nullptr && storedRows("me_u1").size() == 3; }));
    s->stopPollingMessage();
    EXPECT_EQ(fetched->received, 3u);
    std::vector<std::string> kept;
    for (const auto& row : storedRows("me_u1")) kept.push_back(row->content());
    ASSERT_EQ(kept.size(), 3u);
    // The bell, escape and NUL are gone, while the printable "[0m" behind the escape stays. The
    // override is kept but closed by U+202C at the end, so it cannot turn the direction of text
    // shown after it.
    EXPECT_EQ(kept[0], "乘客\u202egnp.exe[0m!\u202c");
    // Each character here takes 3 bytes: 1,333 of them make 3,999, and one more would make 4,002.
    // Cutting at byte 4,000 would leave a broken character.
    EXPECT_EQ(kept[1].size(), 3999u) << "whole characters within 4,000 bytes";
    EXPECT_EQ(kept[1], huge.substr(0, 3999));
    EXPECT_EQ(kept[2], "第一行\n第二行") << "a chat text keeps its lines";
}

// Builds the rows straight from the entities, without a fetch. The timestamps are read as UTC+8:
// 10:37:00 becomes 1469587020 s, which is 02:37:00 UTC.
TEST_F(ChatSessionTest, AReceivedMessageBecomesAnUnreadRow) {
    logIn();
    auto s = session();
    auto context = sharedChatContext();
    struct Case {
        nlohmann::json item;
        const char* content;
        const char* mediaInfo;
        const char* createTime;
    } cases[] = {{{{"message", "好的，五分钟到"}, {"msg_type", 1}, {"timestamp", "20160727103700"}}, "好的，五分钟到", "", "1469587020000"},
                 {{{"message", "{\"ride_id\":\"1\"}"}, {"msg_type", 8}, {"timestamp", "20160727103701"}}, "", "{\"ride_id\":\"1\"}", "1469587021000"},
                 // No time that reads: the moment it is stored (the clock stands at 10:36:00).
                 {{{"message", "{}"}, {"msg_type", 4}, {"timestamp", "bad"}}, "", "{}", "1469586960000"},
                 {{{"message", "x"}, {"msg_type", 1}}, "x", "", "1469586960000"}};
    std::int64_t id = 0;
    for (const auto& c : cases) {
        auto entity = ChatMessageEntity::fromDictionary(c.item);
        ASSERT_TRUE(entity);
        NSErrorPtr error;
        auto row = entity->getMessageInfoEntityWithContextSession(context, *s, &error);
        ASSERT_TRUE(row) << (error ? error->description() : "");
        EXPECT_FALSE(context->hasChanges()) << "saved at once";
        // Ids run from 1 without gaps within the conversation, also for messages whose time could
        // not be read.
        EXPECT_EQ(row->messageId(), ++id);
        EXPECT_EQ(row->msgKey(), "me_u1");
        // The type decides where the body goes: a text (1) fills content, while the types 8 and 4
        // leave content empty and keep the body in mediaInfo.
        EXPECT_EQ(row->content(), c.content);
        EXPECT_EQ(row->mediaInfo(), c.mediaInfo);
        EXPECT_EQ(row->createTime(), c.createTime);
        EXPECT_EQ(row->senderId(), "u1");
        EXPECT_EQ(row->get<std::int64_t>("senderGender"), 1);
        EXPECT_EQ(row->unread(), 1);
        EXPECT_EQ(row->get<std::int64_t>("isVisible"), 1);
        EXPECT_EQ(row->sendStatus(), 0);
        EXPECT_EQ(row->messageStyle(), c.item["msg_type"].get<std::int64_t>());
    }
    // Newest first goes by id, not by time: rows 3 and 4 carry 10:36:00, a minute or more before
    // rows 1 and 2, and still lead.
    EXPECT_EQ(idsOf(*fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime("me_u1", std::nullopt, false, std::nullopt)),
              (std::vector<std::int64_t>{4, 3, 2, 1}));
}

TEST_F(ChatSessionTest, SendParametersPerRideIdSource) {
    logIn();
    // The id is a number here and is sent as the string "8812".
    auto ride = RideEntity::fromJSONString(R"({"id": 8812})");
    struct Case {
        const char* name;
        bool withRide;
        std::optional<std::string> rideOrRouteId;
        std::optional<std::string> rideId;
    } cases[] = {{"no order, no id", false, std::nullopt, std::nullopt},
                 {"the order's id", true, std::nullopt, std::string("8812")},
                 {"the route id wins over the order", true, std::string("r77"), std::string("r77")},
                 {"an empty id falls back to the order", true, std::string(""), std::string("8812")}};
    for (const auto& c : cases) {
        auto s = session();
        if (c.withRide) s->setRideEntity(ride);
        s->setRideOrRouteId(c.rideOrRouteId);
        // A rideOrRouteId that is set and not empty wins, then the order's id; with neither there
        // is no id at all, rather than an empty one.
        EXPECT_EQ(s->rideIdForSending(), c.rideId) << c.name;
    }
    // The request itself: parameters in order, a place's message and media_info the same body.
    auto s = session();
    s->setIdType("route");
    auto m = std::make_shared<MessageInfoEntity>();
    m->messageStyle = KLChatMessageStylePlace;
    m->mediaInfo = s->poiJsonFromShortAddressLongAddressLatitudeLongitude("北门", "北京\"大学\"北门", 39.99, 116.3);
    m->receiverId = "u1";
    // The session itself has no ride or route id, so the "r77" found in the parameters below can
    // come from this argument alone.
    auto request = s->chatRequestSendingDataByMessageRideId(*m, std::string("r77"));
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["url"].stringValue(), "V3/Chat/sendChatMsg");
    // Refers into request, which therefore has to outlive the checks on it.
    const ValueDictionary& params = *(*request)["params"].dictionary();
    std::vector<std::string> keys;
    for (const auto& [key, value] : params) keys.push_back(key);
    ASSERT_GE(keys.size(), 9u);
    // Compares the last nine keys, leaving open how many parameters stand before them; the order
    // of these nine is part of what is checked.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 9, keys.end()),
              (std::vector<std::string>{"cid", "user_cid", "token", "msg_type", "message", "media_info", "friend_cid",
                                        "ride_id", "id_type"}));
    EXPECT_EQ(params["cid"].stringValue(), "me");
    EXPECT_EQ(params["token"].stringValue(), "token-me");
    EXPECT_EQ(params["msg_type"].integerValue(), 4);
    EXPECT_EQ(params["message"], params["media_info"]);
    EXPECT_EQ(params["ride_id"].stringValue(), "r77");
    EXPECT_EQ(params["id_type"].stringValue(), "route");
    // A text has no media_info and no ride_id without one.
    m->messageStyle = KLChatMessageStyleText;
    m->mediaInfo.clear();
    m->content = "";
    // Passes no ride id. The key is then left out altogether, as media_info is for a text, whereas
    // an empty message keeps its key.
    auto text = s->chatRequestSendingDataByMessage(*m);
    const ValueDictionary& textParams = *(*text)["params"].dictionary();
    EXPECT_FALSE(textParams.contains("media_info"));
    EXPECT_FALSE(textParams.contains("ride_id"));
    EXPECT_EQ(textParams["message"].stringValue(), "") << "an empty text is sent";
}

TEST_F(ChatSessionTest, BodiesRoundTripWithQuotes) {
    auto s = session();
    const std::string place = s->poiJsonFromShortAddressLongAddressLatitudeLongitude("北门\"东\"", "海淀\\区", 39.9, 116.4);
    // Compared as a whole string, so key order and escaping count too. Coordinates are written as
    // strings with six decimals, 39.9 as "39.900000", and read back as numbers below.
    EXPECT_EQ(place, R"({"long_address":"海淀\\区","short_address":"北门\"东\"","longitude":"116.400000","latitude":"39.900000"})");
    auto point = s->poiPointFromJson(place);
    EXPECT_EQ(point->short_address(), "北门\"东\"");
    EXPECT_EQ(point->address(), "海淀\\区");
    EXPECT_DOUBLE_EQ(point->coordinate().latitude, 39.9);
    EXPECT_DOUBLE_EQ(point->coordinate().longitude, 116.4);
    // An empty body still gives a point, at latitude 0 and with an empty address, so a caller gets
    // no null for it.
    auto nowhere = s->poiPointFromJson("");
    EXPECT_EQ(nowhere->coordinate().latitude, 0);
    EXPECT_EQ(nowhere->address(), "");

    const std::string trip = s->rideInfoJsonFromRideIdPlanStartTimeStartShorAddressEndAddressRideIdInserted(
        "8812", "20160727120000", "天安\"门", "国贸", std::nullopt);
    // The spaces after some colons and commas belong to the expected text. A missing inserted id
    // is written as an empty string, not left out.
    EXPECT_EQ(trip, R"({"ride_id":"8812", "plan_start_time":"20160727120000", "start_address": "天安\"门", )"
                    R"("end_address": "国贸", "insert_ride_id": ""})");
    EXPECT_EQ((*s->rideInfoFromJson(trip))["start_address"], "天安\"门");
    // Valid JSON that is not an object is refused, just as the cut-off "{" is for a link below.
    EXPECT_FALSE(s->rideInfoFromJson("[1]"));

    const std::string link = s->linkMsgWithMsgLink("点\"这里\"", "kelorusomi://requestFriend");
    EXPECT_EQ(link, R"({"content" : "点\"这里\"", "url" : "kelorusomi://requestFriend"})");
    EXPECT_EQ((*s->linkMsgFromJson(link))["url"], "kelorusomi://requestFriend");
    EXPECT_FALSE(s->linkMsgFromJson("{"));
}

TEST_F(ChatSessionTest, TheBaseSessionNamesWhatASubclassMustGive) {
    auto base = alloc<KLChatSession>();
    // Stands before the call, so that the problem logged by sessionStoreKey falls within its
    // lifetime.
    kelotest::ExpectProblem problem("You must override sessionStoreKey in a subclass.");
    EXPECT_EQ(base->sessionStoreKey(), "");
}

TEST_F(ChatSessionTest, ASendWithoutTheChatScreenStoresItsOutcome) {
    logIn();
    int saves = 0;
    auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(kRecentChatDidSaveNotification, nullptr, nullptr,
                                                                              [&](const std::shared_ptr<NSNotification>&) { ++saves; });
    // Code 0: stored as sent at the server's time, the recent-chat row, the success toast.
    answer(kSendChatMsgPath, {{"timestamp", "20160727103800"}});
    auto s = session();
    s->sendMessage("我在北门等你", KLChatMessageStyleText, std::string("通知拼友成功"));
    // The stored message and the recent-chat row are separate outcomes, so both are awaited: the
    // row count for the first, the notification count for the second.
    ASSERT_TRUE(runUntil([&] { return storedRows("me_u1").size() == 1 && saves == 1; }));
    ui.settle();
    EXPECT_TRUE(shows("通知拼友成功"));
    auto rows = storedRows("me_u1");
    // 10:38:00 from the reply in milliseconds, not the test clock's 10:36. The recent-chat row
    // below carries the same moment in seconds.
    EXPECT_EQ(rows[0]->createTime(), "1469587080000");
    EXPECT_EQ(rows[0]->sendStatus(), KLChatSendStatusSent);
    EXPECT_EQ(rows[0]->senderId(), "me");
    EXPECT_EQ(rows[0]->receiverId(), "u1");
    auto chat = KLRecentChatManager::recentChatWithFriend("u1");
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->keyPath(), "me_u1");
    EXPECT_EQ(chat->lastReadMsg(), "我在北门等你");
    EXPECT_EQ(chat->friendNickName(), "车主老李");
    EXPECT_EQ(chat->friendAvatarUrl(), "http://img.test/u1.png");
    EXPECT_DOUBLE_EQ(chat->lastChattingDate().timeIntervalSince1970(), 1469587080.0);

    // Another code: the server's message, stored as failed at the time of the reply.
    net().reset();
    net().install();
    answer(kSendChatMsgPath, {{"code", 1726}, {"message", "对方已将你拉黑"}});
    // An empty inserted id is given here, which writes the same body as none would. The send
    // passes no success text, and the toast checked below comes from the reply's message.
    s->sendMessage(s->rideInfoJsonFromRideIdPlanStartTimeStartShorAddressEndAddressRideIdInserted("8812", "20160727120000", "天安门", "国贸", ""),
                   KLChatMessageStyleTripCard, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return storedRows("me_u1").size() == 2 && saves == 2; }));
    ui.settle();
    EXPECT_TRUE(shows("对方已将你拉黑"));
    rows = storedRows("me_u1");
    EXPECT_EQ(rows[1]->sendStatus(), KLChatSendStatusFailed);
    EXPECT_EQ(rows[1]->messageId(), 2);
    EXPECT_EQ(rows[1]->mediaInfo(), rows[1]->content()) << "a trip's body is kept as both";
    // The recent-chat row shows a readable line made from the body's plan_start_time,
    // 20160727120000, instead of the JSON. It is updated although the send failed.
    EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("u1")->lastReadMsg(), "[发送订单：今天(周三)12:00出发]");

    // A transport failure: a toast, nothing stored, the row untouched.
    net().reset();
    net().install();
    net().on("POST", "*" + std::string(kSendChatMsgPath) + "*").fail(NSURLErrorNotConnectedToInternet);
    s->sendMessage("还在吗", KLChatMessageStyleText, std::string("通知拼友成功"));
    // No row and no notification will come to wait for, so the wait is for the request to have
    // gone out; the steps after it give the failure time to land before the counts are compared.
    ASSERT_TRUE(runUntil([&] { return !sent(kSendChatMsgPath).empty(); }));
    advance(1);
    ui.settle();
    EXPECT_EQ(storedRows("me_u1").size(), 2u);
    EXPECT_EQ(saves, 2);
    // The observer's block refers to the local saves, so it must be gone before the test returns.
    NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
}

}  // namespace
