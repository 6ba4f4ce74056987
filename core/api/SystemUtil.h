#pragma once
// Whether the device is connected, and a few facts about the build and the screen.

#include <string>

class SystemUtil {
public:
    // The all-zero IPv4 address's flags can be read, Reachable is set, ConnectionRequired not.
    static bool connectedToNetwork();
    static std::string getAppBuildNo();
    static std::string getCurrentVersion();
    static bool isSimulator();
    static double getScreenWidth();
    static double getScreenHeight();
    // "<month day year> <hh:mm:ss>" of the build.
    static std::string getBuildTime();
};
