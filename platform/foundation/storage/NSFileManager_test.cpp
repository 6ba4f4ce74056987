#include "platform/foundation/storage/NSFileManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/storage/DurableFile.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/Sandbox.h"
#include "tests/support/PlatformTest.h"

namespace {

class FileManagerTest : public kelotest::PlatformTest {
protected:
    std::string path(const std::string& relative) const { return sandboxPath(relative); }
    bool write(const std::string& relative, const std::string& text) const {
        return fm->createFileAtPath(path(relative), NSData::fromString(text));
    }
    std::string read(const std::string& relative) const {
        auto data = NSData::dataWithContentsOfFile(path(relative));
        return data ? data->string() : "<missing>";
    }

    std::shared_ptr<NSFileManager> fm = NSFileManager::defaultManager();
    std::shared_ptr<NSError> error;
};

TEST_F(FileManagerTest, CreateDirectoryHonoursTheIntermediateFlag) {
    EXPECT_FALSE(fm->createDirectoryAtPath(path("chat/cid"), false, {}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
    EXPECT_EQ(error->code(), NSFileNoSuchFileError);
    EXPECT_FALSE(fm->fileExistsAtPath(path("chat")));

    EXPECT_TRUE(fm->createDirectoryAtPath(path("chat"), false, {}, &error));
    EXPECT_TRUE(fm->createDirectoryAtPath(path("chat/cid"), false));
    // An existing folder: an error without intermediates, fine with them.
    EXPECT_FALSE(fm->createDirectoryAtPath(path("chat"), false, {}, &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
    EXPECT_TRUE(fm->createDirectoryAtPath(path("a/b/c"), true));
    EXPECT_TRUE(fm->createDirectoryAtPath(path("a/b/c"), true));
    // A file in the way is an error even with intermediates.
    ASSERT_TRUE(write("file", "x"));
    EXPECT_FALSE(fm->createDirectoryAtPath(path("file/sub"), true, {}, &error));
}

TEST_F(FileManagerTest, MoveCopyAndRemoveFoldersAndFiles) {
    ASSERT_TRUE(fm->createDirectoryAtPath(path("Library/Caches/123/img"), true));
    ASSERT_TRUE(write("Library/Caches/123/img/a.png", "png"));
    ASSERT_TRUE(write("Library/Caches/123/index", "idx"));
    ASSERT_TRUE(fm->createDirectoryAtPath(path("Documents"), true));

    ASSERT_TRUE(fm->moveItemAtPath(path("Library/Caches/123"), path("Documents/123"), &error));
    EXPECT_FALSE(fm->fileExistsAtPath(path("Library/Caches/123")));
    EXPECT_EQ(read("Documents/123/img/a.png"), "png");

    // The destination must not exist.
    ASSERT_TRUE(fm->createDirectoryAtPath(path("Library/Caches/other"), true));
    EXPECT_FALSE(fm->moveItemAtPath(path("Library/Caches/other"), path("Documents/123"), &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
    EXPECT_FALSE(fm->moveItemAtPath(path("nothing"), path("Documents/x"), &error));

    ASSERT_TRUE(fm->copyItemAtPath(path("Documents/123"), path("copy"), &error));
    EXPECT_EQ(read("copy/index"), "idx");
    EXPECT_EQ(read("Documents/123/index"), "idx");
    EXPECT_EQ(fm->contentsOfDirectoryAtPath(path("copy")), (std::vector<std::string>{"img", "index"}));
    EXPECT_EQ(fm->contentsOfDirectoryAtPath(path("copy/")), (std::vector<std::string>{"img", "index"}));
    EXPECT_EQ(fm->subpathsOfDirectoryAtPath(path("copy")),
              (std::vector<std::string>{"img", "img/a.png", "index"}));

    EXPECT_TRUE(fm->removeItemAtPath(path("copy"), &error));
    EXPECT_FALSE(fm->fileExistsAtPath(path("copy")));
    EXPECT_FALSE(fm->removeItemAtPath(path("copy"), &error));
    EXPECT_EQ(error->code(), NSFileNoSuchFileError);
    EXPECT_FALSE(fm->contentsOfDirectoryAtPath(path("copy"), &error).has_value());
}

TEST_F(FileManagerTest, ModificationDateAndSizeCanBeReadAndSet) {
    ASSERT_TRUE(write("originCityList.json", "12345"));
    auto attributes = fm->attributesOfItemAtPath(path("originCityList.json"), &error);
    ASSERT_TRUE(attributes);
    EXPECT_EQ((*attributes)[NSFileSize], Value(5));
    EXPECT_EQ((*attributes)[NSFileType], Value(NSFileTypeRegular));
    ASSERT_TRUE((*attributes)[NSFileModificationDate].date());

    // A day and a bit ago, with a fraction of a second.
    NSDate old = NSDate::dateWithTimeIntervalSince1970(1700000000.25);
    ASSERT_TRUE(fm->setAttributes({{NSFileModificationDate, old}}, path("originCityList.json"), &error));
    attributes = fm->attributesOfItemAtPath(path("originCityList.json"));
    EXPECT_NEAR((*attributes)[NSFileModificationDate].date()->timeIntervalSince1970(), 1700000000.25, 1e-6);

    EXPECT_FALSE(fm->attributesOfItemAtPath(path("missing"), &error));
    EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
    EXPECT_FALSE(fm->setAttributes({{NSFileModificationDate, old}}, path("missing"), &error));
}

TEST_F(FileManagerTest, AtomicWriteKeepsTheOldFileWhenTheRenameFails) {
    ASSERT_TRUE(NSData::fromString("old").writeToFile(path("index.plist"), true));
    platform::setAtomicRenameFailsForTesting(true);
    bool written = NSData::fromString("new").writeToFile(path("index.plist"), true);
    platform::setAtomicRenameFailsForTesting(false);

    EXPECT_FALSE(written);
    EXPECT_EQ(read("index.plist"), "old");
    // No temporary file is left behind.
    EXPECT_EQ(fm->contentsOfDirectoryAtPath(sandboxPath()), (std::vector<std::string>{"index.plist"}));

    EXPECT_TRUE(NSData::fromString("new").writeToFile(path("index.plist"), true));
    EXPECT_EQ(read("index.plist"), "new");
    EXPECT_TRUE(NSData::fromString("plain").writeToFile(path("index.plist"), false));
    EXPECT_EQ(read("index.plist"), "plain");
}

// The streamed writer's part is one the start's sweep knows (an ended run leaves it behind).
TEST_F(FileManagerTest, TheStreamedWritersPartIsANameTheSweepKnows) {
    platform::DurableFileWriter writer(path("00000000000000000001.reply"));
    ASSERT_TRUE(writer.append("head\n", 5));
    const auto names = fm->contentsOfDirectoryAtPath(sandboxPath()).value_or(std::vector<std::string>{});
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], std::string("00000000000000000001.reply") + platform::kDurablePartSuffix);
    EXPECT_TRUE(platform::isWritePartName(names[0]));
}

// Both atomic writers: the one that flushes before it renames and the one that leaves the
// flush to its thread behave alike for every reader and on every failure.
TEST_F(FileManagerTest, BothAtomicWritersReplaceWholeOrNotAtAll) {
    using Writer = std::function<bool(const std::string&, const std::string&, std::shared_ptr<NSError>*)>;
    const std::pair<const char*, Writer> writers[] = {
        {"flushed", [](const std::string& p, const std::string& t, std::shared_ptr<NSError>* e) {
             return platform::writeFile(p, NSData::fromString(t), true, e);
         }},
        {"flushed later", [](const std::string& p, const std::string& t, std::shared_ptr<NSError>* e) {
             return platform::writeFileFlushingLater(p, NSData::fromString(t), e);
         }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const std::string file = path(std::string(name) + ".plist");
        ASSERT_TRUE(write(file, "old", nullptr));
        EXPECT_EQ(read(std::string(name) + ".plist"), "old");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, platform::kAppFileMode);

        platform::setAtomicRenameFailsForTesting(true);
        EXPECT_FALSE(write(file, "new", &error));
        platform::setAtomicRenameFailsForTesting(false);
        EXPECT_EQ(error->code(), NSFileWriteOutOfSpaceError);
        EXPECT_EQ(read(std::string(name) + ".plist"), "old");

        EXPECT_FALSE(write(path("no/such/folder/file"), "x", &error));
        EXPECT_EQ(error->code(), NSFileNoSuchFileError);

        ASSERT_TRUE(write(file, "new", nullptr));
        EXPECT_EQ(read(std::string(name) + ".plist"), "new");
    }
    // Only the sandbox's two files: no temporary file is left by any failure.
    auto names = fm->contentsOfDirectoryAtPath(sandboxPath()).value_or(std::vector<std::string>{});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"flushed later.plist", "flushed.plist"}));
    // The later flushes all run: two successful writes queued two.
    const std::size_t before = platform::waitForQueuedFlushes();
    ASSERT_TRUE(platform::writeFileFlushingLater(path("flushed later.plist"), NSData::fromString("again")));
    ASSERT_TRUE(platform::writeFileFlushingLater(path("flushed later.plist"), NSData::fromString("last")));
    EXPECT_EQ(platform::waitForQueuedFlushes(), before + 2);
    EXPECT_EQ(read("flushed later.plist"), "last");
}

TEST_F(FileManagerTest, ReadingAndWritingFailCleanly) {
    EXPECT_FALSE(NSData::dataWithContentsOfFile(path("missing")));
    EXPECT_FALSE(NSData::dataWithContentsOfFile(sandboxPath()));  // a folder
    EXPECT_FALSE(NSData::fromString("x").writeToFile(path("no/such/folder/file"), true));
    EXPECT_FALSE(platform::writeFile(path("no/such/file"), NSData(), false, &error));
    EXPECT_EQ(error->code(), NSFileNoSuchFileError);
    EXPECT_EQ(error->userInfo()[NSFilePathErrorKey], Value(path("no/such/file")));

    EXPECT_TRUE(fm->createFileAtPath(path("empty"), std::nullopt));
    EXPECT_EQ(fm->contentsAtPath(path("empty")), NSData());
}

}  // namespace
