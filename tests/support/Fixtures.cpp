/*
 * Finds fixture files under the source tree and reads them, turning an unreadable file into a test
 * failure plus empty data.
 */
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelotest {

std::string fixturePath(const std::string& relative) {
    const char* source = std::getenv("KELO_SOURCE_DIR");
    // An empty KELO_SOURCE_DIR counts as unset, which leaves the compiled-in directory.
    return std::string(source && *source ? source : KELO_TEST_SOURCE_DIR) + "/tests/fixtures/" + relative;
}

NSData fixtureData(const std::string& relative) {
    auto data = NSData::dataWithContentsOfFile(fixturePath(relative));
    if (!data) ADD_FAILURE() << "no fixture " << fixturePath(relative);
    return data ? *data : NSData();
}

}  // namespace kelotest
