/*
 * Turns the events of a URL load into delegate calls or a single completion. The load's client
 * posts each event to the delegate queue, where handle() may hold it behind a server-trust
 * question and deliver() passes it on; answerChallenge() releases the held events or replaces them
 * with a failure. The mutex guards the start and cancel flags, the delegate and the load.
 * trustAsked_, openChallenge_ and waiting_ are touched only on the delegate queue without a lock,
 * so that queue must run its blocks one at a time.
 */
#include "platform/foundation/net/NSURLConnection.h"

#include "platform/foundation/net/URLError.h"
#include "platform/foundation/net/URLLoading.h"

// The answer goes through the challenge's sender, not the connection argument, which is ignored
// and may be null. A sender that is already gone is skipped.
void NSURLConnectionDataDelegate::connectionWillSendRequestForAuthenticationChallenge(
    const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) {
    if (auto sender = challenge->sender()) sender->performDefaultHandlingForAuthenticationChallenge(challenge);
}

void NSURLConnection::sendAsynchronousRequest(const NSURLRequestPtr& request, dispatch_queue_t queue,
                                              CompletionHandler completion) {
    if (!queue) queue = dispatch_get_main_queue();
    // The copy keeps later changes to a mutable request away from the load; a null request becomes
    // an empty one, so startURLLoad gets an object either way.
    auto copy = request ? request->copy() : std::make_shared<NSURLRequest>();
    platform::startURLLoad(
        copy, std::make_shared<platform::CollectingLoadClient>(
                  [queue = std::move(queue), completion = std::move(completion)](
                      NSHTTPURLResponsePtr response, std::optional<NSData> body, NSErrorPtr error) {
                      // completion is copied into the block rather than moved, because the
                      // enclosing lambda is not mutable and its captures are const.
                      dispatch_async(queue, [completion, response = std::move(response), body = std::move(body),
                                             error = std::move(error)] {
                          if (completion) completion(response, body, error);
                      });
                  }));
}

// Passes the load's events to the delegate queue, in order.
class NSURLConnection::Client : public platform::URLLoadClient {
public:
    // The strong reference keeps the connection alive while the load holds this client, even when
    // the caller drops the result of connectionWithRequest.
    explicit Client(std::shared_ptr<NSURLConnection> connection) : connection_(std::move(connection)) {}

    void loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) override {
        post({Event::Kind::Response, response, {}, nullptr});
    }
    void loadDidReceiveData(const NSData& chunk) override { post({Event::Kind::Data, nullptr, chunk, nullptr}); }
    void loadDidFinish() override { post({Event::Kind::Finish, nullptr, {}, nullptr}); }
    void loadDidFail(const NSErrorPtr& error) override { post({Event::Kind::Fail, nullptr, {}, error}); }

private:
    void post(Event event) {
        // The block captures its own reference and not this client, so an event still queued after
        // the client is gone reaches a live connection. queue_ is read without the lock because
        // setDelegateQueue changes nothing once started_ is set.
        auto connection = connection_;
        dispatch_async(connection->queue_,
                       [connection, event = std::move(event)]() mutable { connection->handle(std::move(event)); });
    }
    std::shared_ptr<NSURLConnection> connection_;
};

std::shared_ptr<NSURLConnection> NSURLConnection::initWithRequest(const NSURLRequestPtr& request,
                                                                 std::shared_ptr<NSURLConnectionDataDelegate> delegate,
                                                                 bool startImmediately) {
    request_ = request ? request->copy() : std::make_shared<NSURLRequest>();
    current_ = request_;
    delegate_ = std::move(delegate);
    queue_ = dispatch_get_main_queue();
    auto connection = self<NSURLConnection>();
    if (startImmediately) start();
    return connection;
}

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(
    const NSURLRequestPtr& request, std::shared_ptr<NSURLConnectionDataDelegate> delegate) {
    return alloc<NSURLConnection>()->initWithRequest(request, std::move(delegate), true);
}

void NSURLConnection::setDelegateQueue(dispatch_queue_t queue) {
    std::lock_guard lock(mutex_);
    // Ignored after start, so the events of one load cannot be split over two queues; a null queue
    // leaves the current one in place.
    if (!started_ && queue) queue_ = std::move(queue);
}

void NSURLConnection::start() {
    {
        std::lock_guard lock(mutex_);
        if (started_ || cancelled_) return;
        started_ = true;
    }
    auto load = platform::startURLLoad(request_, std::make_shared<Client>(self<NSURLConnection>()));
    std::lock_guard lock(mutex_);
    // cancel() or a quick finish may have run while startURLLoad was working and load_ was still
    // empty. cancelled_ tells of both, and the new load is then stopped here instead of being
    // kept.
    if (cancelled_) {
        load->cancel();
    } else {
        load_ = std::move(load);
    }
}

void NSURLConnection::cancel() {
    std::shared_ptr<platform::URLLoad> load;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        load = load_.lock();
        load_.reset();
    }
    // Done after the locked block has closed, since end() locks mutex_ again and a std::mutex must
    // not be taken twice by one thread.
    if (load) load->cancel();
    end();
}

// The shared last step of cancel, finish and failure. It gives up the strong hold on the delegate,
// and cancelled_ makes handle() and deliver() discard whatever is still queued.
void NSURLConnection::end() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    delegate_.reset();
    load_.reset();
}

