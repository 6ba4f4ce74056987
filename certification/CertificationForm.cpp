/*
 * Prepares a certification photo and sends an operation's form, with or without it. Encoding and
 * sending are separate steps: the caller gets the JPEG from `encodeForUpload` and hands it to
 * `post`, which takes the text fields from `fields`. When `post` reports a failure, `failureText`
 * turns the error into words for the user.
 */
#include "certification/CertificationForm.h"

#include <nlohmann/json.hpp>

#include "core/api/KLServerConfig.h"
#include "core/api/RequestUtils.h"
#include "platform/foundation/net/HTTPRequestManager.h"
#include "platform/foundation/net/HTTPRequestSerializer.h"
#include "platform/foundation/net/HTTPResponseSerializer.h"

namespace CertificationForm {

namespace {

constexpr double kFormBytesPerMegabyte = 1048576.0;

}  // namespace

// The two branches meet at 4 MB; above that the quality falls as the size grows, so 8 MB gives (4
// / 8) x 0.5 = 0.25.
double uploadQuality(double megabytes) { return megabytes <= 4 ? 0.5 : (4 / megabytes) * 0.5; }

std::optional<NSData> encodeForUpload(const UIImageRef& image) {
    // This encoding is made only to be measured; the JPEG returned is encoded from the image
    // again, not from these bytes.
    auto full = UIImageJPEGRepresentation(image, 1.0);
    if (!full) return std::nullopt;
    return UIImageJPEGRepresentation(image, uploadQuality(static_cast<double>(full->length()) / kFormBytesPerMegabyte));
}

Json fields(const ValueDictionary& own) {
    // Read once for both "ts" and "vkey": a second reading could differ, and the key would no
    // longer belong to the time sent.
    const std::string ts = RequestUtils::getTimeString();
    Json form = Json::object();
    form["actid"] = RequestUtils::getActId();
    form["version"] = RequestUtils::getVersion();
    form["ts"] = ts;
    form["vkey"] = RequestUtils::getVKey(RequestUtils::getPram(ts));
    form["mobiletype"] = RequestUtils::getMobileType();
    // Written last, so an own field replaces a common one of the same name; a value without a
    // string form is sent as "".
    for (const auto& [key, value] : own) form[key] = value.stringValue().value_or("");
    return form;
}

void post(const std::string& path, const ValueDictionary& own, const std::optional<NSData>& photo, Success success,
          Failure failure) {
    auto manager = HTTPRequestManager::manager();
    auto request = HTTPRequestSerializer::serializer();
    request->setValueForHTTPHeaderField(RequestUtils::getDESKey(RequestUtils::getClientInfo()), "klcinfo");
    manager->setRequestSerializer(request);
    auto reply = JSONResponseSerializer::serializer();
    reply->setAcceptableContentTypes(std::set<std::string>{"application/json", "text/html", "text/plain"});
    manager->setResponseSerializer(reply);
    auto done = [success](const HTTPRequestOperationPtr&, const Json& object) {
        if (success) success(object);
    };
    auto failed = [failure](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
        if (failure) failure(error);
    };
    const std::string url = KLServerConfig::ApiHost() + path;
    if (!photo) {
        manager->POST(url, fields(own), done, failed);
        return;
    }
    // The photo is captured by value, so its bytes last as long as the callback that appends them.
    manager->POST(
        url, fields(own), [photo](MultipartFormData& form) { form.appendPartWithFileData(*photo, "img", "img.jpg", "image/jpeg"); },
        done, failed);
}

std::string failureText(const NSErrorPtr& error, const std::string& otherwise) {
    return error && error->code() == NSURLErrorCannotConnectToHost ? "网络不给力哦" : otherwise;
}

}  // namespace CertificationForm
