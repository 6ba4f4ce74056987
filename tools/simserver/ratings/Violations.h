#pragma once
// A blocked driver's appeal against the violations the service found: one record per driver
// (kept on the driver's record as "complaint", the home information's "driver_complaint"),
// submitted once with the driver's own rides and an explanation of 7-500 UTF-16 units (state
// 1), answered by the service (control: 2 awaiting agreement, 3 upheld, 6 rejected) and agreed
// by the driver from state 2 only: what the balance covers of the confirmed rides' income is
// deducted ("pay_money"), the rest stays owed ("debt_money"), state 3, the account restored.
//
// Control (with --control): POST /__sim/violation {"phone", "block": [rides]} blocks the driver
// for those rides; {"phone", "answer": 2|3|6, "con_ride_ids", "reject_reson"} answers.

#include <cstdint>
#include <vector>

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;
struct User;

// The rides a blocked driver's violation names, as the appeal's order list shows them.
std::vector<std::int64_t> violationRides(const User& driver);

void registerViolationRoutes(ServerContext& context);
void serveViolationControl(ServerContext& context, httplib::Server& server, bool control);

}  // namespace simserver
