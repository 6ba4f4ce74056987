/*
 * Tests session tasks from the request to the completion, against a real HTTP peer and against
 * scripted replies whose delays run on a virtual clock. The usual path is to give a task the
 * handler of an Outcome, resume it, turn the run loop until the call is counted, and compare what
 * the Outcome recorded with what the peer saw. Further tests cover cancelling, being offline, what
 * gets logged, and the freeing of requests that the transport drops.
 */
#include "platform/foundation/net/NSURLSession.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <vector>

#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/net/HTTPRequestOperation.h"
#include "platform/foundation/net/NSURLConnection.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/BackgroundExecutor.h"
#include "platform/foundation/runloop/NSThread.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NetworkTest.h"

namespace {

// Records what a completion was given and where it ran. The calls are counted rather than flagged,
// so that a second delivery shows up.
struct Outcome {
    int calls = 0;
    std::optional<NSData> data;
    NSHTTPURLResponsePtr response;
    NSErrorPtr error;
    bool onMainThread = false;
    const DispatchQueue* queue = nullptr;

    // The handler writes through this, so the Outcome has to stay in place, neither moved nor
    // destroyed, until the completion has run.
    NSURLSession::CompletionHandler handler() {
        return [this](const std::optional<NSData>& d, const NSHTTPURLResponsePtr& r, const NSErrorPtr& e) {
            ++calls;
            data = d;
            response = r;
            error = e;
            onMainThread = NSThread::isMainThread();
            queue = platform::BackgroundExecutor::currentQueue();
        };
    }
    std::string body() const { return data ? data->string() : "(nil)"; }
    // 0 stands for no error, which lets one comparison in a table of cases cover success and
    // failure alike.
    long code() const { return error ? error->code() : 0; }
};

NSMutableURLRequestPtr requestFor(const std::string& url, const std::string& method = "GET") {
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
    request->setHTTPMethod(method);
    return request;
}

class NSURLSessionTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // Echoes the method and the body's length, so the caller can tell from the reply alone
        // what arrived: the 15 bytes of the form case come back as status 201 with
        // "reply:POST:15".
        auto reply = [](const httplib::Request& req, httplib::Response& res) {
            res.status = req.method == "POST" ? 201 : 200;
            res.set_header("X-Reply", "yes");
            res.set_content("reply:" + req.method + ":" + std::to_string(req.body.size()), "text/plain; charset=utf-8");
        };
        auto& p = peer_;
        p.route("GET", "/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"code\":404}", "application/json");
        });
        p.route("GET", "/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1000, 'x'), "image/jpeg");
        });
        p.route("GET", "/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
        // Each hop redirects to the next number, as /loop/0 does to /loop/1, so only the limit on
        // redirects can end the load.
        p.route("GET", R"(/loop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect("/loop/" + std::to_string(std::stoi(req.matches[1]) + 1));
        });
        p.route("GET", R"(/chain/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // /chain/0 takes five redirects to reach /chain/5, which answers: exactly
            // kMaximumRedirects, the longest chain that still succeeds.
            int n = std::stoi(req.matches[1]);
            if (n < 5) res.set_redirect("/chain/" + std::to_string(n + 1));
            else res.set_content("end of chain", "text/plain");
        });
        p.route("GET", "/cookie", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=abc; Path=/");
            res.set_content("cookie set", "text/plain");
        });
        p.route("GET", "/text", [](const httplib::Request&, httplib::Response& res) {
            std::string text;
            // Numbered lines compress well, and their known first and last lines show whether the
            // decoded text is whole.
            for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
            res.set_content(text, "text/plain");
        });
        // Answers the paths that the routes above do not name, so a test can make up a path of its
        // own.
        p.route("*", ".*", reply);
        peer_.start();
    }

    // Waits for the first call only. A test that has to rule out a second one goes on turning the
    // loop after this and then checks the count.
    bool wait(const Outcome& outcome) {
        return runUntil([&] { return outcome.calls > 0; }, 10);
    }

    kelotest::HttpPeer peer_;
};

