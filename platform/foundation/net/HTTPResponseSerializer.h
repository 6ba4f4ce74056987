#pragma once
// Checks and decodes the replies of the HTTP request manager.
//
// A reply is acceptable when its status is one of `acceptableStatusCodes` (200..299 unless
// set) and, when it has a body, its MIME type is one of `acceptableContentTypes` (any when
// unset). An unacceptable reply gives an error in HTTPResponseSerializationErrorDomain (code
// -1011 for the status, -1016 for the content type) whose user info keeps the failing URL, the
// response and the reply's body.
//
// The JSON serializer decodes the body: an empty (or whitespace-only) body is no object and no
// error; text that is not a JSON object or list fails with NSCocoaErrorDomain 3840. With a text
// filter, every text value goes through it as it is read (on the operation's processing queue).

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/NSHTTPURLResponse.h"
#include "platform/foundation/storage/FileIO.h"  // NSPropertyListReadCorruptError
#include "platform/foundation/values/Json.h"

inline constexpr const char HTTPResponseSerializationErrorDomain[] = "HTTPResponseSerializationErrorDomain";
// User info keys of its errors: the NSHTTPURLResponse (an object) and the body (data).
inline constexpr const char HTTPResponseSerializationResponseKey[] = "HTTPResponseSerializationResponse";
inline constexpr const char HTTPResponseSerializationDataKey[] = "HTTPResponseSerializationData";

class HTTPResponseSerializer : public NSObject {
public:
    static std::shared_ptr<HTTPResponseSerializer> serializer();
    HTTPResponseSerializer();

    const std::set<int>& acceptableStatusCodes() const { return statusCodes_; }
    void setAcceptableStatusCodes(std::set<int> codes) { statusCodes_ = std::move(codes); }
    // nullopt: every type is acceptable.
    const std::optional<std::set<std::string>>& acceptableContentTypes() const { return contentTypes_; }
    void setAcceptableContentTypes(std::optional<std::set<std::string>> types) { contentTypes_ = std::move(types); }

    // nullptr when the reply is acceptable.
    NSErrorPtr validateResponse(const NSHTTPURLResponsePtr& response, const NSData& data) const;
    // The decoded reply (null: no object); the base serializer only validates.
    virtual Json responseObjectForResponse(const NSHTTPURLResponsePtr& response, const NSData& data,
                                           NSErrorPtr& error) const;

    // An independent copy of the configuration (an operation keeps the one it started with).
    virtual std::shared_ptr<HTTPResponseSerializer> clone() const;

    // 200..299.
    static std::set<int> successStatusCodes();

protected:
    std::set<int> statusCodes_;
    std::optional<std::set<std::string>> contentTypes_;
};

class JSONResponseSerializer : public HTTPResponseSerializer {
public:
    static std::shared_ptr<JSONResponseSerializer> serializer();
    // Accepts "application/json", "text/json" and "text/javascript" unless told otherwise.
    JSONResponseSerializer();

    Json responseObjectForResponse(const NSHTTPURLResponsePtr& response, const NSData& data,
                                   NSErrorPtr& error) const override;
    std::shared_ptr<HTTPResponseSerializer> clone() const override;

    platform::JsonTextFilter textFilter() const { return textFilter_; }
    void setTextFilter(platform::JsonTextFilter filter) { textFilter_ = filter; }

private:
    platform::JsonTextFilter textFilter_ = nullptr;
};

using HTTPResponseSerializerPtr = std::shared_ptr<HTTPResponseSerializer>;
