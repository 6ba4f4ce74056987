// The chat module: the refusal table of a send, each message handed out once (also under
// fetches at the same moment), the push of each message.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "tools/simserver/chat/ChatModule.h"
#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/Scenario.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Drives the chat, notice and quick-phrase calls of a running simulator as two logged-in users,
// and checks what each side gets back. Most tests follow one path: the passenger sends, or a
// control, a scenario or a direct insert stores rows, and the driver's fetch then takes them. A
// fetch changes state, since a message it returned is absent from the next one, so the order of
// calls inside a test matters and an empty second fetch serves as proof of marking. Pushes are
// watched separately through the poll endpoint, under the device token registered in the set-up.
class ChatTest : public SimFixture {
protected:
    // The logins come first because the device registration is posted through the driver's client.
    // The stranger gets a cid but no login here; the test that needs one logs in itself.
    void SetUp() override {
        SimFixture::SetUp();
        passenger = logIn("13800000001", "abc123");
        driver = logIn("13800000002", "abc123");
        // The same text stands in this field, in the registration below and in the query of
        // driverPushes(). If one of them changes alone, the poll looks at another device than the
        // one registered.
        driver.deviceToken = "driver-device";
        ASSERT_EQ(driver.post("/System/updateDeviceInfo", {{"device_type", "1"},
                                                           {"trigger_source", "app_launch"},
                                                           {"ios_push_devicetoken", "driver-device"},
                                                           {"jpush_push_devicetoken", "reg-driver-device"}})["code"],
                  0);
        passengerCid = cidOf("13800000001");
        driverCid = cidOf("13800000002");
        strangerCid = cidOf("13800000003");
    }
    // Dereferences the lookup unchecked, so the phone must belong to an account the world already
    // has.
    std::string cidOf(const std::string& phone) { return server().world().userByPhone(phone)->cid; }
    // Asks from 0 and without waiting, so a repeated call lists the earlier pushes again. Tests
    // rely on that when they compare counts or index into a second poll.
    Json driverPushes() { return getJson(apiPort(), "/push/poll?device_token=driver-device&after=0&wait=0")["messages"]; }
    // Takes the base by value and returns the changed copy, so one base serves many rows. A key
    // already present has its value replaced where it stands; a new one goes to the end. With the
    // four pairs of a text send, {"message", ""} still gives four pairs, while {"cid", ...} gives
    // five.
    static Params plus(Params p, const Params& more) {
        for (const auto& [key, value] : more) {
            bool replaced = false;
            for (auto& [k, v] : p) {
                if (k == key) {
                    v = value;
                    replaced = true;
                }
            }
            if (!replaced) p.emplace_back(key, value);
        }
        return p;
    }
    // Both clients are placeholders with port 0 until SetUp() assigns the logged-in ones.
    OperatorClient passenger{0, ClientKeys()};
    OperatorClient driver{0, ClientKeys()};
    std::string passengerCid, driverCid, strangerCid;
};

