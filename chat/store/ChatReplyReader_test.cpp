// A received reply's body read from its file as a stream: what each hostile body keeps. One
// bad text, item or field costs its own row at most; only a body that is not one JSON object
// costs the reply. The same bodies through the fetch's road store the other rows, in order.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "chat/ChatTest_test.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedJournal.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/ChatReplyReader.h"
#include "core/api/ReceivedTexts.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/text/TextSanitizer.h"

namespace chatreplyreadertest {

// One message as a test expects it back. The defaults are the type and time that `item()` writes,
// so `{"前"}` alone describes a plain item, and an item without those fields has to spell them out,
// as in `{"", 0, ""}`.
struct Row {
    std::string message;
    std::int64_t msgType = 1;
    std::string timestamp = "20160727100000";
    bool operator==(const Row&) const = default;
};

// gtest prints a failed comparison through this. The text is cut to 40 bytes, which may split a
// character, and its size is added so that a 2 MiB row stays legible in the log.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.message.substr(0, 40) << " (" << row.message.size() << " bytes), " << row.msgType << ", "
               << row.timestamp << "}";
}

std::string item(const std::string& message) {
    return R"({"message":")" + message + R"(","msg_type":1,"timestamp":"20160727100000"})";
}

// 2 MiB of Chinese text: far past a text's bound and past a batch's.
const std::string& hugeText() {
    // Built on first use and shared afterwards, as several bodies embed it. The phrase is seven
    // characters of three bytes, so the loop stops after 99865 rounds at 2097165 bytes.
    static const std::string text = [] {
        std::string t;
        while (t.size() < 2 * 1024 * 1024) t += "很长的一段话，";
        return t;
    }();
    return text;
}

// The expected text comes from cleaning the whole input, without the reader's early cut at
// `kTextReadBytes`. Equality with it therefore shows that the early cut does not change what is
// kept.
std::string cleanedMessage(const std::string& text) {
    return platform::sanitizedText(text, ReceivedTexts::policyForKey("message"));
}

// `rows` lists what must survive, in order. It must stay empty when `readable` is false, because
// the store test adds the rows of every body to what it expects without looking at `readable`.
struct Body {
    const char* name;
    std::string body;
    bool readable;
    std::vector<Row> rows;
};

// Ten rows, one of them (`at`) with a number that has no value as `field`: as one of the three
// fields a message reads it costs that row, as another member nothing. With `split`, a member
// before the list puts the number across the file source's first 64 KiB piece.
Body hostileNumberBody(const std::string& number, const char* name, std::size_t at, const std::string& field, bool split) {
    // Decides the expected result: a bad number in one of these three fields leaves nine rows, in
    // any other member all ten.
    const bool read = field == "message" || field == "msg_type" || field == "timestamp";
    std::string list;
    std::vector<Row> rows;
    for (std::size_t k = 0; k < 10; ++k) {
        const std::string text = "第" + std::to_string(k) + "条";
        if (k > 0) list += ",";
        if (k != at) {
            list += item(text);
            rows.push_back({text});
            continue;
        }
        Row row{text};
        std::string fields;
        // Writes the three fields in a fixed order and puts the number in place of the named one.
        // With `at` 4 and `timestamp` the item reads
        // `{"message":"第4条","msg_type":1,"timestamp":1e400}`.
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"message", "\"" + text + "\""},
                                         {"msg_type", "1"},
                                         {"timestamp", "\"20160727100000\""}})
            fields += (fields.empty() ? "" : ",") + ("\"" + key + "\":") + (key == field ? number : value);
        // The extra member goes first, so the reader has to get past the number before it meets
        // the fields it keeps.
        if (!read) fields = "\"" + field + "\":" + number + "," + fields;
        list += "{" + fields + "}";
        if (!read) rows.push_back(row);
    }
    std::string head = R"({"code":0,)";
    const std::string tail = R"("msg_list":[)" + list + "]}";
    if (split) {
        // The number starts three bytes before the piece ends.
        const std::size_t from = (head + R"("pad":"",)" + tail).find(number);
        head += R"("pad":")" + std::string(64 * 1024 - 3 - from, 'p') + R"(",)";
    }
    return {name, head + tail, true, rows};
}

