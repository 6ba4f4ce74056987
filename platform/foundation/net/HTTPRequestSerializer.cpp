/*
 * Turns a method, a URL and JSON parameters into a request ready to load. Both request builders
 * start from baseRequest(), which checks the URL and applies the time-out and default fields, and
 * both flatten the parameters into the same pairs. One joins the pairs into an escaped query or
 * form body; the other makes each pair a part of a multipart body, followed by the caller's own
 * parts. Building leaves the serializer unchanged, so one configuration serves many requests.
 */
#include "platform/foundation/net/HTTPRequestSerializer.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <random>

#include "platform/foundation/net/URLError.h"
#include "platform/foundation/text/PercentEncoding.h"
#include "platform/foundation/values/Value.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The legal URL characters minus the ones that separate or mean something in a form.
std::string formEscaped(std::string_view text, std::string_view keep) {
    // A space becomes %20, not "+", and "a&b" becomes a%26b, so a separator inside a key or value
    // can't split a pair. Text that can't be escaped gives an empty string.
    return CFURLCreateStringByAddingPercentEscapes(text, keep, ":/?&=;+!@#$()',*").value_or(std::string());
}

// Walks the value depth first, growing the key on the way down: {"a":{"b":[1,2]},"c":null} gives
// a[b][]=1, a[b][]=2 and a bare c. An empty object or list adds no pair, so its key disappears
// from the request.
void flatten(const std::string& key, const Json& value, Pairs& out) {
    switch (value.type()) {
        case Json::value_t::object:
            for (const auto& [sub, item] : value.items()) flatten(key.empty() ? sub : key + "[" + sub + "]", item, out);
            break;
        case Json::value_t::array:
            for (const auto& item : value) flatten(key + "[]", item, out);
            break;
        case Json::value_t::null:
            out.emplace_back(key, std::nullopt);
            break;
        case Json::value_t::string:
            out.emplace_back(key, value.get<std::string>());
            break;
        case Json::value_t::discarded:
        case Json::value_t::binary:
            break;
        default:  // numbers and booleans print as NSNumber does
            out.emplace_back(key, Value::fromJson(value).stringValue());
            break;
    }
}

}  // namespace

MultipartFormData::MultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

void MultipartFormData::appendPartWithFileData(const NSData& data, std::string_view name, std::string_view fileName,
                                               std::string_view mimeType) {
    platform::HTTPHeaderFields headers;
    headers.set("Content-Disposition",
                "form-data; name=\"" + std::string(name) + "\"; filename=\"" + std::string(fileName) + "\"");
    headers.set("Content-Type", std::string(mimeType));
    appendPartWithHeaders(std::move(headers), data);
}

void MultipartFormData::appendPartWithFormData(const NSData& data, std::string_view name) {
    platform::HTTPHeaderFields headers;
    // The part has no filename, which is what tells a field from a file.
    headers.set("Content-Disposition", "form-data; name=\"" + std::string(name) + "\"");
    appendPartWithHeaders(std::move(headers), data);
}

void MultipartFormData::appendPartWithHeaders(platform::HTTPHeaderFields headers, const NSData& body) {
    parts_.push_back({std::move(headers), body});
}

NSData MultipartFormData::body() const {
    std::string out;
    std::size_t size = 0;
    // The 160 per part leaves room for its boundary and header lines. It only sizes the buffer;
    // longer headers just make the string grow.
    for (const auto& part : parts_) size += part.body.length() + 160;
    out.reserve(size + boundary_.size() + 8);
    for (const auto& part : parts_) {
        out += "--" + boundary_ + "\r\n";
        for (const auto& [name, value] : part.headers) out += name + ": " + value + "\r\n";
        out += "\r\n";
        out.append(reinterpret_cast<const char*>(part.body.bytes()), part.body.length());
        out += "\r\n";
    }
    // The closing boundary is written even when there are no parts, so the body is never empty.
    out += "--" + boundary_ + "--\r\n";
    return NSData::fromString(out);
}

std::shared_ptr<HTTPRequestSerializer> HTTPRequestSerializer::serializer() {
    return std::make_shared<HTTPRequestSerializer>();
}

void HTTPRequestSerializer::setValueForHTTPHeaderField(std::optional<std::string> value, std::string_view field) {
    headers_.set(field, std::move(value));
}

std::optional<std::string> HTTPRequestSerializer::valueForHTTPHeaderField(std::string_view field) const {
    return headers_.value(field);
}

Pairs HTTPRequestSerializer::flattenParameters(const Json& parameters) {
    Pairs pairs;
    // A list, number or text at the top level has no key to go under, so it gives no pairs, just
    // like null.
    if (parameters.is_object()) flatten("", parameters, pairs);
    return pairs;
}

