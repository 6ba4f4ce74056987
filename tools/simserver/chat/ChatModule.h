#pragma once
// Chat as far as booking needs it: "V3/Chat/sendChatMsg" keeps a message for its receiver
// (the friend notice of a new booking: a ride card and a text). The chat subsystem adds the
// reading side here.

namespace simserver {

struct ServerContext;

void registerChatRoutes(ServerContext& context);

}  // namespace simserver
