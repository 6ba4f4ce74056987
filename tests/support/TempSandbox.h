#pragma once
// A fresh sandbox, device area and (empty) bundle folder for one test: the platform
// settings point at them while the object lives and are restored afterwards. User defaults
// are forgotten on both ends, as after a reinstall.

#include <string>

#include "platform/foundation/base/PlatformSettings.h"
#include "tests/support/Sandbox.h"

namespace kelotest {

class TempSandbox {
public:
    TempSandbox();
    ~TempSandbox();
    TempSandbox(const TempSandbox&) = delete;
    TempSandbox& operator=(const TempSandbox&) = delete;

    const std::string& sandbox() const { return sandboxRoot_; }
    const std::string& deviceArea() const { return deviceAreaRoot_; }
    const std::string& resources() const { return resourcesRoot_; }
    // A path under the temporary root, outside the three folders.
    std::string scratch(const std::string& name) const { return dir_.file(name); }

    // Writes a file below the resources folder (folders made as needed).
    void writeResource(const std::string& relativePath, const std::string& contents) const;
    // What a relaunch does: pending defaults are written and everything in memory forgotten.
    void relaunch() const;

private:
    TempDir dir_;
    std::string sandboxRoot_;
    std::string deviceAreaRoot_;
    std::string resourcesRoot_;
    platform::PlatformSettings saved_;
};

}  // namespace kelotest