// The rows share one world, and accepted sends stay stored in it. The blacklist entry comes last
// because it would turn the passenger's other sends to the driver into refusals.
TEST_F(ChatTest, ASendIsRefusedForEachBadValue) {
    // Coordinates are strings here. The row with a bare number for the latitude is refused, so
    // quoting them is part of what makes this place valid.
    const std::string place = R"({"long_address":"北京市东城区","short_address":"北门","longitude":"116.404000","latitude":"39.915000"})";
    // The ride 8812 is one the passenger may send as a card. The same text is used again below by
    // a sender who has no part in that ride.
    const std::string trip = R"({"ride_id":"8812", "plan_start_time":"20160727120000", "start_address": "天安门", "end_address": "国贸", "insert_ride_id": ""})";
    const Params text = {{"user_cid", passengerCid}, {"msg_type", "1"}, {"message", "你好"}, {"friend_cid", driverCid}};
    // Each row changes the accepted text in the few fields its name tells, so a wrong code points
    // at that change. The sizes 4000 and 4001 stand on either side of the length limit.
    struct Row {
        const char* name;
        Params params;
        int code;
    } rows[] = {
        {"a text to a friend", text, 0},
        {"an empty text is kept", plus(text, {{"message", ""}}), 0},
        {"4,000 bytes", plus(text, {{"message", std::string(4000, 'a')}}), 0},
        {"4,001 bytes", plus(text, {{"message", std::string(4001, 'a')}}), 215},
        {"another's cid", plus(text, {{"user_cid", driverCid}}), 216},
        {"another's cid as cid", plus(text, {{"cid", strangerCid}}), 216},
        {"unknown friend", plus(text, {{"friend_cid", "nobody"}}), 214},
        {"oneself", plus(text, {{"friend_cid", passengerCid}}), 214},
        {"type 2", plus(text, {{"msg_type", "2"}}), 215},
        {"type 9", plus(text, {{"msg_type", "9"}}), 215},
        {"a place", plus(text, {{"msg_type", "4"}, {"message", place}, {"media_info", place}}), 0},
        {"a place not JSON", plus(text, {{"msg_type", "4"}, {"message", "北门"}}), 215},
        {"a place with a number member", plus(text, {{"msg_type", "4"}, {"message", R"({"latitude":39.9,"longitude":"116.4"})"}}), 215},
        {"a place out of range", plus(text, {{"msg_type", "4"}, {"message", R"({"latitude":"95","longitude":"116.4"})"}}), 215},
        {"a trip of the sender", plus(text, {{"msg_type", "8"}, {"message", trip}}), 0},
        {"a trip of no ride", plus(text, {{"msg_type", "8"}, {"message", R"({"ride_id":"1"})"}}), 215},
        {"not friends, no ride", plus(text, {{"friend_cid", strangerCid}}), 5042},
        {"not friends, naming the sender's ride", plus(text, {{"friend_cid", strangerCid}, {"ride_id", "8812"}}), 0},
        {"not friends, naming a ride of neither", plus(text, {{"friend_cid", strangerCid}, {"ride_id", "424242"}}), 5042},
    };
    // The checks do not stop the loop, so one wrong row leaves the others still tried. A success
    // must carry a 14-character time, a refusal some text to show.
    for (const auto& row : rows) {
        auto reply = passenger.post("V3/Chat/sendChatMsg", row.params);
        EXPECT_EQ(reply["code"], row.code) << row.name << " " << reply.dump();
        if (row.code == 0) {
            EXPECT_EQ(reply["timestamp"].get<std::string>().size(), 14u) << row.name;
        } else {
            EXPECT_FALSE(reply.value("message", "").empty()) << row.name;
        }
    }
    // Another's ride in a trip card: the driver of 8812 is not the stranger's.
    auto stranger = logIn("13800000003", "abc123");
    // No user_cid is sent, so the 216 cannot come from naming another's cid as in the table. It
    // also shows that the card's ride is answered before the missing friendship, which would give
    // 5042.
    EXPECT_EQ(stranger.post("V3/Chat/sendChatMsg", {{"msg_type", "8"}, {"message", trip}, {"friend_cid", passengerCid}})["code"], 216);
    // A receiver who blacklisted the sender: 1726, before anything else of the relation.
    ASSERT_TRUE(server().world().addToBlacklist(server().world().userByCid(driverCid)->id,
                                                server().world().userByCid(passengerCid)->id));
    // The very parameters of the table's first row, which were accepted there; the blacklist entry
    // is what differs.
    EXPECT_EQ(passenger.post("V3/Chat/sendChatMsg", text)["code"], simserver::kCodeChatBlacklisted);
}

