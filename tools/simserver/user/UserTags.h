#pragma once
// A user's impression tags (the ratings' "user_tags": text and approvals).
// "/User/getUserTags": "user_cid" the caller's own (216), "query_cid" a known user (214),
// "sort_by" "approve_desc" (else 215); {"tags": [{"name", "approve_count"}]}, most approved
// first, then oldest, with no "message" on success.
// "/User/deleteUserTag": "user_cid" the caller's own (216), "tags" one text the caller carries
// (else 215); "删除成功".
// Scenario "user_tags": [{"user": phone, "tag": text, "count": approvals ≥ 1}], in order.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace simserver {

struct ServerContext;
class World;

void registerUserTagRoutes(ServerContext& context);
std::optional<std::string> loadUserTags(World& world, const nlohmann::json& scenario);

}  // namespace simserver
