/*
 * Carries one HTTP request from its load through decoding to a single delivery, and keeps a list
 * of the operations under way. The load's end hops to a shared serial queue for decoding, then to
 * the completion queue, where finish() picks the handler. The state these threads share sits
 * behind mutex_; delivered_ and cancelled_ decide whether a reply or a cancellation gets through.
 * Set the handlers and the completion queue before start(), since a quick reply may otherwise miss
 * them.
 */
#include "platform/foundation/net/HTTPRequestOperation.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/net/URLLoading.h"

namespace {

// Replies are decoded here, in arrival order, off the main thread.
const dispatch_queue_t& processingQueue() {
    // One serial queue serves the whole process, so a long decode holds back the replies behind
    // it.
    static dispatch_queue_t queue = dispatch_queue_create("HTTPRequestOperation processing", DISPATCH_QUEUE_SERIAL);
    return queue;
}

const Json& nullJson() {
    static const Json null;
    return null;
}

}  // namespace

// Without a serializer the operation gets a base one, which validates the reply but decodes
// nothing.
HTTPRequestOperation::HTTPRequestOperation(NSURLRequestPtr request, HTTPResponseSerializerPtr responseSerializer)
    : request_(std::move(request)),
      serializer_(responseSerializer ? responseSerializer->clone() : HTTPResponseSerializer::serializer()),
      completionQueue_(dispatch_get_main_queue()) {}

HTTPRequestOperation::~HTTPRequestOperation() = default;

// finish() moves both handlers out when it delivers, so a pair set after that is never called.
void HTTPRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure) {
    std::lock_guard lock(mutex_);
    success_ = std::move(success);
    failure_ = std::move(failure);
}

void HTTPRequestOperation::setFinishedHandler(std::function<void(const std::shared_ptr<HTTPRequestOperation>&)> handler) {
    std::lock_guard lock(mutex_);
    finishedHandler_ = std::move(handler);
}

void HTTPRequestOperation::start() {
    {
        std::lock_guard lock(mutex_);
        // Test and set share one lock, so of two callers only one starts a load. An operation
        // cancelled beforehand never loads.
        if (executing_ || finished_ || cancelled_) return;
        executing_ = true;
    }
    platform::NetworkActivity::increment();
    auto operation = self<HTTPRequestOperation>();
    auto load = platform::startURLLoad(
        request_, std::make_shared<platform::CollectingLoadClient>(
                      [operation](NSHTTPURLResponsePtr response, std::optional<NSData> body, NSErrorPtr error) {
                          operation->loadEnded(std::move(response), std::move(body), std::move(error));
                      }));
    std::lock_guard lock(mutex_);
    // cancel() may have run while the load was being started, when load_ was still empty and there
    // was nothing to stop. The load is then stopped here.
    if (cancelled_) {
        load->cancel();
    } else {
        load_ = std::move(load);
    }
}

// Only the first call before delivery counts. The failure is queued on completionQueue_, even for
// an operation that was never started.
void HTTPRequestOperation::cancel() {
    std::shared_ptr<platform::URLLoad> load;
    {
        std::lock_guard lock(mutex_);
        if (delivered_ || cancelled_) return;
        cancelled_ = true;
        load = load_.lock();
        load_.reset();
    }
    if (load) load->cancel();
    auto operation = self<HTTPRequestOperation>();
    dispatch_async(completionQueue_, [operation] {
        {
            std::lock_guard lock(operation->mutex_);
            if (operation->delivered_) return;
            // Replaces the error of a reply that was decoded but not yet delivered; that reply's
            // response_ and data_ stay.
            operation->error_ = platform::urlError(NSURLErrorCancelled, operation->request_ ? operation->request_->URL() : nullptr);
        }
        operation->finish(true);
    });
}

void HTTPRequestOperation::loadEnded(NSHTTPURLResponsePtr response, std::optional<NSData> data, NSErrorPtr error) {
    auto operation = self<HTTPRequestOperation>();
    dispatch_async(processingQueue(), [operation, response = std::move(response), data = std::move(data),
                                       error = std::move(error)]() mutable {
        auto object = std::make_shared<Json>();
        // A transport error skips decoding, and a missing body is decoded as an empty one. The
        // serializer writes to error, so a reply that arrived whole can still end in failure.
        if (!error) *object = operation->serializer_->responseObjectForResponse(response, data.value_or(NSData()), error);
        {
            std::lock_guard lock(operation->mutex_);
            if (operation->cancelled_) return;
            operation->response_ = response;
            operation->data_ = std::move(data);
            operation->object_ = std::move(object);
            operation->error_ = error;
        }
        dispatch_async(operation->completionQueue_, [operation] { operation->finish(false); });
    });
}

