/*
 * Tests user defaults against real files in a sandbox. A typical test changes values, lets
 * synchronize, the flush or a relaunch write them, and then reads back either through a new
 * instance or straight from the file. The relaunch step matters because instances over one file
 * share their memory: without it a read would say nothing about what reached the disk. An instance
 * fetched before a relaunch is cut off from those made later, so tests fetch a new one afterwards.
 * The last test runs on a virtual clock to check when delayed writes happen.
 */
#include "platform/foundation/storage/NSUserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/VirtualClockTest.h"

namespace {

// Stands for an object that a property list cannot hold, alone or inside a container.
class OpaqueObject : public NSObject {};

class UserDefaultsTest : public kelotest::PlatformTest {
protected:
    std::string preferences(const std::string& file) const { return sandboxPath("Library/Preferences/" + file); }
    // The app's own file, named after the bundle identifier.
    std::string appFile() const { return preferences(appId() + ".plist"); }
    // Read from the bundle on each call instead of being written out, so the expected file name
    // follows the test bundle.
    static std::string appId() { return NSBundle::mainBundle()->bundleIdentifier(); }
    // What a relaunch does to defaults.
    static void relaunch() { platform::resetUserDefaults(); }
};

TEST_F(UserDefaultsTest, PreferredLanguagesOfTheDevice) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN", "zh-Hans-CN"}, {"zh_TW", "zh-Hant-TW"}, {"en_US", "en-US"}, {"fr", "fr"}};
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& [locale, tag] : cases) {
        // The same instance is asked after each change of locale, so an answer cached from the
        // previous round would fail. The list ends with "fr", the language the last check of this
        // test falls back to.
        platform::settings().localeIdentifier = locale;
        auto languages = defaults->arrayForKey("AppleLanguages");
        ASSERT_TRUE(languages) << locale;
        EXPECT_EQ(*languages, (ValueArray{tag})) << locale;
        EXPECT_EQ(defaults->stringForKey("AppleLocale"), locale);
    }
    // The app's own value comes first.
    defaults->setObject(ValueArray{"ja-JP"}, "AppleLanguages");
    EXPECT_EQ(*defaults->arrayForKey("AppleLanguages"), (ValueArray{"ja-JP"}));
    defaults->removeObjectForKey("AppleLanguages");
    EXPECT_EQ(*defaults->arrayForKey("AppleLanguages"), (ValueArray{"fr"}));
}

TEST_F(UserDefaultsTest, ValuesSurviveARelaunch) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setInteger(3, "WELCOME_VERSION");
    defaults->setBool(true, "guide_shown");
    defaults->setObject("13800000000", "mpno");
    defaults->setObject(NSData::fromString("archive"), "__user_info");
    defaults->setObject(ValueDictionary{{"cid", "7"}, {"roles", ValueArray{1, 2}}}, "taxi.user");
    defaults->setDouble(0.25, "ratio");
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(defaults->filePath(), appFile());

    relaunch();

    auto again = NSUserDefaults::standardUserDefaults();
    // The old instance is still held by `defaults`, so its address cannot have been reused and
    // different pointers do mean different objects.
    EXPECT_NE(again.get(), defaults.get());
    EXPECT_EQ(again->integerForKey("WELCOME_VERSION"), 3);
    EXPECT_TRUE(again->boolForKey("guide_shown"));
    EXPECT_EQ(again->stringForKey("mpno"), "13800000000");
    EXPECT_EQ(again->dataForKey("__user_info"), NSData::fromString("archive"));
    EXPECT_EQ(again->dictionaryForKey("taxi.user")->operator[]("roles"), Value(ValueArray{1, 2}));
    EXPECT_EQ(again->doubleForKey("ratio"), 0.25);
    // boolForKey would also be true for a stored 1, so the type is checked separately to show that
    // the file kept a bool.
    EXPECT_EQ(again->objectForKey("guide_shown").type(), Value::Type::Bool);

    // The file is an XML property list.
    std::string text = NSData::dataWithContentsOfFile(appFile())->string();
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the XML declaration.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
}

TEST_F(UserDefaultsTest, PendingChangesAreWrittenByTheFlushHook) {
    NSUserDefaults::standardUserDefaults()->setObject("x", "k");
    // No synchronize comes before this, so the file can hold the change only if the flush or the
    // delayed write put it there; the flush makes the check independent of the delay.
    platform::flushUserDefaults();  // going to the background
    auto stored = dictionaryWithContentsOfFile(appFile());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["k"], Value("x"));

    // The file still holds "x" at this point. If the relaunch dropped the pending removal instead
    // of writing it, the old value would come back.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("k");
    relaunch();  // a relaunch writes what is pending first
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("k").isNil());
}

