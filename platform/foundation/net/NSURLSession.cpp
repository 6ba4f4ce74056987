/*
 * Runs URL loads as tasks that each report once. A session copies the request into a new task;
 * resume starts the load with a client that holds the task, and the load's end or a cancel,
 * whichever claims first, sends the one completion to the session's delegate queue. The claim, the
 * state and the load pointer are shared between threads under the task's mutex, which is released
 * before a load is cancelled or a handler is called.
 */
#include "platform/foundation/net/NSURLSession.h"

#include <atomic>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/BackgroundExecutor.h"

namespace {

std::uint64_t nextTaskIdentifier() {
    // One counter serves all sessions, starting at 1; it is atomic because tasks may be made on
    // several threads at once.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

}  // namespace

NSURLSessionTask::NSURLSessionTask(std::shared_ptr<NSURLSession> session, NSURLRequestPtr request,
                                   CompletionHandler completion)
    : identifier_(nextTaskIdentifier()),
      session_(std::move(session)),
      request_(std::move(request)),
      completion_(std::move(completion)) {}

NSURLSessionTask::~NSURLSessionTask() = default;

NSURLSessionTaskState NSURLSessionTask::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

NSHTTPURLResponsePtr NSURLSessionTask::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

NSErrorPtr NSURLSessionTask::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void NSURLSessionTask::resume() {
    {
        std::lock_guard lock(mutex_);
        // The check and the change to Running share one lock, so two threads that resume together
        // start one load.
        if (state_ != NSURLSessionTaskState::Suspended || claimed_) return;
        state_ = NSURLSessionTaskState::Running;
    }
    // The handler's strong reference keeps the task alive while its load runs, so a caller may
    // resume a task and keep no pointer to it.
    auto task = self<NSURLSessionTask>();
    auto client = std::make_shared<platform::CollectingLoadClient>(
        [task](NSHTTPURLResponsePtr response, std::optional<NSData> body, NSErrorPtr error) {
            if (task->claimCompletion()) task->complete(std::move(body), std::move(response), std::move(error));
        });
    // The mutex is not held here: a client called back from inside startURLLoad would otherwise
    // block in claimCompletion.
    auto load = platform::startURLLoad(request_, client);
    bool cancelled = false;
    {
        std::lock_guard lock(mutex_);
        // Canceling here means that a cancel came after the change to Running and found load_
        // still empty, so this method stops the load in its place.
        if (state_ == NSURLSessionTaskState::Canceling) cancelled = true;
        else load_ = load;
    }
    if (cancelled && load) load->cancel();
}

void NSURLSessionTask::cancel() {
    std::shared_ptr<platform::URLLoad> load;
    {
        std::lock_guard lock(mutex_);
        if (claimed_) return;
        // Claiming before the load is stopped settles the outcome: whatever the load still reports
        // is dropped, and a second cancel returns above.
        claimed_ = true;
        state_ = NSURLSessionTaskState::Canceling;
        load = load_.lock();
        load_.reset();
    }
    if (load) load->cancel();
    complete(std::nullopt, nullptr, platform::urlError(NSURLErrorCancelled, request_ ? request_->URL() : nullptr));
}

bool NSURLSessionTask::claimCompletion() {
    std::lock_guard lock(mutex_);
    if (claimed_) return false;
    claimed_ = true;
    return true;
}

// Callers take the claim first, so this runs once for a task. The state turns to Completed only
// inside the delegate queue's block, and state() shows Running or Canceling until then.
void NSURLSessionTask::complete(std::optional<NSData> data, NSHTTPURLResponsePtr response, NSErrorPtr error) {
    auto task = self<NSURLSessionTask>();
    // The URL engine may let its thread run the delegate queue's block (BackgroundExecutor.h).
    platform::BackgroundExecutor::submitHere(session_->delegateQueue(), [task, data = std::move(data),
                                                                          response = std::move(response),
                                                                          error = std::move(error)]() mutable {
        CompletionHandler completion;
        {
            std::lock_guard lock(task->mutex_);
            task->state_ = NSURLSessionTaskState::Completed;
            task->error_ = error;
            if (response) task->response_ = response;
            task->load_.reset();
            // Moving the handler out ends the task's hold on what it captured, even if the caller
            // keeps the task, and lets it run unlocked, so it may call state() or error() on its
            // own task.
            completion = std::move(task->completion_);
        }
        if (completion) completion(std::move(data), response, error);
    });
}

std::shared_ptr<NSURLSessionConfiguration> NSURLSessionConfiguration::defaultSessionConfiguration() {
    return std::make_shared<NSURLSessionConfiguration>();
}

NSURLSession::NSURLSession(std::shared_ptr<NSURLSessionConfiguration> configuration, dispatch_queue_t queue)
    : configuration_(configuration ? std::move(configuration)
                                   : NSURLSessionConfiguration::defaultSessionConfiguration()),
      queue_(queue ? std::move(queue) : dispatch_queue_create("NSURLSession delegate queue", DISPATCH_QUEUE_SERIAL)) {}

std::shared_ptr<NSURLSession> NSURLSession::sharedSession() {
    return platform::Singleton<NSURLSession>::shared([] { return std::make_shared<NSURLSession>(nullptr, nullptr); });
}

std::shared_ptr<NSURLSession> NSURLSession::sessionWithConfiguration(
    std::shared_ptr<NSURLSessionConfiguration> configuration, dispatch_queue_t delegateQueue) {
    return std::make_shared<NSURLSession>(std::move(configuration), std::move(delegateQueue));
}

// Works on a copy, so the caller's request stays as it was. A field the request already has wins
// over the session's, and a null request becomes an empty one without a URL.
NSMutableURLRequestPtr NSURLSession::taskRequest(const NSURLRequestPtr& request) const {
    auto copy = request ? request->mutableCopy() : std::make_shared<NSMutableURLRequest>();
    for (const auto& [name, value] : configuration_->HTTPAdditionalHeaders()) {
        if (!copy->valueForHTTPHeaderField(name)) copy->setValueForHTTPHeaderField(value, name);
    }
    return copy;
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithRequest(const NSURLRequestPtr& request,
                                                                        CompletionHandler completion) {
    return std::make_shared<NSURLSessionDataTask>(self<NSURLSession>(), taskRequest(request), std::move(completion));
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithURL(const NSURLPtr& url, CompletionHandler completion) {
    auto request = NSURLRequest::requestWithURL(url, NSURLRequestCachePolicy::UseProtocolCachePolicy,
                                                configuration_->timeoutIntervalForRequest());
    return dataTaskWithRequest(request, std::move(completion));
}

std::shared_ptr<NSURLSessionUploadTask> NSURLSession::uploadTaskWithRequest(const NSURLRequestPtr& request,
                                                                           const NSData& body,
                                                                           CompletionHandler completion) {
    auto copy = taskRequest(request);
    copy->setHTTPBody(body);
    // This lowers the kind's reply bound from 8 MiB to 1 MiB and raises its deadline from 120 s to
    // 300 s; a Media request keeps its kind.
    if (copy->requestKind() == platform::URLRequestKind::API) copy->setRequestKind(platform::URLRequestKind::Upload);
    return std::make_shared<NSURLSessionUploadTask>(self<NSURLSession>(), copy, std::move(completion));
}
