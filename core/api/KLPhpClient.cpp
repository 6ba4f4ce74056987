#include "core/api/KLPhpClient.h"

#include <nlohmann/json.hpp>

#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/NSError+Stringify.h"
#include "core/api/RequestUtils.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/values/JsonValue.h"
#include "shell/KLAuth.h"
#include "shell/KLRootNavigation.h"
#include "ui/KLNotifyView.h"

namespace {

struct CommonParams : NSObject {
    std::optional<ValueDictionary> params;
};

std::shared_ptr<CommonParams> common() {
    return platform::Singleton<CommonParams>::shared();
}

NSErrorPtr sessionEndedError(const Json& reply) {
    ValueDictionary userInfo;
    if (platform::containsKey(reply, "message")) {
        if (auto message = platform::stringValue(reply, "message")) userInfo.set(NSError_Stringify::kMessageKey, *message);
    }
    return NSError::errorWithDomain(kServerErrorDomain, kServerErrorSessionEnded, std::move(userInfo));
}

void refreshClientInfoHeader() {
    HttpClient::setCommonHeaders({{kClientInfoHeader, RequestUtils::clientInfoHeader()}});
}

}  // namespace

void KLPhpClient::setCommonParams(const ValueDictionary& params) {
    auto c = common();
    if (!c->params) {
        const Value& build = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion");
        c->params = ValueDictionary{{"actid", "booking_app"}, {"mobiletype", "1"}, {"version", build}};
    }
    for (const auto& [key, value] : params) c->params->set(key, value);
}

ValueDictionary KLPhpClient::commonParams() {
    return common()->params.value_or(ValueDictionary{});
}

ValueDictionary KLPhpClient::signedParameters(const ValueDictionary& params) {
    ValueDictionary all = commonParams();
    for (const auto& [key, value] : params) all.set(key, value);
    RequestUtils::signParameters(all);
    RequestUtils::addSessionToken(all);
    return all;
}

bool KLPhpClient::replyHasCode(const Json& reply, int code) {
    return platform::hasKey(reply, "code") && platform::intValue(reply, "code") == code;
}

bool KLPhpClient::replyHasCode(const std::optional<Json>& reply, int code) {
    return reply && replyHasCode(*reply, code);
}

void KLPhpClient::request(const std::string& path, const ValueDictionary& params, Completion completion) {
    refreshClientInfoHeader();
    ValueDictionary all = signedParameters(params);
    NSData body = NSData::fromString(NSDictionary_URLEncoding::encodeString(all));
    KLHttpClient::post(path, body,
                       [completion = std::move(completion)](const NSErrorPtr& error, const std::optional<Json>& reply) {
                           if (replyHasCode(reply, 205)) {
                               KLRootNavigation::popToRootViewControllerAnimated(true);
                               KLAuth::logoutCompletion([] {});
                               if (completion) completion(sessionEndedError(*reply), std::nullopt);
                               return;
                           }
                           if (completion) completion(error, reply);
                       });
}

void KLPhpClient::request(const std::string& path, const ValueDictionary& params, Completion success,
                          Completion failed) {
    request(path, params,
            [success = std::move(success), failed = std::move(failed)](const NSErrorPtr& error,
                                                                       const std::optional<Json>& reply) {
                if (!error && replyHasCode(reply, 0)) {
                    if (success) success(nullptr, reply);
                } else if (failed) {
                    failed(error, reply);
                } else {
                    showFailure(error, reply);
                }
            });
}

void KLPhpClient::showFailure(const NSErrorPtr& error, const std::optional<Json>& reply) {
    if (reply && platform::hasKey(*reply, "message")) {
        KLNotifyView::initWithMessage(platform::stringValue(*reply, "message").value_or(std::string()))->show();
    } else if (error) {
        KLNotifyView::initWithMessage(error->localizedDescription())->show();
    }
}

void KLPhpClient::upload(const std::string& path, const ValueDictionary& params, Completion completion,
                         int contentType) {
    refreshClientInfoHeader();
    ValueDictionary all = signedParameters(params);
    NSData body;
    if (contentType == UploadJPEG) body = NSDictionary_URLEncoding::formJPEGData(all);
    else if (contentType == UploadAMR) body = NSDictionary_URLEncoding::formAMRData(all);
    KLHttpClient::upload(path, body, std::move(completion));
}

NSMutableURLRequestPtr KLPhpClient::generatRequest(const std::string& url, const std::string& method) {
    auto request = HttpClient::generatRequest(url, method);
    if (request) request->setValueForHTTPHeaderField(RequestUtils::clientInfoHeader(), kClientInfoHeader);
    return request;
}
