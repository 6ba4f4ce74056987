#pragma once
// The app's own links that the matching screens build from what a reply sent (a passenger's
// cid, an order id): each value is percent-encoded, letters, digits and "-._~" only, before it
// takes its "%@" in the link, so a value holding "&", "=" or "#" cannot add keys or cut the
// query. The formats stay as the screens write them.

#include <initializer_list>
#include <string>
#include <string_view>

namespace MatchingLinks {

// Every "%@" of the format in order takes the next value, encoded; a format with fewer
// placeholders leaves the rest out.
std::string link(std::string_view format, std::initializer_list<std::string_view> values);
inline std::string userLink(std::string_view format, std::string_view cid) { return link(format, {cid}); }

}  // namespace MatchingLinks