// One text and one place go the same way, so the order of the pushes and of the fetched list can
// both be compared with the order of sending.
TEST_F(ChatTest, EachMessageIsHandedOutOnceOldestFirstWithItsPush) {
    ASSERT_EQ(passenger.post("V3/Chat/sendChatMsg", {{"msg_type", "1"}, {"message", "我在北门等你"}, {"friend_cid", driverCid}})["code"], 0);
    const std::string place = R"({"long_address":"北京市东城区","short_address":"北门","longitude":"116.404000","latitude":"39.915000"})";
    ASSERT_EQ(passenger.post("V3/Chat/sendChatMsg", {{"msg_type", "4"}, {"message", place}, {"friend_cid", driverCid}})["code"], 0);
    const Json pushes = driverPushes();
    ASSERT_EQ(pushes.size(), 2u);
    // The push puts the sender's name before the text. For a place it shows the short address in
    // brackets instead of the JSON that was sent.
    EXPECT_EQ(pushes[0]["payload"]["content"], "乘客小王：我在北门等你");
    EXPECT_EQ(pushes[0]["payload"]["extras"]["pushInfoType"], simserver::kChatPushType);
    EXPECT_EQ(pushes[0]["payload"]["extras"]["sender"], passengerCid);
    EXPECT_EQ(pushes[1]["payload"]["content"], "乘客小王：[分享位置：北门]");

    // Two refused fetches come before the good one on purpose: the good one must still find both
    // messages, so a refusal marks nothing as handed out.
    EXPECT_EQ(driver.post("V3/Chat/receiveChatMsg", {{"user_cid", passengerCid}, {"friend_cid", passengerCid}})["code"], 216);
    EXPECT_EQ(driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", "nobody"}})["code"], 214);
    auto first = driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}});
    ASSERT_EQ(first["code"], 0);
    ASSERT_EQ(first["msg_list"].size(), 2u);
    EXPECT_EQ(first["msg_list"][0]["message"], "我在北门等你");
    // The type was sent as the form text "1" and comes back as a number.
    EXPECT_EQ(first["msg_list"][0]["msg_type"], 1);
    EXPECT_EQ(first["msg_list"][0]["timestamp"].get<std::string>().size(), 14u);
    EXPECT_EQ(first["msg_list"][1]["msg_type"], 4);
    // The same fetch again finds nothing, and the pair turned round finds nothing either: a
    // conversation is held per direction, from sender to receiver.
    EXPECT_TRUE(driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}})["msg_list"].empty());
    EXPECT_TRUE(passenger.post("V3/Chat/receiveChatMsg", {{"user_cid", passengerCid}, {"friend_cid", driverCid}})["msg_list"].empty())
        << "the sender gets none of its own";
}

TEST_F(ChatTest, AFetchedBatchIsMarkedInOneTransaction) {
    // A fetch of thirty costs the world on disk the commits a fetch of one does, not one each.
    auto& db = server().world().database();
    // Sends that many messages, then counts the commits of the single fetch that takes them.
    // Nothing may be waiting beforehand, as the size of the reply is compared with the number just
    // sent. The checks inside are EXPECT because gtest's ASSERT returns without a value, which a
    // function with a result cannot do.
    auto commitsOfFetching = [&](int messages) -> std::uint64_t {
        for (int i = 0; i < messages; ++i) {
            EXPECT_EQ(passenger.post("V3/Chat/sendChatMsg", {{"msg_type", "1"}, {"message", "第" + std::to_string(i) + "条"},
                                                               {"friend_cid", driverCid}})["code"],
                      0);
        }
        // Read after the sends, so that their own commits stay out of the difference.
        const std::uint64_t before = db.commits();
        const Json reply = driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}});
        EXPECT_EQ(reply["msg_list"].size(), static_cast<std::size_t>(messages));
        return db.commits() - before;
    };
    const std::uint64_t one = commitsOfFetching(1);
    const std::uint64_t thirty = commitsOfFetching(30);
    // Without this a counter that never moved would pass the comparison below as 0 == 0.
    EXPECT_GE(one, 1u);
    // One commit per message would put the fetch of thirty 29 above the fetch of one.
    EXPECT_EQ(thirty, one);
    // Every one of the thirty was marked: the next fetch has none.
    EXPECT_TRUE(driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}})["msg_list"].empty());
}