// Launches set many values to what they already hold; each write is a file synced to disk.
TEST_F(UserDefaultsTest, AValueSetAsItIsStoredWritesNothing) {
    const ValueDictionary user{{"cid", "7"}, {"roles", ValueArray{1, 2}}};
    // `stored` is written first and `setAgain` is put over it; `written` tells whether the second
    // step should produce a new file.
    struct Case {
        const char* what;
        Value stored, setAgain;
        bool written;
    };
    // The cases expected to write include ones that look equal: true and 1, 1 and 1.0, and the
    // same keys in another order. Comparing by number alone or ignoring order would skip those
    // writes and leave the wrong type or order in the file.
    const Case cases[] = {
        {"the same integer", 3, 3, false},
        {"the same text", "13800000000", "13800000000", false},
        {"the same data", NSData::fromString("archive"), NSData::fromString("archive"), false},
        {"the same dictionary", user, user, false},
        {"the same double", 0.25, 0.25, false},
        {"another integer", 3, 4, true},
        {"an integer over a bool", true, 1, true},
        {"a double over an integer", 1, 1.0, true},
        {"a bool deep in a dictionary", user, ValueDictionary{{"cid", "7"}, {"roles", ValueArray{true, 2}}}, true},
        {"the keys in another order", user, ValueDictionary{{"roles", ValueArray{1, 2}}, {"cid", "7"}}, true},
    };
    auto d = NSUserDefaults::standardUserDefaults();
    // Saving puts a new file in the place of the old one, so a changed inode number reveals a
    // write even when the content has the same size and time. Zero stands for no file, which the
    // assertion below rules out before the numbers are compared.
    auto inode = [&] {
        struct stat info {};
        return ::stat(d->filePath().c_str(), &info) == 0 ? info.st_ino : 0;
    };
    for (const Case& c : cases) {
        d->setObject(c.stored, "key");
        ASSERT_TRUE(d->synchronize()) << c.what;
        const auto before = inode();
        ASSERT_NE(before, 0u) << c.what;
        d->setObject(c.setAgain, "key");
        // synchronize succeeds in both kinds of case, since having nothing to write is no failure.
        // That is why the inode has to be compared as well.
        ASSERT_TRUE(d->synchronize()) << c.what;
        EXPECT_EQ(inode() != before, c.written) << c.what;
        relaunch();
        // Read after a relaunch, so this is the type the file holds and not the one left in
        // memory.
        EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("key").type(), c.setAgain.type()) << c.what;
        // The instance from before the relaunch still works on the forgotten domain, so the next
        // case needs the new one.
        d = NSUserDefaults::standardUserDefaults();
    }
}

