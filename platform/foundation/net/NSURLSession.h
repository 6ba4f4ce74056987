#pragma once
// URL sessions with completion-handler tasks.
//
// Completions run on the session's delegate queue: a serial background queue of the session's
// own unless one was given (the shared session has its own, never the main queue). A task is
// created suspended and loads once resumed. Cancelling a task that has not completed makes its
// completion report NSURLErrorCancelled (-999), and nothing else is delivered for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/NSHTTPURLResponse.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace platform {
class URLLoad;
}

enum class NSURLSessionTaskState {
    Running = 0,
    Suspended = 1,
    Canceling = 2,
    Completed = 3,
};

class NSURLSessionConfiguration : public NSObject {
public:
    static std::shared_ptr<NSURLSessionConfiguration> defaultSessionConfiguration();

    // The time-out of requests the session builds itself (dataTaskWithURL).
    double timeoutIntervalForRequest() const { return timeoutIntervalForRequest_; }
    void setTimeoutIntervalForRequest(double seconds) { timeoutIntervalForRequest_ = seconds; }
    // Added to every request that does not set the field itself.
    const platform::HTTPHeaderFields& HTTPAdditionalHeaders() const { return additionalHeaders_; }
    void setHTTPAdditionalHeaders(platform::HTTPHeaderFields fields) { additionalHeaders_ = std::move(fields); }

private:
    double timeoutIntervalForRequest_ = NSURLRequestDefaultTimeoutInterval;
    platform::HTTPHeaderFields additionalHeaders_;
};

class NSURLSession;

class NSURLSessionTask : public NSObject {
public:
    // data: the body (empty data for an empty body), nullopt on failure; handed over, so a
    // handler that keeps it moves it rather than copies it.
    using CompletionHandler = std::function<void(std::optional<NSData> data,
                                                 const NSHTTPURLResponsePtr& response, const NSErrorPtr& error)>;

    std::uint64_t taskIdentifier() const { return identifier_; }
    const NSURLRequestPtr& originalRequest() const { return request_; }
    const NSURLRequestPtr& currentRequest() const { return request_; }
    NSURLSessionTaskState state() const;
    NSHTTPURLResponsePtr response() const;
    NSErrorPtr error() const;

    // Starts a suspended task; nothing otherwise.
    void resume();
    // Ends a task that has not completed: its completion gets -999 on the delegate queue.
    void cancel();

    NSURLSessionTask(std::shared_ptr<NSURLSession> session, NSURLRequestPtr request, CompletionHandler completion);
    ~NSURLSessionTask() override;

private:
    // Takes the one completion; false when it was already taken (by the load or by cancel).
    bool claimCompletion();
    void complete(std::optional<NSData> data, NSHTTPURLResponsePtr response, NSErrorPtr error);

    const std::uint64_t identifier_;
    std::shared_ptr<NSURLSession> session_;
    NSURLRequestPtr request_;
    CompletionHandler completion_;
    mutable std::mutex mutex_;
    NSURLSessionTaskState state_ = NSURLSessionTaskState::Suspended;
    bool claimed_ = false;
    NSHTTPURLResponsePtr response_;
    NSErrorPtr error_;
    // Weak: the transport keeps its load (and the load's client, which holds the task) while
    // it runs. Held strongly, load and task would keep each other once the transport dropped
    // the load without a word (every load cancelled at a reset or at exit).
    std::weak_ptr<platform::URLLoad> load_;
};

class NSURLSessionDataTask : public NSURLSessionTask {
public:
    using NSURLSessionTask::NSURLSessionTask;
};

class NSURLSessionUploadTask : public NSURLSessionDataTask {
public:
    using NSURLSessionDataTask::NSURLSessionDataTask;
};

class NSURLSession : public NSObject {
public:
    using CompletionHandler = NSURLSessionTask::CompletionHandler;

    static std::shared_ptr<NSURLSession> sharedSession();
    // A nullptr queue gives the session a serial queue of its own.
    static std::shared_ptr<NSURLSession> sessionWithConfiguration(
        std::shared_ptr<NSURLSessionConfiguration> configuration, dispatch_queue_t delegateQueue = nullptr);

    const dispatch_queue_t& delegateQueue() const { return queue_; }
    const std::shared_ptr<NSURLSessionConfiguration>& configuration() const { return configuration_; }

    std::shared_ptr<NSURLSessionDataTask> dataTaskWithRequest(const NSURLRequestPtr& request,
                                                              CompletionHandler completion);
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithURL(const NSURLPtr& url, CompletionHandler completion);
    // The request's method and header fields with `body` as its body; an API request becomes
    // an upload (its reply is bounded as one).
    std::shared_ptr<NSURLSessionUploadTask> uploadTaskWithRequest(const NSURLRequestPtr& request, const NSData& body,
                                                                  CompletionHandler completion);

    NSURLSession(std::shared_ptr<NSURLSessionConfiguration> configuration, dispatch_queue_t queue);

private:
    NSMutableURLRequestPtr taskRequest(const NSURLRequestPtr& request) const;

    std::shared_ptr<NSURLSessionConfiguration> configuration_;
    dispatch_queue_t queue_;
};

using NSURLSessionPtr = std::shared_ptr<NSURLSession>;
