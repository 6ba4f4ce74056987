#pragma once
// Small files the tests read: tests/fixtures/ of the source tree.

#include <string>

#include "platform/foundation/values/NSData.h"

namespace kelotest {

// The absolute path of tests/fixtures/<relative>.
std::string fixturePath(const std::string& relative);
// Its bytes; an empty NSData (and a test failure) when it cannot be read.
NSData fixtureData(const std::string& relative);

}  // namespace kelotest
