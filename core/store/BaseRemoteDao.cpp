/*
 * Carries one request from descriptor to result. getRemoteData signs the descriptor's parameters
 * and posts them; the reply becomes a model record or an ErrorEntity, a failed request becomes an
 * ErrorEntity, and both ways end in resultObjectReturn, which writes the outcome into the
 * descriptor and posts it as a notification. The descriptor and the session number are members
 * shared by these steps, so one object serves one request at a time.
 */
#include "core/store/BaseRemoteDao.h"

#include <nlohmann/json.hpp>

#include <set>

#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/api/ReceivedTexts.h"
#include "core/api/RepeatedRequests.h"
#include "core/api/RequestUtils.h"
#include "core/api/ServerReply.h"
#include "core/session/SessionGeneration.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "platform/foundation/net/HTTPRequestManager.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

void BaseRemoteDao::getRemoteData(const std::shared_ptr<DataControlRender>& render) {
    // Returning here posts no notification either, so whoever waits for this descriptor gets no
    // answer.
    if (!render || render->requestName().empty()) return;
    requestRender_ = render;
    // Taken before sending: a reply that ends the session is then tied to the session it was sent
    // under, not to one begun while it was on its way.
    session_ = KLAuthSessionGeneration();
    ValueDictionary params = render->requestParameters().value_or(ValueDictionary{});
    RequestUtils::signParameters(params, kDataControlRoad.reservedKeys);
    // The signed set has to be back in the descriptor before the post below, which reads the
    // parameters from there and dereferences them unchecked.
    render->setRequestParameters(std::move(params));

    auto manager = HTTPRequestManager::manager();
    manager->requestSerializer()->setTimeoutInterval(render->timeout());
    manager->responseSerializer()->setAcceptableContentTypes(std::set<std::string>{"text/html"});
    // Like every API request it describes the device and the user; without it the server
    // refuses the request before reading it.
    manager->requestSerializer()->setValueForHTTPHeaderField(RequestUtils::clientInfoHeader(), "klcinfo");
    ReceivedTexts::cleanOnRead(*manager);
    // The completions hold the dao and its manager until the request has finished.
    auto self = this->self<BaseRemoteDao>();
    // A named local, so that it lives until post has returned; an unnamed temporary would be gone
    // before the call.
    const RepeatedRequests::Background origin(render->origin());
    RepeatedRequests::post(
        manager, render->requestName(), Value(*render->requestParameters()).toJson(),
        [self, manager](const HTTPRequestOperationPtr&, Json& responseObject) {
            const std::optional<Json> reply = ReceivedTexts::receivedReply(std::move(responseObject), true);
            const ServerReply::Reading reading = ServerReply::read(reply, kDataControlRoad);
            std::shared_ptr<NSObject> result = ServerReply::errorEntity(reading);
            if (reading.kind == ServerReplyKind::Success) {
                const HttpModelClass& cls = self->requestRender_->modelClass();
                // A descriptor without a model class still succeeds, with a null object as its
                // value. With a class, a reply that cannot be mapped comes back as an ErrorEntity
                // and so takes the error path.
                result = cls ? self->receivedDataSuccessToParser(*reply, cls) : nullptr;
            }
            self->resultObjectReturn(self->requestRender_, result);
        },
        [self, manager](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            self->resultObjectReturn(self->requestRender_, self->receivedDataFailToParser(error));
        });
}

std::shared_ptr<ErrorEntity> BaseRemoteDao::checkResponseError(const std::optional<Json>& reply) const {
    return ServerReply::errorEntity(ServerReply::read(reply, kDataControlRoad));
}

std::shared_ptr<ErrorEntity> BaseRemoteDao::receivedDataFailToParser(const NSErrorPtr& error) const {
    const ServerReply::Failure failure = ServerReply::transportFailure(error, kDataControlRoad.transportFailures);
    return ErrorEntity::errorInfoWithCode(failure.code, failure.message);
}

std::shared_ptr<NSObject> BaseRemoteDao::receivedDataSuccessToParser(const Json& reply, const HttpModelClass& cls) const {
    NSErrorPtr error;
    if (auto record = cls.make(reply, &error)) return record;
    return ErrorEntity::errorInfoWithCode(kReplyCodeUnmappable, kReplyMessageUnmappable);
}

void BaseRemoteDao::resultObjectReturn(const std::shared_ptr<DataControlRender>& render,
                                       const std::shared_ptr<NSObject>& result) {
    // The type of the result decides the outcome: an ErrorEntity is a failure, and anything else,
    // null included, is a success.
    auto error = std::dynamic_pointer_cast<ErrorEntity>(result);
    if (error && error->code() == kReplyCodeSessionEnded) {
        // The caller hears nothing of a session the server ended.
        ServerReply::endSession(error->message(), kDataControlRoad.sessionEnd, session_);
        return;
    }
    if (!render) return;
    if (error) {
        render->setIsResponseSuccess(false);
        render->setErrorInfo(error);
    } else {
        render->setIsResponseSuccess(true);
        render->setRequestedValue(Value(result));
    }
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_REC_NOTIFICATION, render);
    // This has to stay last. The completions pass requestRender_ itself by reference, so render is
    // that same pointer, and a reset before the notification would post an empty descriptor.
    requestRender_.reset();
}
