#pragma once
// The base of every test that touches the platform: each test gets default settings, a
// fresh sandbox and device area in a temporary folder, the repository's resources, and the
// boot hooks run; afterwards every singleton is forgotten and the settings are reset.
//
// Fixtures with more to prepare (a virtual clock, a scripted HTTP peer) derive from
// PlatformTest; what the boot hooks rely on (the clock) they install before calling its SetUp,
// and they undo it after its TearDown. PlatformEnvironment does the same work for code that
// cannot derive (a parameterised mix-in, a benchmark).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

namespace kelotest {

class PlatformEnvironment {
public:
    PlatformEnvironment();
    ~PlatformEnvironment();
    PlatformEnvironment(const PlatformEnvironment&) = delete;
    PlatformEnvironment& operator=(const PlatformEnvironment&) = delete;

    // The temporary folder holding sandbox/ and device/.
    const std::string& dataRoot() const { return dir_.path(); }
    std::string sandboxPath(const std::string& relative = {}) const;
    std::string devicePath(const std::string& relative = {}) const;
    // A file of the repository's resources/ folder.
    static std::string resourcePath(const std::string& relative = {});

private:
    TempDir dir_;
};

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& dataRoot() const { return env_->dataRoot(); }
    std::string sandboxPath(const std::string& relative = {}) const { return env_->sandboxPath(relative); }
    std::string devicePath(const std::string& relative = {}) const { return env_->devicePath(relative); }
    static std::string resourcePath(const std::string& relative = {}) {
        return PlatformEnvironment::resourcePath(relative);
    }
    // A file of the repository's tests/fixtures/ folder ("media/voice.wav").
    static std::string fixturePath(const std::string& relative) { return ::kelotest::fixturePath(relative); }

private:
    std::unique_ptr<PlatformEnvironment> env_;
};

}  // namespace kelotest
