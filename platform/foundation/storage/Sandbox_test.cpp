/*
 * Checks where the sandbox and the device area put their folders, who may read what is written
 * there, what a start of the app clears away, and how path names are judged, split and joined. The
 * Sandbox tests take sandboxPath(), devicePath() and dataRoot() from their fixture, write real
 * files and then look at them on disk. A new start is played by running the boot hooks in the same
 * process, so loose modes and leftover files have to be in place before that call. The
 * SafePathComponent and NSPath tests work on strings alone and need no fixture.
 */
#include "platform/foundation/storage/Sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/storage/PasswordZip.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/ZipFixture.h"

namespace {

using Sandbox = kelotest::PlatformTest;

TEST_F(Sandbox, FoldersAreCreatedOnDemandUnderTheSandboxRoot) {
    auto fm = NSFileManager::defaultManager();
    // This has to come before the table below, because filling the table calls the path functions
    // and they create the folders.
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
        // Existence alone would also pass for a plain file, so the flag must come back true as
        // well; it is reset for each case.
        EXPECT_TRUE(fm->fileExistsAtPath(c.path, &isDirectory) && isDirectory) << c.path;
    }
}

TEST_F(Sandbox, DeviceAreaSurvivesAWipeOfTheSandbox) {
    auto fm = NSFileManager::defaultManager();
    // The file goes through the device area and the document through the sandbox, so that removing
    // the sandbox root takes only one of the two.
    std::string keychain = platform::deviceAreaDirectory("keychain");
    ASSERT_EQ(keychain, devicePath() + "/keychain");
    ASSERT_TRUE(fm->createFileAtPath(keychain + "/item", NSData::fromString("secret")));
    ASSERT_TRUE(fm->createFileAtPath(platform::documentsDirectory() + "/doc", NSData::fromString("x")));

    ASSERT_TRUE(fm->removeItemAtPath(NSHomeDirectory()));  // a reinstall

    EXPECT_FALSE(fm->fileExistsAtPath(sandboxPath() + "/Documents/doc"));
    EXPECT_EQ(fm->contentsAtPath(keychain + "/item"), NSData::fromString("secret"));
    // A refused name gives an empty string, not a path, so a caller has to test for it before
    // appending anything: "" + "/item" would point at the file system's root.
    EXPECT_EQ(platform::deviceAreaDirectory("../escape"), "");
}

unsigned permissionsOf(const std::string& path) {
    struct stat st {};
    // A failed stat returns 07777, a value that the 0777 mask below can never produce, so a
    // missing file fails every comparison instead of matching one by chance.
    if (::stat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 0777;
}

// The settings file holds the session token: nothing the app writes is for other users.
TEST_F(Sandbox, WhatTheAppWritesIsTheUsersAlone) {
    // Asking for Documents creates the sandbox root first, so the root is there when its mode is
    // read on the next line.
    const std::string documents = platform::documentsDirectory();
    EXPECT_EQ(permissionsOf(sandboxPath()), 0700u) << "the sandbox root";
    EXPECT_EQ(permissionsOf(platform::deviceAreaDirectory()), 0700u) << "the device area";

    const std::string atomic = documents + "/a.plist", plain = documents + "/b.bin";
    // Both ways of writing are tried, since an atomic write puts a temporary file in place of the
    // target and so gets its mode by another route than a plain write.
    ASSERT_TRUE(NSData::fromString("x").writeToFile(atomic, true));
    ASSERT_TRUE(NSData::fromString("x").writeToFile(plain, false));
    ASSERT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath(documents + "/sub/deeper", true));
    NSUserDefaults::standardUserDefaults()->setObject("t0k", "token");
    // The settings must have reached the disk before the preferences folder is listed below.
    ASSERT_TRUE(NSUserDefaults::standardUserDefaults()->synchronize());
    ASSERT_TRUE(platform::SQLiteDatabase::open(documents + "/store.sqlite"));

    struct Case {
        std::string path;
        unsigned mode;
    };
    // Folders need the execute bit to be entered, hence 0700 for them and 0600 for files. Both
    // levels of sub/deeper are listed because one call made them both.
    const Case cases[] = {
        {atomic, 0600},
        {plain, 0600},
        {documents + "/sub", 0700},
        {documents + "/sub/deeper", 0700},
        {documents + "/store.sqlite", 0600},
    };
    for (const auto& c : cases) EXPECT_EQ(permissionsOf(c.path), c.mode) << c.path;
    // Walks whatever the folder holds, so the test does not depend on the name of the settings
    // file.
    for (const auto& entry : std::filesystem::directory_iterator(platform::preferencesDirectory()))
        EXPECT_EQ(permissionsOf(entry.path().string()), 0600u) << entry.path();

    // A root an older run left open to all is closed at the next start.
    ::chmod(sandboxPath().c_str(), 0755);
    // Runs the Sandbox.tidy hook, which replaces the root's whole mode and does not just add bits:
    // 0755 becomes 0700.
    platform::runBootHooks();
    EXPECT_EQ(permissionsOf(sandboxPath()), 0700u);
}

