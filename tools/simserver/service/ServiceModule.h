#pragma once
// The customer service's paths: the scenes of the service centre ("V3/User/getFeedbackTypeList",
// the scenario's "feedback_scenes" or four of its own), the complaint reasons by role ("V3/User/getFeedbackList",
// "type" 1 or 2), a party's filed complaint about a ride ("V3/User/getFeedbackInfo"), and
// "V3/Common/feedBack": with "ride_id" a complaint by a party of the ride, once per user and
// ride, 1 to 1000 UTF-16 units; without it a feedback to the service, 1 to 500 units, with
// "feedback_qa_id" only when it names a question of the scenario's "feedback_types". Another
// user's ride or cid answers 216, anything else the server cannot take 215.

namespace simserver {

struct ServerContext;

void registerServiceRoutes(ServerContext& context);

}  // namespace simserver
