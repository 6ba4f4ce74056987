#pragma once
// The device and app facts the client information and the device report send.

#include <string>

class DeviceUtils {
public:
    // The hardware machine string ("iPhone7,2").
    static std::string getPlatform();
    // "<system name>_<system version>;v<build>" ("iPhone OS_9.1;v118").
    static std::string getOsInfo();
    // "<height>*<width>" of the main screen in whole points ("667*375").
    static std::string getScreen();
    // "wifi", "3g" (any mobile network) or the empty text without a connection.
    static std::string getNetStatus();
    static std::string getBundleId();
    // The pasteboard-shared device identifier.
    static std::string getOpenUDID();
    // The system's model name ("iPhone").
    static std::string getModel();
    // The marketing name of the machine string ("iPhone 6"); unknown strings as they are.
    static std::string platformString();
    static std::string platformString(const std::string& machine);
    static bool isIPhone6();
    static bool isIPhone6Plus();
    static bool isIPhone6S();
    static bool isIphone4Or4s();
};