// Four clients of the same user fetch five times each while forty messages wait. Which client gets
// which message is left open; the sum over all of them is checked.
TEST_F(ChatTest, FetchesAtTheSameMomentNeverShareAMessage) {
    constexpr int kMessages = 40;
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(passenger.post("V3/Chat/sendChatMsg", {{"msg_type", "1"}, {"message", std::to_string(i)}, {"friend_cid", driverCid}})["code"], 0);
    }
    // Sized before the threads start and not resized while they run, so each thread's reference to
    // its own element stays valid and no two threads write the same one.
    std::vector<Json> replies(4);
    std::vector<std::thread> fetchers;
    for (auto& reply : replies) {
        fetchers.emplace_back([&] {
            // A client of its own for each thread; the shared one is merely copied from.
            OperatorClient c = driver;
            Json all = Json::array();
            for (int round = 0; round < 5; ++round) {
                auto r = c.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}});
                for (const auto& m : r["msg_list"]) all.push_back(m);
            }
            reply = all;
        });
    }
    // The replies are read after all threads have ended, so the reads need no lock.
    for (auto& t : fetchers) t.join();
    // A multiset keeps repeats. Its size shows the total handed out and the set's size the
    // distinct ones: a message given twice would make 41 against 40, a lost one 39 and 39.
    std::multiset<std::string> got;
    for (const auto& reply : replies) {
        // Starts below the first message, which is "0". The order is checked across all rounds of
        // one fetcher, not between fetchers, whose batches may interleave.
        int last = -1;
        for (const auto& m : reply) {
            got.insert(m["message"].get<std::string>());
            EXPECT_GT(std::stoi(m["message"].get<std::string>()), last) << "oldest first within a fetcher";
            last = std::stoi(m["message"].get<std::string>());
        }
    }
    EXPECT_EQ(got.size(), static_cast<std::size_t>(kMessages));
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), static_cast<std::size_t>(kMessages));
}

// A backlog too long to build before its first byte is written as it is read, page by page:
// every message not handed out before comes, once, oldest first, however the ones handed out
// earlier lie between them.
TEST_F(ChatTest, ALongBacklogIsWrittenAsItIsReadWholeInOrderOnce) {
    // The rows are inserted straight into the table, which lets the test mix in messages already
    // handed out without fetching them first.
    auto& world = server().world();
    auto& db = world.database();
    const auto from = world.userByCid(passengerCid)->id;
    const auto to = world.userByCid(driverCid)->id;
    constexpr int kMessages = 1500;
    for (int i = 0; i < kMessages; ++i) {
        // About 2,000 bytes of filler per message, so the thousand that are waiting make a reply
        // of some 2 MB.
        Json record = {{"msg_type", 1}, {"message", "第" + std::to_string(i) + "条" + std::string(2000, 'x')}, {"timestamp", "20160727100000"}};
        if (i % 3 == 0) record["handed"] = 1;  // fetched before
        // All rows have the same created value and the same timestamp, so neither can tell them
        // apart by age; the order expected below is the order of insertion.
        ASSERT_TRUE(db.run("INSERT INTO chat_messages (sender_id, receiver_id, record, created) VALUES (?, ?, ?, ?)",
                           {from, to, record.dump(), 0.0}));
    }
    const Json reply = driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}});
    ASSERT_EQ(reply["code"], 0);
    EXPECT_EQ(reply["message"], "成功");
    const Json& list = reply["msg_list"];
    // (kMessages + 2) / 3 rounds up and counts the multiples of three from 0: 1502 / 3 = 500 were
    // handed out before, so 1000 are expected.
    ASSERT_EQ(list.size(), static_cast<std::size_t>(kMessages - (kMessages + 2) / 3));
    // The place in the reply, which falls behind i by the rows skipped: message 1 is at 0, 2 at 1,
    // and 4 at 2.
    std::size_t at = 0;
    for (int i = 0; i < kMessages; ++i) {
        if (i % 3 == 0) continue;
        ASSERT_EQ(list[at]["message"], "第" + std::to_string(i) + "条" + std::string(2000, 'x')) << at;
        ASSERT_EQ(list[at]["msg_type"], 1);
        ++at;
    }
    EXPECT_TRUE(driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}})["msg_list"].empty());
}

