// The main of every test program: GoogleTest with the problem watch (see ExpectProblem.h).

#include <gmock/gmock.h>

#include "platform/foundation/base/ProcessMemory.h"
#include "tests/support/ExpectProblem.h"

int main(int argc, char** argv) {
    platform::keepFreedMemory();
    ::testing::InitGoogleMock(&argc, argv);
    kelotest::installProblemWatch();
    return RUN_ALL_TESTS();
}