TEST_F(NSURLSessionTest, MethodHeadersAndBodyRoundTrip) {
    // The length is passed because the first byte is zero, which would otherwise end the string at
    // once. The other bytes include one that is not valid UTF-8 and a line break, so a body
    // treated as text would not survive unchanged.
    std::string binary("\x00\x01\xff\r\n--x", 8);
    struct Case {
        const char* method;
        const char* path;
        std::optional<std::string> body;
        std::optional<std::string> contentType;  // set by the caller
        bool upload;
        std::string expectedType;  // what the peer sees
        int status;
    };
    // An absent body differs from the empty one of the /empty row. Both POST rows without a
    // content type of their own expect the form type, even for the empty body, while the rows
    // without a body expect no type at all.
    const Case cases[] = {
        {"GET", "/items?x=1&y=%E4%B8%AD", {}, {}, false, "", 200},
        {"POST", "/form", "a=1&b=%E4%B8%AD", {}, false, "application/x-www-form-urlencoded", 201},
        {"POST", "/empty", "", {}, false, "application/x-www-form-urlencoded", 201},
        {"PUT", "/put", "{\"k\":1}", "application/json", false, "application/json", 200},
        {"DELETE", "/del?id=7", {}, {}, false, "", 200},
        {"POST", "/upload", binary, "application/octet-stream", true, "application/octet-stream", 201},
    };
    auto session = NSURLSession::sharedSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto request = requestFor(peer_.url(c.path), c.method);
        request->setValueForHTTPHeaderField("encrypted-info", "klcinfo");
        if (c.contentType) request->setValueForHTTPHeaderField(*c.contentType, "Content-Type");
        // An upload's body goes to uploadTaskWithRequest instead, which sets it on the task's copy
        // of the request.
        if (c.body && !c.upload) request->setHTTPBody(NSData::fromString(*c.body));
        Outcome outcome;
        auto task = c.upload ? std::static_pointer_cast<NSURLSessionTask>(
                                   session->uploadTaskWithRequest(request, NSData::fromString(*c.body), outcome.handler()))
                             : session->dataTaskWithRequest(request, outcome.handler());
        // Making a task must not start it; the load begins with resume.
        EXPECT_EQ(task->state(), NSURLSessionTaskState::Suspended);
        task->resume();
        ASSERT_TRUE(wait(outcome));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(task->state(), NSURLSessionTaskState::Completed);
        ASSERT_EQ(outcome.error, nullptr) << outcome.error->description();

        // The cases run one after another, each waiting for its completion, so the last request
        // the peer recorded belongs to this case.
        auto seen = peer_.requests().back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, c.path);
        EXPECT_EQ(seen.body, c.body.value_or(""));
        EXPECT_EQ(seen.header("klcinfo"), "encrypted-info");
        EXPECT_EQ(seen.header("User-Agent"), platform::defaultUserAgent());
        EXPECT_EQ(seen.header("Content-Type").value_or(""), c.expectedType);

        ASSERT_NE(outcome.response, nullptr);
        EXPECT_EQ(outcome.response->statusCode(), c.status);
        EXPECT_EQ(outcome.response->valueForHTTPHeaderField("x-reply"), "yes");
        EXPECT_EQ(outcome.response->MIMEType(), "text/plain");
        EXPECT_EQ(outcome.response->textEncodingName(), "utf-8");
        EXPECT_EQ(outcome.response->URL()->absoluteString(), peer_.url(c.path));
        // The length counts raw bytes: the upload row expects "reply:POST:8", with the zero byte
        // included.
        std::string expected = "reply:" + std::string(c.method) + ":" + std::to_string(c.body.value_or("").size());
        EXPECT_EQ(outcome.body(), expected);
    }
}

