// Absorbed problems: the handler and the watcher, and the test programs' watch built on them
// (a problem fails the test that did not declare it).

#include "platform/foundation/base/Diagnostics.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/ExpectProblem.h"

namespace {

TEST(Diagnostics, TheWatcherSeesEveryProblemWhateverHandlerIsInstalled) {
    std::vector<std::string> handled;
    auto previousHandler = platform::setProblemHandler([&](std::string_view text) { handled.emplace_back(text); });
    // The count of 1 shows that the watcher saw the problem exactly once, although a custom
    // handler took it.
    kelotest::ExpectProblem declared("disk full", 1);
    platform::logProblem("disk full");
    // The handler refers to the local vector, so it must be uninstalled before the test returns.
    platform::setProblemHandler(previousHandler);
    EXPECT_EQ(handled, std::vector<std::string>{"disk full"});
    EXPECT_EQ(declared.seen(), std::vector<std::string>{"disk full"});
}

TEST(ProblemWatch, AProblemNobodyExpectedFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(platform::logProblem("an unknown key"), "did not expect: \"an unknown key\"");
    // From another thread as well (URL loading, the stores' queues).
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([] { platform::logProblem("from a worker"); }).join(),
                                           "from a worker");
    // A declaration takes only what contains its text.
    kelotest::ExpectProblem declared("unknown key");
    // This text contains "unknown" but not "unknown key", so the declaration leaves it alone and
    // it fails like an undeclared problem.
    EXPECT_NONFATAL_FAILURE(platform::logProblem("an unknown cell identifier"), "an unknown cell identifier");
    platform::logProblem("another unknown key");
}

TEST(ProblemWatch, AnExpectationFailsWhenItsCountIsNotMet) {
    struct Case {
        int times;
        int logged;
        bool fails;
    };
    // A plain number is exact: 2 fails with one logged and also with three, and 0 fails at the
    // first. At-least-once fails on none but accepts three, and any-number accepts both none and
    // four.
    const Case cases[] = {
        {kelotest::ExpectProblem::kAtLeastOnce, 0, true},  {kelotest::ExpectProblem::kAtLeastOnce, 3, false},
        {2, 1, true},  {2, 2, false}, {2, 3, true}, {0, 0, false}, {0, 1, true},
        {kelotest::ExpectProblem::kAnyNumber, 0, false}, {kelotest::ExpectProblem::kAnyNumber, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.times) + " expected, " + std::to_string(c.logged) + " logged");
        // The declaration lives only as long as this call, so a count that was not reached is
        // reported before run() returns, where the macro below can catch it.
        auto run = [&] {
            kelotest::ExpectProblem declared("stale row", c.times);
            for (int i = 0; i < c.logged; ++i) platform::logProblem("a stale row");
        };
        if (c.fails) {
            EXPECT_NONFATAL_FAILURE(run(), "containing \"stale row\"");
        } else {
            run();
        }
    }
}

TEST(ProblemWatch, TheLatestDeclarationTakesAProblemFirst) {
    kelotest::ExpectProblem outer("layout:");
    {
        // Both declarations match the message, so the count of 1 shows that the inner one took it.
        kelotest::ExpectProblem inner("layout: unable to satisfy", 1);
        platform::logProblem("layout: unable to satisfy the constraints");
        EXPECT_EQ(inner.seen().size(), 1u);
    }
    // With the inner declaration gone, the same message falls to the outer one. Its count of 1
    // also proves that the first message was not shared.
    platform::logProblem("layout: unable to satisfy the constraints");
    EXPECT_EQ(outer.seen().size(), 1u);
}

}  // namespace
