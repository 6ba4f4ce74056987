/*
 * Gathers device and app facts as the short texts the server expects, from the system, the main
 * bundle's Info.plist and the network manager. Nothing is cached here, so each call reads its
 * source again. A fact that can't be read mostly comes back as empty text, not as an error. The
 * model checks and the marketing name both rest on the machine string from getPlatform.
 */
#include "core/api/DeviceUtils.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/api/NetworkManager.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/services/device/SharedDeviceIdentifier.h"

namespace {

// The size is written out, so a new row needs a larger number or the table won't compile. Several
// codes may share a name, as iPad2,1 and iPad2,4 do, so a name can't be turned back into a code.
constexpr std::array<std::pair<std::string_view, std::string_view>, 41> kModelNames{{
    {"iPhone1,1", "iPhone 1G"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},
    {"iPhone3,3", "Verizon iPhone 4"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5 (GSM)"},
    {"iPhone5,2", "iPhone 5 (GSM+CDMA)"},
    {"iPhone5,3", "iPhone 5c (GSM)"},
    {"iPhone5,4", "iPhone 5c (GSM+CDMA)"},
    {"iPhone6,1", "iPhone 5s (GSM)"},
    {"iPhone6,2", "iPhone 5s (GSM+CDMA)"},
    {"iPhone7,1", "iPhone 6 Plus"},
    {"iPhone7,2", "iPhone 6"},
    {"iPhone8,1", "iPhone 6S"},
    {"iPhone8,2", "iPhone 6S Plus"},
    {"iPod1,1", "iPod Touch 1G"},
    {"iPod2,1", "iPod Touch 2G"},
    {"iPod3,1", "iPod Touch 3G"},
    {"iPod4,1", "iPod Touch 4G"},
    {"iPod5,1", "iPod Touch 5G"},
    {"iPad1,1", "iPad"},
    {"iPad2,1", "iPad 2 (WiFi)"},
    {"iPad2,2", "iPad 2 (GSM)"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,4", "iPad 2 (WiFi)"},
    {"iPad2,5", "iPad Mini (WiFi)"},
    {"iPad2,6", "iPad Mini (GSM)"},
    {"iPad2,7", "iPad Mini (GSM+CDMA)"},
    {"iPad3,1", "iPad 3 (WiFi)"},
    {"iPad3,2", "iPad 3 (GSM+CDMA)"},
    {"iPad3,3", "iPad 3 (GSM)"},
    {"iPad3,4", "iPad 4 (WiFi)"},
    {"iPad3,5", "iPad 4 (GSM)"},
    {"iPad3,6", "iPad 4 (GSM+CDMA)"},
    {"iPad4,1", "iPad Air (WiFi)"},
    {"iPad4,2", "iPad Air (Cellular)"},
    {"iPad4,4", "iPad mini 2G (WiFi)"},
    {"iPad4,5", "iPad mini 2G (Cellular)"},
    {"i386", "Simulator"},
    {"x86_64", "Simulator"},
}};

std::string deviceInfoString(const char* key) {
    // A missing key and a value that isn't a string both give empty text.
    const Value& value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value.string() ? *value.string() : std::string();
}

}  // namespace

std::string DeviceUtils::getPlatform() {
    std::size_t size = 0;
    // The first call passes no buffer and only learns the size, which includes the terminating
    // zero byte.
    if (sysctlbyname("hw.machine", nullptr, &size, nullptr, 0) != 0 || size == 0) return {};
    std::string buffer(size, '\0');
    if (sysctlbyname("hw.machine", buffer.data(), &size, nullptr, 0) != 0) return {};
    // Going through c_str() drops that zero byte. "iPhone7,2" arrives as 10 bytes, and a
    // 10-character string would equal none of the codes compared below.
    return std::string(buffer.c_str());
}

// Both are read for every request's client information: plain concatenation, not a format.
std::string DeviceUtils::getOsInfo() {
    return platform::device::systemName() + "_" + platform::device::systemVersion() + ";v" +
           deviceInfoString("CFBundleVersion");
}

std::string DeviceUtils::getScreen() {
    // Height comes first. The casts cut off any fraction, where to_string on a floating-point
    // value would print "667.000000".
    return std::to_string(static_cast<int>(platform::device::screenHeight())) + "*" +
           std::to_string(static_cast<int>(platform::device::screenWidth()));
}

std::string DeviceUtils::getNetStatus() {
    switch (NetworkManager::sharedManager()->checkNowNetWorkStatus()) {
        case NetworkManager::StatusWiFi: return "wifi";
        // The network manager reports any mobile network as one status; the server's words for
        // one are "3g" and "2g", and it is told "3g".
        case NetworkManager::StatusWWAN:
        // StatusWWAN falls through to here. The named statuses must keep values other than 2 and
        // 3, since duplicate case labels don't compile.
        case 2: return "3g";
        case 3: return "2g";
        default: return "";
    }
}

std::string DeviceUtils::getBundleId() {
    return deviceInfoString("CFBundleIdentifier");
}

std::string DeviceUtils::getOpenUDID() {
    return SharedDeviceIdentifier::value();
}

std::string DeviceUtils::getModel() {
    return platform::device::model();
}

std::string DeviceUtils::platformString() {
    return platformString(getPlatform());
}

std::string DeviceUtils::platformString(const std::string& machine) {
    // The match is exact and case-sensitive: "iPhone8,1" gives "iPhone 6S", while a code without a
    // row, such as "iPhone9,1", is returned as it came.
    for (const auto& [code, name] : kModelNames) {
        if (machine == code) return std::string(name);
    }
    return machine;
}

bool DeviceUtils::isIPhone6() {
    // The larger phone has the lower number: 7,2 is the iPhone 6 and 7,1 the iPhone 6 Plus. On a
    // simulator, "x86_64" matches none of these checks.
    return getPlatform() == "iPhone7,2";
}

bool DeviceUtils::isIPhone6Plus() {
    return getPlatform() == "iPhone7,1";
}

bool DeviceUtils::isIPhone6S() {
    return getPlatform() == "iPhone8,1";
}

bool DeviceUtils::isIphone4Or4s() {
    std::string machine = getPlatform();
    // 3,1 and 3,3 are both iPhone 4 models; 4,1 is the 4S.
    return machine == "iPhone3,1" || machine == "iPhone3,3" || machine == "iPhone4,1";
}
