#pragma once
// The older URL loading API: a one-shot asynchronous request with a completion on a given
// queue, and connections that report to a delegate step by step.
//
// A connection keeps its delegate (strongly) until it finishes, fails or is cancelled, and
// reports on its delegate queue (the main queue unless set before start). For an https URL
// the delegate is first asked about the server's trust once the server has been verified;
// the load's events wait for the answer. Verification of peer and host is always on: a peer
// that fails it ends in connectionDidFailWithError (-1202) whatever the delegate would say.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/NSHTTPURLResponse.h"
#include "platform/foundation/net/NSURLAuthenticationChallenge.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace platform {
class URLLoad;
}

class NSURLConnection;

class NSURLConnectionDataDelegate {
public:
    virtual ~NSURLConnectionDataDelegate() = default;
    // Default: the standard handling (the verified server is used).
    virtual void connectionWillSendRequestForAuthenticationChallenge(
        const std::shared_ptr<NSURLConnection>& connection,
        const std::shared_ptr<NSURLAuthenticationChallenge>& challenge);
    virtual void connectionDidReceiveResponse(const std::shared_ptr<NSURLConnection>&, const NSHTTPURLResponsePtr&) {}
    virtual void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData&) {}
    virtual void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) {}
    virtual void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSErrorPtr&) {}
};

class NSURLConnection : public NSObject, public NSURLAuthenticationChallengeSender {
public:
    // (response, data, error): data is nullopt on failure.
    using CompletionHandler = std::function<void(const NSHTTPURLResponsePtr& response,
                                                 const std::optional<NSData>& data, const NSErrorPtr& error)>;

    // Loads the request and calls the completion on `queue` (the main queue when nullptr).
    static void sendAsynchronousRequest(const NSURLRequestPtr& request, dispatch_queue_t queue,
                                        CompletionHandler completion);

    // alloc<NSURLConnection>()->initWithRequest(...), or connectionWithRequest(...).
    std::shared_ptr<NSURLConnection> initWithRequest(const NSURLRequestPtr& request,
                                                     std::shared_ptr<NSURLConnectionDataDelegate> delegate,
                                                     bool startImmediately = true);
    static std::shared_ptr<NSURLConnection> connectionWithRequest(const NSURLRequestPtr& request,
                                                                  std::shared_ptr<NSURLConnectionDataDelegate> delegate);

    // Before start only.
    void setDelegateQueue(dispatch_queue_t queue);
    void start();
    // No delegate call follows, not even a failure.
    void cancel();

    const NSURLRequestPtr& originalRequest() const { return request_; }
    const NSURLRequestPtr& currentRequest() const { return current_; }

    // Challenge answers (NSURLAuthenticationChallengeSender). Using a credential or going on
    // without one both accept the already verified server; cancelling fails the connection
    // with -1012.
    void useCredentialForAuthenticationChallenge(const std::shared_ptr<NSURLCredential>& credential,
                                                 const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) override;
    void continueWithoutCredentialForAuthenticationChallenge(
        const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) override;
    void cancelAuthenticationChallenge(const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) override;
    void performDefaultHandlingForAuthenticationChallenge(
        const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) override;

private:
    class Client;
    friend class Client;
    struct Event {
        enum class Kind { Response, Data, Finish, Fail } kind;
        NSHTTPURLResponsePtr response;
        NSData data;
        NSErrorPtr error;
    };
    // On the delegate queue.
    void handle(Event event);
    void deliver(Event& event);
    void answerChallenge(const std::shared_ptr<NSURLAuthenticationChallenge>& challenge, bool accept);
    void end();

    NSURLRequestPtr request_;
    NSURLRequestPtr current_;
    std::shared_ptr<NSURLConnectionDataDelegate> delegate_;
    dispatch_queue_t queue_;
    std::mutex mutex_;
    bool started_ = false;
    bool cancelled_ = false;
    // Weak, as NSURLSessionTask's: the transport keeps the load, whose client holds the
    // connection, while it runs.
    std::weak_ptr<platform::URLLoad> load_;
    // Delegate-queue state.
    bool trustAsked_ = false;
    std::shared_ptr<NSURLAuthenticationChallenge> openChallenge_;
    std::deque<Event> waiting_;
};

using NSURLConnectionPtr = std::shared_ptr<NSURLConnection>;