std::vector<Body> hostileBodies() {
    const std::string good = item("前") + "," + item("中") + "," + item("后");
    const std::vector<Row> goodRows{{"前"}, {"中"}, {"后"}};
    std::vector<Body> numbers;
    // The first three are past the double range, 401 digits being 4e400. The last is tiny rather
    // than huge and has no value because of its length: at 70003 characters it cannot fit in one
    // 64 KiB piece.
    const std::pair<const char*, std::string> values[] = {
        {"1e400", "1e400"},
        {"-1e400", "-1E+400"},
        {"401 digits", "4" + std::string(400, '0')},
        {"a number longer than a piece", "0." + std::string(70000, '0') + "1"},
    };
    // The bad item is tried first, in the middle and last, since the commas and the list's ends
    // around it differ. The last two bodies of each round also put the number across a piece
    // boundary.
    for (const auto& [name, number] : values) {
        numbers.push_back(hostileNumberBody(number, name, 0, "msg_type", false));
        numbers.push_back(hostileNumberBody(number, name, 4, "timestamp", false));
        numbers.push_back(hostileNumberBody(number, name, 9, "message", false));
        numbers.push_back(hostileNumberBody(number, name, 0, "seq", false));
        numbers.push_back(hostileNumberBody(number, name, 9, "seq", false));
        numbers.push_back(hostileNumberBody(number, name, 4, "msg_type", true));
        numbers.push_back(hostileNumberBody(number, name, 5, "id", true));
    }
    std::vector<Body> bodies{
        {"a huge text beside short ones",
         R"({"code":0,"msg_list":[)" + item("一") + "," + item("二") + "," + item(hugeText()) + "," + item("三") + "," + item("四") + "]}",
         true,
         {{"一"}, {"二"}, {cleanedMessage(hugeText())}, {"三"}, {"四"}}},
        {"ill-formed UTF-8 in one text",
         R"({"code":0,"msg_list":[)" + item("前") + "," + item("a\xFF" "b\xE4\xB8") + "," + item("后") + "]}",
         true,
         {{"前"}, {"a\uFFFDb\uFFFD"}, {"后"}}},
        {"unpaired surrogates", R"({"code":0,"msg_list":[)" + item("前") + "," + item(R"(半个\ud83d)") + "," +
                                    item(R"(\ude00尾)") + "," + item(R"(\ud83d\u0041)") + "," + item(R"(\ud83d\ude00)") + "]}",
         true,
         {{"前"}, {"半个\uFFFD"}, {"\uFFFD尾"}, {"\uFFFDA"}, {"\U0001F600"}}},
        {"items that are not objects",
         R"({"code":0,"msg_list":["text",12,)" + item("前") + R"(,null,[1,{"message":"x"}],true,)" + item("中") + "," +
             item("后") + R"(,"end"]})",
         true,
         goodRows},
        {"fields of the wrong kind",
         R"({"code":0,"msg_list":[)" + item("前") +
             R"(,{"message":{"text":"x"},"msg_type":1},{"message":"x","msg_type":[1]},{"message":"x","timestamp":{}},)"
             R"({"message":12,"msg_type":"3","timestamp":20160727100000},{"message":true,"msg_type":2.9},)"
             R"({"message":null,"msg_type":null,"extra":{"deep":[{}]}},)" +
             item("后") + "]}",
         true,
         {{"前"}, {"12", 3, "20160727100000"}, {"1", 2, ""}, {"", 0, ""}, {"后"}}},
        {"a byte order mark", "\xEF\xBB\xBF" R"({"code":0,"msg_list":[)" + good + "]}", true, goodRows},
        {"msg_list twice", R"({"code":0,"msg_list":[)" + good + R"(],"msg_list":[)" + item("再一次") + "]}", true, goodRows},
        {"msg_list null before a list", R"({"msg_list":null,"code":0,"msg_list":[)" + good + "]}", true, {}},
        {"long member names and other members", R"({"code":0,"message":"好)" + hugeText() + R"(","other":")" + hugeText() +
                                                    R"(","msg_list":[)" + good + R"(],")" + std::string(100000, 'k') + R"(":1})",
         true, goodRows},
        {"an empty list", R"({"code":0,"msg_list":[]})", true, {}},
        {"cut off", R"({"code":0,"msg_list":[)" + good, false, {}},
        {"a list at the top", "[" + good + "]", false, {}},
        {"trailing bytes", R"({"code":0,"msg_list":[)" + good + "]}x", false, {}},
        {"a broken escape", R"({"code":0,"msg_list":[)" + good + R"(,{"message":"\x"}]})", false, {}},
        {"half a byte order mark", "\xEF\xBB" R"({"code":0,"msg_list":[)" + good + "]}", false, {}},
        {"a number cut short", R"({"code":0,"msg_list":[)" + good + R"(,{"message":"x","seq":1e}]})", false, {}},
    };
    bodies.insert(bodies.end(), numbers.begin(), numbers.end());
    return bodies;
}