// The controls name users by phone and the app's calls by cid; the fetch below shows that both
// reach the same conversation.
TEST_F(ChatTest, ControlsNameACidAndSendAsAUser) {
    EXPECT_EQ(postJson(apiPort(), "/__sim/cid", {{"phone", "13800000002"}})["cid"], driverCid);
    EXPECT_EQ(postJson(apiPort(), "/__sim/cid", {{"phone", "13999999999"}})["code"], 214);
    auto sent = postJson(apiPort(), "/__sim/chat", {{"from", "13800000002"}, {"to", "13800000001"}, {"text", "好的，五分钟到"}});
    ASSERT_EQ(sent["code"], 0) << sent.dump();
    EXPECT_EQ(sent["timestamp"].get<std::string>().size(), 14u);
    auto got = passenger.post("V3/Chat/receiveChatMsg", {{"user_cid", passengerCid}, {"friend_cid", driverCid}});
    ASSERT_EQ(got["msg_list"].size(), 1u);
    EXPECT_EQ(got["msg_list"][0]["message"], "好的，五分钟到");
    // The same checks as the app's send: the stranger is no friend of the passenger.
    EXPECT_EQ(postJson(apiPort(), "/__sim/chat", {{"from", "13800000003"}, {"to", "13800000001"}, {"text", "你好"}})["code"],
              simserver::kCodeChatNotFriends);
}

// A backlog waits for its receiver's fetch, whole and in order: short texts, or texts made up to
// a byte count (each exactly that long, its number first); no push. Each bad value is refused
// and stores nothing.
TEST_F(ChatTest, ABacklogWaitsForItsReceiverInOrderWithoutAPush) {
    // Compared again after all the backlogs, so pushes that came before this test began do not
    // matter.
    const std::size_t pushesBefore = driverPushes().size();
    // A count and a byte length, where 0 bytes means the bare number. 5 is below the 7 bytes of
    // "第1条" in UTF-8, so the text stays at 7. 23 ends one byte into a character of the filler
    // phrase (7 + 3 + 4 * 3 = 22), and the text must still be exactly 23 bytes long.
    struct Row {
        int count;
        int bytes;
    } rows[] = {{1, 0}, {3, 0}, {2, 4000}, {2, 3999}, {1, 23}, {1, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.count) + " of " + std::to_string(row.bytes) + " bytes");
        auto made = postJson(apiPort(), "/__sim/backlog",
                             {{"from", "13800000001"}, {"to", "13800000002"}, {"count", row.count}, {"bytes", row.bytes}});
        ASSERT_EQ(made["code"], 0) << made.dump();
        // Each row is fetched before the next is made. That keeps the sizes equal to the row's
        // count, and the numbering starts at 1 again with each backlog.
        auto got = driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}});
        ASSERT_EQ(got["msg_list"].size(), static_cast<std::size_t>(row.count)) << got.dump();
        for (int i = 0; i < row.count; ++i) {
            const std::string text = got["msg_list"][i]["message"];
            const std::string number = "第" + std::to_string(i + 1) + "条";
            EXPECT_EQ(text.substr(0, number.size()), number);
            // Below the number's own bytes the number stays whole.
            EXPECT_EQ(text.size(), std::max<std::size_t>(number.size(), static_cast<std::size_t>(row.bytes)));
            if (row.bytes == 0) {
                EXPECT_EQ(text, number);
            }
            EXPECT_EQ(got["msg_list"][i]["msg_type"], 1);
            EXPECT_EQ(got["msg_list"][i]["timestamp"].get<std::string>().size(), 14u);
        }
    }
    auto padded = postJson(apiPort(), "/__sim/backlog", {{"from", "13800000001"}, {"to", "13800000002"}, {"count", 1}, {"bytes", 40}});
    ASSERT_EQ(padded["code"], 0);
    // The number takes 7 bytes and the phrase with its two wide punctuation marks 21, which leaves
    // 12 of the 40 for dots.
    EXPECT_EQ(driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}})["msg_list"][0]["message"],
              "第1条：路上有点堵，" + std::string(12, '.'));
    EXPECT_EQ(driverPushes().size(), pushesBefore);

    // Valid as it stands; each refusal below changes a single key of it, so the code answers that
    // key alone.
    const Json base = {{"from", "13800000001"}, {"to", "13800000002"}, {"count", 2}};
    auto with = [&base](const char* key, Json value) {
        Json body = base;
        body[key] = std::move(value);
        return body;
    };
    const std::pair<Json, int> refusals[] = {
        {with("from", "13999999999"), simserver::kCodeNoAccount},
        {with("to", "13800000001"), simserver::kCodeNoAccount},
        {with("count", 0), simserver::kCodeBadValue},
        {with("count", 1000001), simserver::kCodeBadValue},
        {with("count", "2"), simserver::kCodeBadValue},
        {with("bytes", -1), simserver::kCodeBadValue},
        {with("bytes", 4001), simserver::kCodeBadValue},
        {with("bytes", 1.5), simserver::kCodeBadValue},
    };
    for (const auto& [body, code] : refusals) EXPECT_EQ(postJson(apiPort(), "/__sim/backlog", body)["code"], code) << body.dump();
    // Every refused body asked for one or more messages from the passenger or left the sender
    // unknown, so an empty fetch shows that the driver was given none of them.
    EXPECT_TRUE(driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}})["msg_list"].empty());
}