TEST_F(UserDefaultsTest, TypedGettersOfAbsentAndMismatchedKeys) {
    auto d = NSUserDefaults::standardUserDefaults();
    d->setObject("12abc", "text");
    d->setObject("YES", "yes");
    d->setObject(2.75, "real");
    d->setObject(ValueArray{1}, "list");
    d->setObject(NSDate::dateWithTimeIntervalSince1970(5), "date");

    struct Case {
        const char* key;
        std::optional<std::string> string;
        std::int64_t integer;
        bool flag;
        double real;
        bool hasArray, hasDictionary, hasData;
    };
    // Texts are read by their leading number: "12abc" gives 12 and counts as true. "YES" has no
    // number, so it is 0 as an integer yet true as a bool. The real 2.75 is cut to 2, not rounded
    // to 3. A date is stored, but none of these typed getters answers for it.
    const Case cases[] = {
        {"absent", std::nullopt, 0, false, 0.0, false, false, false},
        {"text", "12abc", 12, true, 12.0, false, false, false},
        {"yes", "YES", 0, true, 0.0, false, false, false},
        {"real", "2.75", 2, true, 2.75, false, false, false},
        {"list", std::nullopt, 0, false, 0.0, true, false, false},
        {"date", std::nullopt, 0, false, 0.0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d->stringForKey(c.key), c.string);
        EXPECT_EQ(d->integerForKey(c.key), c.integer);
        EXPECT_EQ(d->boolForKey(c.key), c.flag);
        EXPECT_EQ(d->doubleForKey(c.key), c.real);
        // The float getter goes through the double one, so the expected value is narrowed in the
        // same way.
        EXPECT_EQ(d->floatForKey(c.key), static_cast<float>(c.real));
        EXPECT_EQ(d->arrayForKey(c.key).has_value(), c.hasArray);
        EXPECT_EQ(d->dictionaryForKey(c.key).has_value(), c.hasDictionary);
        EXPECT_EQ(d->dataForKey(c.key).has_value(), c.hasData);
    }
    EXPECT_TRUE(d->objectForKey("absent").isNil());
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNeverSaved) {
    auto d = NSUserDefaults::standardUserDefaults();
    // The null is passed over without stopping the registration: "limit" still answers 20, while
    // "bad" stays nil.
    d->registerDefaults({{"UserAgent", "kelo/4.4.0"}, {"limit", 20}, {"bad", Value::null()}});
    d->setObject("stored", "UserAgent");
    EXPECT_EQ(d->stringForKey("UserAgent"), "stored");
    EXPECT_EQ(d->integerForKey("limit"), 20);
    EXPECT_TRUE(d->objectForKey("bad").isNil());
    // Removal takes away only the stored value, so the registered one answers again.
    d->removeObjectForKey("UserAgent");
    EXPECT_EQ(d->stringForKey("UserAgent"), "kelo/4.4.0");

    auto representation = d->dictionaryRepresentation();
    EXPECT_EQ(representation["limit"], Value(20));
    ASSERT_TRUE(d->synchronize());

    auto stored = dictionaryWithContentsOfFile(d->filePath());
    // Holds whether the file is missing or present; all that matters is that the registered key
    // did not get into it.
    EXPECT_FALSE(stored && stored->contains("limit"));
    relaunch();
    // After the relaunch nothing is registered, so a value here could only have come from the
    // file.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("limit").isNil());
}

TEST_F(UserDefaultsTest, SuitesAreSeparateFilesSharedByTheirInstances) {
    auto standard = NSUserDefaults::standardUserDefaults();
    auto group = alloc<NSUserDefaults>()->initWithSuiteName("group.com.example.app");
    auto sameGroup = alloc<NSUserDefaults>()->initWithSuiteName("group.com.example.app");
    ASSERT_TRUE(group && sameGroup);

    group->setObject(ValueDictionary{{"oid", 9}}, "taxi.order");
    // The same key in two files: each keeps its own value, and neither write disturbs the other.
    standard->setObject("standard", "taxi.order");
    // Read through the second instance before anything is saved, so the two must share their
    // values in memory.
    EXPECT_EQ(sameGroup->dictionaryForKey("taxi.order")->operator[]("oid"), Value(9));
    EXPECT_EQ(standard->stringForKey("taxi.order"), "standard");
    ASSERT_TRUE(group->synchronize());
    ASSERT_TRUE(standard->synchronize());
    EXPECT_EQ(group->filePath(), preferences("group.com.example.app.plist"));

    relaunch();
    auto reopened = alloc<NSUserDefaults>()->initWithSuiteName("group.com.example.app");
    EXPECT_EQ(reopened->dictionaryForKey("taxi.order")->operator[]("oid"), Value(9));

    // The app's own identifier is the app's own file.
    auto own = alloc<NSUserDefaults>()->initWithSuiteName(appId());
    EXPECT_EQ(own->stringForKey("taxi.order"), "standard");
    // The first two would reach outside the preferences folder or into a subfolder, and the third
    // names the global domain. Dots alone are allowed, as the group name above shows.
    for (const char* bad : {"../escape", "a/b", "NSGlobalDomain"})
        EXPECT_FALSE(alloc<NSUserDefaults>()->initWithSuiteName(bad)) << bad;
}

