#pragma once
// Replies held back, for tests of replies that cross: the scripted transport answers the
// requests a test names (a path, and only one "page" of it when given) and passes every other
// request on to the test's peer. A held reply lands when the test releases it. The transport is
// put back as it was found when the object goes.
//
//     kelotest::HeldReplies held(peer.baseURL());
//     auto& older = held.hold("/V3/User/getBlackList", olderPage.dump(), 1);
//     ... the screen asks again, the peer answers the newer request ...
//     older.release();

#include <optional>
#include <string>

#include "platform/foundation/net/ScriptedTransport.h"

namespace kelotest {

class HeldReplies {
public:
    explicit HeldReplies(const std::string& peerBaseURL);
    ~HeldReplies();
    HeldReplies(const HeldReplies&) = delete;
    HeldReplies& operator=(const HeldReplies&) = delete;

    // The next request to the path (of that form "page" when given) gets the body, status 200,
    // once released; later ones go on to the peer.
    platform::ScriptedRule& hold(const std::string& path, const std::string& body, std::optional<long> page = std::nullopt);

    // Lets the released replies land: the main loop runs until no load is under way.
    static bool land();
};

}  // namespace kelotest
