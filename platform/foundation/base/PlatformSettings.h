#pragma once
// Everything about the device and the run that the platform layer must not guess: the device
// profile, the screen, the time zone and locale, the folders of the run, the network mode.
// The app fills it from its command line; tests change it per case (see the test fixtures),
// so one test can switch the OS version, the screen size or the in-call status bar.

#include <cstdint>
#include <string>

namespace platform {

enum class NetworkMode {
    Real,      // libcurl to whatever host the request names
    Scripted,  // requests are answered by the registered scripted transport
};

struct PlatformSettings {
    // Device profile.
    std::string deviceMachine = "iPhone7,2";  // hw.machine
    std::string deviceModel = "iPhone";
    std::string deviceName = "iPhone";
    std::string systemName = "iPhone OS";
    std::string systemVersion = "9.1";
    bool isSimulator = false;
    // iOS 9.1's value; tests lower it to <= 1047.25 for the iOS 7 branches.
    double foundationVersionNumber = 1241.14;

    // Screen in points.
    double screenWidth = 375;
    double screenHeight = 667;
    double screenScale = 2;
    double statusBarHeight = 20;  // 40 with the in-call bar
    double keyboardHeight = 216;

    std::string timeZoneName = "Asia/Shanghai";
    std::string localeIdentifier = "zh_CN";

    // Folders. The sandbox holds Documents/, Library/ and tmp/ and is wiped on a reinstall;
    // the device area (keychain, named pasteboards, vendor id) survives that.
    std::string sandboxRoot;
    std::string deviceAreaRoot;
    std::string resourcesRoot;    // the bundle: Info.plist, images, strings, fonts.conf
    std::string fontConfigFile;   // empty: <resourcesRoot>/fonts.conf

    NetworkMode networkMode = NetworkMode::Real;
    std::uint64_t randomSeed = 0;  // 0: seeded from the OS
};

// The settings in force. Change them before the objects that read them are made.
PlatformSettings& settings();
// Back to the defaults above (folders are then empty until set).
void resetSettings();

}  // namespace platform
