/*
 * Checks the archive reader against zip files built on the spot in a temporary directory. The
 * tests cover reading back each kind of storage, refusing wrong passwords and altered data,
 * judging entry names, and unpacking. The unpacking tests compare the folder listing afterwards,
 * so they catch files that were written before a refusal as well as a wrong return value.
 */
#include "platform/foundation/storage/PasswordZip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/foundation/base/NSError.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ZipFixture.h"

namespace {

using Kind = kelotest::ZipFixtureEntry::Kind;

// Lists folders as well as files, relative to `folder`. Sorted because directory iteration has no
// fixed order. A missing folder gives an empty list, so "nothing was written" holds whether or not
// the destination was created.
std::vector<std::string> filesUnder(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return out;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        out.push_back(std::filesystem::relative(item.path(), folder).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Binary mode keeps the bytes exact, which the tampering test relies on when it writes them back.
// A file that cannot be opened reads as an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PasswordZipTest : public ::testing::Test {
protected:
    // Must stay above zipPath, whose initialiser calls it; members are initialised in the order
    // they are declared.
    kelotest::TempDir dir;
    const std::string zipPath = dir.file("bundle.zip");
};

// Every way an entry is stored reads back whole, with its kind and size.
TEST_F(PasswordZipTest, EntriesReadBackWhateverTheirStorage) {
    // A run of one repeated byte shrinks from 70000 bytes to well under the 1000 checked below,
    // which shows that the entry really was deflated.
    const std::string big(70000, 'k');
    ASSERT_TRUE(kelotest::writeZipFixture(zipPath, {
        {"b/", "", Kind::Folder, false, ""},
        {"b/stored.txt", "stored plain", Kind::File, false, ""},
        {"b/deflated.txt", big, Kind::File, true, ""},
        {"b/stored-secret.txt", "stored secret", Kind::File, false, "kev@Mostra"},
        {"b/deflated-secret.js", "require('x');\n" + big, Kind::File, true, "kev@Mostra"},
        {"b/empty-secret", "", Kind::File, true, "kev@Mostra"},
    }));
    std::shared_ptr<NSError> error;
    auto zip = platform::PasswordZip::open(zipPath, "kev@Mostra", &error);
    ASSERT_TRUE(zip) << (error ? error->localizedDescription() : "");
    const auto& entries = zip->entries();
    // The indices below rely on the entries coming back in the order they were given to the
    // fixture.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].kind, platform::ZipEntryKind::Folder);
    EXPECT_EQ(entries[2].size, big.size());
    EXPECT_LT(entries[2].compressedSize, 1000u);
    EXPECT_FALSE(entries[1].encrypted);
    EXPECT_TRUE(entries[3].encrypted);

    const std::pair<const char*, std::string> expected[] = {
        {"b/stored.txt", "stored plain"},
        {"b/deflated.txt", big},
        {"b/stored-secret.txt", "stored secret"},
        {"b/deflated-secret.js", "require('x');\n" + big},
        {"b/empty-secret", ""},
    };
    // All reads go through the same open archive, so each one has to seek to its own entry and
    // start the cipher afresh. The empty secret covers an entry whose encrypted data is little
    // more than the cipher header.
    for (const auto& [name, content] : expected) {
        SCOPED_TRACE(name);
        auto bytes = zip->extract(name, &error);
        ASSERT_TRUE(bytes) << (error ? error->localizedDescription() : "");
        EXPECT_EQ(bytes->string(), content);
    }
    // The folder is found but refused for its kind, while the missing name fails in the lookup.
    EXPECT_FALSE(zip->extract("b/", &error));  // a folder has no bytes
    EXPECT_FALSE(zip->extract("missing", &error));
}

TEST_F(PasswordZipTest, AnotherPasswordOrADamagedArchiveDoesNotOpen) {
    // Two encrypted entries make a chance match unlikely: a wrong password must hit the check byte
    // of both, about 1 in 65536, before open() would accept it.
    ASSERT_TRUE(kelotest::writePasswordZipFixture(zipPath, {{"a/main.js", "1"}, {"a/version", "3"}}, "kev@Mostra"));
    std::shared_ptr<NSError> error;
    // Near misses are included: one differs only in case, another only by a trailing space.
    for (const char* wrong : {"", "kev@mostra", "kev@Mostra ", "x"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(platform::PasswordZip::open(zipPath, wrong, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), NSFileReadCorruptFileError);
    }

    // Not a zip at all, and no file.
    std::ofstream(dir.file("text.zip")) << "just text";
    // These two take different branches in open(): the first file exists but is no archive, the
    // second is not there.
    EXPECT_FALSE(platform::PasswordZip::open(dir.file("text.zip"), "kev@Mostra", &error));
    EXPECT_FALSE(platform::PasswordZip::open(dir.file("none.zip"), "kev@Mostra", &error));

    // A byte changed inside an entry's data: the archive opens, the entry does not read.
    const std::string content(4000, 'z');
    ASSERT_TRUE(kelotest::writePasswordZipFixture(dir.file("tampered.zip"), {{"a/main.js", content}}, "kev@Mostra"));
    std::string bytes = readText(dir.file("tampered.zip"));
    // find() stops at the first match, the name in the local header, ahead of the copy in the
    // directory. The name is 9 bytes long and 12 cipher header bytes follow it, so adding 20 lands
    // 8 bytes into the entry's own data. The check byte stays intact, and open() still succeeds.
    const auto at = bytes.find("a/main.js") + 9 + 20;  // past the local header and the cipher header
    // XOR with a nonzero mask is certain to change the byte.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
    // The temporary stream is closed at the end of the statement, so the archive is complete on
    // disk before it is opened.
    std::ofstream(dir.file("tampered.zip"), std::ios::binary) << bytes;
    auto zip = platform::PasswordZip::open(dir.file("tampered.zip"), "kev@Mostra", &error);
    ASSERT_TRUE(zip);
    // The cipher feeds plain bytes back into its keys, so one altered byte also garbles what
    // follows; inflating, the size check or the CRC then fails.
    EXPECT_FALSE(zip->extract("a/main.js", &error));
    // Files are extracted before the destination is created, so the failure comes before the first
    // write.
    EXPECT_FALSE(zip->unpackTo(dir.file("out"), "", &error));
    EXPECT_TRUE(filesUnder(dir.file("out")).empty());
}

TEST(PasswordZipNames, SafeNames) {
    // Each case holds a name, the required prefix and the expected answer. "a/.." and ".." check
    // that a last component without a slash after it is examined too, and "jspatch.bundle2" that
    // the prefix match includes its slash.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"jspatch.bundle/main.js", "jspatch.bundle/", true},
        {"jspatch.bundle/", "jspatch.bundle/", true},
        {"jspatch.bundle/lib/a.js", "", true},
        {"jspatch.bundle/..x/a.js", "jspatch.bundle/", true},  // a name that only starts with dots
        {"main.js", "jspatch.bundle/", false},
        {"jspatch.bundle2/main.js", "jspatch.bundle/", false},
        {"jspatch.bundle/../x", "jspatch.bundle/", false},
        {"../x", "", false},
        {"a/..", "", false},
        {"..", "", false},
        {"/etc/passwd", "", false},
        {"C:/x", "", false},
        {"jspatch.bundle\\..\\x", "", false},
        {"", "", false},
    };
    for (const auto& [name, prefix, safe] : cases) {
        SCOPED_TRACE(std::string(name) + " under " + prefix);
        EXPECT_EQ(platform::PasswordZip::isSafeEntryName(name, prefix), safe);
    }
}

// An archive with one bad entry writes nothing at all, even when good entries come first.
TEST_F(PasswordZipTest, UnpackRefusesBeforeWritingAnything) {
    // Each case aims at one reason for refusal. "parent" matches the prefix, so only its ".."
    // component can stop it, and "link" has an acceptable name, so only its kind can.
    const std::pair<const char*, kelotest::ZipFixtureEntry> bad[] = {
        {"parent", {"jspatch.bundle/../x", "evil", Kind::File, true, "pw"}},
        {"climb", {"../x", "evil", Kind::File, true, "pw"}},
        {"absolute", {"/tmp/kelo-zip-abs", "evil", Kind::File, true, "pw"}},
        {"link", {"jspatch.bundle/link", "/etc/passwd", Kind::Link, false, "pw"}},
        {"outside", {"other/main.js", "evil", Kind::File, true, "pw"}},
    };
    for (const auto& [label, entry] : bad) {
        SCOPED_TRACE(label);
        const std::string path = dir.file(std::string(label) + ".zip");
        // The good entry comes first, so code that wrote entries as it went would leave main.js
        // behind.
        ASSERT_TRUE(kelotest::writeZipFixture(path, {{"jspatch.bundle/main.js", "good", Kind::File, true, "pw"}, entry}));
        // Opening succeeds because names and links are judged only when unpacking.
        auto zip = platform::PasswordZip::open(path, "pw");
        ASSERT_TRUE(zip);
        std::shared_ptr<NSError> error;
        // A folder of its own for each case keeps leftovers of one from showing up in another.
        const std::string out = dir.file(std::string("out-") + label);
        EXPECT_FALSE(zip->unpackTo(out, "jspatch.bundle/", &error));
        ASSERT_TRUE(error);
        // The message has to name the bad entry, which shows that the refusal was not caused by
        // the good one.
        EXPECT_NE(error->localizedDescription().find(entry.name), std::string::npos) << error->localizedDescription();
        EXPECT_TRUE(filesUnder(out).empty());
    }
    // Joining a root with an absolute path drops the root, so without the name check this file
    // would land outside the temporary directory, where filesUnder does not look.
    EXPECT_FALSE(std::filesystem::exists("/tmp/kelo-zip-abs"));
}

TEST_F(PasswordZipTest, UnpackWritesFilesAndFolders) {
    // No entry exists for "lib/", so its folder has to come from the path of util.js; "empty/"
    // holds no file and exists only through its folder entry.
    ASSERT_TRUE(kelotest::writeZipFixture(zipPath, {
        {"jspatch.bundle/", "", Kind::Folder, false, ""},
        {"jspatch.bundle/main.js", "defineClass('X', {});", Kind::File, true, "pw"},
        {"jspatch.bundle/version", "3", Kind::File, false, "pw"},
        {"jspatch.bundle/lib/util.js", "u", Kind::File, true, "pw"},
        {"jspatch.bundle/empty/", "", Kind::Folder, false, ""},
    }));
    auto zip = platform::PasswordZip::open(zipPath, "pw");
    ASSERT_TRUE(zip);
    std::shared_ptr<NSError> error;
    ASSERT_TRUE(zip->unpackTo(dir.file("docs"), "jspatch.bundle/", &error)) << error->localizedDescription();
    // The whole listing is compared, so an extra file fails the test just as a missing one does.
    EXPECT_EQ(filesUnder(dir.file("docs")),
              (std::vector<std::string>{"jspatch.bundle", "jspatch.bundle/empty", "jspatch.bundle/lib",
                                        "jspatch.bundle/lib/util.js", "jspatch.bundle/main.js", "jspatch.bundle/version"}));
    EXPECT_EQ(readText(dir.file("docs/jspatch.bundle/main.js")), "defineClass('X', {});");
    EXPECT_EQ(readText(dir.file("docs/jspatch.bundle/version")), "3");
}

}  // namespace