TEST_F(UserDefaultsTest, ValuesThatAreNotPropertyListsAreRefused) {
    auto d = NSUserDefaults::standardUserDefaults();
    d->setObject("kept", "key");
    // Value::null() is a value of its own and is refused, unlike the nil Value() at the end of the
    // test, which removes the key. Two of the cases hide the unfit value inside a container.
    const Value refused[] = {
        Value::null(),
        Value(std::make_shared<OpaqueObject>()),
        Value(ValueArray{1, Value::null()}),
        Value(ValueDictionary{{"inner", Value(std::make_shared<OpaqueObject>())}}),
    };
    for (const auto& v : refused) {
        d->setObject(v, "key");
        EXPECT_EQ(d->objectForKey("key"), Value("kept")) << v.description();
    }
    d->setObject(Value(), "key");  // nil removes
    EXPECT_TRUE(d->objectForKey("key").isNil());
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsSetAsideNotLost) {
    platform::preferencesDirectory();
    // The text breaks off inside a key, so no dictionary can be read from it.
    ASSERT_TRUE(NSData::fromString("<plist><dict><key>broken").writeToFile(
        appFile(), true));
    auto d = NSUserDefaults::standardUserDefaults();
    // This first read loads the file and moves it aside. It must not fail, and the key is simply
    // absent.
    EXPECT_TRUE(d->objectForKey("anything").isNil());
    d->setObject(1, "fresh");
    ASSERT_TRUE(d->synchronize());
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(preferences(appId() + ".plist.corrupt")));
    // The new file holds just the key set afterwards, so nothing from the damaged one was mixed
    // in.
    EXPECT_EQ(dictionaryWithContentsOfFile(appFile()), (ValueDictionary{{"fresh", 1}}));
}

TEST_F(UserDefaultsTest, ADamagedSettingsFileDoesNotStopTheApp) {
    platform::preferencesDirectory();
    // A binary file whose text contains a NUL. The loader has to treat it as damaged and go on
    // with empty values.
    ASSERT_TRUE(kelotest::fixtureData("hostile/nul-string.bplist").writeToFile(appFile(), true));
    auto d = NSUserDefaults::standardUserDefaults();
    EXPECT_TRUE(d->objectForKey("token").isNil());
    d->setObject("new", "token");
    ASSERT_TRUE(d->synchronize());
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(preferences(appId() + ".plist.corrupt")));
    relaunch();
    // Shows that the replacement file can be read after the old one was set aside, so the damage
    // does not return at the next start.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("token"), "new");
}

TEST_F(UserDefaultsTest, WritersOnSeveralThreadsLoseNothing) {
    auto d = NSUserDefaults::standardUserDefaults();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The four threads write 200 different keys into one domain, and each saves at i = 0, 10,
        // 20, 30 and 40 while the others go on changing it. A save that cleared the dirty mark
        // without holding the domain's mutex could lose a change made just then. The keys from 41
        // to 49 may still be pending at the end and are written by the relaunch.
        threads.emplace_back([d, t] {
            for (int i = 0; i < 50; ++i) {
                d->setInteger(i, "t" + std::to_string(t) + "_" + std::to_string(i));
                if (i % 10 == 0) d->synchronize();
            }
        });
    }
    // All writers must be finished before the relaunch, since a change made after it would go to
    // the forgotten domain.
    for (auto& th : threads) th.join();
    relaunch();
    auto again = NSUserDefaults::standardUserDefaults();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(again->integerForKey("t" + std::to_string(t) + "_" + std::to_string(i)), i);
}

using UserDefaultsTimingTest = kelotest::VirtualClockTest;

TEST_F(UserDefaultsTimingTest, ABurstOfChangesIsWrittenOnceShortlyAfter) {
    auto d = NSUserDefaults::standardUserDefaults();
    // Reads the file anew on each call; asking the instance would show changes that are only in
    // memory.
    auto stored = [&] { return dictionaryWithContentsOfFile(d->filePath()); };
    d->setInteger(1, "a");
    advance(0.3);
    d->setInteger(2, "b");
    // 0.3 s have passed since the first change, which is short of the half second, so there is no
    // file yet.
    EXPECT_FALSE(stored());
    advance(0.25);  // half a second after the first change
    ASSERT_TRUE(stored());
    // The clock stands at 0.55 s. A delay restarted by the second change would run until 0.8 s, so
    // finding both values here shows that it counts from the first.
    EXPECT_EQ(*stored(), (ValueDictionary{{"a", 1}, {"b", 2}}));

    // Set at 0.55 s, so the next write is due at 1.05 s. The file still has the old value at 0.95
    // s and the new one at 1.15 s, which shows that a later burst queues a write of its own.
    d->setInteger(3, "a");
    advance(0.4);
    EXPECT_EQ((*stored())["a"], Value(1));
    advance(0.2);
    EXPECT_EQ((*stored())["a"], Value(3));
}

}  // namespace
