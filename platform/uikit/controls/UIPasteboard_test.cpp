/*
 * Checks contents and change counts of pasteboards, first in memory and then across runs.
 * Resetting the singletons stands in for a new run: it empties the registry, so a named pasteboard
 * can come back only from its file. The last test overwrites the stored files with broken JSON and
 * expects an empty pasteboard that can still be written.
 */
#include "platform/uikit/controls/UIPasteboard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/Sandbox.h"
#include "tests/support/PlatformTest.h"

namespace {

using PasteboardTest = kelotest::PlatformTest;

TEST_F(PasteboardTest, GeneralHoldsStringsAndCountsChanges) {
    auto pb = UIPasteboard::generalPasteboard();
    EXPECT_EQ(pb, UIPasteboard::generalPasteboard());
    EXPECT_FALSE(pb->string().has_value());
    // Counts are compared with this starting value. The three writes below add 3, the one with two
    // texts counting once.
    const long before = pb->changeCount();
    pb->setString("可洛拼车 13800138000");
    EXPECT_EQ(pb->string(), "可洛拼车 13800138000");
    EXPECT_EQ(pb->changeCount(), before + 1);
    pb->setStrings({"a", "b"});
    EXPECT_EQ(pb->strings(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(pb->string(), "a");
    EXPECT_EQ(pb->numberOfItems(), 2);
    // Replaces both text items, so no text is left to read.
    pb->setDataForPasteboardType(NSData::fromString("\x01\x02"), "com.example.id");
    EXPECT_FALSE(pb->string().has_value());
    EXPECT_EQ(pb->pasteboardTypes(), std::vector<std::string>{"com.example.id"});
    EXPECT_EQ(pb->changeCount(), before + 3);
    EXPECT_EQ(UIPasteboard::pasteboardWithName(UIPasteboardNameGeneral, false), pb);
}

TEST_F(PasteboardTest, NamedPasteboardsOutliveTheRunInTheDeviceArea) {
    EXPECT_EQ(UIPasteboard::pasteboardWithName("org.kelo.id", false), nullptr);
    EXPECT_EQ(UIPasteboard::pasteboardWithName("", true), nullptr);
    auto pb = UIPasteboard::pasteboardWithName("org.kelo.id", true);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(UIPasteboard::pasteboardWithName("org.kelo.id", false), pb);
    // The length is explicit because the leading null byte would end a plain C string. The 0xff
    // byte is invalid in UTF-8, so this also shows that raw bytes survive the JSON file.
    pb->setDataForPasteboardType(NSData::fromString(std::string("\0\xff id", 5)), "org.kelo.id");
    // A name that is no safe file name still works.
    UIPasteboard::pasteboardWithName("../evil/名字", true)->setString("x");
    // One write was made, so this is 1; creating the empty pasteboard stored it without counting.
    const long count = pb->changeCount();

    // A new run (and a reinstall: the sandbox is not where they live) reads them back.
    platform::resetAllSingletons();
    auto again = UIPasteboard::pasteboardWithName("org.kelo.id", false);
    ASSERT_NE(again, nullptr);
    // pb still holds the old object, so the new one can't share its address.
    EXPECT_NE(again, pb);
    EXPECT_EQ(again->dataForPasteboardType("org.kelo.id"), NSData::fromString(std::string("\0\xff id", 5)));
    EXPECT_EQ(again->changeCount(), count);
    EXPECT_EQ(UIPasteboard::pasteboardWithName("../evil/名字", false)->string(), "x");
    // The general pasteboard does not persist.
    EXPECT_FALSE(UIPasteboard::generalPasteboard()->string().has_value());

    UIPasteboard::removePasteboardWithName("org.kelo.id");
    // Leaves the disk as the one place the removed pasteboard could return from.
    platform::resetAllSingletons();
    EXPECT_EQ(UIPasteboard::pasteboardWithName("org.kelo.id", false), nullptr);
}

TEST_F(PasteboardTest, DamagedStoreReadsAsEmpty) {
    UIPasteboard::pasteboardWithName("p", true)->setString("keep");
    platform::resetAllSingletons();
    for (const auto& entry : std::filesystem::directory_iterator(platform::deviceAreaDirectory("pasteboards"))) {
        // The outer array and object are never closed, so the whole text fails to parse, not just
        // an entry.
        platform::writeFile(entry.path().string(), NSData::fromString("{\"items\": [1, {\"a\": 5}"), true);
    }
    auto pb = UIPasteboard::pasteboardWithName("p", false);
    // The file's existence decides this, not its content, so `create` is not needed.
    ASSERT_NE(pb, nullptr);
    EXPECT_FALSE(pb->string().has_value());
    pb->setString("new");
    EXPECT_EQ(pb->string(), "new");
    auto unique1 = UIPasteboard::pasteboardWithUniqueName();
    auto unique2 = UIPasteboard::pasteboardWithUniqueName();
    EXPECT_NE(unique1->name(), unique2->name());
}

}  // namespace