TEST_F(NSURLSessionTest, TheTaskLoadsACopyOfTheRequest) {
    auto request = requestFor(peer_.url("/first"));
    Outcome outcome;
    auto task = NSURLSession::sharedSession()->dataTaskWithRequest(request, outcome.handler());
    // These changes come after the task was made but before it is resumed. The task took its copy
    // in dataTaskWithRequest, so the peer has to see /first and the default agent.
    request->setURL(NSURL::URLWithString(peer_.url("/second")));
    request->setValueForHTTPHeaderField("own-agent", "User-Agent");
    task->resume();
    ASSERT_TRUE(wait(outcome));
    EXPECT_EQ(peer_.requests().back().target, "/first");
    EXPECT_EQ(peer_.requests().back().header("User-Agent"), platform::defaultUserAgent());
}

TEST_F(NSURLSessionTest, UserAgentDefaultIsProcessWideAndARequestsOwnWins) {
    platform::setDefaultUserAgent("KeloRusomi/4.4.0(iPhone OS 9.1;iPhone7,2) web");
    Outcome first, second;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(peer_.url("/a")), first.handler())->resume();
    ASSERT_TRUE(wait(first));
    EXPECT_EQ(peer_.requests().back().header("User-Agent"), "KeloRusomi/4.4.0(iPhone OS 9.1;iPhone7,2) web");

    auto request = requestFor(peer_.url("/b"));
    // The name is in lower case and still has to displace the default User-Agent, since header
    // names compare without case.
    request->setValueForHTTPHeaderField("mine", "user-agent");
    NSURLSession::sharedSession()->dataTaskWithRequest(request, second.handler())->resume();
    ASSERT_TRUE(wait(second));
    EXPECT_EQ(peer_.requests().back().header("User-Agent"), "mine");
}

TEST_F(NSURLSessionTest, CompletionRunsOnTheSessionQueue) {
    auto shared = NSURLSession::sharedSession();
    auto onMain = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
                                                         dispatch_get_main_queue());
    // With neither a configuration nor a queue, the constructor supplies both; the new queue must
    // not be the shared session's.
    auto own = NSURLSession::sessionWithConfiguration(nullptr);
    ASSERT_NE(shared->delegateQueue(), nullptr);
    EXPECT_FALSE(shared->delegateQueue()->isMain());
    EXPECT_TRUE(shared->delegateQueue()->isSerial());
    EXPECT_NE(own->delegateQueue(), shared->delegateQueue());

    for (const auto& session : {shared, onMain, own}) {
        Outcome outcome;
        session->dataTaskWithURL(NSURL::URLWithString(peer_.url("/q")), outcome.handler())->resume();
        ASSERT_TRUE(wait(outcome));
        bool main = session->delegateQueue()->isMain();
        EXPECT_EQ(outcome.onMainThread, main);
        // No current queue is expected on the main thread, so for the main queue it is
        // onMainThread that shows where the completion ran.
        EXPECT_EQ(outcome.queue, main ? nullptr : session->delegateQueue().get());
    }
}

TEST_F(NSURLSessionTest, TransportErrorsMapToURLErrorCodes) {
    kelotest::ClosedPort closed;
    Outcome refused;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(closed.url("/x")), refused.handler())->resume();
    ASSERT_TRUE(wait(refused));
    EXPECT_EQ(refused.error->domain(), NSURLErrorDomain);
    EXPECT_EQ(refused.code(), NSURLErrorCannotConnectToHost);
    EXPECT_FALSE(refused.data.has_value());
    // The error names the URL that failed, so a caller holding only the error can tell which
    // request it belongs to.
    EXPECT_EQ(refused.error->userInfo()[NSURLErrorFailingURLStringErrorKey], Value(closed.url("/x")));

    // A peer that takes the connection and never answers: the idle time-out ends it.
    kelotest::SilentPeer silent;
    auto request = requestFor(silent.url("/never"));
    // The idle time-out of 0.3 s is far below the 10 given to runUntil in wait, so it is the
    // load's own failure that ends the wait.
    request->setTimeoutInterval(0.3);
    Outcome timedOut;
    NSURLSession::sharedSession()->dataTaskWithRequest(request, timedOut.handler())->resume();
    ASSERT_TRUE(wait(timedOut));
    EXPECT_EQ(timedOut.code(), NSURLErrorTimedOut);

    // The loop has no end, so the load goes past the five redirects allowed and fails instead of
    // running on.
    Outcome redirects;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(peer_.url("/loop/0")), redirects.handler())->resume();
    ASSERT_TRUE(wait(redirects));
    EXPECT_EQ(redirects.code(), NSURLErrorHTTPTooManyRedirects);
}

