#pragma once
// URLs handed to the system to open outside the app: the phone dialer ("tel:"), messages
// ("sms:"), the settings page, other apps. No phone is there to answer them, so each one is
// recorded, in order, for tests to read. This is the system's side of opening a URL, what the
// application object's default openURL hands over.

#include <memory>
#include <string>
#include <vector>

class NSURL;

namespace platform {

class OpenURLRecorder {
public:
    // Records the URL; false (nothing recorded) for nil.
    static bool openURL(const std::shared_ptr<NSURL>& url);
    // The absolute texts of the URLs opened so far, oldest first.
    static std::vector<std::string> openedURLs();
    static void reset();
};

}  // namespace platform
