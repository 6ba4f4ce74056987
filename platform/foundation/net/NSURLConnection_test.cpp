/*
 * Runs connections against local HTTP and TLS peers and checks which delegate calls come, in what
 * order and on which thread. A recording delegate turns each call into a short text such as
 * "response 200", so a whole run is compared as one list. Each test waits with runUntil for a flag
 * that the callbacks set. Where a test must show that no call comes, a second connection is run to
 * its end first, to give a late call time to appear.
 */
#include "platform/foundation/net/NSURLConnection.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/NSThread.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NetworkTest.h"
#include "tests/support/TlsIdentity.h"

namespace {

// Records every delegate call in order and answers the trust question as told.
class RecordingDelegate : public NSObject, public NSURLConnectionDataDelegate {
public:
    // Later records the question but sends no answer, which leaves the load waiting until the test
    // answers through pending.
    enum class Answer { UseCredential, ContinueWithout, Cancel, Default, Later };
    explicit RecordingDelegate(Answer answer = Answer::UseCredential) : answer_(answer) {}

    void connectionWillSendRequestForAuthenticationChallenge(
        const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) override {
        events.push_back("challenge " + challenge->protectionSpace()->authenticationMethod());
        challengeHost = challenge->protectionSpace()->host();
        // Kept so that a test can answer after this call has returned.
        pending = challenge;
        auto sender = challenge->sender();
        switch (answer_) {
            case Answer::UseCredential:
                sender->useCredentialForAuthenticationChallenge(
                    NSURLCredential::credentialForTrust(challenge->protectionSpace()->serverTrust()), challenge);
                break;
            case Answer::ContinueWithout: sender->continueWithoutCredentialForAuthenticationChallenge(challenge); break;
            case Answer::Cancel: sender->cancelAuthenticationChallenge(challenge); break;
            case Answer::Default:
                // Names the base class to run its default handling instead of this override; null
                // will do for the connection because the base ignores that argument.
                NSURLConnectionDataDelegate::connectionWillSendRequestForAuthenticationChallenge(nullptr, challenge);
                break;
            case Answer::Later: break;
        }
    }
    void connectionDidReceiveResponse(const std::shared_ptr<NSURLConnection>&, const NSHTTPURLResponsePtr& r) override {
        events.push_back("response " + std::to_string(r->statusCode()));
        // Combined with the earlier value, so one call off the main thread leaves the flag false
        // for good.
        mainThread = mainThread && NSThread::isMainThread();
    }
    void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData& data) override {
        // A body may arrive in any number of chunks. Successive ones count as a single "data"
        // entry, which keeps the expected lists independent of how the transport splits the body,
        // while body still collects every byte.
        if (events.empty() || events.back() != "data") events.push_back("data");
        body += data.string();
        mainThread = mainThread && NSThread::isMainThread();
    }
    void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override {
        events.push_back("finish");
        ended = true;
        mainThread = mainThread && NSThread::isMainThread();
    }
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSErrorPtr& error) override {
        events.push_back("fail " + std::to_string(error->code()));
        // Set on failure as well as on finish, so a wait on ended stops whichever way the load
        // goes.
        ended = true;
    }

    std::vector<std::string> events;
    std::string body;
    std::string challengeHost;
    std::shared_ptr<NSURLAuthenticationChallenge> pending;
    bool ended = false;
    bool mainThread = true;

private:
    Answer answer_;
};

// The text must be a valid URL, as URLWithString gives nullptr otherwise.
NSURLRequestPtr get(const std::string& url) {
    return NSURLRequest::requestWithURL(NSURL::URLWithString(url));
}

class NSURLConnectionTest : public kelotest::NetworkTest {
protected:
    // Routes are added before the peer starts. /version has a two-byte body to compare in full;
    // /page is large enough that its length shows whether chunks were lost.
    static void addRoutes(kelotest::HttpPeer& peer) {
        peer.route("GET", "/version", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("12", "text/plain");
        });
        peer.route("GET", "/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'p'), "application/octet-stream");
        });
    }
};