// The default scenario already holds one notice of each type, and both turn up below as the oldest
// entry of their type.
TEST_F(ChatTest, NoticesPageNewestFirstAndArePushed) {
    for (const char* title : {"一", "二", "三"}) {
        auto made = postJson(apiPort(), "/__sim/notice", {{"type", "1"}, {"title", title}, {"text", std::string("广播") + title}});
        ASSERT_EQ(made["code"], 0) << made.dump();
    }
    ASSERT_EQ(postJson(apiPort(), "/__sim/notice",
                       {{"type", "2"}, {"title", "端午"}, {"text", "拼车送粽子"}, {"url", "http://m.kelo.example/a"}})["code"],
              0);
    // An unknown type is refused, and it must not be pushed either: the list of push types at the
    // end has no fifth entry.
    EXPECT_EQ(postJson(apiPort(), "/__sim/notice", {{"type", "3"}, {"title", "x"}, {"text", "y"}})["code"], simserver::kCodeBadValue);

    // Four broadcasts in pages of two: 三 and 二, then 一 and the default one, then an empty third
    // page.
    const Params first = {{"user_cid", passengerCid}, {"page", "1"}, {"page_size", "2"}, {"sys_type", "1"}};
    // Both spellings of the path must give the same pages. Reading a notice does not use it up,
    // unlike a chat fetch, so the second pass sees the same list.
    for (const char* path : {"/User/getSystemMessages", "V3/User/getSystemMessages"}) {
        SCOPED_TRACE(path);
        auto page = passenger.post(path, first);
        ASSERT_EQ(page["code"], 0) << page.dump();
        ASSERT_EQ(page["sysbMessages"].size(), 2u);
        EXPECT_EQ(page["sysbMessages"][0]["title"], "三") << "newest first";
        EXPECT_EQ(page["sysbMessages"][1]["title"], "二");
        for (const char* key : {"id", "msg_type", "title", "text", "url", "image_url", "media_info", "create_time"})
            EXPECT_TRUE(page["sysbMessages"][0].contains(key)) << key;
        EXPECT_EQ(page["sysbMessages"][0]["create_time"].get<std::string>().size(), 14u);
        // Then the default scenario's older broadcast.
        auto second = passenger.post(path, plus(first, {{"page", "2"}}));
        ASSERT_EQ(second["sysbMessages"].size(), 2u);
        EXPECT_EQ(second["sysbMessages"][0]["title"], "一");
        EXPECT_EQ(second["sysbMessages"][1]["title"], "系统维护通知");
        // A page past the end is an empty success, whereas page 0 is refused below.
        EXPECT_TRUE(passenger.post(path, plus(first, {{"page", "3"}}))["sysbMessages"].empty());
    }
    auto activity = passenger.post("V3/User/getSystemMessages", plus(first, {{"sys_type", "2"}}));
    ASSERT_EQ(activity["sysbMessages"].size(), 2u);
    EXPECT_EQ(activity["sysbMessages"][0]["url"], "http://m.kelo.example/a");
    EXPECT_EQ(activity["sysbMessages"][1]["title"], "端午拼车送粽子");

    // Refusals: another's cid, then each bad value.
    const std::vector<std::pair<Params, int>> refusals = {
        {plus(first, {{"user_cid", driverCid}}), simserver::kCodeForbidden},
        {plus(first, {{"page", "0"}}), simserver::kCodeBadValue},
        {plus(first, {{"page", "x"}}), simserver::kCodeBadValue},
        {plus(first, {{"page_size", "0"}}), simserver::kCodeBadValue},
        {plus(first, {{"page_size", "101"}}), simserver::kCodeBadValue},
        {plus(first, {{"sys_type", "3"}}), simserver::kCodeBadValue},
    };
    for (const auto& [params, code] : refusals) EXPECT_EQ(passenger.post("/User/getSystemMessages", params)["code"], code);

    // Every user's devices hear each notice: 121 for broadcasts, 126 for activities.
    std::vector<int> types;
    // A push without the type counts as 0, which matches none of the expected values and so fails
    // the comparison.
    for (const auto& push : driverPushes()) types.push_back(push["payload"]["extras"].value("pushInfoType", 0));
    // Pushes are listed in the order they were made, the reverse of the pages, so the activity
    // comes last and is the entry at index 3 below.
    EXPECT_EQ(types, (std::vector<int>{simserver::kNoticeBroadcastPush, simserver::kNoticeBroadcastPush,
                                       simserver::kNoticeBroadcastPush, simserver::kNoticeActivityPush}));
    EXPECT_EQ(driverPushes()[3]["payload"]["extras"]["url"], "http://m.kelo.example/a");
}

