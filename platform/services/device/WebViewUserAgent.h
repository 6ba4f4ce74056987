#pragma once
// What the system web view reports as navigator.userAgent: a fixed text of the bundle's
// settings ("KeloWebViewUserAgent" in Info.plist), or a default for the device profile.

#include <string>

namespace platform {

std::string webViewUserAgent();

}  // namespace platform
