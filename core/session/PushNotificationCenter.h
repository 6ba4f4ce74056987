#pragma once
// The push device token the system gave the app, kept in the standard user defaults under
// "deviceToken" (hex digits, no spaces). Everything the app sends to the server reads it
// here, so it is nil until the system has given a token.

#include <optional>
#include <string>

class PushNotificationCenter {
public:
    static std::optional<std::string> deviceToken();
    static void saveDeviceToken(const std::string& token);
    static void removeDeviceToken();
};
