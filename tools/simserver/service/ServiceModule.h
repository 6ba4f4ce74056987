#pragma once
// The customer service's paths: the scenes of the service centre with their questions and
// answers ("V3/User/getFeedbackTypeList", the scenario's "feedback_types" or three of its own),
// the complaint reasons by role ("V3/User/getFeedbackList", "type" 1 or 2), a party's filed
// complaint about a ride ("V3/User/getFeedbackInfo"), "V3/Common/feedBack": with "ride_id" a
// complaint by a party of the ride, once per user and ride, 1 to 1000 UTF-16 units; without it
// a feedback to the service, 1 to 500 units, with "feedback_qa_id" only when it names a listed
// question; and the user's feedback history ("V3/Common/getFeedbackHistory", newest first,
// "response" and "solvedtime" empty until the service answers). Another user's ride or cid
// answers 216, anything else the server cannot take 215.
//
// Control: POST /__sim/feedback {"phone", "response"} answers the user's newest open feedback.
// Scenario: "feedbacks" seeds feedback, answered or open.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;
class World;

void registerServiceRoutes(ServerContext& context);
void serveServiceControl(ServerContext& context, httplib::Server& server, bool control);
std::optional<std::string> loadServiceScenario(World& world, const nlohmann::json& scenario);

}  // namespace simserver