// A first launch into a data folder that does not exist yet: the data folder, the folders
// above it and every folder made on the way are the owner's alone, whatever the umask.
TEST_F(Sandbox, EveryFolderTheAppCreatesIsTheUsersAlone) {
    ::chmod(dataRoot().c_str(), 0750);
    // With a mask of 022 a folder made with the default 0777 would end up 0755, so a 0700 seen
    // below must come from the code that made it. The mask belongs to the whole process, which is
    // why the old one is kept and put back.
    const mode_t oldMask = ::umask(022);
    const std::string fresh = dataRoot() + "/fresh", data = fresh + "/data";
    platform::PlatformSettings& s = platform::settings();
    // With the two specific roots cleared, configuredRoot falls back to this folder and gives
    // data/sandbox and data/device. Neither fresh nor data exists yet, so the first request has to
    // make several levels at once.
    s.dataRoot = data;
    s.sandboxRoot.clear();
    s.deviceAreaRoot.clear();

    // Library is not asked for by name: it comes into being as the parent of Caches, and must be
    // as private as a folder that was requested.
    const std::string caches = platform::cachesDirectory();
    platform::preferencesDirectory();
    platform::documentsDirectory();
    platform::temporaryDirectory();
    platform::deviceAreaDirectory("keychain");
    const std::string zip = caches + "/bundle.zip";
    using Entry = kelotest::ZipFixtureEntry;
    // Only patch/ has an entry of its own. The folders js and deep are implied by the file's path,
    // so unpacking has to make them itself.
    ASSERT_TRUE(kelotest::writeZipFixture(zip, {{"patch/", "", Entry::Kind::Folder, true, ""},
                                                {"patch/js/deep/main.js", "x", Entry::Kind::File, true, ""}}));
    auto archive = platform::PasswordZip::open(zip, "");
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->unpackTo(caches + "/unpacked/here", ""));
    ::umask(oldMask);

    // Each level is listed, since a parent made on the way could have a looser mode than the last
    // folder of its path.
    for (const std::string& folder :
         {fresh, data, data + "/sandbox", data + "/sandbox/Library", data + "/sandbox/Library/Caches",
          data + "/sandbox/Library/Preferences", data + "/sandbox/Documents", data + "/sandbox/tmp", data + "/device",
          data + "/device/keychain", caches + "/unpacked", caches + "/unpacked/here", caches + "/unpacked/here/patch",
          caches + "/unpacked/here/patch/js", caches + "/unpacked/here/patch/js/deep"}) {
        EXPECT_EQ(permissionsOf(folder), 0700u) << folder;
    }
    EXPECT_EQ(permissionsOf(dataRoot()), 0750u) << "a folder that was there is left as it was";
}

