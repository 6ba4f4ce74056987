#pragma once
// Class operations shared by every screen. Each group of members is defined beside the part of
// the system it serves: the API base of the older clients and the advertising identifier with
// the API road (core/api).

#include <string>

class ApplicationUtils {
public:
    // The API base of the older clients: the chosen API host, unchanged when it begins with
    // "http", else "http://<host>/".
    static std::string checkDynamicBaseURL();

    // The advertising identifier fixed in the keychain the first time it was read (account
    // "kelorusomi", service "appAdId"), so the server keeps seeing one identifier per device.
    static std::string appAdId();
    // The advertising identifier the system reports now (empty without the framework).
    static std::string realIDFA();
};
