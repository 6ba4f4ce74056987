// A load's body written to a file as it arrives: the file appears under its name only whole
// (head first, then every byte, in order); a load that fails, a body over the bound, a file
// that cannot be written or a flush the disk refuses leaves nothing behind. A short body held
// in memory costs no file and no flush unless its handler leaves it to the file.

#include "platform/foundation/net/FileLoadClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/values/NSData.h"
#include "tests/support/PlatformTest.h"

namespace {

class FileLoadClientTest : public kelotest::PlatformTest {
protected:
    void TearDown() override {
        platform::setDiskFlushHookForTesting(nullptr);
        PlatformTest::TearDown();
    }
    // Every flush from here on is counted; those of `failing` kind fail.
    void countFlushes(std::optional<platform::DiskFlush> failing = std::nullopt) {
        flushes = 0;
        platform::setDiskFlushHookForTesting([this, failing](platform::DiskFlush kind, const std::string&) {
            ++flushes;
            return kind != failing;
        });
    }
    std::atomic<int> flushes{0};
};

void feed(platform::FileLoadClient& client, const std::string& body, const std::function<void()>& between = nullptr) {
    for (std::size_t at = 0; at < body.size(); at += 4096) {
        client.loadDidReceiveBytes(reinterpret_cast<const std::uint8_t*>(body.data()) + at, std::min<std::size_t>(4096, body.size() - at));
        if (between) between();
    }
}

TEST_F(FileLoadClientTest, TheFileIsThereOnlyWholeAndAFailedOrOverlongLoadLeavesNothing) {
    const std::string body = "{\"msg_list\":[" + std::string(70000, 'x') + "]}";
    enum class End { Finish, Fail, FailBeforeData };
    struct Case {
        const char* name;
        std::uint64_t bound;
        End end;
        bool whole;
        long error;
    } cases[] = {{"whole", 0, End::Finish, true, 0},
                 {"whole at its bound", body.size(), End::Finish, true, 0},
                 {"one byte over the bound", body.size() - 1, End::Finish, false, NSURLErrorDataLengthExceedsMaximum},
                 {"failed mid-body", 0, End::Fail, false, -1005},
                 {"failed before any byte", 0, End::FailBeforeData, false, -1005}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sandboxPath("reply-" + std::string(c.name));
        bool ended = false, whole = false;
        std::uint64_t length = 0;
        NSErrorPtr error;
        platform::FileLoadClient client(path, "head\n", c.bound, [&](NSHTTPURLResponsePtr, bool w, std::uint64_t l, NSErrorPtr e) {
            EXPECT_FALSE(ended) << "once";
            ended = true;
            whole = w;
            length = l;
            error = e;
        });
        client.loadDidReceiveResponse(nullptr);
        if (c.end != End::FailBeforeData) {
            for (std::size_t at = 0; at < body.size(); at += 4096) {
                client.loadDidReceiveData(NSData(body.data() + at, std::min<std::size_t>(4096, body.size() - at)));
                if (c.end == End::Fail && at > body.size() / 2) break;
                // Until the end only the part exists.
                EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(path));
            }
        }
        if (c.end == End::Finish) client.loadDidFinish();
        else client.loadDidFail(NSError::errorWithDomain(NSURLErrorDomain, -1005));
        ASSERT_TRUE(ended);
        EXPECT_EQ(whole, c.whole);
        EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(path + platform::kDurablePartSuffix));
        if (c.whole) {
            EXPECT_FALSE(error);
            EXPECT_EQ(length, body.size());
            auto data = platform::readFile(path);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->string(), "head\n" + body);
        } else {
            EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(path));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), c.error);
        }
    }
    // A folder that cannot take the file: the load ends failed, with the file's error.
    bool whole = true;
    NSErrorPtr error;
    platform::FileLoadClient nowhere(sandboxPath("missing/folder/reply"), "head\n", 0,
                                     [&](NSHTTPURLResponsePtr, bool w, std::uint64_t, NSErrorPtr e) {
                                         whole = w;
                                         error = e;
                                     });
    nowhere.loadDidReceiveData(NSData::fromString("{}"));
    nowhere.loadDidFinish();
    EXPECT_FALSE(whole);
    EXPECT_TRUE(error);
}