// The same request is sent once with the main queue and once with a serial queue of its own, to
// show that the completion follows the queue it was given.
TEST_F(NSURLConnectionTest, AsynchronousRequestCompletesOnTheGivenQueue) {
    kelotest::HttpPeer peer;
    addRoutes(peer);
    peer.start();

    struct Result {
        bool called = false, main = false;
        NSHTTPURLResponsePtr response;
        std::optional<NSData> data;
        NSErrorPtr error;
    };
    Result onMain, onQueue;
    auto record = [](Result& r) {
        // The callback writes through a reference to a local Result, so the test must wait for
        // each call before that Result goes out of scope.
        return [&r](const NSHTTPURLResponsePtr& response, const std::optional<NSData>& data, const NSErrorPtr& error) {
            r = {true, NSThread::isMainThread(), response, data, error};
        };
    };
    NSURLConnection::sendAsynchronousRequest(get(peer.url("/version")), dispatch_get_main_queue(), record(onMain));
    NSURLConnection::sendAsynchronousRequest(get(peer.url("/version")),
                                             dispatch_queue_create("version", DISPATCH_QUEUE_SERIAL), record(onQueue));
    ASSERT_TRUE(runUntil([&] { return onMain.called && onQueue.called; }));
    EXPECT_TRUE(onMain.main);
    EXPECT_FALSE(onQueue.main);
    EXPECT_EQ(onMain.data->string(), "12");
    EXPECT_EQ(onMain.response->statusCode(), 200);
    EXPECT_EQ(onMain.error, nullptr);

    // A closed port gives a failure without a response. The null queue also covers the fallback to
    // the main queue, and data must be nullopt rather than empty.
    kelotest::ClosedPort closed;
    Result failed;
    NSURLConnection::sendAsynchronousRequest(get(closed.url("/version")), nullptr, record(failed));
    ASSERT_TRUE(runUntil([&] { return failed.called; }));
    EXPECT_TRUE(failed.main);
    EXPECT_FALSE(failed.data.has_value());
    EXPECT_EQ(failed.error->code(), NSURLErrorCannotConnectToHost);
}

// initWithRequest starts the load by itself here, as startImmediately defaults to true. The
// delegate answers trust questions if asked, so a challenge over plain http would show up as an
// extra entry in the list.
TEST_F(NSURLConnectionTest, DelegateSeesResponseDataAndFinishInOrder) {
    kelotest::HttpPeer peer;
    addRoutes(peer);
    peer.start();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto connection = alloc<NSURLConnection>()->initWithRequest(get(peer.url("/page")), delegate);
    // Before any response, currentRequest is still the original request.
    EXPECT_EQ(connection->currentRequest()->URL()->absoluteString(), peer.url("/page"));
    ASSERT_TRUE(runUntil([&] { return delegate->ended; }));
    // Plain http: no trust question.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"response 200", "data", "finish"}));
    EXPECT_EQ(delegate->body.size(), 100000u);
    EXPECT_TRUE(delegate->mainThread);
}

TEST_F(NSURLConnectionTest, CancelStopsEveryDelegateCall) {
    kelotest::HttpPeer peer;
    addRoutes(peer);
    peer.start();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto connection = NSURLConnection::connectionWithRequest(get(peer.url("/page")), delegate);
    // Cancelled before the test first waits for callbacks, so even events already posted to the
    // main queue find cancelled_ set and are dropped by handle().
    connection->cancel();
    // A second connection through the same worker marks the point after which a late call of
    // the first would have shown up.
    auto barrier = std::make_shared<RecordingDelegate>();
    // The returned pointer is dropped on purpose: the running load's client keeps the connection
    // alive until it ends.
    NSURLConnection::connectionWithRequest(get(peer.url("/version")), barrier);
    ASSERT_TRUE(runUntil([&] { return barrier->ended; }));
    // Lets blocks still queued run, so a stray call to the first delegate would be recorded before
    // the check.
    runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());

    // Not started: nothing is sent until start.
    auto idle = std::make_shared<RecordingDelegate>();
    auto later = alloc<NSURLConnection>()->initWithRequest(get(peer.url("/version")), idle, false);
    // Taken after creation, so a request sent by initWithRequest despite the false argument could
    // raise the count during the idle run.
    std::size_t before = peer.requestCount();
    runUntilIdle();
    EXPECT_EQ(peer.requestCount(), before);
    later->start();
    ASSERT_TRUE(runUntil([&] { return idle->ended; }));
    EXPECT_EQ(idle->body, "12");
}

// The trust question comes only for a server that passed verification; a self-signed one is
// refused whatever the delegate would answer.
TEST_F(NSURLConnectionTest, SelfSignedPeerIsRefusedEvenWhenTheDelegateUsesACredential) {
    auto identity = kelotest::TlsIdentity::selfSigned();
    kelotest::HttpPeer peer(identity);
    addRoutes(peer);
    peer.start();

    auto delegate = std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::UseCredential);
    NSURLConnection::connectionWithRequest(get(peer.url("/version")), delegate);
    ASSERT_TRUE(runUntil([&] { return delegate->ended; }));
    // The list holds no challenge entry: verification fails before a response exists, and only a
    // response raises the question. The delegate's readiness to use a credential therefore never
    // comes into play.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail -1202"}));
    EXPECT_TRUE(delegate->body.empty());
    // The connection is refused during the TLS handshake, so no HTTP request reaches the peer.
    EXPECT_EQ(peer.requestCount(), 0u);
}

