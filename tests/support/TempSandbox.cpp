/*
 * Redirects the process-wide platform settings to folders under a temporary root and puts the
 * saved settings back on destruction.
 */
#include "tests/support/TempSandbox.h"

#include <filesystem>
#include <fstream>

#include "platform/foundation/storage/NSUserDefaults.h"

namespace kelotest {

// saved_ is copied in the initializer list, before the body overwrites the three roots.
TempSandbox::TempSandbox()
    : sandboxRoot_(dir_.file("sandbox")),
      deviceAreaRoot_(dir_.file("device")),
      resourcesRoot_(dir_.file("resources")),
      saved_(platform::settings()) {
    std::filesystem::create_directories(resourcesRoot_);
    platform::resetUserDefaults();
    auto& s = platform::settings();
    s.sandboxRoot = sandboxRoot_;
    s.deviceAreaRoot = deviceAreaRoot_;
    s.resourcesRoot = resourcesRoot_;
}

TempSandbox::~TempSandbox() {
    // Runs while the settings still name the temporary folders; after the restore it would act on
    // the previous ones.
    platform::resetUserDefaults();
    platform::settings() = saved_;
}

void TempSandbox::writeResource(const std::string& relativePath, const std::string& contents) const {
    std::filesystem::path path = std::filesystem::path(resourcesRoot_) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

void TempSandbox::relaunch() const {
    platform::resetUserDefaults();
}

}  // namespace kelotest
