#pragma once
// URLs handed to the system to open outside the app: the phone dialer ("tel:"), messages
// ("sms:"), the settings page, other apps. No phone is there to answer them, so each one is
// recorded, in order, for tests to read. This is the system's side of opening a URL, what the
// application object's default openURL hands over.
//
// The driver hook `app.opened [PREFIX]` prints the recorded URLs, oldest first, one a line;
// with PREFIX it fails (not yet) unless the newest starts with it.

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
    // What the hook answers for the recorded URLs.
    static bool newestStartsWith(const std::vector<std::string>& opened, const std::string& prefix);
};

}  // namespace platform
