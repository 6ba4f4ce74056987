#pragma once
// The push service's side of the app. The device token the push service handed over is kept
// in user defaults under "deviceToken".

#include <optional>
#include <string>

class PushNotificationCenter {
public:
    static std::optional<std::string> deviceToken();
    static void setDeviceToken(const std::optional<std::string>& token);
};