// The disk refuses the file's flush: the load failed, and neither the file nor its part is
// left, so nothing claims to be on disk that may not be. It refuses the folder's flush after
// the rename: the file is whole under its name, every byte in it, so it stays and the load is
// whole; only the writer tells of the folder.
TEST_F(FileLoadClientTest, AFlushTheDiskRefusesFailsTheLoadUnlessTheFileIsAlreadyWhole) {
    const std::string body = "{\"msg_list\":[" + std::string(70000, 'x') + "]}";
    struct Case {
        const char* name;
        std::optional<platform::DiskFlush> refused;
        bool whole;
    } cases[] = {{"file refused", platform::DiskFlush::File, false},
                 {"folder refused", platform::DiskFlush::Folder, true},
                 {"both flushed", std::nullopt, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        countFlushes(c.refused);
        const std::string path = sandboxPath(c.name);
        bool ended = false, whole = !c.whole;
        NSErrorPtr error;
        platform::FileLoadClient client(path, "head\n", 0, [&](NSHTTPURLResponsePtr, bool w, std::uint64_t, NSErrorPtr e) {
            ended = true;
            whole = w;
            error = e;
        });
        feed(client, body);
        client.loadDidFinish();
        ASSERT_TRUE(ended);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(error == nullptr, c.whole);
        EXPECT_EQ(NSFileManager::defaultManager()->fileExistsAtPath(path), c.whole);
        EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(path + platform::kDurablePartSuffix));
        if (c.whole) {
            const auto kept = platform::readFile(path);
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->string(), "head\n" + body);
        }
        EXPECT_EQ(flushes.load(), c.refused == platform::DiskFlush::File ? 1 : 2);
    }
    // The writer itself: finished and its file kept whether or not its folder could be flushed.
    for (const bool folderFlushed : {true, false}) {
        SCOPED_TRACE(folderFlushed ? "folder flushed" : "folder refused");
        countFlushes(folderFlushed ? std::nullopt : std::optional(platform::DiskFlush::Folder));
        const std::string path = sandboxPath(folderFlushed ? "writer-flushed" : "writer-refused");
        {
            platform::DurableFileWriter writer(path);
            ASSERT_TRUE(writer.append("x", 1));
            EXPECT_TRUE(writer.finish());
            EXPECT_FALSE(writer.error());
            EXPECT_EQ(flushes.load(), 2) << "the file, then its folder";
            EXPECT_FALSE(writer.append("y", 1)) << "nothing goes into a finished file";
        }
        const auto kept = platform::readFile(path);
        ASSERT_TRUE(kept) << "the writer's end leaves the finished file";
        EXPECT_EQ(kept->string(), "x");
    }
}

// A body within the hold waits in memory: nothing is written or flushed while it arrives, and
// once it is whole its handler either takes it (no file, no flush, no completion) or leaves it
// to the file, written as a longer body is. One byte more and it goes to the file as it comes.
TEST_F(FileLoadClientTest, AShortBodyCostsAFileOnlyWhenItsHandlerLeavesItThere) {
    constexpr std::size_t kHold = 8192;
    const std::string shortBody = "{\"code\":0,\"msg_list\":[" + std::string(kHold - 24, ' ') + "]}";
    ASSERT_EQ(shortBody.size(), kHold);
    const std::string longBody = shortBody + " ";
    struct Case {
        const char* name;
        const std::string& body;
        bool takes;          // what the handler answers
        bool handlerAsked;
        bool file;
    } cases[] = {{"short, taken", shortBody, true, true, false},
                 {"short, left to the file", shortBody, false, true, true},
                 {"one byte over the hold", longBody, true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        countFlushes();
        const std::string path = sandboxPath(std::string("held-") + c.name);
        bool completed = false, whole = false;
        std::optional<std::string> handed;
        platform::FileLoadClient client(path, "head\n", 0, [&](NSHTTPURLResponsePtr, bool w, std::uint64_t, NSErrorPtr) {
            completed = true;
            whole = w;
        });
        client.holdShortBodies(kHold, [&](const NSHTTPURLResponsePtr&, const NSData& body) {
            handed = body.string();
            return c.takes;
        });
        bool partSeen = false;
        feed(client, c.body, [&] { partSeen = partSeen || NSFileManager::defaultManager()->fileExistsAtPath(path + platform::kDurablePartSuffix); });
        EXPECT_EQ(partSeen, c.body.size() > kHold) << "a held body begins no file while it arrives";
        client.loadDidFinish();
        EXPECT_EQ(handed.has_value(), c.handlerAsked);
        if (handed) {
            EXPECT_EQ(*handed, c.body);
        }
        EXPECT_EQ(NSFileManager::defaultManager()->fileExistsAtPath(path), c.file);
        EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(path + platform::kDurablePartSuffix));
        EXPECT_EQ(completed, c.file);
        if (c.file) {
            EXPECT_TRUE(whole);
            auto data = platform::readFile(path);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->string(), "head\n" + c.body);
            EXPECT_EQ(flushes.load(), 2) << "the file and its folder";
        } else {
            EXPECT_EQ(flushes.load(), 0);
        }
    }
}