// On the completion queue: the one call of success or failure.
void HTTPRequestOperation::finish(bool cancelled) {
    Success success;
    Failure failure;
    std::function<void(const std::shared_ptr<HTTPRequestOperation>&)> finished;
    NSErrorPtr error;
    std::shared_ptr<Json> object;
    bool counted;
    {
        std::lock_guard lock(mutex_);
        // A reply already queued when cancel() ran stops at the second test, leaving the delivery
        // to cancel()'s own finish(true).
        if (delivered_ || (cancelled_ && !cancelled)) return;
        delivered_ = true;
        // executing_ is true only if start() raised the activity count, so an operation cancelled
        // before its start doesn't lower it.
        counted = executing_;
        executing_ = false;
        finished_ = true;
        load_.reset();
        // Taken out under the lock but called after it, so a handler may call back into the
        // operation without deadlock. Moving them also ends the operation's hold on whatever they
        // captured.
        success = std::move(success_);
        failure = std::move(failure_);
        finished = std::move(finishedHandler_);
        error = error_;
        object = object_;
    }
    auto operation = self<HTTPRequestOperation>();
    if (error) {
        // With an error and no failure handler, neither handler is called.
        if (failure) failure(operation, error);
    } else if (success) {
        Json none;
        success(operation, object ? *object : none);
    }
    // A follow-up request started in the handler is already counted by now, so the count doesn't
    // touch zero between the two.
    if (counted) platform::NetworkActivity::decrement();
    if (finished) finished(operation);
}

NSHTTPURLResponsePtr HTTPRequestOperation::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

std::optional<NSData> HTTPRequestOperation::responseData() const {
    std::lock_guard lock(mutex_);
    return data_;
}

std::string HTTPRequestOperation::responseString() const {
    std::lock_guard lock(mutex_);
    return data_ ? data_->string() : std::string();
}

const Json& HTTPRequestOperation::responseObject() const {
    std::lock_guard lock(mutex_);
    return object_ ? *object_ : nullJson();
}

NSErrorPtr HTTPRequestOperation::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

bool HTTPRequestOperation::isExecuting() const {
    std::lock_guard lock(mutex_);
    return executing_;
}

bool HTTPRequestOperation::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool HTTPRequestOperation::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void HTTPOperationQueue::addOperation(const HTTPRequestOperationPtr& operation) {
    if (!operation) return;
    {
        std::lock_guard lock(mutex_);
        // Listed before it starts, so that a quick finish finds its entry to remove.
        operations_.push_back(operation);
    }
    std::weak_ptr<HTTPOperationQueue> weakQueue = self<HTTPOperationQueue>();
    operation->setFinishedHandler([weakQueue](const HTTPRequestOperationPtr& finished) {
        if (auto queue = weakQueue.lock()) queue->remove(finished.get());
    });
    operation->start();
}

std::vector<HTTPRequestOperationPtr> HTTPOperationQueue::operations() const {
    std::lock_guard lock(mutex_);
    std::vector<HTTPRequestOperationPtr> live;
    for (const auto& weak : operations_)
        if (auto operation = weak.lock()) live.push_back(std::move(operation));
    return live;
}

std::size_t HTTPOperationQueue::operationCount() const {
    return operations().size();
}

void HTTPOperationQueue::cancelAllOperations() {
    // operations() returns strong references in a copy, so the queue's lock isn't held while
    // cancelling. Entries leave the list later, as their finished handlers run.
    for (auto& operation : operations()) operation->cancel();
}

void HTTPOperationQueue::remove(const HTTPRequestOperation* operation) {
    std::lock_guard lock(mutex_);
    // Entries whose operation is already gone are swept out on the same pass.
    std::erase_if(operations_, [operation](const auto& o) {
        auto held = o.lock();
        return !held || held.get() == operation;
    });
}
