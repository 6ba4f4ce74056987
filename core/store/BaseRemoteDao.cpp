#include "core/store/BaseRemoteDao.h"

#include <nlohmann/json.hpp>

#include <set>

#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/api/KLBundleSettings.h"
#include "core/api/RequestUtils.h"
#include "core/api/ToolHelper.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "platform/foundation/net/HTTPRequestManager.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "shell/KLAuth.h"
#include "shell/KLRootNavigation.h"
#include "ui/KLNotifyView.h"

namespace {

constexpr std::int32_t kSessionEnded = 205;
constexpr long kSignedValueLimit = 50;

// The descriptor's parameters signed as they stand, then completed with the reserved ones for
// the same time stamp.
ValueDictionary signedParameters(const DataControlRender& render) {
    ValueDictionary params = render.requestParameters().value_or(ValueDictionary{});
    const std::string ts = RequestUtils::getTimeString();
    const std::string key = RequestUtils::getVKey(RequestUtils::getPram(ts));
    auto sig = ToolHelper::signature(&params, key, kSignedValueLimit);
    params.set("sig", sig && !sig->empty() ? *sig : KLBundleSettings::fallbackSignature());
    RequestUtils::generalParametersEncapsulate(params, ts);
    return params;
}

}  // namespace

void BaseRemoteDao::getRemoteData(const std::shared_ptr<DataControlRender>& render) {
    if (!render || render->requestName().empty()) return;
    requestRender_ = render;
    render->setRequestParameters(signedParameters(*render));

    auto manager = HTTPRequestManager::manager();
    manager->requestSerializer()->setTimeoutInterval(render->timeout());
    manager->responseSerializer()->setAcceptableContentTypes(std::set<std::string>{"text/html"});
    // The completions hold the dao and its manager until the request has finished.
    auto self = this->self<BaseRemoteDao>();
    manager->POST(
        render->requestName(), Value(*render->requestParameters()).toJson(),
        [self, manager](const HTTPRequestOperationPtr&, const Json& responseObject) {
            std::optional<Json> reply;
            if (responseObject.is_object()) reply = responseObject;
            std::shared_ptr<ErrorEntity> error = self->checkResponseError(reply);
            std::shared_ptr<NSObject> result = error;
            if (error->code() == 0) {
                const HttpModelClass& cls = self->requestRender_->modelClass();
                result = cls ? self->receivedDataSuccessToParser(*reply, cls) : nullptr;
            }
            self->resultObjectReturn(self->requestRender_, result);
        },
        [self, manager](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            self->resultObjectReturn(self->requestRender_, self->receivedDataFailToParser(error));
        });
}

std::shared_ptr<ErrorEntity> BaseRemoteDao::checkResponseError(const std::optional<Json>& reply) const {
    if (!reply || !reply->is_object()) return ErrorEntity::errorInfoWithCode(kHttpErrorServer, kHttpMessageBadReply);
    const Value code = reply->contains("code") ? Value::fromJson((*reply)["code"]) : Value();
    if (code.intValue() == 0) return ErrorEntity::errorInfoWithCode(0, std::nullopt);
    const Value message = reply->contains("message") ? Value::fromJson((*reply)["message"]) : Value();
    return ErrorEntity::errorInfoWithCode(code.intValue(), message.stringValue());
}

std::shared_ptr<ErrorEntity> BaseRemoteDao::receivedDataFailToParser(const NSErrorPtr& error) const {
    return HttpManager::sharedHttpManager()->receivedDataFailToParser(error);
}

std::shared_ptr<NSObject> BaseRemoteDao::receivedDataSuccessToParser(const Json& reply, const HttpModelClass& cls) const {
    NSErrorPtr error;
    if (auto record = cls.make(reply, &error)) return record;
    return ErrorEntity::errorInfoWithCode(kDataControlErrorBadEntity, kDataControlMessageBadEntity);
}

void BaseRemoteDao::resultObjectReturn(const std::shared_ptr<DataControlRender>& render,
                                       const std::shared_ptr<NSObject>& result) {
    auto error = std::dynamic_pointer_cast<ErrorEntity>(result);
    if (error && error->code() == kSessionEnded) {
        // The session is over: the server's word, the first screen, logged out; the caller
        // hears nothing.
        dispatch_async(dispatch_get_main_queue(), [error] {
            if (error->message()) KLNotifyView::initWithMessage(*error->message())->show();
            KLRootNavigation::popToRootViewControllerAnimated(false);
            KLAuth::logoutCompletion([] {});
        });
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
    requestRender_.reset();
}
