#pragma once
// Scenarios: JSON files of users, friendships, cities, settings, rides and channel messages
// that a run starts from (tools/simserver/scenarios/). Loading is an upsert: a user whose
// phone exists is updated, so a scenario can be loaded again over a running world.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace simserver {

class World;

// An error text naming the first bad entry; nothing is half-loaded on error.
std::optional<std::string> loadScenario(World& world, const nlohmann::json& scenario);
std::optional<std::string> loadScenarioFile(World& world, const std::string& path);

}  // namespace simserver
