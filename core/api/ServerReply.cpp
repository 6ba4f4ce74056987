/*
 * Sorts what comes back from the server into a few outcomes and turns them into errors. read()
 * decides the kind from the reply's code and the road's settings, and errorEntity() builds on that
 * reading; transportFailure() maps the errors of the connection itself. endSession() acts on an
 * ended session: it shows the message, returns to the root and logs out, guarded by the session
 * generation so that a late reply can't end a newer session.
 */
#include "core/api/ServerReply.h"

#include <nlohmann/json.hpp>

#include "core/api/ErrorEntity.h"
#include "core/api/KLReplyPresenter.h"
#include "core/api/NSError+Stringify.h"
#include "core/session/KLAuth.h"
#include "core/session/SessionGeneration.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

NSErrorPtr serverReplyError(long code, const std::optional<std::string>& message) {
    ValueDictionary userInfo;
    if (message) userInfo.set(NSError_Stringify::kMessageKey, *message);
    return NSError::errorWithDomain(kServerErrorDomain, code, std::move(userInfo));
}

}  // namespace

std::optional<std::int32_t> ServerReply::code(const Json& reply) {
    if (!platform::hasKey(reply, "code")) return std::nullopt;
    return platform::intValue(reply, "code");
}

std::optional<std::int32_t> ServerReply::code(const std::optional<Json>& reply) {
    return reply ? code(*reply) : std::nullopt;
}

std::optional<std::string> ServerReply::message(const Json& reply) {
    return platform::stringValue(reply, "message");
}

// A missing code counts as success only on a road that allows it, and the reading's code then
// stays empty. A session-ended code on a road that doesn't end sessions stays Failed.
ServerReply::Reading ServerReply::read(const std::optional<Json>& reply, const ServerRoad& road) {
    if (!reply || !reply->is_object()) return {ServerReplyKind::Unreadable, std::nullopt, std::nullopt};
    Reading reading{ServerReplyKind::Failed, code(*reply), message(*reply)};
    if (!reading.code && !road.missingCodeSucceeds) return reading;
    const std::int32_t value = reading.code.value_or(kReplyCodeSuccess);
    if (value == kReplyCodeSuccess) reading.kind = ServerReplyKind::Success;
    else if (value == kReplyCodeSessionEnded && road.endsSession) reading.kind = ServerReplyKind::SessionEnded;
    return reading;
}

std::shared_ptr<ErrorEntity> ServerReply::errorEntity(const Reading& reading) {
    if (reading.kind == ServerReplyKind::Unreadable) {
        return ErrorEntity::errorInfoWithCode(kReplyCodeServiceFailure, kReplyMessageServiceFailure);
    }
    return ErrorEntity::errorInfoWithCode(reading.code.value_or(kReplyCodeSuccess), reading.message);
}

ServerReply::Failure ServerReply::transportFailure(const NSErrorPtr& error, TransportFailures mapping) {
    // A null error counts as code 0 and so ends in the service failure at the bottom.
    const long code = error ? error->code() : 0;
    // A lost connection reads as no network only under Mapped; otherwise it too falls through to
    // the service failure.
    const bool lost = code == NSURLErrorNetworkConnectionLost && mapping == TransportFailures::Mapped;
    if (code == NSURLErrorNotConnectedToInternet || code == NSURLErrorCannotConnectToHost || lost) {
        return {kReplyCodeNoNetwork, kReplyMessageNoNetwork};
    }
    if (code == NSURLErrorTimedOut) return {kReplyCodeTimedOut, kReplyMessageNoNetwork};
    return {kReplyCodeServiceFailure, kReplyMessageRequestFailed};
}

NSErrorPtr ServerReply::sessionEndedError(const std::optional<std::string>& message) {
    return serverReplyError(kServerErrorSessionEnded, message);
}

NSErrorPtr ServerReply::serviceFailureError() {
    return serverReplyError(kReplyCodeServiceFailure, std::string(kReplyMessageServiceFailure));
}

void ServerReply::endSession(const std::optional<std::string>& message, const SessionEndStyle& style,
                             std::uint64_t session) {
    if (session != KLAuthSessionGeneration()) return;
    // The closure may run after this call has returned, so it holds copies of message and style.
    // It compares the session again because another may have begun during the wait.
    auto end = [message, style, session] {
        if (session != KLAuthSessionGeneration()) return;
        if (style.showsMessage && message) KLReplyPresenter::showMessage(*message);
        KLReplyPresenter::popToRoot(style.animated);
        KLAuth::logoutCompletion(nullptr);
    };
    switch (style.when) {
        case SessionEndStyle::Immediately:
            end();
            break;
        case SessionEndStyle::NextMainTurn:
            dispatch_async(dispatch_get_main_queue(), std::move(end));
            break;
        case SessionEndStyle::AfterDelay:
            // Seconds become nanoseconds: 1.5 gives 1,500,000,000, and the cast drops what is left
            // below one nanosecond.
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW,
                                         static_cast<std::int64_t>(style.delaySeconds * static_cast<double>(NSEC_PER_SEC))),
                           dispatch_get_main_queue(), std::move(end));
            break;
    }
}
