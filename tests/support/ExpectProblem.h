#pragma once
// A problem the platform absorbs (platform::logProblem: an invalid update, an unknown key, an
// unregistered identifier...) fails the test that caused it, unless the test declared that it
// means to cause it. The main of every test program installs the watch.
//
//     kelotest::ExpectProblem invalid("Invalid table update");  // at least once while it lives
//     kelotest::ExpectProblem twice("unknown key", 2);          // exactly twice
//     kelotest::ExpectProblem all("", kelotest::ExpectProblem::kAnyNumber);  // a capture whose
//                                                                 // test checks the lines itself
//
// A problem goes to the latest declared expectation whose text it contains. When an
// expectation ends, it fails the test unless its count was met.

#include <source_location>
#include <string>
#include <vector>

namespace kelotest {

class ExpectProblem {
public:
    static constexpr int kAtLeastOnce = -1;
    static constexpr int kAnyNumber = -2;

    explicit ExpectProblem(std::string text, int times = kAtLeastOnce,
                           std::source_location where = std::source_location::current());
    ~ExpectProblem();
    ExpectProblem(const ExpectProblem&) = delete;
    ExpectProblem& operator=(const ExpectProblem&) = delete;

    // The problems it took so far, oldest first.
    std::vector<std::string> seen() const;

    // For the watch: takes the problem when it matches.
    bool take(const std::string& problem);

private:
    std::string text_;
    int times_;
    std::source_location where_;
    std::vector<std::string> seen_;
};

// Fails each test on the problems it did not expect (the shared main installs it once).
void installProblemWatch();

}  // namespace kelotest
