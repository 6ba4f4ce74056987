#pragma once
// One request of the HTTP request manager: loads, decodes the reply with its response
// serializer off the main thread, then calls success or failure once on the completion queue
// (the main queue). Cancelling before that call makes it a failure with -999.
// While it runs it counts in platform::NetworkActivity.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/HTTPResponseSerializer.h"
#include "platform/foundation/net/NSHTTPURLResponse.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/Json.h"

namespace platform {
class URLLoad;
}

class HTTPRequestOperation : public NSObject {
public:
    // The decoded reply is the handler's: it may move it out (a long reply is then never copied).
    using Success = std::function<void(const std::shared_ptr<HTTPRequestOperation>& operation, Json& responseObject)>;
    using Failure = std::function<void(const std::shared_ptr<HTTPRequestOperation>& operation, const NSErrorPtr& error)>;

    HTTPRequestOperation(NSURLRequestPtr request, HTTPResponseSerializerPtr responseSerializer);
    ~HTTPRequestOperation() override;

    void setCompletionBlockWithSuccess(Success success, Failure failure);
    void setCompletionQueue(dispatch_queue_t queue) { completionQueue_ = std::move(queue); }

    void start();
    void cancel();

    const NSURLRequestPtr& request() const { return request_; }
    NSHTTPURLResponsePtr response() const;
    std::optional<NSData> responseData() const;
    std::string responseString() const;
    // null until decoded (and when the reply has no object), and once the success handler
    // took it.
    const Json& responseObject() const;
    NSErrorPtr error() const;
    bool isExecuting() const;
    bool isFinished() const;
    bool isCancelled() const;

    // Called on the main thread when the operation has finished (after success/failure).
    void setFinishedHandler(std::function<void(const std::shared_ptr<HTTPRequestOperation>&)> handler);

private:
    void loadEnded(NSHTTPURLResponsePtr response, std::optional<NSData> data, NSErrorPtr error);
    void finish(bool cancelled);

    NSURLRequestPtr request_;
    HTTPResponseSerializerPtr serializer_;
    dispatch_queue_t completionQueue_;
    Success success_;
    Failure failure_;
    std::function<void(const std::shared_ptr<HTTPRequestOperation>&)> finishedHandler_;

    mutable std::mutex mutex_;
    bool executing_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
    bool delivered_ = false;
    // Weak, as NSURLSessionTask's: the transport keeps the load, whose client holds the
    // operation, while it runs.
    std::weak_ptr<platform::URLLoad> load_;
    NSHTTPURLResponsePtr response_;
    std::optional<NSData> data_;
    std::shared_ptr<Json> object_;
    NSErrorPtr error_;
};

using HTTPRequestOperationPtr = std::shared_ptr<HTTPRequestOperation>;

// The operations of a manager that have not finished yet. Held weakly: an operation lives while
// its load does (its handlers often hold the manager, and so this queue); one whose load was
// dropped without a word (a reset, the end of the process) is gone with it.
class HTTPOperationQueue : public NSObject {
public:
    void addOperation(const HTTPRequestOperationPtr& operation);
    std::vector<HTTPRequestOperationPtr> operations() const;
    std::size_t operationCount() const;
    // Each unfinished operation fails with -999.
    void cancelAllOperations();

private:
    void remove(const HTTPRequestOperation* operation);
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<HTTPRequestOperation>> operations_;
};
