/*
 * Covers what tests rely on to start clean: singletons and once-flags that can be reset, named
 * hooks that run in order, and the environment fixture that restores settings and removes its
 * files. The singleton tests reset at their start and end, because shared instances would
 * otherwise carry over between tests in one process.
 */
#include "platform/foundation/base/Singleton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "tests/support/PlatformTest.h"

namespace {

class SingleCounter : public NSObject {
public:
    int count = 0;
};

class SingleManager : public NSObject {
public:
    static std::shared_ptr<SingleManager> sharedManager() {
        return platform::Singleton<SingleManager>::shared([] { return std::shared_ptr<SingleManager>(new SingleManager()); });
    }
    // On release it reports to another singleton, which must not deadlock a reset.
    ~SingleManager() override { platform::Singleton<SingleCounter>::shared()->count += 100; }

private:
    SingleManager() = default;
};

TEST(Singleton, ResetGivesFreshInstancesAndLeavesHeldOnesAlive) {
    platform::resetAllSingletons();
    auto first = platform::Singleton<SingleCounter>::shared();
    first->count = 5;
    // Compares pointers, so this shows the same instance is returned, not an equal one.
    EXPECT_EQ(platform::Singleton<SingleCounter>::shared(), first);
    EXPECT_TRUE(platform::Singleton<SingleCounter>::exists());
    platform::resetAllSingletons();
    EXPECT_FALSE(platform::Singleton<SingleCounter>::exists());
    auto second = platform::Singleton<SingleCounter>::shared();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->count, 0);
    // The reset dropped only the shared reference; first still owns its object, count included.
    EXPECT_EQ(first->count, 5);
    platform::resetAllSingletons();
}

TEST(Singleton, AReleasedSingletonMayUseAnotherDuringReset) {
    platform::resetAllSingletons();
    auto manager = SingleManager::sharedManager();
    EXPECT_EQ(SingleManager::sharedManager(), manager);
    // Gives up the test's own reference, so the reset below releases the last one and runs the
    // destructor.
    manager.reset();
    platform::resetAllSingletons();  // releases the manager, which makes a counter
    ASSERT_TRUE(platform::Singleton<SingleCounter>::exists());
    // The destructor made a new counter starting at 0 and added 100 to it.
    EXPECT_EQ(platform::Singleton<SingleCounter>::shared()->count, 100);
    platform::resetAllSingletons();  // and that counter is forgotten by the next reset
    EXPECT_FALSE(platform::Singleton<SingleCounter>::exists());
}

TEST(Singleton, TestsCanInstallAStandIn) {
    platform::resetAllSingletons();
    auto standIn = alloc<SingleCounter>();
    platform::Singleton<SingleCounter>::set(standIn);
    EXPECT_EQ(platform::Singleton<SingleCounter>::shared(), standIn);
    platform::resetAllSingletons();
    EXPECT_FALSE(platform::Singleton<SingleCounter>::exists());
}

TEST(OnceFlag, RunsOnceUntilReset) {
    static platform::OnceFlag once;
    int runs = 0;
    for (int i = 0; i < 3; ++i) once.call([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    // The flag stored the generation it ran in; the reset moves on by one, so the next call runs
    // and the one after it is skipped.
    platform::resetAllSingletons();
    once.call([&] { ++runs; });
    once.call([&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST(BootHooks, RunInOrderAndReplaceByName) {
    std::vector<std::string> ran;
    // Declared after ran, so it is destroyed first: the hooks hold a reference to ran and must be
    // gone before it is.
    struct Unregister {
        ~Unregister() {
            for (auto name : {"test.late", "test.early", "test.middle", "test.middle2"}) platform::bootHooks().remove(name);
        }
    } unregister;
    platform::registerBootHook("test.late", 10, [&] { ran.push_back("late"); });
    platform::registerBootHook("test.early", -10, [&] { ran.push_back("early"); });
    platform::registerBootHook("test.middle", 0, [&] { ran.push_back("middle"); });
    platform::registerBootHook("test.middle2", 0, [&] { ran.push_back("middle2"); });
    // The same name replaces the earlier hook, so "early" never appears in the result.
    platform::registerBootHook("test.early", -10, [&] { ran.push_back("early again"); });
    platform::runBootHooks();
    // Lower numbers run first (-10, 0, 10), and the two hooks at 0 keep the order they were
    // registered in.
    EXPECT_EQ(ran, (std::vector<std::string>{"early again", "middle", "middle2", "late"}));
    EXPECT_TRUE(platform::bootHooks().remove("test.late"));
    ran.clear();
    platform::runBootHooks();
    EXPECT_EQ(ran, (std::vector<std::string>{"early again", "middle", "middle2"}));
}

TEST(HookList, AHookMayRemoveItselfWhileRunning) {
    platform::HookList<int&> hooks;
    hooks.add("once", 0, [&](int& n) {
        n += 1;
        // Removes the hook while its own call is still running; the list must cope with that and
        // still reach "always".
        hooks.remove("once");
    });
    hooks.add("always", 1, [](int& n) { n += 10; });
    int n = 0;
    hooks.run(n);
    hooks.run(n);
    // The first run adds 1 and 10, the second only 10: 11 + 10 = 21.
    EXPECT_EQ(n, 21);
    EXPECT_EQ(hooks.names(), std::vector<std::string>{"always"});
}

TEST(PlatformTestFixture, EachTestStartsFreshAndCleansUp) {
    // Copied out of the inner scope, because the path is checked after the environment has been
    // destroyed.
    std::string dataRoot;
    {
        kelotest::PlatformEnvironment env;
        dataRoot = env.dataRoot();
        const platform::PlatformSettings& s = platform::settings();
        EXPECT_EQ(s.sandboxRoot, env.sandboxPath());
        EXPECT_EQ(s.deviceAreaRoot, env.devicePath());
        EXPECT_TRUE(std::filesystem::is_directory(s.sandboxRoot));
        EXPECT_TRUE(std::filesystem::is_directory(s.deviceAreaRoot));
        EXPECT_TRUE(std::filesystem::exists(env.resourcePath("Info.plist")));
        // Changes a setting and makes a singleton, so the checks after the scope can show that
        // both were undone.
        platform::settings().screenWidth = 320;
        platform::Singleton<SingleCounter>::shared()->count = 1;
    }
    EXPECT_FALSE(std::filesystem::exists(dataRoot));
    EXPECT_EQ(platform::settings().screenWidth, 375);
    EXPECT_FALSE(platform::Singleton<SingleCounter>::exists());
}

}  // namespace
