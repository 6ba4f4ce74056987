/*
 * Decides whether a reply counts as a success and turns its body into Json. Validation comes first
 * in both serializers, and a failure there ends the work with an error that carries the reply
 * along. The base class stops after that check, while the JSON one goes on to parse. Decoding and
 * clone() are virtual, so an operation can hold either kind.
 */
#include "platform/foundation/net/HTTPResponseSerializer.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/net/URLError.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

NSErrorPtr serializationError(long code, const std::string& description, const NSHTTPURLResponsePtr& response,
                              const NSData& data, const NSErrorPtr& underlying) {
    ValueDictionary info{{NSLocalizedDescriptionKey, Value(description)}};
    // The URL, response and underlying error are added only when present, so code reading the user
    // info must expect them to be missing.
    if (response && response->URL())
        info.set(NSURLErrorFailingURLStringErrorKey, Value(response->URL()->absoluteString()));
    if (response) info.set(HTTPResponseSerializationResponseKey, Value(response));
    info.set(HTTPResponseSerializationDataKey, Value(data));
    if (underlying) info.set(NSUnderlyingErrorKey, Value(underlying));
    return NSError::errorWithDomain(HTTPResponseSerializationErrorDomain, code, std::move(info));
}

// Empty data counts as whitespace too, since the loop never runs.
bool onlyWhitespace(const NSData& data) {
    for (std::size_t i = 0; i < data.length(); ++i) {
        auto c = data.bytes()[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

}  // namespace

HTTPResponseSerializer::HTTPResponseSerializer() : statusCodes_(successStatusCodes()) {}

std::shared_ptr<HTTPResponseSerializer> HTTPResponseSerializer::serializer() {
    return std::make_shared<HTTPResponseSerializer>();
}

std::set<int> HTTPResponseSerializer::successStatusCodes() {
    std::set<int> codes;
    for (int code = 200; code < 300; ++code) codes.insert(codes.end(), code);
    return codes;
}

NSErrorPtr HTTPResponseSerializer::validateResponse(const NSHTTPURLResponsePtr& response, const NSData& data) const {
    // Without an HTTP response there is no status or type to judge, so the body goes on to
    // decoding.
    if (!response) return nullptr;
    NSErrorPtr error;
    if (contentTypes_ && !data.empty()) {
        const auto& type = response->MIMEType();
        if (!type || !contentTypes_->count(*type)) {
            error = serializationError(NSURLErrorCannotDecodeContentData,
                                       "Request failed: unacceptable content type: " + type.value_or("(none)"),
                                       response, data, nullptr);
        }
    }
    // Checked second so that the status wins when both fail: a 500 page of text/html under the
    // JSON types gives -1011, with the -1016 error kept as its underlying one.
    if (!statusCodes_.count(response->statusCode())) {
        error = serializationError(NSURLErrorBadServerResponse,
                                   "Request failed: status " + std::to_string(response->statusCode()), response, data,
                                   error);
    }
    return error;
}

Json HTTPResponseSerializer::responseObjectForResponse(const NSHTTPURLResponsePtr& response, const NSData& data,
                                                       NSErrorPtr& error) const {
    error = validateResponse(response, data);
    return Json();
}

// A subclass must override this to build its own type and copy each field it adds; otherwise an
// operation would run with the base class or with default settings.
std::shared_ptr<HTTPResponseSerializer> HTTPResponseSerializer::clone() const {
    auto copy = std::make_shared<HTTPResponseSerializer>();
    copy->statusCodes_ = statusCodes_;
    copy->contentTypes_ = contentTypes_;
    return copy;
}

JSONResponseSerializer::JSONResponseSerializer() {
    contentTypes_ = std::set<std::string>{"application/json", "text/json", "text/javascript"};
}

std::shared_ptr<JSONResponseSerializer> JSONResponseSerializer::serializer() {
    return std::make_shared<JSONResponseSerializer>();
}

Json JSONResponseSerializer::responseObjectForResponse(const NSHTTPURLResponsePtr& response, const NSData& data,
                                                       NSErrorPtr& error) const {
    error = validateResponse(response, data);
    // For a blank body error is null here, so the null Json counts as a success.
    if (error || onlyWhitespace(data)) return Json();
    // The shared parser refuses hostile nesting that would exhaust the stack.
    std::optional<Json> parsed = platform::parseJson(data, textFilter_);
    // A bare value such as 42 is refused even if it parses, so a successful decode gives an
    // object, a list or null.
    if (!parsed || !(parsed->is_object() || parsed->is_array())) {
        error = NSError::errorWithDomain(
            NSCocoaErrorDomain, NSPropertyListReadCorruptError,
            ValueDictionary{{NSLocalizedDescriptionKey, Value("The reply is not a JSON object or list.")},
                            {HTTPResponseSerializationDataKey, Value(data)}});
        return Json();
    }
    // Dereferencing the optional gives an lvalue, so without the move the whole tree would be
    // copied.
    return std::move(*parsed);
}

std::shared_ptr<HTTPResponseSerializer> JSONResponseSerializer::clone() const {
    auto copy = std::make_shared<JSONResponseSerializer>();
    copy->statusCodes_ = statusCodes_;
    copy->contentTypes_ = contentTypes_;
    copy->textFilter_ = textFilter_;
    return copy;
}