TEST_F(NSURLSessionTest, FailuresAreLoggedWithoutHeadersBodiesOrSecrets) {
    platform::log::ScopedLogCapture logs;
    kelotest::ClosedPort closed;
    // The strings that must stay out of the log are spread over the query, a header value and the
    // body, so each way into a log line is tried.
    auto request = requestFor(closed.url("/V3/User/login?mpno=13800138000&sig=abcdef"), "POST");
    request->setValueForHTTPHeaderField("DES-CLIENT-INFO", "klcinfo");
    request->setHTTPBody(NSData::fromString("password=hunter2&token=tok-secret"));
    Outcome outcome;
    NSURLSession::sharedSession()->dataTaskWithRequest(request, outcome.handler())->resume();
    ASSERT_TRUE(wait(outcome));
    // The path has to be there first: with nothing logged at all, the checks below would pass
    // without proving anything.
    ASSERT_TRUE(logs->contains("/V3/User/login"));
    for (const char* secret : {"13800138000", "abcdef", "DES-CLIENT-INFO", "hunter2", "tok-secret"}) {
        EXPECT_FALSE(logs->contains(secret)) << secret;
    }
}

TEST_F(NSURLSessionTest, OfflineFailsAtOnceWithoutSending) {
    platform::setNetworkReachable(false);
    Outcome outcome;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(peer_.url("/x")), outcome.handler())->resume();
    EXPECT_EQ(outcome.calls, 0);  // never inside resume
    runUntilIdle();               // no real I/O to wait for: the next turns of the loop decide
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.code(), NSURLErrorNotConnectedToInternet);
    // The peer is running and could have answered, so a count of 0 shows that the load failed
    // before anything was sent.
    EXPECT_EQ(peer_.requestCount(), 0u);

    // Scripted replies are not reachable either.
    scripted().on("GET", "/x").reply(200, "never");
    Outcome scriptedOutcome;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString("http://api.test/x"), scriptedOutcome.handler())->resume();
    runUntilIdle();
    EXPECT_EQ(scriptedOutcome.code(), NSURLErrorNotConnectedToInternet);
    EXPECT_TRUE(scripted().requestLog().empty());
}

TEST_F(NSURLSessionTest, StatusErrorsReachTheCompletionWithTheirBody) {
    Outcome outcome;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(peer_.url("/missing")), outcome.handler())->resume();
    ASSERT_TRUE(wait(outcome));
    // A 404 is an ordinary reply to a session: requiresSuccessStatus is false unless the request's
    // limits set it, so there is a response with its body and no error.
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.response->statusCode(), 404);
    EXPECT_EQ(outcome.body(), "{\"code\":404}");
}