void NSURLConnection::handle(Event event) {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
    }
    // Events behind an open question are kept in arrival order, a finish or failure included, so
    // none overtakes the response.
    if (openChallenge_) {
        waiting_.push_back(std::move(event));
        return;
    }
    // Only a response raises the question, and only once per connection. A load that fails before
    // any response goes straight to deliver().
    if (event.kind == Event::Kind::Response && !trustAsked_ && event.response) {
        const NSURLPtr& url = event.response->URL() ? event.response->URL() : request_->URL();
        auto scheme = url ? url->scheme() : std::nullopt;
        if (scheme && platform::equalsIgnoringASCIICase(*scheme, "https")) {
            trustAsked_ = true;
            std::string host = url->host().value_or("");
            int port = url->port().value_or(443);
            auto space = std::make_shared<NSURLProtectionSpace>(host, port, "https",
                                                                NSURLAuthenticationMethodServerTrust,
                                                                std::make_shared<SecTrust>(host, port));
            openChallenge_ = std::make_shared<NSURLAuthenticationChallenge>(
                space, std::weak_ptr<NSURLAuthenticationChallengeSender>(self<NSURLConnection>()));
            // The response is held as well, as the first event an accepting answer releases.
            waiting_.push_back(std::move(event));
            std::shared_ptr<NSURLConnectionDataDelegate> delegate;
            {
                std::lock_guard lock(mutex_);
                delegate = delegate_;
            }
            if (delegate) {
                delegate->connectionWillSendRequestForAuthenticationChallenge(self<NSURLConnection>(), openChallenge_);
            } else {
                // Without a delegate nobody would answer and the held events would stay in
                // waiting_, so the connection accepts on its own behalf.
                performDefaultHandlingForAuthenticationChallenge(openChallenge_);
            }
            return;
        }
    }
    deliver(event);
}

void NSURLConnection::deliver(Event& event) {
    std::shared_ptr<NSURLConnectionDataDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        delegate = delegate_;
    }
    auto connection = self<NSURLConnection>();
    switch (event.kind) {
        case Event::Kind::Response:
            // After a redirect the response has another URL than the request: asked for /moved and
            // answered from /page, current_ becomes a copy of the request with /page while
            // request_ keeps /moved. This precedes the delegate call, which may read
            // currentRequest().
            if (event.response && event.response->URL() && request_->URL() &&
                !event.response->URL()->isEqual(request_->URL().get())) {
                auto moved = request_->mutableCopy();
                moved->setURL(event.response->URL());
                current_ = moved;
            }
            if (delegate) delegate->connectionDidReceiveResponse(connection, event.response);
            break;
        case Event::Kind::Data:
            if (delegate) delegate->connectionDidReceiveData(connection, event.data);
            break;
        case Event::Kind::Finish:
            // end() runs before the delegate hears of it, so a cancel() from inside that call does
            // nothing; the local reference taken above still allows the call after delegate_ is
            // dropped.
            end();
            if (delegate) delegate->connectionDidFinishLoading(connection);
            break;
        case Event::Kind::Fail:
            end();
            if (delegate) delegate->connectionDidFailWithError(connection, event.error);
            break;
    }
}

void NSURLConnection::answerChallenge(const std::shared_ptr<NSURLAuthenticationChallenge>& challenge, bool accept) {
    auto connection = self<NSURLConnection>();
    if (!connection) return;
    // Answers are acted on from the delegate queue, after the delegate's call has returned.
    dispatch_async(queue_, [connection, challenge, accept] {
        // The first answer clears openChallenge_, so a repeated answer, a null challenge or one
        // from another connection changes nothing.
        if (!challenge || challenge != connection->openChallenge_) return;
        connection->openChallenge_.reset();
        if (!accept) {
            std::shared_ptr<platform::URLLoad> load;
            {
                std::lock_guard lock(connection->mutex_);
                load = connection->load_.lock();
            }
            if (load) load->cancel();
            // The held events, the response among them, are thrown away. deliver() then reports
            // the failure and ends the connection, so anything the cancelled load still posts is
            // dropped by handle().
            connection->waiting_.clear();
            Event failure{Event::Kind::Fail, nullptr, {},
                          platform::urlError(NSURLErrorUserCancelledAuthentication, connection->request_->URL())};
            connection->deliver(failure);
            return;
        }
        // Released through deliver() rather than handle(). If the delegate cancels during one of
        // these calls, deliver() returns early for the rest and the queue simply empties.
        while (!connection->waiting_.empty() && !connection->openChallenge_) {
            Event event = std::move(connection->waiting_.front());
            connection->waiting_.pop_front();
            connection->deliver(event);
        }
    });
}

void NSURLConnection::useCredentialForAuthenticationChallenge(
    const std::shared_ptr<NSURLCredential>&, const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) {
    // The server was verified before the question was asked; a credential cannot make an
    // unverified one acceptable, so this only lets the load go on.
    answerChallenge(challenge, true);
}

void NSURLConnection::continueWithoutCredentialForAuthenticationChallenge(
    const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) {
    answerChallenge(challenge, true);
}

void NSURLConnection::cancelAuthenticationChallenge(const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) {
    answerChallenge(challenge, false);
}

void NSURLConnection::performDefaultHandlingForAuthenticationChallenge(
    const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) {
    answerChallenge(challenge, true);
}
