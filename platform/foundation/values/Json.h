#pragma once
// Server replies and parameter tables are ordered JSON values (insertion order kept, so
// serialisations are deterministic). This header only declares the type; include
// <nlohmann/json.hpp> in the .cpp files that work with its members.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

namespace platform {
// Called with every text value as it is read, with the key it is found under (an array's
// items under the array's key, a text at the top under ""): it may change the text. Object
// keys are not texts here.
using JsonTextFilter = void (*)(std::string& text, std::string_view key);
}  // namespace platform