// Every writer's part (FileIO.h) that a killed run left goes at the next start; a part of
// this run, and any other name, stays.
TEST_F(Sandbox, TemporaryFilesOfKilledWritesAreSweptAtStart) {
    namespace fs = std::filesystem;
    // The files lie two levels below the sandbox root, so the sweep has to descend from the root
    // to find them.
    const std::string caches = platform::cachesDirectory();
    struct Case {
        std::string name;
        bool old;
        bool swept;
    };
    // The table asks for both a matching name and an old date. A name matches with something
    // before ".part", and after it either nothing or a dash and six characters: a1B2c3 goes, a1B2
    // stays. The older form also needs a leading dot, with a name between that dot and ".tmp-".
    const Case cases[] = {
        {"com.kelorusomi.kelo.plist.part-a1B2c3", true, true},  // an atomic write's
        {"index.plist.part-ZZZZZZ", true, true},
        {"index.plist.part-QQQQQQ", false, false},  // a write of this very run
        {"00000000000000000007.reply.part", true, true},  // the streamed writer's
        {"00000000000000000008.reply.part", false, false},
        {"index.plist.part-a1B2", true, false},
        {"index.plist.parts", true, false},
        {".part", true, false},
        {".part-a1B2c3", true, false},
        {"report.partial", true, false},
        // An earlier version's atomic writes.
        {".com.kelorusomi.kelo.plist.tmp-a1B2c3", true, true},
        {".index.plist.tmp-QQQQQQ", false, false},
        {"notes.tmp-a1B2c3", true, false},  // not one of ours
        {".index.plist.tmp-a1B2", true, false},
        {"..tmp-a1B2c3", true, false},
        {"index.plist", true, false},
    };
    for (const auto& c : cases) {
        const std::string path = caches + "/" + c.name;
        std::ofstream(path) << "partial";
        // Backdating comes after the write, which would otherwise set the time to now again. The
        // unnamed stream has already closed the file at the end of its own statement.
        if (c.old) fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // The device area is a root of its own in the sweep, so it gets one leftover of each naming
    // form.
    fs::create_directories(devicePath("keychain"));
    for (const char* name : {"keychain/.item.tmp-abcdef", "keychain/item.part-abcdef"}) {
        std::ofstream(devicePath(name)) << "partial";
        fs::last_write_time(devicePath(name), fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    platform::runBootHooks();
    for (const auto& c : cases) EXPECT_EQ(!fs::exists(caches + "/" + c.name), c.swept) << c.name;
    EXPECT_FALSE(fs::exists(devicePath("keychain/.item.tmp-abcdef")));
    EXPECT_FALSE(fs::exists(devicePath("keychain/item.part-abcdef")));
}

TEST(SafePathComponent, Table) {
    struct Case {
        std::string component;
        bool safe;
    };
    // The NUL case passes its length explicitly: built from the bare literal, the string would
    // stop at the NUL and be "a", which is safe. Non-ASCII names pass because no byte of a
    // multi-byte UTF-8 character can equal '/', '.' or NUL.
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
    // The rows fix the edge cases: a trailing slash is ignored, the root stays "/", doubled
    // slashes collapse when a part is removed, only the last extension counts, and a name that
    // merely starts with a dot has none.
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
    // Exactly one slash ends up between the parts whichever side brings one, and an empty side
    // adds none.
    const Join joins[] = {
        {"/tmp", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/tmp/", "/scratch", "/tmp/scratch"},
        {"/", "tmp", "/tmp"},
        {"", "tmp", "tmp"},
        {"tmp", "", "tmp"},
        {"a", "b/c/", "a/b/c"},
    };
    for (const auto& j : joins) EXPECT_EQ(NSPath::stringByAppendingPathComponent(j.path, j.component), j.expected);
    // The leading slash counts as a component of its own, while the trailing one leaves nothing
    // behind.
    EXPECT_EQ(NSPath::pathComponents("/tmp/a/b/"), (std::vector<std::string>{"/", "tmp", "a", "b"}));
}

}  // namespace
