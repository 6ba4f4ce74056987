#pragma once
// A request as the log may show it: the values of secret parameters and header fields
// (log::defaultSecretKeys(), also as the end of a longer name: "access_token") masked in the
// request's own structure, before any of it becomes text. The text redactor still runs over
// every message afterwards.

#include <string>
#include <string_view>

#include "platform/foundation/net/HTTPHeaderFields.h"
#include "platform/foundation/values/Json.h"

class NSURL;
class NSURLRequest;

namespace platform {

bool isSecretParameterName(std::string_view name);
// Secret keys' values (strings, numbers, arrays, objects alike) become the mark, at any depth.
Json redactedParameters(const Json& parameters);
HTTPHeaderFields redactedHeaderFields(const HTTPHeaderFields& fields);
// The URL with the values of secret query items masked.
std::string redactedURLString(const NSURL& url);
// "METHOD URL", then one line per header field, then the body: a form or JSON body with its
// secrets masked, anything else by its length only.
std::string redactedRequestDescription(const NSURLRequest& request);

}  // namespace platform
