#pragma once
// A convenience client for form and multipart requests with decoded replies: each call builds
// a request with the request serializer, runs it as an operation in the manager's queue and
// calls success (with the decoded reply) or failure on the main queue.
//
// Defaults: a form request serializer (time-out 60 s) and a JSON response serializer that
// accepts the JSON content types and statuses 200..299. A URL text that is not a URL fails with
// NSURLErrorBadURL (on the main queue, after the call returned).

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/net/HTTPRequestOperation.h"
#include "platform/foundation/net/HTTPRequestSerializer.h"
#include "platform/foundation/net/HTTPResponseSerializer.h"

class HTTPRequestManager : public NSObject {
public:
    using Success = HTTPRequestOperation::Success;
    using Failure = HTTPRequestOperation::Failure;
    using BodyBuilder = std::function<void(MultipartFormData& formData)>;

    // A new manager with the default serializers.
    static std::shared_ptr<HTTPRequestManager> manager();
    HTTPRequestManager();

    const HTTPRequestSerializerPtr& requestSerializer() const { return requestSerializer_; }
    void setRequestSerializer(HTTPRequestSerializerPtr serializer) { requestSerializer_ = std::move(serializer); }
    const HTTPResponseSerializerPtr& responseSerializer() const { return responseSerializer_; }
    void setResponseSerializer(HTTPResponseSerializerPtr serializer) { responseSerializer_ = std::move(serializer); }
    const std::shared_ptr<HTTPOperationQueue>& operationQueue() const { return operationQueue_; }

    // `parameters`: a JSON object (or null for none).
    HTTPRequestOperationPtr GET(const std::string& URLString, const Json& parameters, Success success, Failure failure);
    HTTPRequestOperationPtr POST(const std::string& URLString, const Json& parameters, Success success,
                                 Failure failure);
    // Multipart POST: the parameters as form fields first, then the parts `build` appends.
    HTTPRequestOperationPtr POST(const std::string& URLString, const Json& parameters, const BodyBuilder& build,
                                 Success success, Failure failure);

    // Runs any prepared request as an operation of this manager.
    HTTPRequestOperationPtr HTTPRequestOperationWithRequest(const NSURLRequestPtr& request, Success success,
                                                            Failure failure);

private:
    HTTPRequestOperationPtr run(const NSURLRequestPtr& request, const NSErrorPtr& buildError, Success success,
                                Failure failure);

    HTTPRequestSerializerPtr requestSerializer_;
    HTTPResponseSerializerPtr responseSerializer_;
    std::shared_ptr<HTTPOperationQueue> operationQueue_;
};

using HTTPRequestManagerPtr = std::shared_ptr<HTTPRequestManager>;
