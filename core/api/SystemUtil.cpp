/*
 * Answers questions about the app, the device and the network from the bundle, the device layer
 * and reachability, keeping no state.
 */
#include "core/api/SystemUtil.h"

#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/services/device/Reachability.h"

namespace {

// A missing entry and one that is not a text both give an empty string.
std::string systemInfoString(const char* key) {
    const Value& value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value.string() ? *value.string() : std::string();
}

}  // namespace

// Asks about the network in general, not the API server; unreadable flags count as not connected.
bool SystemUtil::connectedToNetwork() {
    auto monitor = Reachability::reachabilityWithAddress("0.0.0.0");
    SCNetworkReachabilityFlags flags = 0;
    if (!monitor->getFlags(flags)) return false;
    return (flags & kSCNetworkReachabilityFlagsReachable) && !(flags & kSCNetworkReachabilityFlagsConnectionRequired);
}

std::string SystemUtil::getAppBuildNo() {
    return systemInfoString("CFBundleVersion");
}

std::string SystemUtil::getCurrentVersion() {
    return systemInfoString("CFBundleShortVersionString");
}

bool SystemUtil::isSimulator() {
    std::string model = platform::device::model();
    return model == "iPad Simulator" || model == "iPhone Simulator";
}

double SystemUtil::getScreenWidth() {
    return platform::device::screenWidth();
}

double SystemUtil::getScreenHeight() {
    return platform::device::screenHeight();
}

// The time this source file was compiled; a build that does not recompile it keeps the old value.
std::string SystemUtil::getBuildTime() {
    return NSString::stringWithFormat("%@ %@", __DATE__, __TIME__);
}
