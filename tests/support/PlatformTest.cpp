#include "tests/support/PlatformTest.h"

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "tests/support/VirtualClockTest.h"

namespace kelotest {
namespace {

std::string joined(const std::string& root, const std::string& relative) {
    return relative.empty() ? root : root + "/" + relative;
}

}  // namespace

PlatformEnvironment::PlatformEnvironment() {
    platform::resetAllSingletons();
    platform::resetSettings();
    platform::PlatformSettings& s = platform::settings();
    s.dataRoot = dir_.path();
    s.sandboxRoot = dir_.file("sandbox");
    s.deviceAreaRoot = dir_.file("device");
    s.resourcesRoot = resourcePath();
    s.randomSeed = 1;  // determinism: the same "random" choices in every run
    // The media stand-ins show the repository's fixtures (the microphone stays silent unless a
    // test gives it something to hear).
    s.photoLibraryFolder = fixturePath("media/library");
    s.backCameraImage = fixturePath("media/camera_back.jpg");
    s.frontCameraImage = fixturePath("media/camera_front.jpg");
    std::filesystem::create_directories(s.sandboxRoot);
    std::filesystem::create_directories(s.deviceAreaRoot);
    platform::runBootHooks();
}

PlatformEnvironment::~PlatformEnvironment() {
    platform::resetAllSingletons();
    platform::resetSettings();
}

std::string PlatformEnvironment::sandboxPath(const std::string& relative) const {
    return joined(dir_.file("sandbox"), relative);
}

std::string PlatformEnvironment::devicePath(const std::string& relative) const {
    return joined(dir_.file("device"), relative);
}

std::string PlatformEnvironment::resourcePath(const std::string& relative) {
    // ctest sets KELO_RESOURCES; a test run by hand falls back to the source tree.
    const char* env = std::getenv("KELO_RESOURCES");
    std::string root = env && *env ? env : KELO_TEST_RESOURCES;
    return joined(root, relative);
}

void PlatformTest::SetUp() {
    startTestWaits();
    env_ = std::make_unique<PlatformEnvironment>();
}

void PlatformTest::TearDown() {
    env_.reset();
}

}  // namespace kelotest
