#pragma once
// The app's front to the outside sharing apps: registration with the chat app and the
// micro-blog at start-up, and their callback URLs.

#include <memory>

class NSURL;

class TarvelSNS {
public:
    // Registers the app with the chat app's and the micro-blog's SDKs (keys from Info.plist).
    static void startup();
    // Offers the URL to the chat app's SDK, then to the micro-blog's; whether one took it.
    static bool handleOpenURL(const std::shared_ptr<NSURL>& url);
};
