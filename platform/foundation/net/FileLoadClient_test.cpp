// A load's body written to a file as it arrives: the file appears under its name only whole
// (head first, then every byte, in order); a load that fails, a body over the bound or a file
// that cannot be written leaves nothing behind.

#include "platform/foundation/net/FileLoadClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/values/NSData.h"
#include "tests/support/PlatformTest.h"

namespace {

class FileLoadClientTest : public kelotest::PlatformTest {};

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

}  // namespace
