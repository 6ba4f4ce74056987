#pragma once
// Builds the requests of the HTTP request manager: the serializer's header fields and
// time-out, parameters form-encoded in their own order (into the URL for GET, HEAD and
// DELETE, else into an "application/x-www-form-urlencoded" body), and multipart bodies.
//
// Form encoding: "key=value" pairs joined by "&", percent-escaped in UTF-8: everything but
// letters, digits, "-._~" and "[]" is escaped ("." also stays in keys); a nested object gives
// "key[sub]=value", a list "key[]=value" per element, a null value the bare key. Numbers are
// written as NSNumber prints them, true/false as 1/0.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/values/Json.h"

class ValueDictionary;

// The parts of a multipart/form-data body, in the order they are appended.
class MultipartFormData {
public:
    explicit MultipartFormData(std::string boundary);

    // A file part: Content-Disposition with name and filename, then Content-Type.
    void appendPartWithFileData(const NSData& data, std::string_view name, std::string_view fileName,
                                std::string_view mimeType);
    // A plain form field.
    void appendPartWithFormData(const NSData& data, std::string_view name);
    void appendPartWithHeaders(platform::HTTPHeaderFields headers, const NSData& body);

    const std::string& boundary() const { return boundary_; }
    std::size_t partCount() const { return parts_.size(); }
    // "--boundary CRLF headers CRLF CRLF body CRLF" per part, then "--boundary--" CRLF.
    NSData body() const;

private:
    struct Part {
        platform::HTTPHeaderFields headers;
        NSData body;
    };
    std::string boundary_;
    std::vector<Part> parts_;
};

class HTTPRequestSerializer : public NSObject {
public:
    static std::shared_ptr<HTTPRequestSerializer> serializer();

    // Fields every request gets; nullopt removes one.
    void setValueForHTTPHeaderField(std::optional<std::string> value, std::string_view field);
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    const platform::HTTPHeaderFields& HTTPRequestHeaders() const { return headers_; }

    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

    // Methods whose parameters go into the URL's query.
    const std::set<std::string>& HTTPMethodsEncodingParametersInURI() const { return queryMethods_; }
    void setHTTPMethodsEncodingParametersInURI(std::set<std::string> methods) { queryMethods_ = std::move(methods); }

    // nullptr and an NSURLErrorBadURL error when the URL text is not a URL. `parameters`
    // null or an empty object: no parameters.
    NSMutableURLRequestPtr requestWithMethod(const std::string& method, const std::string& URLString,
                                             const Json& parameters, NSErrorPtr* error) const;
    // A multipart request (an upload): the parameters as form-data parts first, then what
    // `build` appends.
    NSMutableURLRequestPtr multipartFormRequestWithMethod(const std::string& method, const std::string& URLString,
                                                          const Json& parameters,
                                                          const std::function<void(MultipartFormData&)>& build,
                                                          NSErrorPtr* error) const;

    // The form encoding described above.
    static std::string queryStringFromParameters(const Json& parameters);
    static std::string queryStringFromParameters(const ValueDictionary& parameters);
    // The (key, value) pairs of that encoding before escaping; nullopt values are bare keys.
    static std::vector<std::pair<std::string, std::optional<std::string>>> flattenParameters(const Json& parameters);

    // A new boundary for a multipart body.
    static std::string makeBoundary();

private:
    NSMutableURLRequestPtr baseRequest(const std::string& method, const std::string& URLString,
                                       NSErrorPtr* error) const;

    platform::HTTPHeaderFields headers_;
    double timeoutInterval_ = NSURLRequestDefaultTimeoutInterval;
    std::set<std::string> queryMethods_{"GET", "HEAD", "DELETE"};
};

using HTTPRequestSerializerPtr = std::shared_ptr<HTTPRequestSerializer>;