TEST_F(NSURLSessionTest, MediaDownloadsAreBoundedAndNeed2xx) {
    struct Case {
        const char* path;
        std::uint64_t limit;
        long code;
    };
    // The 1000 bytes of /big fit into 2000 but not into 999. The reply of /missing is well within
    // its limit, so that row fails on its status alone.
    const Case cases[] = {
        {"/big", 2000, 0},
        {"/big", 999, NSURLErrorDataLengthExceedsMaximum},
        {"/missing", 2000, NSURLErrorBadServerResponse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + std::to_string(c.limit));
        auto request = requestFor(peer_.url(c.path));
        // Sets the kind, the length bound and the demand for a 2xx status together; the session's
        // copy of the request carries them to the load.
        request->limitAsMediaDownload(c.limit);
        Outcome outcome;
        NSURLSession::sharedSession()->dataTaskWithRequest(request, outcome.handler())->resume();
        ASSERT_TRUE(wait(outcome));
        EXPECT_EQ(outcome.code(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(outcome.data->length(), 1000u);
            EXPECT_EQ(outcome.response->expectedContentLength(), 1000);
        }
        else EXPECT_FALSE(outcome.data.has_value());
    }
}

TEST_F(NSURLSessionTest, RedirectsAreFollowedAndCompressedRepliesDecoded) {
    Outcome redirected;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(peer_.url("/redirect")), redirected.handler())->resume();
    ASSERT_TRUE(wait(redirected));
    // The response reports the address that finally answered, not the one the task was made with.
    EXPECT_EQ(redirected.response->URL()->absoluteString(), peer_.url("/final"));
    EXPECT_EQ(redirected.body(), "reply:GET:0");

    Outcome chain;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(peer_.url("/chain/0")), chain.handler())->resume();
    ASSERT_TRUE(wait(chain));
    EXPECT_EQ(chain.body(), "end of chain");  // five redirects are allowed, a sixth is not (below)

    Outcome text;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(peer_.url("/text")), text.handler())->resume();
    ASSERT_TRUE(wait(text));
    // The request set no Accept-Encoding of its own, so the offer of gzip comes from the loading
    // code.
    EXPECT_NE(peer_.requests().back().header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);
    EXPECT_EQ(text.response->valueForHTTPHeaderField("Content-Encoding"), "gzip");
    // The caller gets the decoded body, whose length is not known from the compressed reply's
    // headers, so none is promised.
    EXPECT_EQ(text.response->expectedContentLength(), NSURLResponseUnknownLength);
    ASSERT_TRUE(text.data.has_value());
    // The first two lines take 7 characters each, 14 in all.
    EXPECT_EQ(text.body().substr(0, 14), "line 0\nline 1\n");
    // The last line is 10 characters with its line break; finding it at the end shows that
    // decoding did not stop early.
    EXPECT_EQ(text.body().substr(text.body().size() - 10), "line 1999\n");
}

TEST_F(NSURLSessionTest, CookiesAreNeitherKeptNorSent) {
    Outcome first, second;
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(peer_.url("/cookie")), first.handler())->resume();
    ASSERT_TRUE(wait(first));
    EXPECT_EQ(first.response->valueForHTTPHeaderField("Set-Cookie"), "session=abc; Path=/");
    NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString(peer_.url("/after")), second.handler())->resume();
    ASSERT_TRUE(wait(second));
    // The cookie was offered for every path of this same peer, so a client that kept cookies would
    // have sent it here.
    EXPECT_FALSE(peer_.requests().back().header("Cookie").has_value());
}