// Covers the four immediate answers, then one given after the delegate's call has returned.
TEST_F(NSURLConnectionTest, TrustQuestionForAVerifiedPeerHoldsTheLoadUntilAnswered) {
    auto authority = kelotest::TlsIdentity::certificateAuthority();
    auto identity = kelotest::TlsIdentity::signedBy(authority);
    kelotest::HttpPeer peer(identity);
    addRoutes(peer);
    peer.start();
    // Makes the test authority trusted, so that the certificate it signed passes verification and
    // the load gets as far as a response.
    platform::setAdditionalTrustedCertificates(authority.certificatePEM());

    struct Case {
        RecordingDelegate::Answer answer;
        std::vector<std::string> events;
    };
    // The text the delegate records, so the cases also check the authentication method in the
    // protection space.
    const std::string challenge = std::string("challenge ") + NSURLAuthenticationMethodServerTrust;
    const Case cases[] = {
        {RecordingDelegate::Answer::UseCredential, {challenge, "response 200", "data", "finish"}},
        {RecordingDelegate::Answer::ContinueWithout, {challenge, "response 200", "data", "finish"}},
        {RecordingDelegate::Answer::Default, {challenge, "response 200", "data", "finish"}},
        {RecordingDelegate::Answer::Cancel, {challenge, "fail -1012"}},
    };
    for (const auto& c : cases) {
        // Adds the enum's number to a failure message, so a failing Cancel case shows 2.
        SCOPED_TRACE(static_cast<int>(c.answer));
        auto delegate = std::make_shared<RecordingDelegate>(c.answer);
        NSURLConnection::connectionWithRequest(get(peer.url("/version")), delegate);
        ASSERT_TRUE(runUntil([&] { return delegate->ended; }));
        EXPECT_EQ(delegate->events, c.events);
        // The host comes from the URL without its port, although the peer's address includes one.
        EXPECT_EQ(delegate->challengeHost, "127.0.0.1");
    }

    // An answer given later: the reply waits for it, then arrives in order.
    auto waiting = std::make_shared<RecordingDelegate>(RecordingDelegate::Answer::Later);
    auto connection = NSURLConnection::connectionWithRequest(get(peer.url("/page")), waiting);
    ASSERT_TRUE(runUntil([&] { return waiting->pending != nullptr; }));
    // Only the challenge has been recorded. The response that raised it is held in the connection
    // and no later event can pass it.
    EXPECT_EQ(waiting->events.size(), 1u);
    // The sender is held weakly by the challenge, but it is still there because the local
    // connection pointer keeps it alive.
    waiting->pending->sender()->useCredentialForAuthenticationChallenge(
        NSURLCredential::credentialForTrust(waiting->pending->protectionSpace()->serverTrust()), waiting->pending);
    ASSERT_TRUE(runUntil([&] { return waiting->ended; }));
    EXPECT_EQ(waiting->events, (std::vector<std::string>{challenge, "response 200", "data", "finish"}));
    EXPECT_EQ(waiting->body.size(), 100000u);
}

// Shows that a request taken during the response call outlives the cancelled connection and points
// to the address after the redirect.
TEST_F(NSURLConnectionTest, ResponseThenCancelLeavesTheCurrentRequestForAWebView) {
    // The web page screen's pattern: on the response it takes currentRequest and cancels.
    class CancelOnResponse : public RecordingDelegate {
    public:
        void connectionDidReceiveResponse(const std::shared_ptr<NSURLConnection>& c, const NSHTTPURLResponsePtr& r) override {
            RecordingDelegate::connectionDidReceiveResponse(c, r);
            // Read before cancel(), inside the response call, when deliver() has already replaced
            // the current request with the redirected one.
            current = c->currentRequest();
            c->cancel();
            // Set by hand, since after cancel() neither finish nor failure is reported and the
            // wait below would not end.
            ended = true;
        }
        NSURLRequestPtr current;
    };
    kelotest::HttpPeer peer;
    addRoutes(peer);
    peer.route("GET", "/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page"); });
    peer.start();
    auto delegate = std::make_shared<CancelOnResponse>();
    NSURLConnection::connectionWithRequest(get(peer.url("/moved")), delegate);
    ASSERT_TRUE(runUntil([&] { return delegate->ended; }));
    auto barrier = std::make_shared<RecordingDelegate>();
    NSURLConnection::connectionWithRequest(get(peer.url("/version")), barrier);
    ASSERT_TRUE(runUntil([&] { return barrier->ended; }));
    runUntilIdle();
    // One response only: the redirect itself is not reported, and the data and finish of /page are
    // dropped after the cancel.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"response 200"}));
    ASSERT_NE(delegate->current, nullptr);
    // The load was started with /moved, so /page proves that currentRequest follows the response's
    // URL.
    EXPECT_EQ(delegate->current->URL()->absoluteString(), peer.url("/page"));
}

}  // namespace