TEST_F(ChatTest, ScenarioNoticesAndQuickPhrases) {
    // Read before the scenario is loaded, to show which phrases stand when none are given.
    auto defaults = passenger.post("V3/User/getQuickChatList", {{"user_cid", passengerCid}});
    ASSERT_EQ(defaults["list"].size(), 4u) << defaults.dump();
    EXPECT_EQ(defaults["list"][0]["content"], "我已到达上车地点");
    // The two keys behave differently: loaded phrases replace the defaults, as the exact list
    // below shows, while loaded notices join those already there.
    auto error = simserver::loadScenario(server().world(),
                                         Json{{"notices", {{{"type", 2}, {"title", "旧活动"}, {"text", "t"}, {"create_time", "20160101080000"}}}},
                                              {"quick_chats", {"马上到", "我在路边等你"}}});
    // The loader returns an error text or nothing, so a false value means that it loaded.
    ASSERT_FALSE(error) << *error;
    auto phrases = passenger.post("V3/User/getQuickChatList", {{"user_cid", passengerCid}});
    ASSERT_EQ(phrases["code"], 0);
    EXPECT_EQ(phrases["list"], Json::parse(R"([{"content":"马上到"},{"content":"我在路边等你"}])"));
    EXPECT_EQ(passenger.post("V3/User/getQuickChatList", {{"user_cid", driverCid}})["code"], simserver::kCodeForbidden);
    auto page = passenger.post("V3/User/getSystemMessages", {{"page", "1"}, {"page_size", "20"}, {"sys_type", "2"}});
    ASSERT_EQ(page["sysbMessages"].size(), 2u);
    // The notice loaded later carries the earlier time and comes second, so the list goes by
    // create_time and not by the order of adding.
    EXPECT_EQ(page["sysbMessages"][0]["create_time"], "20160726100000") << "the default scenario's, newer";
    EXPECT_EQ(page["sysbMessages"][1]["title"], "旧活动");
    EXPECT_EQ(page["sysbMessages"][1]["create_time"], "20160101080000");
    // One fault each: an unknown type, notices that are no list, a phrase that is no text, and a
    // time that is not in digits.
    for (const Json& bad : {Json{{"notices", {{{"type", 3}}}}}, Json{{"notices", "x"}}, Json{{"quick_chats", {1}}},
                            Json{{"notices", {{{"type", 1}, {"create_time", "soon"}}}}}})
        EXPECT_TRUE(simserver::loadScenario(server().world(), bad)) << bad.dump();
}

