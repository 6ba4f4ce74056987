/*
 * Keeps one mutex-guarded record of simulated camera state and gives tests and driver commands a
 * small set of functions to change and read it. The setters script what happens next; the two take
 * functions consume that script, one failure or one capture answer at a time. Driver commands
 * parse text and then go through the same public functions, so they follow the same rules as
 * direct calls. Each function locks on its own, so two calls in a row are not one atomic step.
 */
#include "platform/services/media/CameraStandIn.h"

#include <charconv>
#include <mutex>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"

namespace {

struct CameraHardware : NSObject {
    std::mutex mutex;
    platform::camera::Devices devices = platform::camera::Devices::Both;
    bool access = true;
    // Input failures still to be handed out; the setter clamps it so it never goes below zero.
    int failures = 0;
    std::optional<NSData> backStill;
    std::optional<NSData> frontStill;
    // Three states: outer empty means nothing is scripted, outer set with an empty inner means the
    // next capture yields nothing, and both set means these bytes are the next still.
    std::optional<std::optional<NSData>> next;
    int captures = 0;

    // The settings are read once, here, so changing a path later does not reach an instance that
    // already exists.
    CameraHardware() {
        if (!platform::settings().backCameraImage.empty()) {
            backStill = NSData::dataWithContentsOfFile(platform::settings().backCameraImage);
        }
        if (!platform::settings().frontCameraImage.empty()) {
            frontStill = NSData::dataWithContentsOfFile(platform::settings().frontCameraImage);
        }
    }
};

std::shared_ptr<CameraHardware> cameraHardware() { return platform::Singleton<CameraHardware>::shared(); }

void registerCameraDriverHooks() {
    platform::registerDriverCommand("camera.devices", "camera.devices none|back|front|both",
                                    [](const std::vector<std::string>& args) {
                                        using platform::camera::Devices;
                                        // A wrong number of arguments becomes an empty name, which
                                        // matches no branch and ends in the usage error.
                                        const std::string which = args.size() == 1 ? args[0] : "";
                                        if (which == "none") platform::camera::setDevices(Devices::None);
                                        else if (which == "back") platform::camera::setDevices(Devices::Back);
                                        else if (which == "front") platform::camera::setDevices(Devices::Front);
                                        else if (which == "both") platform::camera::setDevices(Devices::Both);
                                        else return platform::DriverCommandResult::failed("camera.devices expects none, back, front or both");
                                        return platform::DriverCommandResult::done();
                                    });
    platform::registerDriverCommand("camera.input", "camera.input fail [N]|denied|granted",
                                    [](const std::vector<std::string>& args) {
                                        const std::string what = args.empty() ? "" : args[0];
                                        if (what == "denied" && args.size() == 1) {
                                            platform::camera::setAccessGranted(false);
                                        } else if (what == "granted" && args.size() == 1) {
                                            platform::camera::setAccessGranted(true);
                                        } else if (what == "fail" && args.size() <= 2) {
                                            int count = 1;
                                            if (args.size() == 2) {
                                                // from_chars stops at the first character that is
                                                // not a digit, so the end check rejects "2x", the
                                                // error code rejects text or overflow, and the last
                                                // test rejects 0. "3" passes as 3.
                                                auto [end, ec] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), count);
                                                if (ec != std::errc() || end != args[1].data() + args[1].size() || count < 1) {
                                                    return platform::DriverCommandResult::failed("camera.input fail expects a count of 1 or more");
                                                }
                                            }
                                            platform::camera::failNextInputCreations(count);
                                        } else {
                                            return platform::DriverCommandResult::failed("camera.input expects fail [N], denied or granted");
                                        }
                                        return platform::DriverCommandResult::done();
                                    });
    platform::registerDriverCommand("camera.capture", "camera.capture FILE|none", [](const std::vector<std::string>& args) {
        if (args.size() != 1) return platform::DriverCommandResult::failed("camera.capture expects FILE or none");
        if (args[0] == "none") {
            platform::camera::setNextCapture(std::nullopt);
            return platform::DriverCommandResult::done();
        }
        // The file is read before anything is stored, so an unreadable path leaves an earlier
        // scripted capture in place.
        auto data = NSData::dataWithContentsOfFile(args[0]);
        if (!data) return platform::DriverCommandResult::failed("camera.capture: cannot read " + args[0]);
        platform::camera::setNextCapture(std::move(data));
        return platform::DriverCommandResult::done();
    });
}

// The constant exists for its initializer, which registers the boot hook during static
// initialization.
[[maybe_unused]] const bool kCameraStandInHooked =
    platform::registerBootHook("CameraStandIn.driverHooks", 0, registerCameraDriverHooks);

}  // namespace

namespace platform::camera {

void setDevices(Devices devices) {
    // The shared pointer is declared before the lock, here and in the functions below, so the
    // mutex is released before the reference that keeps it alive.
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    hw->devices = devices;
}

Devices devices() {
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    return hw->devices;
}

void setAccessGranted(bool granted) {
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    hw->access = granted;
}

bool accessGranted() {
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    return hw->access;
}

void failNextInputCreations(int count) {
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    // Replaces the remaining count instead of adding to it; 0 or a negative number cancels pending
    // failures.
    hw->failures = count < 0 ? 0 : count;
}

bool takeInputFailure() {
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    if (hw->failures <= 0) return false;
    --hw->failures;
    return true;
}

void setStillImageFile(long position, const std::string& jpegPath) {
    // The file is loaded before the lock is taken. An empty path clears the still, and any
    // position other than 2 means the back camera.
    auto data = jpegPath.empty() ? std::nullopt : NSData::dataWithContentsOfFile(jpegPath);
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    (position == 2 ? hw->frontStill : hw->backStill) = std::move(data);
}

std::optional<NSData> stillImageData(long position) {
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    return position == 2 ? hw->frontStill : hw->backStill;
}

void setNextCapture(std::optional<NSData> jpeg) {
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    // Assigning an empty jpeg still sets the outer optional, which keeps "answer with nothing"
    // distinct from "not scripted".
    hw->next = std::move(jpeg);
}

std::optional<std::optional<NSData>> takeNextCapture() {
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    // Counts every call, whether or not an answer was scripted.
    ++hw->captures;
    // Hands over the answer and clears the outer optional in one step under the lock, so each
    // scripted answer is used once.
    return std::exchange(hw->next, std::nullopt);
}

int captureCount() {
    auto hw = cameraHardware();
    std::lock_guard lock(hw->mutex);
    return hw->captures;
}

}  // namespace platform::camera
