#pragma once
// Problems the layer absorbs instead of failing (an unknown key, a value that fits no
// property, an operation a subclass should have overridden) are reported here, so that the
// logging facility can take them over in one place and tests can watch them.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Reports one absorbed problem. Without a handler it goes to stderr as one line.
void logProblem(std::string_view text);

// Replaces the handler (an empty function restores stderr). Returns the previous one.
using ProblemHandler = std::function<void(std::string_view)>;
ProblemHandler setProblemHandler(ProblemHandler handler);

// Sees every problem before the handler, whichever handler is installed: the test fixture
// watches here so that a test fails on a problem it did not expect. Returns the previous one.
ProblemHandler setProblemWatcher(ProblemHandler watcher);

}  // namespace platform