TEST_F(NSURLSessionTest, CancelGivesMinus999AndNothingLater) {
    auto session = NSURLSession::sharedSession();
    // Against a real peer that answers at once: the cancel wins, the reply is dropped.
    Outcome cancelled;
    auto task = session->dataTaskWithURL(NSURL::URLWithString(peer_.url("/c")), cancelled.handler());
    task->resume();
    task->cancel();
    EXPECT_EQ(task->state(), NSURLSessionTaskState::Canceling);
    ASSERT_TRUE(wait(cancelled));
    EXPECT_EQ(cancelled.code(), NSURLErrorCancelled);
    EXPECT_FALSE(cancelled.data.has_value());
    EXPECT_EQ(task->state(), NSURLSessionTaskState::Completed);

    // A later request through the same worker and queue is a barrier for anything late.
    Outcome barrier;
    session->dataTaskWithURL(NSURL::URLWithString(peer_.url("/barrier")), barrier.handler())->resume();
    ASSERT_TRUE(wait(barrier));
    runUntilIdle();
    EXPECT_EQ(cancelled.calls, 1);

    // Cancelling before resume, and twice, still gives one call.
    Outcome early;
    // The first cancel takes the claim, so the second returns at once; resume then finds the task
    // no longer Suspended and starts no load.
    auto never = session->dataTaskWithURL(NSURL::URLWithString(peer_.url("/never")), early.handler());
    never->cancel();
    never->cancel();
    never->resume();
    ASSERT_TRUE(wait(early));
    runUntilIdle();
    EXPECT_EQ(early.calls, 1);
    EXPECT_EQ(early.code(), NSURLErrorCancelled);

    // Cancelling after completion changes nothing.
    barrier.calls = 0;
    // The Outcome is used again with its count back at 0; otherwise wait would return at once on
    // the earlier call.
    auto done = session->dataTaskWithURL(NSURL::URLWithString(peer_.url("/done")), barrier.handler());
    done->resume();
    ASSERT_TRUE(wait(barrier));
    // The load has already claimed the completion, so cancel returns before it touches the state
    // or sends a second one.
    done->cancel();
    runUntilIdle();
    EXPECT_EQ(barrier.calls, 1);
    EXPECT_EQ(barrier.error, nullptr);
}

TEST_F(NSURLSessionTest, ScriptedDelaysRunOnTheVirtualClock) {
    scripted().on("GET", "/slow").after(30).reply(200, "late");
    scripted().on("GET", "/fast").after(1).reply(200, "fast");
    scripted().on("GET", "/medium").after(5).reply(200, "medium");

    auto session = NSURLSession::sharedSession();
    std::vector<std::string> order;
    // Errors go into the same list as the bodies, so one comparison checks the order of replies
    // and failures together.
    auto recorder = [&order](const std::optional<NSData>& data, const NSHTTPURLResponsePtr&, const NSErrorPtr& error) {
        order.push_back(error ? "error " + std::to_string(error->code()) : data->string());
    };
    auto slow = requestFor("http://api.test/slow");
    // Shorter than the scripted delay of 30 s, so the time-out comes before the reply.
    slow->setTimeoutInterval(20);
    session->dataTaskWithRequest(slow, recorder)->resume();
    session->dataTaskWithURL(NSURL::URLWithString("http://api.test/medium"), recorder)->resume();
    session->dataTaskWithURL(NSURL::URLWithString("http://api.test/fast"), recorder)->resume();

    runUntilIdle();
    EXPECT_TRUE(order.empty());
    // At 1 s only the fast reply is due, although its task was resumed last: the delays decide the
    // order, not the order of starting.
    advance(1);
    EXPECT_EQ(order, (std::vector<std::string>{"fast"}));
    // The clock stands at 1 + 18.9 = 19.9 s, past the medium reply's 5 s and just short of the
    // slow request's time-out at 20 s.
    advance(18.9);
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "medium"}));
    advance(0.2);  // 20 s: the slow one's time-out
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "medium", "error -1001"}));
    // This passes 30 s, when the slow reply was due. A load that has timed out must not deliver it
    // as a fourth entry.
    advance(60);
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(NSURLSessionTest, ScriptedCancelDropsTheDelayedReply) {
    scripted().on("GET", "*").after(2).reply(200, "x");
    Outcome outcome;
    auto task = NSURLSession::sharedSession()->dataTaskWithURL(NSURL::URLWithString("http://api.test/a"), outcome.handler());
    task->resume();
    // At 1 s the reply, due at 2 s, is still waiting, so the cancel meets a load under way.
    advance(1);
    task->cancel();
    // The clock goes on to 6 s, well past the reply's time; the count stays at 1 only if the reply
    // was dropped.
    advance(5);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.code(), NSURLErrorCancelled);
}