// Owns a temporary file for one body and removes it when it goes out of scope. The five bytes
// `head\n` stand before the body, which is why the tests scan from offset 5: a reader that ignored
// the offset would meet them and fail.
class ReplyFile {
public:
    explicit ReplyFile(const std::string& body) {
        // A writable array, because `mkstemp` replaces the X's in place with the name it made.
        char name[] = "/tmp/chat-reply-XXXXXX";
        const int fd = ::mkstemp(name);
        EXPECT_GE(fd, 0);
        if (fd >= 0) ::close(fd);
        path = name;
        // The stream is a temporary, so it is flushed and closed by the end of this statement,
        // before a test opens the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "head\n" << body;
    }
    ~ReplyFile() { std::remove(path.c_str()); }
    std::string path;
};

// Reads the batches in the scan's order and joins them, so the result can be compared with the
// expected rows however the list was divided. It stops at the first batch that does not read, and
// the shorter result then fails the caller's comparison too.
std::vector<Row> rowsOf(const std::string& path, const ChatReplyReader::Scan& scan) {
    std::vector<Row> rows;
    for (const auto& batch : scan.batches) {
        auto messages = ChatReplyReader::messages(path, batch);
        EXPECT_TRUE(messages) << "a batch reads as it did in the scan";
        if (!messages) break;
        for (auto& m : *messages) rows.push_back({m.message, m.msgType, m.timestamp});
    }
    return rows;
}

// Sends each body down three roads, file, memory and small pieces, and requires the same answer
// from all. For an unreadable body the file and memory scans must still agree on status, count and
// number of batches, but no messages are read.
TEST(ChatReplyReader, EachHostileBodyKeepsEveryRowButItsOwnBadOnes) {
    for (const auto& c : hostileBodies()) {
        SCOPED_TRACE(c.name);
        ReplyFile file(c.body);
        const auto scan = ChatReplyReader::scan(file.path, 5);
        EXPECT_EQ(scan.readable, c.readable);
        // Held in memory (a short reply), the body reads the same.
        const auto held = ChatReplyReader::scan(c.body);
        EXPECT_EQ(held.readable, scan.readable);
        EXPECT_EQ(held.mappable, scan.mappable);
        EXPECT_EQ(held.status, scan.status);
        EXPECT_EQ(held.count, scan.count);
        // Compares the number of batches and not their offsets: the file's offsets include the
        // five bytes of `head\n`, those of the held body do not.
        EXPECT_EQ(held.batches.size(), scan.batches.size());
        if (!c.readable) continue;
        EXPECT_TRUE(scan.mappable);
        // The default of -1 tells a missing code from the 0 that every readable body carries.
        EXPECT_EQ(ChatReplyReader::status(scan).value("code", -1), 0);
        EXPECT_EQ(scan.count, c.rows.size());
        EXPECT_EQ(rowsOf(file.path, scan), c.rows);
        // As a file that comes a few bytes at a time: every token cut somewhere.
        for (const std::size_t piece : {1, 3, 17, 4096}) {
            // By the header a buffer has at least `kLeastPiece` bytes, so 1 and 3 both mean 16,
            // and 17 shifts each cut against those.
            SCOPED_TRACE("in pieces of " + std::to_string(piece));
            const auto cut = ChatReplyReader::scanInPieces(c.body, piece);
            EXPECT_TRUE(cut.readable);
            EXPECT_EQ(cut.status, scan.status);
            // Must stop the test on a mismatch, because the loop below indexes `held.batches` by
            // the position in `cut.batches`.
            ASSERT_EQ(cut.batches.size(), held.batches.size());
            std::vector<Row> rows;
            for (std::size_t b = 0; b < cut.batches.size(); ++b) {
                EXPECT_EQ(cut.batches[b].offset, held.batches[b].offset);
                auto messages = ChatReplyReader::messagesInPieces(c.body, cut.batches[b], piece);
                ASSERT_TRUE(messages);
                for (auto& m : *messages) rows.push_back({m.message, m.msgType, m.timestamp});
            }
            EXPECT_EQ(rows, c.rows);
        }
    }
}

