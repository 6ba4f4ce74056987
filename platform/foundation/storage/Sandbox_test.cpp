#include "platform/foundation/storage/Sandbox.h"

#include <gtest/gtest.h>

#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "tests/support/PlatformTest.h"

namespace {

using Sandbox = kelotest::PlatformTest;

TEST_F(Sandbox, FoldersAreCreatedOnDemandUnderTheSandboxRoot) {
    auto fm = NSFileManager::defaultManager();
    EXPECT_FALSE(fm->fileExistsAtPath(sandboxPath() + "/Documents"));

    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {NSHomeDirectory(), sandboxPath()},
        {NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true).at(0),
         sandboxPath() + "/Documents"},
        {NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true).at(0),
         sandboxPath() + "/Library/Caches"},
        {NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, true).at(0),
         sandboxPath() + "/Library"},
        {platform::preferencesDirectory(), sandboxPath() + "/Library/Preferences"},
        {NSTemporaryDirectory(), sandboxPath() + "/tmp/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.path, c.expected);
        bool isDirectory = false;
        EXPECT_TRUE(fm->fileExistsAtPath(c.path, &isDirectory) && isDirectory) << c.path;
    }
}

TEST_F(Sandbox, DeviceAreaSurvivesAWipeOfTheSandbox) {
    auto fm = NSFileManager::defaultManager();
    std::string keychain = platform::deviceAreaDirectory("keychain");
    ASSERT_EQ(keychain, devicePath() + "/keychain");
    ASSERT_TRUE(fm->createFileAtPath(keychain + "/item", NSData::fromString("secret")));
    ASSERT_TRUE(fm->createFileAtPath(platform::documentsDirectory() + "/doc", NSData::fromString("x")));

    ASSERT_TRUE(fm->removeItemAtPath(NSHomeDirectory()));  // a reinstall

    EXPECT_FALSE(fm->fileExistsAtPath(sandboxPath() + "/Documents/doc"));
    EXPECT_EQ(fm->contentsAtPath(keychain + "/item"), NSData::fromString("secret"));
    EXPECT_EQ(platform::deviceAreaDirectory("../escape"), "");
}

TEST(SafePathComponent, Table) {
    struct Case {
        std::string component;
        bool safe;
    };
    const Case cases[] = {
        {"12345", true},
        {"user_cid-7.json", true},
        {"中文", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a..b", false},
        {"a/b", false},
        {"/", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::isSafePathComponent(c.component), c.safe) << c.component;
}

TEST(NSPath, OperationsFollowNSStringRules) {
    struct Case {
        std::string path;
        std::string last, extension, deletingLast, deletingExtension;
    };
    const Case cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch"},
        {"/tmp/lock/", "lock", "", "/tmp", "/tmp/lock"},
        {"/tmp/", "tmp", "", "/", "/tmp"},
        {"/tmp", "tmp", "", "/", "/tmp"},
        {"/", "/", "", "/", "/"},
        {"scratch.tiff", "scratch.tiff", "tiff", "", "scratch"},
        {"a//b.tar.gz", "b.tar.gz", "gz", "a", "a/b.tar"},
        {"/tmp/.profile", ".profile", "", "/tmp", "/tmp/.profile"},
        {"/tmp/scratch..tiff", "scratch..tiff", "tiff", "/tmp", "/tmp/scratch."},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSPath::lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(NSPath::pathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(NSPath::stringByDeletingLastPathComponent(c.path), c.deletingLast) << c.path;
        EXPECT_EQ(NSPath::stringByDeletingPathExtension(c.path), c.deletingExtension) << c.path;
    }

    struct Join {
        std::string path, component, expected;
    };
    const Join joins[] = {
        {"/tmp", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/tmp/", "/scratch", "/tmp/scratch"},
        {"/", "tmp", "/tmp"},
        {"", "tmp", "tmp"},
        {"tmp", "", "tmp"},
        {"a", "b/c/", "a/b/c"},
    };
    for (const auto& j : joins) EXPECT_EQ(NSPath::stringByAppendingPathComponent(j.path, j.component), j.expected);
    EXPECT_EQ(NSPath::pathComponents("/tmp/a/b/"), (std::vector<std::string>{"/", "tmp", "a", "b"}));
}

}  // namespace
