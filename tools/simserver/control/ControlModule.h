#pragma once
// The control interface for tests and the headless driver, under /__sim/ on the API port, and
// only when the server was started with --control (otherwise every path answers 403). Read
// the SMS outbox, send a push, move the clock, reset the world, load a scenario, end a
// user's sessions or open one, play the phone that sends an upstream SMS, and read which
// requests were answered with which code. tools/simserver/README.md lists the calls.

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

void serveControl(ServerContext& context, httplib::Server& server, bool enabled);

}  // namespace simserver