TEST(ChatReplyReader, AHugeTextIsCutAsEveryTextAndCostsItsBatchNoMoreThanAShortOne) {
    // The huge text stands both in the reply's status and in a message, so the bound is checked in
    // both places.
    ReplyFile file(R"({"code":0,"message":"好)" + hugeText() + R"(","msg_list":[)" + item("一") + "," + item(hugeText()) + "," +
                   item("二") + "]}");
    const auto scan = ChatReplyReader::scan(file.path, 5);
    ASSERT_TRUE(scan.readable);
    // The batch is bounded by what its messages hold, not by where they start in the file.
    ASSERT_EQ(scan.batches.size(), 1u);
    EXPECT_EQ(scan.batches[0].count, 3u);
    const auto rows = rowsOf(file.path, scan);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_LE(rows[1].message.size(), ReceivedTexts::kChatTextBytes);
    // The characters of `hugeText()` take three bytes each, so cutting at a whole character loses
    // at most two bytes of the bound.
    EXPECT_GT(rows[1].message.size(), ReceivedTexts::kChatTextBytes - 4) << "cut at the last whole character";
    EXPECT_EQ(rows[1].message, cleanedMessage(hugeText()));
    EXPECT_EQ(ChatReplyReader::status(scan)["message"], cleanedMessage("好" + hugeText()));
}

TEST(ChatReplyReader, BatchesHoldABoundedNumberOfBytesAndMessages) {
    // Texts past their bound: each costs what its kept text does.
    std::string body = R"({"code":0,"msg_list":[)";
    const std::string text(3 * ChatReplyReader::kTextReadBytes, 'x');
    const int count = 1200;
    // The index in front makes each text different, so a lost, repeated or reordered message shows
    // up.
    for (int i = 0; i < count; ++i) body += (i ? "," : "") + item(std::to_string(i) + text);
    ReplyFile file(body + "]}");
    const auto scan = ChatReplyReader::scan(file.path, 5);
    ASSERT_TRUE(scan.readable);
    ASSERT_EQ(scan.count, static_cast<std::uint64_t>(count));
    ASSERT_GT(scan.batches.size(), 1u);
    int next = 0;
    for (const auto& batch : scan.batches) {
        EXPECT_LE(batch.count, ChatReplyReader::kBatchMessages);
        // Counts each message at the full 16 KiB, which allows 4 MiB / 16 KiB = 256 messages in a
        // batch. The byte bound is thus the tighter one here, and 1200 messages need at least five
        // batches.
        EXPECT_LE(batch.count * ChatReplyReader::kTextReadBytes, ChatReplyReader::kBatchBytes);
        auto messages = ChatReplyReader::messages(file.path, batch);
        ASSERT_TRUE(messages);
        // `next` runs on across batches, so they must join without a gap or an overlap.
        for (const auto& m : *messages) EXPECT_EQ(m.message, cleanedMessage(std::to_string(next++) + text));
    }
    EXPECT_EQ(next, count);
}

