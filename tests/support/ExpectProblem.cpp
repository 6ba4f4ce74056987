/*
 * Matches each problem text the platform reports against the expectations now alive, and fails the
 * running test when none takes it. One process-wide state behind one mutex holds the living
 * expectations and whether a test is running: the gtest listener flips the flag, expectations
 * enter and leave the list as they are built and destroyed, and the watcher walks it. Counts are
 * judged in the destructor, so an expectation has to outlive the work whose problems it waits for.
 */
#include "tests/support/ExpectProblem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "platform/foundation/base/Diagnostics.h"

namespace kelotest {
namespace {

// Problems may come from worker threads (URL loading, the stores' queues).
struct ProblemWatchState {
    std::mutex mutex;
    bool inTest = false;
    std::vector<ExpectProblem*> expectations;  // in the order declared
};

ProblemWatchState& problemWatch() {
    static ProblemWatchState state;
    return state;
}

void watchProblem(std::string_view text) {
    const std::string problem(text);
    {
        auto& watch = problemWatch();
        std::lock_guard lock(watch.mutex);
        // Problems logged between tests, such as during program start, are dropped because there
        // is no test to blame.
        if (!watch.inTest) return;
        // Newest first: with "" declared before "unknown key", the text "unknown key x" goes to
        // the second and leaves the count of the first alone.
        for (auto it = watch.expectations.rbegin(); it != watch.expectations.rend(); ++it) {
            if ((*it)->take(problem)) return;
        }
    }
    // Reported at the test that caused it rather than here.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ADD_FAILURE_AT(test ? test->file() : __FILE__, test ? test->line() : __LINE__)
        << "The platform logged a problem the test did not expect: \"" << problem
        << "\" (a test that means to cause it declares kelotest::ExpectProblem)";
}

class ProblemWatchListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::lock_guard lock(problemWatch().mutex);
        problemWatch().inTest = true;
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(problemWatch().mutex);
        problemWatch().inTest = false;
    }
};

}  // namespace

ExpectProblem::ExpectProblem(std::string text, int times, std::source_location where)
    : text_(std::move(text)), times_(times), where_(where) {
    std::lock_guard lock(problemWatch().mutex);
    problemWatch().expectations.push_back(this);
}

ExpectProblem::~ExpectProblem() {
    std::vector<std::string> seen;
    {
        auto& watch = problemWatch();
        std::lock_guard lock(watch.mutex);
        // Leaving the list and copying the texts share one lock, so a worker thread cannot add to
        // this object while its count is judged.
        std::erase(watch.expectations, this);
        seen = seen_;
    }
    const int count = static_cast<int>(seen.size());
    if (times_ == kAnyNumber || (times_ == kAtLeastOnce ? count > 0 : count == times_)) return;
    std::string list;
    for (const auto& p : seen) list += "\n  \"" + p + "\"";
    ADD_FAILURE_AT(where_.file_name(), static_cast<int>(where_.line()))
        << "Expected " << (times_ == kAtLeastOnce ? std::string("a problem") : std::to_string(times_) + " problem(s)")
        << " containing \"" << text_ << "\"; " << count << " logged" << list;
}

std::vector<std::string> ExpectProblem::seen() const {
    std::lock_guard lock(problemWatch().mutex);
    return seen_;
}

// Called with the watch's lock held.
bool ExpectProblem::take(const std::string& problem) {
    // An empty text_ is found at position 0 of any problem, so it matches everything.
    if (problem.find(text_) == std::string::npos) return false;
    seen_.push_back(problem);
    return true;
}

void installProblemWatch() {
    static std::once_flag once;
    // A repeated call must not append a second listener; gtest takes ownership of the one given
    // here.
    std::call_once(once, [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ProblemWatchListener);
        platform::setProblemWatcher(watchProblem);
    });
}

}  // namespace kelotest
