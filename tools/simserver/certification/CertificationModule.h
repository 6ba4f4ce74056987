#pragma once
// Driver certification: the three document photos (vehicle licence, driver licence, car photo)
// with their review states and reasons, the replacements of a certified car photo and of an
// expiring driver licence, the fast review data, the invite code and the application's state
// with its history. Everything is kept in the driver's record of the world, under the keys the
// client's driver record reads; photos are uploads served under "/files/certification/".
//
// The three uploads and the submission are the operator's own unsigned forms (no "sig"): the
// router accepts them on those four paths only, with "vkey", "klcinfo" and the session still
// checked. A decision of the control interface pushes the custom message of its kind: 110
// certified, 111 rejected, 112 / 113 replacement passed / not, 119 driver licence due.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace simserver {

struct ServerContext;

// The car list of the world: brands with their letters, and every model.
const nlohmann::json& carTypeList();

// The whole-plate check: a province of the 36, a letter, five letters or digits.
bool isWholePlate(const std::string& plate);
// A colour code of the eleven.
bool isCarColour(const std::string& code);
// The model record of an id, when the list has it.
std::optional<nlohmann::json> carModel(const std::string& id);

void registerCertificationRoutes(ServerContext& context);

// POST /__sim/certification: {"phone", "decision": "approve"|"reject", "reasons": {photo: text}},
// {"phone", "replacement": "car"|"driverlicense", "decision", "reason"}, {"phone", "expire":
// "driverlicense"}. GET /__sim/certification?phone=: the documents as stored.
void controlCertification(ServerContext& context, const nlohmann::json& body, const httplib::Request& request,
                          httplib::Response& response);
void controlCertificationDocuments(ServerContext& context, const nlohmann::json& body, const httplib::Request& request,
                                   httplib::Response& response);

}  // namespace simserver