// A load cancelled at each moment of its life: before its end began, nothing is told and nothing
// is left (the part goes, and an event a transport still delivers is ignored); once its end
// began, the cancel says so and the end is told as ever.
TEST_F(FileLoadClientTest, ACancelSaysWhetherTheLoadsEndBegan) {
    const std::string body = "{\"msg_list\":[" + std::string(70000, 'x') + "]}";
    enum class At { BeforeAnyEvent, MidBody, AfterTheFinish, AfterAFailure, AfterAShortBody };
    struct Case {
        const char* name;
        At at;
        bool endBegan;
    } cases[] = {{"before any event", At::BeforeAnyEvent, false},
                 {"mid-body", At::MidBody, false},
                 {"after the finish", At::AfterTheFinish, true},
                 {"after a failure", At::AfterAFailure, true},
                 {"after a short body taken", At::AfterAShortBody, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sandboxPath("cancel-" + std::string(c.name));
        int ends = 0, shortBodies = 0;
        platform::FileLoadClient client(path, "head\n", 0, [&](NSHTTPURLResponsePtr, bool, std::uint64_t, NSErrorPtr) { ++ends; });
        client.holdShortBodies(64, [&](const NSHTTPURLResponsePtr&, const NSData&) { return ++shortBodies > 0; });
        switch (c.at) {
            case At::BeforeAnyEvent: break;
            case At::MidBody: feed(client, body.substr(0, body.size() / 2)); break;
            case At::AfterTheFinish:
                feed(client, body);
                client.loadDidFinish();
                break;
            case At::AfterAFailure:
                feed(client, body.substr(0, 100));
                client.loadDidFail(NSError::errorWithDomain(NSURLErrorDomain, -1005));
                break;
            case At::AfterAShortBody:
                feed(client, "{}");
                client.loadDidFinish();
                break;
        }
        const int endsBefore = ends + shortBodies;
        EXPECT_EQ(client.cancelUnlessEnded(), !c.endBegan);
        EXPECT_EQ(client.cancelUnlessEnded(), !c.endBegan) << "asked again";
        // What a transport still delivers after the cancel changes nothing.
        feed(client, body);
        client.loadDidFinish();
        EXPECT_EQ(ends + shortBodies, endsBefore) << "the end is told once, and only if it began before the cancel";
        EXPECT_EQ(endsBefore, c.endBegan ? 1 : 0);
        EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(path + platform::kDurablePartSuffix));
        EXPECT_EQ(NSFileManager::defaultManager()->fileExistsAtPath(path), c.at == At::AfterTheFinish);
    }
}

// The end runs on the transport's thread while the owner cancels: whichever comes first, the
// cancel's answer and what is told agree, and a file is left only when the end was told.
TEST_F(FileLoadClientTest, ACancelRacingTheEndAgreesWithWhatIsTold) {
    const std::string body = "{\"msg_list\":[" + std::string(20000, 'x') + "]}";
    int told = 0, refused = 0;
    for (int run = 0; run < 200; ++run) {
        const std::string path = sandboxPath("race-" + std::to_string(run));
        std::atomic<int> ends{0};
        platform::FileLoadClient client(path, "head\n", 0, [&ends](NSHTTPURLResponsePtr, bool, std::uint64_t, NSErrorPtr) { ++ends; });
        std::atomic<bool> go{false};
        std::thread transport([&] {
            while (!go.load()) std::this_thread::yield();
            feed(client, body);
            client.loadDidFinish();
        });
        go = true;
        for (int spin = 0; spin < run * 10; ++spin) std::this_thread::yield();
        const bool cancelled = client.cancelUnlessEnded();
        transport.join();
        ASSERT_EQ(ends.load(), cancelled ? 0 : 1) << "run " << run;
        ASSERT_EQ(NSFileManager::defaultManager()->fileExistsAtPath(path), !cancelled) << "run " << run;
        ASSERT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(path + platform::kDurablePartSuffix)) << "run " << run;
        (cancelled ? refused : told)++;
    }
    // Both ways were taken (the spins move the cancel from before the body to after the end).
    EXPECT_GT(told, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
