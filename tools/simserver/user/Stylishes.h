#pragma once
// "V3/User/getStylishList": the style options a profile chooses from, {"list": [{"id", "type",
// "content"}]}, in the order of the world's "stylishes" (a scenario key; six per dimension 1-3
// when none is loaded). "user_cid" must be the caller's own (216), as a logged-in request.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace simserver {

struct ServerContext;
class World;

void registerStylishRoutes(ServerContext& context);
// The scenario's "stylishes" list ([{"id", "type", "content"}]); an error text when malformed.
std::optional<std::string> loadStylishes(World& world, const nlohmann::json& scenario);
// The options the path answers with.
nlohmann::json stylishOptions(World& world);

}  // namespace simserver
