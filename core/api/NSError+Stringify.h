#pragma once
// Errors that carry the server's "message" in their user info describe themselves with it.
// Installed once at start-up (a boot hook), for every error of the process.

namespace NSError_Stringify {

// The key whose text becomes an error's localized description.
inline constexpr const char* kMessageKey = "message";

void install();

}  // namespace NSError_Stringify