TEST(ChatReplyReader, AListOfAnotherKindBringsNothing) {
    // The object holds a `message` member of its own and must still not be taken for a message.
    // `-1e999` has no value, yet the member is present, so it counts as another kind and not as
    // absent.
    for (const char* body : {R"({"code":0,"msg_list":"x"})", R"({"code":0,"msg_list":{"message":"x"}})", R"({"code":0,"msg_list":3})",
                             R"({"code":0,"msg_list":-1e999})"}) {
        SCOPED_TRACE(body);
        ReplyFile file(body);
        const auto scan = ChatReplyReader::scan(file.path, 5);
        EXPECT_TRUE(scan.readable);
        EXPECT_FALSE(scan.mappable);
    }
}

// A status member that is a number with no value is absent, as one of another kind is; the
// other members and the list still read.
TEST(ChatReplyReader, AStatusNumberWithNoValueIsAbsentFromTheStatus) {
    for (const std::string& code : {std::string("1e400"), std::string("[0]"), "1" + std::string(320, '0')}) {
        SCOPED_TRACE(code.substr(0, 20));
        ReplyFile file(R"({"code":)" + code + R"(,"message":"好","msg_list":[)" + item("一") + "]}");
        const auto scan = ChatReplyReader::scan(file.path, 5);
        EXPECT_TRUE(scan.readable);
        EXPECT_TRUE(scan.mappable);
        // Compares the whole object, so a `code` kept as null or 0 would fail as well.
        EXPECT_EQ(ChatReplyReader::status(scan), Json({{"message", "好"}}));
        EXPECT_EQ(scan.count, 1u);
    }
}

// The sender and receiver ids that `fetch()` sets, joined by an underscore.
constexpr const char* kConversation = "me_u1";

// Runs bodies through a real session against the stubbed network, to check what ends up in the
// store and not just what the reader returns.
class ChatReplyBodiesTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
    }
    // One fetch of the conversation answered with the body as it is; true once its handler ran
    // and what it brought is stored.
    bool fetch(const std::string& body) {
        net().on("POST", std::string("*") + kReceiveChatMsgPath + "*").reply(200, body).header("Content-Type", "text/html").times(1);
        auto s = alloc<KLChatFriendSession>();
        s->setSenderCID("me");
        s->setReceiverCID("u1");
        s->setReceiverGender(1);
        bool heard = false;
        // Either handler counts as heard, as some bodies are meant to be unreadable. Both write to
        // a local by reference, so the wait below has to come before this function returns.
        s->loadChatMessageSuccessFailure(
            [&heard](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { heard = true; },
            [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr&) { heard = true; });
        // Two waits in order: the handler may run before the rows are written, so the second lasts
        // until the received replies are idle or stopped. A stop also ends it, and the caller's
        // row checks then show what is missing.
        const bool landed = runUntil([&heard] { return heard; }) &&
                            runUntil([] { return ChatReceivedReplies::shared()->idle() || ChatReceivedReplies::shared()->stopped(); });
        s->stopPollingMessage();
        ui.settle();
        return landed;
    }
};

// All bodies go into one conversation, so `expected` grows from body to body: the first stores ids
// 1 to 5, the second 6 to 8. An unreadable body adds nothing.
TEST_F(ChatReplyBodiesTest, TheOtherRowsOfAHostileBodyAreStoredInOrder) {
    std::vector<std::string> expected;
    for (const auto& c : hostileBodies()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fetch(c.body));
        for (const auto& row : c.rows) expected.push_back(row.message);
        const auto rows = storedRows(kConversation);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Ids must run from 1 without gaps, so a passed-over item may not use one up.
            EXPECT_EQ(rows[i]->messageId(), static_cast<std::int64_t>(i + 1));
            EXPECT_EQ(rows[i]->content(), expected[i]) << "row " << i;
        }
        // Checked after every body, unreadable ones included. A folder that cannot be listed
        // counts as empty, since it may not exist.
        const auto left = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(ChatReceivedJournal::folder());
        EXPECT_TRUE(!left || left->empty()) << "no body is kept, set aside or not";
    }
}

}  // namespace chatreplyreadertest