std::string HTTPRequestSerializer::queryStringFromParameters(const Json& parameters) {
    std::string out;
    for (const auto& [key, value] : flattenParameters(parameters)) {
        if (!out.empty()) out += '&';
        out += formEscaped(key, "[].");
        // An empty text still gets its "=", so "" gives key= while null gives key.
        if (value) {
            out += '=';
            out += formEscaped(*value, "");
        }
    }
    return out;
}

std::string HTTPRequestSerializer::queryStringFromParameters(const ValueDictionary& parameters) {
    return queryStringFromParameters(Value(parameters).toJson());
}

std::string HTTPRequestSerializer::makeBoundary() {
    static std::atomic<unsigned> counter{0};
    static const std::uint64_t seed = std::random_device{}();
    // Multiplying by an odd constant modulo 2^64 maps different counts to different products, and
    // the XOR with a fixed seed keeps them apart. Boundaries therefore don't repeat within a run
    // until the counter wraps.
    std::uint64_t mixed = seed ^ (0x9E3779B97F4A7C15ull * (++counter));
    char buffer[48];
    // 16 letters and 16 hex digits make 32 characters, within the buffer and the 70 that multipart
    // allows.
    std::snprintf(buffer, sizeof buffer, "KeloFormBoundary%016llX", static_cast<unsigned long long>(mixed));
    return buffer;
}

// error may be null and is written only on failure, so the null request is what tells a caller
// that it failed.
NSMutableURLRequestPtr HTTPRequestSerializer::baseRequest(const std::string& method, const std::string& URLString,
                                                          NSErrorPtr* error) const {
    auto url = NSURL::URLWithString(URLString);
    if (!url) {
        if (error) {
            *error = NSError::errorWithDomain(
                NSURLErrorDomain, NSURLErrorBadURL,
                ValueDictionary{{NSLocalizedDescriptionKey, Value(platform::urlErrorDescription(NSURLErrorBadURL))},
                                {NSURLErrorFailingURLStringErrorKey, Value(URLString)}});
        }
        return nullptr;
    }
    auto request = NSMutableURLRequest::requestWithURL(url);
    request->setHTTPMethod(method);
    request->setTimeoutInterval(timeoutInterval_);
    for (const auto& [name, value] : headers_) {
        // Defaults only fill gaps: a field the new request already carries wins.
        if (!request->valueForHTTPHeaderField(name)) request->setValueForHTTPHeaderField(value, name);
    }
    return request;
}

NSMutableURLRequestPtr HTTPRequestSerializer::requestWithMethod(const std::string& method, const std::string& URLString,
                                                                const Json& parameters, NSErrorPtr* error) const {
    auto request = baseRequest(method, URLString, error);
    if (!request) return nullptr;
    std::string query = queryStringFromParameters(parameters);
    // Without parameters the request leaves with no body and no added Content-Type, even for POST.
    if (query.empty()) return request;
    // The method is matched exactly, so "get" isn't "GET" and would send its parameters in the
    // body.
    if (queryMethods_.count(method)) {
        std::string text = request->URL()->absoluteString();
        auto hash = text.find('#');
        // The query must stand before the fragment, so the fragment is cut off and put back:
        // /p?x=1#top with a=2 becomes /p?x=1&a=2#top.
        std::string fragment = hash == std::string::npos ? std::string() : text.substr(hash);
        text = text.substr(0, hash);
        text += request->URL()->query() ? "&" : "?";
        text += query + fragment;
        request->setURL(NSURL::URLWithString(text));
    } else {
        // baseRequest() has already applied the default fields, so a Content-Type set on the
        // serializer is kept.
        if (!request->valueForHTTPHeaderField("Content-Type"))
            request->setValueForHTTPHeaderField("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
        request->setHTTPBody(NSData::fromString(query));
    }
    return request;
}

NSMutableURLRequestPtr HTTPRequestSerializer::multipartFormRequestWithMethod(
    const std::string& method, const std::string& URLString, const Json& parameters,
    const std::function<void(MultipartFormData&)>& build, NSErrorPtr* error) const {
    auto request = baseRequest(method, URLString, error);
    if (!request) return nullptr;
    MultipartFormData form(makeBoundary());
    for (const auto& [key, value] : flattenParameters(parameters)) {
        // A part can't be a bare key, so null is sent as an empty field. Keys go in as flattened,
        // without percent escapes.
        form.appendPartWithFormData(NSData::fromString(value.value_or("")), key);
    }
    if (build) build(form);
    NSData body = form.body();
    // Set without a test, unlike in requestWithMethod(): the header must name the boundary used in
    // this body, so it overrides a default Content-Type.
    request->setValueForHTTPHeaderField("multipart/form-data; boundary=" + form.boundary(), "Content-Type");
    request->setRequestKind(platform::URLRequestKind::Upload);
    // The length must be read before the body is moved into the request.
    request->setValueForHTTPHeaderField(std::to_string(body.length()), "Content-Length");
    request->setHTTPBody(std::move(body));
    return request;
}
