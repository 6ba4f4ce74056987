/*
 * Exercises the keychain calls directly, then the wrapper on top of them, using small builders for
 * items and queries and a lookup that returns the stored text. Some tests also go beneath the
 * calls to the keychain file itself: they check its permissions, delete the folders around it, or
 * replace it with damaged bytes. Lookups are expected to notice such changes within the same
 * process, with no restart step in between.
 */
#include "platform/services/device/Keychain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/foundation/storage/FileIO.h"
#include "platform/services/device/KeychainItemWrapper.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PlatformTest.h"

namespace {

class KeychainTest : public kelotest::PlatformTest {
protected:
    // An item to add. Account and service tell items apart in these tests, while the secret is the
    // payload and takes no part in matching.
    static ValueDictionary item(const std::string& account, const std::string& service, const std::string& secret) {
        return {{kSecClass, kSecClassGenericPassword},
                {kSecAttrAccount, account},
                {kSecAttrService, service},
                {kSecValueData, NSData::fromString(secret)}};
    }
    // Looks up one item and asks for its data without its attributes, so the result is plain data
    // rather than a dictionary.
    static ValueDictionary query(const std::string& account, const std::string& service) {
        return {{kSecClass, kSecClassGenericPassword},
                {kSecAttrAccount, account},
                {kSecAttrService, service},
                {kSecReturnData, true},
                {kSecMatchLimit, kSecMatchLimitOne}};
    }
    // nullopt covers both a failed lookup and a result without data; a test that needs the exact
    // status calls SecItemCopyMatching itself.
    static std::optional<std::string> secret(const std::string& account, const std::string& service) {
        Value out;
        if (SecItemCopyMatching(query(account, service), &out) != errSecSuccess || !out.data()) return std::nullopt;
        return out.data()->string();
    }
    void wipe(const std::string& folder) {
        // The folder is made again at once, so code that expects it to exist finds it there, only
        // empty.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
};

TEST_F(KeychainTest, AddFindUpdateDelete) {
    // A null result pointer asks for the status alone.
    EXPECT_EQ(SecItemCopyMatching(query("kelorusomi", "appAdId"), nullptr), errSecItemNotFound);
    ASSERT_EQ(SecItemAdd(item("kelorusomi", "appAdId", "one"), nullptr), errSecSuccess);
    EXPECT_EQ(secret("kelorusomi", "appAdId"), "one");
    // The same identity again is a duplicate; another service is another item.
    EXPECT_EQ(SecItemAdd(item("kelorusomi", "appAdId", "two"), nullptr), errSecDuplicateItem);
    ASSERT_EQ(SecItemAdd(item("kelorusomi", "other", "three"), nullptr), errSecSuccess);
    // The refused add must not have replaced the first secret with "two".
    EXPECT_EQ(secret("kelorusomi", "appAdId"), "one");

    // No account is named, so this matches by service alone: it reaches the "appAdId" item and
    // must leave "other" as it was.
    ValueDictionary who{{kSecClass, kSecClassGenericPassword}, {kSecAttrService, "appAdId"}};
    ASSERT_EQ(SecItemUpdate(who, {{kSecValueData, NSData::fromString("four")}}), errSecSuccess);
    EXPECT_EQ(secret("kelorusomi", "appAdId"), "four");
    EXPECT_EQ(secret("kelorusomi", "other"), "three");

    ASSERT_EQ(SecItemDelete(who), errSecSuccess);
    EXPECT_EQ(secret("kelorusomi", "appAdId"), std::nullopt);
    // With the item gone, a delete and an update both report not found; in particular the update
    // must not create an item.
    EXPECT_EQ(SecItemDelete(who), errSecItemNotFound);
    EXPECT_EQ(SecItemUpdate(who, {{kSecValueData, NSData()}}), errSecItemNotFound);
}

TEST_F(KeychainTest, AttributesAndAllMatches) {
    // The first item carries a group and a label and the second has neither, which lets the checks
    // below tell the two apart.
    ValueDictionary first = item("a", "svc", "1");
    first.set(kSecAttrAccessGroup, "group.kelo");
    first.set(kSecAttrLabel, "label");
    ASSERT_EQ(SecItemAdd(first, nullptr), errSecSuccess);
    ASSERT_EQ(SecItemAdd(item("b", "svc", "2"), nullptr), errSecSuccess);

    Value all;
    ASSERT_EQ(SecItemCopyMatching({{kSecClass, kSecClassGenericPassword},
                                   {kSecAttrService, "svc"},
                                   {kSecReturnAttributes, true},
                                   {kSecMatchLimit, kSecMatchLimitAll}},
                                  &all),
              errSecSuccess);
    // With kSecMatchLimitAll the result is an array of attribute dictionaries. The checks on
    // element 0 rely on the items coming back in the order they were added.
    ASSERT_TRUE(all.array());
    ASSERT_EQ(all.array()->size(), 2u);
    EXPECT_EQ(all.at(0)[kSecAttrLabel], Value("label"));
    EXPECT_TRUE(all.at(0)[kSecValueData].isNil());  // data only when asked for

    // A query naming an access group sees only that group.
    ValueDictionary grouped = query("b", "svc");
    // Account and service match the second item, but it was added without a group, so naming one
    // must rule it out.
    grouped.set(kSecAttrAccessGroup, "group.kelo");
    EXPECT_EQ(SecItemCopyMatching(grouped, nullptr), errSecItemNotFound);
    // Other classes are not kept.
    EXPECT_EQ(SecItemAdd({{kSecClass, "inet"}}, nullptr), errSecUnimplemented);
}

TEST_F(KeychainTest, OutlivesTheSandboxButNotTheDevice) {
    ASSERT_EQ(SecItemAdd(item("kelorusomi", "appAdId", "kept"), nullptr), errSecSuccess);
    struct stat st{};
    ASSERT_EQ(::stat(platform::keychainFilePath().c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: 0600 is read and write for the
    // owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The secret survives because the keychain file lies outside the sandbox folder; the wipe
    // further down removes it because the file lies within the device folder.
    wipe(sandboxPath());  // a reinstall
    EXPECT_EQ(secret("kelorusomi", "appAdId"), "kept");

    wipe(devicePath());  // a device reset
    EXPECT_EQ(secret("kelorusomi", "appAdId"), std::nullopt);
}

// A damaged item file is kept aside, byte for byte, and the keychain starts empty: a login
// made afterwards (and the sealing key) must outlive the next launch.
TEST_F(KeychainTest, ADamagedStoreIsSetAsideAndStartsEmpty) {
    std::string random(512, '\0');
    std::uint32_t seed = 2027;
    // A linear congruential generator with a fixed seed gives the same bytes on each run. The
    // unsigned product wraps at 32 bits and the top byte is used: the first step gives 4387896398,
    // which wraps to 92929102, and shifted right by 24 that is 5.
    for (char& c : random) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case must be recognised as damage by its content, from an empty file through wrong
    // formats to a well-formed start that breaks off.
    const Case cases[] = {
        {"zero-length", ""},
        {"NUL bytes", std::string(4096, '\0')},
        {"a binary header then NUL bytes", "bplist00" + std::string(64, '\0')},
        {"random bytes", random},
        {"text", "not a property list"},
        {"a record, not a list", kelotest::fixtureData("hostile/nul-key.bplist").string()},
        {"a list cut short", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>acct</key>"},
    };
    const std::string path = platform::keychainFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the copy left by the previous case, so that it cannot satisfy the checks of this
        // one.
        std::filesystem::remove(path + ".corrupt");
        ASSERT_TRUE(platform::writeFile(path, c.bytes.data(), c.bytes.size(), true));

        // This lookup is the first to meet the damaged file, so it has to set the file aside and
        // still answer as an empty keychain would.
        EXPECT_EQ(secret("a", "s"), std::nullopt);
        auto aside = platform::readFile(path + ".corrupt");
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside->string(), c.bytes);

        // The add has to write a new store at the original path without touching the copy set
        // aside.
        ASSERT_EQ(SecItemAdd(item("a", "s", "after"), nullptr), errSecSuccess);
        EXPECT_EQ(secret("a", "s"), "after");
        EXPECT_EQ(platform::readFile(path + ".corrupt")->string(), c.bytes) << "the damaged file stays aside";
    }
}

TEST_F(KeychainTest, WrapperCreatesOnFirstWriteAndResets) {
    auto wrapper = KeychainItemWrapper::initWithAccount("kelorusomi", "appAdId");
    EXPECT_TRUE(wrapper->objectForKey(kSecValueData).data()->empty());
    EXPECT_EQ(secret("kelorusomi", "appAdId"), std::nullopt);  // opening writes nothing

    ASSERT_TRUE(wrapper->setObjectForKey(Value("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), kSecValueData));
    EXPECT_EQ(secret("kelorusomi", "appAdId"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The item exists by now, so this write goes through the update path and must keep the data
    // set before.
    ASSERT_TRUE(wrapper->setObjectForKey(Value("note"), kSecAttrDescription));

    // A second wrapper loads from the keychain, which shows that both values were stored and not
    // just held by the first one.
    auto again = KeychainItemWrapper::initWithAccount("kelorusomi", "appAdId");
    EXPECT_EQ(again->objectForKey(kSecValueData).data()->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(again->objectForKey(kSecAttrDescription), Value("note"));
    EXPECT_FALSE(again->setObjectForKey(Value("x"), kSecAttrAccount));

    again->resetKeychainItem();
    EXPECT_EQ(secret("kelorusomi", "appAdId"), std::nullopt);
    // The first wrapper still writes: its item comes back.
    ASSERT_TRUE(wrapper->setObjectForKey(Value("back"), kSecValueData));
    // The first wrapper still believed its item was stored: its update found nothing, so the same
    // call added the item again.
    EXPECT_EQ(secret("kelorusomi", "appAdId"), "back");
}

}  // namespace
