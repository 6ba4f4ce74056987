#pragma once
// Blocking and unblocking other users, and the blocked flag kept on the person records
// (KLRealmUserInfo) of the current user's object database. A record is found by cid (the one
// with the highest ID when several carry it); the cid is always a bound argument of the query.
//
// add/remove post to the server through KLPhpClient with a failure block of their own, so the
// client shows no toast; only an accepted change ("code" 0) touches the local flag, and then
// success(nil, reply) runs. A refusal or a network failure runs failed(error, reply) when one
// was given and changes nothing. An empty cid does nothing at all. Main thread only.

#include <optional>
#include <string>

#include "core/api/KLPhpClient.h"

class KLUserManager {
public:
    using Block = KLPhpClient::Completion;

    // "/User/add2BlackList"; on success the record of that cid (else of that phone, else a new
    // one with the next free ID carrying both) gets isInBlackList 1.
    static void addToBlacklistWithUser(const std::optional<std::string>& cid, const std::optional<std::string>& phone,
                                       Block success, Block failed);
    // "/User/removeFromBlackList"; on success the record of that cid (else a new one with the
    // next free ID and that cid) gets isInBlackList 0.
    static void removeFromBlacklistWithUser(const std::optional<std::string>& cid, Block success, Block failed);
    // Whether the record of that cid exists and is flagged.
    static bool isInBlacklistWithUser(const std::optional<std::string>& cid);
    // Logged in: "/User/getBlackList" (every entry); in one write transaction each listed user
    // with a local record gets isInBlackList 1. Users missing from the list keep their flag
    // (only unblocking here clears it); listed users without a record get none. A failed
    // request, a refusal or a session changed meanwhile change nothing.
    static void syncBlacklist();
};
