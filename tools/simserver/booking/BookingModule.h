#pragma once
// The booking paths: the price estimates and bookings of the three kinds of form, with their
// refusals (215 a value the server cannot take, 1534 an area or line not served, 1523 an open
// order at nearly the same time, 212 a phone to verify first), the voice note of a ride, the
// preset phrases, the scenic spots; the control calls and web pages of booking; the scene
// pictures. tools/simserver/README.md ("Booking") states every rule.

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

inline constexpr int kCodeAreaNotServed = 1534;
inline constexpr int kCodeBookingRefused = 1523;
inline constexpr int kCodePhoneCheck = 212;

void registerBookingRoutes(ServerContext& context);
// "/__sim/ride", "/__sim/phonecheck", "/__sim/served", "/__sim/cancel", "/__sim/delay",
// "/__sim/answer", "/__sim/scenes" (before the control interface's own, which answer
// anything else under "/__sim/"), and the scene pictures under "/files/scene/".
void serveBookingControl(ServerContext& context, httplib::Server& server, bool enabled);
// The booking pages of the web host.
void serveBookingWeb(ServerContext& context, httplib::Server& server);

}  // namespace simserver
