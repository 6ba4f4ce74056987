/*
 * Answers questions about the device from the platform settings, and keeps a vendor identifier and
 * the proximity state. The settings are read at each call, so a change shows at once. The
 * identifier is looked up in memory, then in a file in the device area, and is made anew if
 * neither has it.
 */
#include "platform/uikit/view/UIDevice.h"

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/Sandbox.h"

namespace {
constexpr const char kVendorFile[] = "identifierForVendor";
}

std::shared_ptr<UIDevice> UIDevice::currentDevice() { return platform::Singleton<UIDevice>::shared(); }

std::string UIDevice::name() const { return platform::settings().deviceName; }

std::string UIDevice::model() const {
    return platform::settings().isSimulator ? "iPhone Simulator" : platform::settings().deviceModel;
}

std::string UIDevice::systemName() const { return platform::settings().systemName; }
std::string UIDevice::systemVersion() const { return platform::settings().systemVersion; }

std::shared_ptr<NSUUID> UIDevice::identifierForVendor() {
    if (vendorId_) return vendorId_;
    const std::string folder = platform::deviceAreaDirectory();
    // Without a device area the path stays empty, and the identifier lasts no longer than this
    // object.
    const std::string path = folder.empty() ? std::string() : folder + "/" + kVendorFile;
    if (!path.empty()) {
        if (auto data = platform::readFile(path)) {
            const std::string text(reinterpret_cast<const char*>(data->bytes()), data->length());
            // Text that does not parse falls through, and a new identifier is written over it.
            if (auto id = NSUUID::initWithUUIDString(text)) return vendorId_ = id;
        }
    }
    vendorId_ = NSUUID::UUID();
    if (!path.empty()) {
        const std::string text = vendorId_->UUIDString();
        platform::writeFileFlushingLater(path, text.data(), text.size());
    }
    return vendorId_;
}

void UIDevice::setProximityMonitoringEnabled(bool on) {
    proximityMonitoring_ = on;
    // Switching off clears the state without posting a notification.
    if (!on) proximityState_ = false;
}

void UIDevice::simulateProximity(bool near) {
    if (!proximityMonitoring_ || proximityState_ == near) return;
    // Stored before the post, so an observer that reads proximityState() sees the new value.
    proximityState_ = near;
    NSNotificationCenter::defaultCenter()->postNotificationName(UIDeviceProximityStateDidChangeNotification, self(),
                                                                ValueDictionary());
}