TEST_F(ChatTest, ScenarioMessagesWaitForTheirReceiver) {
    // Three messages with different fates: one waits for the driver, one is marked as handed out
    // already, and one goes the other way and waits for the passenger.
    auto error = simserver::loadScenario(
        server().world(),
        Json{{"chat_messages",
              {{{"from", "13800000001"}, {"to", "13800000002"}, {"message", "早就发了"}, {"timestamp", "20160727090000"}},
               {{"from", "13800000001"}, {"to", "13800000002"}, {"message", "已经看过"}, {"handed", true}},
               {{"from", "13800000002"}, {"to", "13800000001"}, {"msg_type", 4}, {"message", R"({"short_address":"北门"})"}}}}});
    ASSERT_FALSE(error) << *error;
    auto toDriver = driver.post("V3/Chat/receiveChatMsg", {{"user_cid", driverCid}, {"friend_cid", passengerCid}});
    ASSERT_EQ(toDriver["code"], 0);
    ASSERT_EQ(toDriver["msg_list"].size(), 1u) << "a handed message is not handed again";
    EXPECT_EQ(toDriver["msg_list"][0]["message"], "早就发了");
    // The time given in the scenario is kept, not replaced by the time of loading.
    EXPECT_EQ(toDriver["msg_list"][0]["timestamp"], "20160727090000");
    auto toPassenger = passenger.post("V3/Chat/receiveChatMsg", {{"user_cid", passengerCid}, {"friend_cid", driverCid}});
    ASSERT_EQ(toPassenger["msg_list"].size(), 1u);
    EXPECT_EQ(toPassenger["msg_list"][0]["msg_type"], 4);
    // In turn: no list, no receiver, a sender writing to himself, type 2 as refused in a send, a
    // message that is a number, and a time that is not in digits.
    for (const Json& bad : {Json{{"chat_messages", "x"}}, Json{{"chat_messages", {{{"from", "13800000001"}, {"message", "m"}}}}},
                            Json{{"chat_messages", {{{"from", "13800000001"}, {"to", "13800000001"}, {"message", "m"}}}}},
                            Json{{"chat_messages", {{{"from", "13800000001"}, {"to", "13800000002"}, {"msg_type", 2}, {"message", "m"}}}}},
                            Json{{"chat_messages", {{{"from", "13800000001"}, {"to", "13800000002"}, {"message", 3}}}}},
                            Json{{"chat_messages", {{{"from", "13800000001"}, {"to", "13800000002"}, {"message", "m"}, {"timestamp", "soon"}}}}}})
        EXPECT_TRUE(simserver::loadScenario(server().world(), bad)) << bad.dump();
}

}  // namespace
}  // namespace simtest
