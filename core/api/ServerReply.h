#pragma once
// The road to the operator's API server: reply codes, the reading of a reply, the end of a
// session the server declared over, and which client takes which turn.
//
// New code calls the server through KLPhpClient, and only through it:
//
//     KLPhpClient::request("/Ride/detail", {{"ride_id", rideId}},
//                          [](const NSErrorPtr&, const std::optional<Json>& reply) { /* code 0 */ },
//                          nullptr);  // or a failed block; without one the failure is a toast
//
// It signs the parameters (RequestUtils::signParameters), attaches the client information,
// posts under "V3" and reads the reply as below; code 205 ends the session. One binary value
// (a photo, a voice note) goes with KLPhpClient::upload.
//
// HttpManager (model mapping and a reply cache) and the data-control layer (BaseRemoteDao,
// request descriptors posted as notifications) are older roads kept for the screens that use
// them. All of them sign, read replies and end sessions with what this header defines; every
// way in which they differ is one field of their ServerRoad at the end of this header. Each
// cleans the texts of a reply as it receives it (ReceivedTexts.h), before anything reads it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/api/RequestUtils.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Json.h"

class ErrorEntity;

// The server's codes ("code" of a reply) and the codes the client gives failures of its own.
enum ServerReplyCode : std::int32_t {
    kReplyCodeSuccess = 0,
    kReplyCodeSessionEnded = 205,
    kReplyCodeNoNetwork = 101,       // not connected, or the host cannot be reached
    kReplyCodeServiceFailure = 102,  // no readable reply, or a request that failed otherwise
    kReplyCodeTimedOut = 103,
    kReplyCodeUnmappable = 104,      // the reply does not make the record asked for
};
inline constexpr const char* kReplyMessageNoNetwork = "网络不给力哦";
inline constexpr const char* kReplyMessageRequestFailed = "服务器走神了，再试一次吧";
inline constexpr const char* kReplyMessageServiceFailure = "服务异常，请稍后重试";
inline constexpr const char* kReplyMessageUnmappable = "服务器异常";

// KLPhpClient's own errors: 401 when the server ended the session, 102 when the reply could
// not be read. The server's message, or the service-failure text, is their user info's
// "message" and so their description.
inline constexpr const char* kServerErrorDomain = "Server";
inline constexpr long kServerErrorSessionEnded = 401;

enum class ServerReplyKind : std::uint8_t {
    Success,       // code 0
    SessionEnded,  // code 205 on a road that ends sessions
    Failed,        // any other code (or none, where that fails)
    Unreadable,    // no JSON object: an empty body, an HTML page, a cut body, a list
};

// How a client ends the session when the server answers 205: toast the server's message or
// not, pop back to the first screen animated or not, and when.
struct SessionEndStyle {
    enum When : std::uint8_t { Immediately, NextMainTurn, AfterDelay };
    bool showsMessage;
    bool animated;
    When when;
    double delaySeconds;  // AfterDelay only
};

// What becomes of a request that failed on the way (no reply at all).
enum class TransportFailures : std::uint8_t {
    PassedOn,                    // the platform's error as it came
    Mapped,                      // 101 no network (lost connection included), 103 timed out, else 102
    MappedLostConnectionFails,   // the same, but a lost connection is 102
};

// One client's road: every way in which the clients differ.
struct ServerRoad {
    ReservedKeys reservedKeys;      // the caller's reserved keys dropped before signing, or signed
    bool missingCodeSucceeds;       // a reply without a "code" (absent, null, empty) counts as 0
    bool endsSession;               // code 205 ends the session (never for uploads)
    SessionEndStyle sessionEnd;
    TransportFailures transportFailures;
};

// KLPhpClient: the caller gets the error (Server, 401) after the session has ended; the toast is
// the caller's (or the no-failed-block toast's) business.
inline constexpr ServerRoad kPhpClientRoad{ReservedKeys::Dropped, false, true,
                                           {false, true, SessionEndStyle::Immediately, 0},
                                           TransportFailures::PassedOn};
// KLPhpClient::upload: a 205 is an ordinary failed reply.
inline constexpr ServerRoad kPhpUploadRoad{ReservedKeys::Dropped, false, false,
                                           {false, false, SessionEndStyle::Immediately, 0},
                                           TransportFailures::PassedOn};
// HttpManager: neither block is called on 205; the user sees the server's message.
inline constexpr ServerRoad kHttpManagerRoad{ReservedKeys::Dropped, true, true,
                                             {true, true, SessionEndStyle::AfterDelay, 0.2},
                                             TransportFailures::Mapped};
inline constexpr ServerRoad kHttpManagerCachedRoad{ReservedKeys::Dropped, true, true,
                                                   {true, false, SessionEndStyle::NextMainTurn, 0},
                                                   TransportFailures::Mapped};
// The data-control layer: callers hand in parameters that already hold reserved keys, and they
// are signed with the rest; on 205 the caller is not answered.
inline constexpr ServerRoad kDataControlRoad{ReservedKeys::Signed, true, true,
                                             {true, false, SessionEndStyle::NextMainTurn, 0},
                                             TransportFailures::MappedLostConnectionFails};

class ServerReply {
public:
    struct Reading {
        ServerReplyKind kind;
        std::optional<std::int32_t> code;    // the reply's, when it has one
        std::optional<std::string> message;  // the reply's "message"
    };
    struct Failure {
        std::int32_t code;
        const char* message;
    };

    // The reply's "code" as an integer (a number or a text holding one); nullopt when absent,
    // null or an empty text.
    static std::optional<std::int32_t> code(const Json& reply);
    static std::optional<std::int32_t> code(const std::optional<Json>& reply);
    static std::optional<std::string> message(const Json& reply);

    static Reading read(const std::optional<Json>& reply, const ServerRoad& road);
    // The older layers' form of a reading: the reply's code and message; 102 and the
    // service-failure text for an unreadable reply.
    static std::shared_ptr<ErrorEntity> errorEntity(const Reading& reading);
    // The older layers' code and text of a failed request.
    static Failure transportFailure(const NSErrorPtr& error, TransportFailures mapping);

    // KLPhpClient's errors.
    static NSErrorPtr sessionEndedError(const std::optional<std::string>& message);
    static NSErrorPtr serviceFailureError();

    // Ends the session the server declared over: the message as a toast (when the style shows
    // it and there is one), back to the first screen, logged out; at the style's time.
    // `session` is the KLAuthSessionGeneration() the request was sent under: a reply of a
    // session that is no longer current (ended already, or another login since) ends nothing,
    // then or at the style's time.
    static void endSession(const std::optional<std::string>& message, const SessionEndStyle& style,
                           std::uint64_t session);
};
