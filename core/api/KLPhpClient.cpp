/*
 * Sends signed API requests and sorts each outcome before the caller sees it. A request refreshes
 * the client-information header, lays the caller's parameters over the process-wide common ones,
 * signs the result and hands the encoded body to KLHttpClient. The answer comes back through
 * phpClientFinish, steered by a road (plain request or upload), and goes on to the caller's
 * completion. The common parameters live in one shared object, so a change to them reaches
 * requests signed afterwards, not those already encoded.
 */
#include "core/api/KLPhpClient.h"

#include <nlohmann/json.hpp>

#include "core/api/KLReplyPresenter.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/RequestUtils.h"
#include "core/session/SessionGeneration.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

struct CommonParams : NSObject {
    // Stays nullopt until the first setCommonParams. An emptied dictionary is a different state,
    // so entries removed later are not made again.
    std::optional<ValueDictionary> params;
};

std::shared_ptr<CommonParams> common() {
    return platform::Singleton<CommonParams>::shared();
}

// The caller's view of a finished request on the client's road.
void phpClientFinish(const ServerRoad& road, std::uint64_t session, const NSErrorPtr& error,
                     const std::optional<Json>& reply, const KLPhpClient::Completion& completion) {
    // An error from KLHttpClient wins over a reply that came with it: the reply's code is not
    // read.
    if (error) {
        if (completion) completion(error, std::nullopt);
        return;
    }
    const ServerReply::Reading reading = ServerReply::read(reply, road);
    if (reading.kind == ServerReplyKind::SessionEnded) {
        ServerReply::endSession(reading.message, road.sessionEnd, session);
        if (completion) completion(ServerReply::sessionEndedError(reading.message), std::nullopt);
        return;
    }
    // An HTML error page or a cut body still ends the request, on its failure road.
    if (reading.kind == ServerReplyKind::Unreadable) {
        if (completion) completion(ServerReply::serviceFailureError(), std::nullopt);
        return;
    }
    // A readable reply comes with a null error even when its code is a failure, so the completion
    // has to test the code itself.
    if (completion) completion(nullptr, reply);
}

void refreshClientInfoHeader() {
    HttpClient::setCommonHeaders({{kClientInfoHeader, RequestUtils::clientInfoHeader()}});
}

}  // namespace

void KLPhpClient::setCommonParams(const ValueDictionary& params) {
    auto c = common();
    // The defaults go in before the merge, so the caller's entries win: a first call with
    // {"mobiletype": "2"} leaves three entries, with "2" in place of "1".
    if (!c->params) {
        const Value& build = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion");
        c->params = ValueDictionary{{"actid", "booking_app"}, {"mobiletype", "1"}, {"version", build}};
    }
    for (const auto& [key, value] : params) c->params->set(key, value);
}

void KLPhpClient::removeCommonParam(const std::string& key) {
    auto c = common();
    if (c->params) c->params->erase(key);
}

ValueDictionary KLPhpClient::commonParams() {
    return common()->params.value_or(ValueDictionary{});
}

ValueDictionary KLPhpClient::signedParameters(const ValueDictionary& params) {
    // Works on a copy, so the caller's entries and the signature stay out of the shared
    // parameters. The caller's value replaces a common one of the same key, and signing comes last
    // to cover the merged set.
    ValueDictionary all = commonParams();
    for (const auto& [key, value] : params) all.set(key, value);
    RequestUtils::signParameters(all, kPhpClientRoad.reservedKeys);
    return all;
}

bool KLPhpClient::replyHasCode(const Json& reply, int code) {
    return ServerReply::code(reply) == code;
}

bool KLPhpClient::replyHasCode(const std::optional<Json>& reply, int code) {
    return ServerReply::code(reply) == code;
}

void KLPhpClient::request(const std::string& path, const ValueDictionary& params, Completion completion) {
    refreshClientInfoHeader();
    ValueDictionary all = signedParameters(params);
    NSData body = NSData::fromString(NSDictionary_URLEncoding::encodeString(all));
    // The session generation is read now, while sending, not when the reply arrives. A late 205 is
    // thus handed to endSession with the session it was sent under.
    KLHttpClient::post(path, body,
                       [completion = std::move(completion), session = KLAuthSessionGeneration()](
                           const NSErrorPtr& error, const std::optional<Json>& reply) {
                           phpClientFinish(kPhpClientRoad, session, error, reply, completion);
                       });
}

void KLPhpClient::request(const std::string& path, const ValueDictionary& params, Completion success,
                          Completion failed) {
    request(path, params,
            [success = std::move(success), failed = std::move(failed)](const NSErrorPtr& error,
                                                                       const std::optional<Json>& reply) {
                // The failed block can get a null error: a reply with code 7 arrives as (nullptr,
                // reply). A code 0 without a success block ends here and shows nothing.
                if (!error && replyHasCode(reply, kReplyCodeSuccess)) {
                    if (success) success(nullptr, reply);
                } else if (failed) {
                    failed(error, reply);
                } else {
                    showFailure(error, reply);
                }
            });
}

void KLPhpClient::showFailure(const NSErrorPtr& error, const std::optional<Json>& reply) {
    // The presence of "message" decides, not its content: a value that gives no text shows an
    // empty message, and the error's description is not tried. With neither a message nor an error
    // nothing is shown.
    if (reply && platform::hasKey(*reply, "message")) {
        KLReplyPresenter::showMessage(ServerReply::message(*reply).value_or(std::string()));
    } else if (error) {
        KLReplyPresenter::showMessage(error->localizedDescription());
    }
}

void KLPhpClient::upload(const std::string& path, const ValueDictionary& params, Completion completion,
                         int contentType) {
    refreshClientInfoHeader();
    ValueDictionary all = signedParameters(params);
    NSData body;
    if (contentType == UploadJPEG) body = NSDictionary_URLEncoding::formJPEGData(all);
    else if (contentType == UploadAMR) body = NSDictionary_URLEncoding::formAMRData(all);
    // Same path as request, but the upload road goes to the finish step, and that is what makes a
    // 205 an ordinary reply here.
    KLHttpClient::upload(path, body,
                         [completion = std::move(completion), session = KLAuthSessionGeneration()](
                             const NSErrorPtr& error, const std::optional<Json>& reply) {
                             phpClientFinish(kPhpUploadRoad, session, error, reply, completion);
                         });
}

NSMutableURLRequestPtr KLPhpClient::generatRequest(const std::string& url, const std::string& method) {
    // The header goes on this one request and the common headers stay as they are. A null request
    // is returned as null.
    auto request = HttpClient::generatRequest(url, method);
    if (request) request->setValueForHTTPHeaderField(RequestUtils::clientInfoHeader(), kClientInfoHeader);
    return request;
}