// Requests still under way when the transport drops every load without a word (a reset, the
// end of a run) are freed with their handlers, on the thread that cancelled them (the handlers
// hold the app's objects). Until then the transport keeps them: the caller need not hold a
// request it started.
TEST_F(NSURLSessionTest, RequestsDroppedUnderWayAreFreedWithTheirHandlers) {
    kelotest::SilentPeer silent;
    const NSURLPtr url = NSURL::URLWithString(silent.url("/never"));
    // Static, because the member functions of a local class cannot use the automatic variables of
    // the function around them.
    static std::atomic<int> freedElsewhere{0};
    // Counts the objects destroyed off the main thread, which is the thread that calls the reset
    // below.
    struct Held : NSObject {  // what a handler holds: a screen, a manager
        ~Held() override {
            if (!NSThread::isMainThread()) ++freedElsewhere;
        }
    };
    struct Delegate : NSURLConnectionDataDelegate {
        std::shared_ptr<NSObject> held;
    };
    // This makes a ring of strong references: the manager holds the queue, the queue the
    // operation, the operation its handlers, and the handlers the manager.
    struct Manager : NSObject {  // a manager whose queue holds the operation its handler holds
        std::shared_ptr<HTTPOperationQueue> queue = std::make_shared<HTTPOperationQueue>();
    };
    struct Started {
        const char* what;
        // Both pointers are weak, so that this record does not itself keep alive what the test
        // expects to be freed.
        std::weak_ptr<NSObject> request;
        std::weak_ptr<NSObject> handlerHolds;
    };
    std::vector<Started> started;
    {
        // The scope ends the test's own references to the task and the held object, so that
        // afterwards only the running load keeps them alive.
        auto held = std::make_shared<Held>();
        auto task = NSURLSession::sharedSession()->dataTaskWithURL(
            url, [held](const std::optional<NSData>&, const NSHTTPURLResponsePtr&, const NSErrorPtr&) {});
        task->resume();
        started.push_back({"session task", task, held});
    }
    {
        auto delegate = std::make_shared<Delegate>();
        delegate->held = std::make_shared<Held>();
        // Here the held object hangs on a delegate instead of a closure, so it is freed only if
        // the connection's delegate is let go as well.
        auto connection = NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(url), delegate);
        started.push_back({"connection", connection, delegate->held});
    }
    {
        // Once this scope ends, expiry depends on the ring being broken: dropping the load alone
        // would leave manager and operation holding each other.
        auto manager = std::make_shared<Manager>();
        auto operation = std::make_shared<HTTPRequestOperation>(NSURLRequest::requestWithURL(url), nullptr);
        operation->setCompletionBlockWithSuccess([manager](const HTTPRequestOperationPtr&, const Json&) {},
                                                 [manager](const HTTPRequestOperationPtr&, const NSErrorPtr&) {});
        manager->queue->addOperation(operation);
        started.push_back({"operation", operation, manager});
    }
    runUntilIdle();
    for (const auto& s : started) {
        EXPECT_FALSE(s.request.expired()) << s.what << " lives while its load runs";
        EXPECT_FALSE(s.handlerHolds.expired()) << s.what;
    }

    // One load each for the session task, the connection and the operation, so all three are
    // really under way when the reset comes.
    EXPECT_EQ(platform::networkLoadsUnderWay(), 3u);

    platform::resetURLLoading();
    // The loop is not turned between the reset and these checks: everything has to be freed by the
    // time resetURLLoading returns.
    for (const auto& s : started) {
        EXPECT_TRUE(s.request.expired()) << s.what;
        EXPECT_TRUE(s.handlerHolds.expired()) << s.what;
    }
    EXPECT_EQ(freedElsewhere.load(), 0);
    EXPECT_EQ(platform::networkLoadsUnderWay(), 0u);
}

}  // namespace
