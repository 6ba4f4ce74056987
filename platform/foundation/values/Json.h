#pragma once
// Server replies and parameter tables are ordered JSON values (insertion order kept, so
// serialisations are deterministic). This header only declares the type; include
// <nlohmann/json.hpp> in the .cpp files that work with its members.

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;
