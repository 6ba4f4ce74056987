/*
 * Builds an output path and creates its folder; an empty environment variable counts as unset.
 */
#include "tests/support/TestOutput.h"

#include <cstdlib>
#include <filesystem>

namespace kelotest {

std::string testOutputPath(const std::string& area, const std::string& file) {
    const char* env = std::getenv("KELO_TEST_OUTPUT");
    std::filesystem::path folder = env && *env ? std::filesystem::path(env) : std::filesystem::path("test-output");
    folder /= area;
    // With an error code, a failed creation doesn't throw and the path is still returned.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return (folder / file).string();
}

}  // namespace kelotest
