#pragma once
// Addresses a page refers to (links, images, style sheets, scripts, and where its scripts go),
// resolved against the page's own address.

#include <string>

namespace platform {

// An href or src against the page's address: absolute references as they are, "//host",
// "/path", "?query", "#fragment" and relative paths resolved (dot segments are not removed).
// A base without "://" (about:blank) leaves the reference as written.
std::string resolveWebReference(const std::string& base, const std::string& reference);

}  // namespace platform
