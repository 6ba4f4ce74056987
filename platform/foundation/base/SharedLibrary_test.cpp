/*
 * Exercises lazy opening against the system maths library and a library name that does not exist,
 * covering successful lookups, failure texts and concurrent first use.
 */
#include "platform/foundation/base/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

TEST(SharedLibrary, FindsFunctionsOfALibraryOpenedOnFirstUse) {
    platform::SharedLibrary math("libm.so.6");
    auto cosine = math.function<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(math.available());
    EXPECT_EQ(math.error(), "");
}

TEST(SharedLibrary, MissingLibrariesAndSymbolsAreNullWithAReason) {
    platform::SharedLibrary missing("libkelo-no-such-library.so.9");
    EXPECT_EQ(missing.symbol("anything"), nullptr);
    EXPECT_FALSE(missing.available());
    EXPECT_NE(missing.error().find("libkelo-no-such-library.so.9"), std::string::npos);

    platform::SharedLibrary math("libm.so.6");
    // The library itself opens, so the error names the missing symbol rather than a failed open.
    EXPECT_EQ(math.symbol("kelo_no_such_symbol"), nullptr);
    EXPECT_EQ(math.error(), "libm.so.6 has no kelo_no_such_symbol");
}

TEST(SharedLibrary, OpensOnceWhenAskedFromSeveralThreads) {
    platform::SharedLibrary math("libm.so.6");
    std::vector<std::thread> threads;
    std::vector<void*> found(8);
    // Each thread writes only its own element of a vector sized beforehand, so the results need no
    // lock.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { found[i] = math.symbol("sin"); });
    for (auto& t : threads) t.join();
    for (void* f : found) EXPECT_EQ(f, found[0]);
    EXPECT_NE(found[0], nullptr);
}
