#pragma once
// The payment paths over the world's rides and the payment tables (PaymentWorld.h): the pay
// information of a ride, the payment submission and its pay state, the wallet view, coupons
// (list, add by code). Money texts are read to the cent without a float; replies write yuan
// with two decimals. Another user's cid or ride: 216; a value the server cannot take: 215
// with a "message". Providers tell the outcome of a hand-over on
//
//     POST /provider/notify   {"channel", "reference", "outcome": "paid"|"cancelled"|"failed"}
//
// outside the signed API; the card page of the web host ("/pay/card?reference=...") does the
// same through its two links. tools/simserver/README.md ("Payment") states every rule.

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

void registerPaymentRoutes(ServerContext& context);
// "/provider/notify" on the API port; "/__sim/wallet", "/__sim/paystate", "/__sim/coupon",
// "/__sim/fare" when the control interface is on.
void servePaymentFeeds(ServerContext& context, httplib::Server& server, bool control);
// The card page and its links on the web host.
void servePaymentWeb(ServerContext& context, httplib::Server& server);

}  // namespace simserver
