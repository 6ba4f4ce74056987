/*
 * Tests the wildcard matcher by table and the transport through real session tasks and direct URL
 * loads. A test scripts rules, starts loads, then turns the run loop or moves the clock, since
 * answers arrive through the main queue and not during the call that starts a load. The fixture
 * records each task's outcome in a Reply that the test reads afterwards. Later tests cover the
 * layer above the transport: holding loads back, the scripted network mode and the count of loads
 * under way.
 */
#include "platform/foundation/net/ScriptedTransport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NetworkTest.h"

namespace {

TEST(ScriptedTransportPattern, Wildcards) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // Pairs of near misses show the edges: an empty pattern takes empty text but not "x", "/a*b*c"
    // needs a final "c", and a pattern without a star must cover the whole text.
    const Case cases[] = {
        {"/V3/User/*", "/V3/User/userInfoGet", true},
        {"/V3/User/*", "/V3/Booking/x", false},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"/a*b*c", "/aXXbYYc", true},
        {"/a*b*c", "/aXXbYY", false},
        {"*?env=*", "/app/api_ips2/?env=simulator", true},
        {"http://*/V3/*", "http://10.1.2.3:9010/V3/User/a", true},
        {"**x", "abx", true},
        {"/exact", "/exact/more", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        EXPECT_EQ(platform::matchesWildcard(c.pattern, c.text), c.matches);
    }
}

// What a completion handler reported. calls tells a load still waiting (0) from one that was
// answered, and would show a second answer; status and code stay 0 where there was no response or
// no error.
struct Reply {
    int calls = 0;
    std::string body;
    int status = 0;
    long code = 0;
    NSHTTPURLResponsePtr response;
};

// Starts a load and returns its Reply at once, still empty. Read the fields after the run loop has
// turned.
class ScriptedTransportTest : public kelotest::NetworkTest {
protected:
    Reply& load(NSURLRequestPtr request) {
        // Each Reply has its own allocation, so the pointer in the handler and the reference given
        // to the test survive growth of the vector. replies_ must outlive the loads, as the
        // handler holds a plain pointer.
        auto& reply = replies_.emplace_back(std::make_unique<Reply>());
        Reply* r = reply.get();
        NSURLSession::sharedSession()
            ->dataTaskWithRequest(request,
                                  [r](const std::optional<NSData>& data, const NSHTTPURLResponsePtr& response,
                                      const NSErrorPtr& error) {
                                      ++r->calls;
                                      r->body = data ? data->string() : "";
                                      r->status = response ? response->statusCode() : 0;
                                      r->code = error ? error->code() : 0;
                                      r->response = response;
                                  })
            ->resume();
        return *r;
    }
    Reply& load(const std::string& method, const std::string& url, std::optional<std::string> body = {}) {
        auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
        request->setHTTPMethod(method);
        // Left unset when no body is given, which the log tells apart from an empty body.
        if (body) request->setHTTPBody(NSData::fromString(*body));
        return load(request);
    }

    std::vector<std::unique_ptr<Reply>> replies_;
};

TEST_F(ScriptedTransportTest, RulesMatchMethodPathAndBodyNewestFirst) {
    auto& transport = scripted();
    // The general rule goes in first. Added last, it would be asked first and take every GET under
    // /V3/ from the narrower ones.
    transport.on("GET", "/V3/*").reply(200, "any V3");
    transport.on("GET", "/V3/User/*").reply(201, "user").header("X-Rule", "user");
    transport.on("POST", "http://api.test/V3/User/*").whenBodyContains("role=2").reply(202, "driver");
    transport.on("*", "/V3/User/once").times(1).replyJson(200, Json{{"code", 0}});

    Reply& a = load("GET", "http://api.test/V3/Booking/list");
    // Fits both GET rules, query included; the newer one answers with 201.
    Reply& b = load("GET", "http://api.test/V3/User/info?cid=1");
    Reply& c = load("POST", "http://api.test/V3/User/info", "cid=1&role=2");
    Reply& d = load("POST", "http://api.test/V3/User/info", "cid=1&role=1");  // no rule: a miss
    Reply& e = load("PUT", "http://api.test/V3/User/once");
    Reply& f = load("GET", "http://api.test/V3/User/once");  // the one-time rule is used up
    runUntilIdle();

    EXPECT_EQ(a.body, "any V3");
    EXPECT_EQ(b.status, 201);
    EXPECT_EQ(b.response->valueForHTTPHeaderField("X-Rule"), "user");
    // The length of "user". The rule sets no Content-Length, so the value comes from the body.
    EXPECT_EQ(b.response->expectedContentLength(), 4);
    EXPECT_EQ(c.status, 202);
    EXPECT_EQ(d.code, NSURLErrorResourceUnavailable);
    EXPECT_EQ(e.body, R"({"code":0})");
    EXPECT_EQ(e.response->MIMEType(), "application/json");
    EXPECT_EQ(f.body, "user");

    auto misses = transport.misses();
    // The POST with role=1 passes method and URL of the third rule but not its body test, and the
    // other rules left to ask are for GET or used up.
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0].method, "POST");
    EXPECT_EQ(misses[0].bodyString(), "cid=1&role=1");
    allowScriptedMisses();
}

TEST_F(ScriptedTransportTest, LogKeepsWhatWasSent) {
    platform::setDefaultUserAgent("KeloRusomi/4.4.0");
    scripted().on("*", "*").reply(200);
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://api.test/V3/User/x?a=1"));
    request->setHTTPMethod("POST");
    request->setValueForHTTPHeaderField("des-text", "klcinfo");
    // The length is given because the text holds a zero byte, where a string built from the bare
    // literal would end.
    request->setHTTPBody(NSData::fromString(std::string("k=\x00\xff", 4)));
    load(request);
    load("DELETE", "http://api.test/V3/y");
    runUntilIdle();

    auto log = scripted().requestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].url, "http://api.test/V3/User/x?a=1");
    EXPECT_EQ(log[0].headerFields.value("klcinfo"), "des-text");
    // Neither this field nor Content-Type was set on the request: the log shows it as completed on
    // its way to the transport.
    EXPECT_EQ(log[0].headerFields.value("User-Agent"), "KeloRusomi/4.4.0");
    EXPECT_EQ(log[0].headerFields.value("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[0].bodyString(), std::string("k=\x00\xff", 4));
    EXPECT_TRUE(log[0].matched);
    EXPECT_EQ(log[1].method, "DELETE");
    EXPECT_FALSE(log[1].body.has_value());
}

TEST_F(ScriptedTransportTest, HeldRepliesWaitForReleaseOrTimeOut) {
    auto& held = scripted().on("GET", "/held").hold().reply(200, "now");
    Reply& first = load("GET", "http://api.test/held");
    Reply& second = load("GET", "http://api.test/held");
    // Half of the 60 second time-out, so both requests are still waiting for the release.
    advance(30);
    EXPECT_EQ(first.calls + second.calls, 0);
    // Hits count when a request matches, not when it is answered.
    EXPECT_EQ(held.hitCount(), 2);
    held.release();
    runUntilIdle();
    EXPECT_EQ(first.body, "now");
    EXPECT_EQ(second.body, "now");

    // Never released: the request's time-out ends it.
    Reply& third = load("GET", "http://api.test/held");
    // Stops just short of the time-out; the next 0.1 seconds make it 60.
    advance(59.9);
    EXPECT_EQ(third.calls, 0);
    advance(0.1);
    EXPECT_EQ(third.code, NSURLErrorTimedOut);
    // A release after the time-out must not answer a second time, so calls stays at 1.
    scripted().releaseAll();
    advance(1);
    EXPECT_EQ(third.calls, 1);
}

TEST_F(ScriptedTransportTest, ErrorsAndMediaLimitsApplyToScriptedReplies) {
    scripted().on("GET", "/lost").fail(NSURLErrorNetworkConnectionLost);
    scripted().on("GET", "/missing.jpg").reply(404, "none");
    // 5000 bytes against the limit of 4096 that media() sets below.
    scripted().on("GET", "/huge.jpg").replyData(200, NSData(std::vector<std::uint8_t>(5000, 1)));
    Reply& lost = load("GET", "http://api.test/lost");
    auto media = [&](const char* url) {
        auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
        request->limitAsMediaDownload(4096);
        // std::ref keeps this a reference. A lambda's deduced return type would otherwise copy the
        // Reply, and the copy would never see the answer.
        return std::ref(load(request));
    };
    Reply& missing = media("http://img.test/missing.jpg");
    Reply& huge = media("http://img.test/huge.jpg");
    runUntilIdle();
    EXPECT_EQ(lost.code, NSURLErrorNetworkConnectionLost);
    // The 404 turns into an error because of the media limits; on a plain load it would arrive as
    // an ordinary response.
    EXPECT_EQ(missing.code, NSURLErrorBadServerResponse);
    EXPECT_EQ(huge.code, NSURLErrorDataLengthExceedsMaximum);
}

TEST_F(ScriptedTransportTest, UnmatchedRequestsCanPassThroughToAPeer) {
    kelotest::HttpPeer peer;
    peer.route("GET", "/real/.*", [](const httplib::Request& req, httplib::Response& res) {
        // target holds path and query, so the echoed text proves that both survived the change of
        // host.
        res.set_content("peer saw " + req.target, "text/plain");
    });
    peer.start();
    scripted().on("GET", "/scripted").reply(200, "scripted");
    scripted().setPassThroughBase(peer.baseURL());

    Reply& passed = load("GET", "http://api.test/real/x?q=1");
    Reply& answered = load("GET", "http://api.test/scripted");
    // One answer crosses a real socket, so the wait is for both replies and not for an idle queue.
    ASSERT_TRUE(runUntil([&] { return passed.calls && answered.calls; }));
    EXPECT_EQ(passed.body, "peer saw /real/x?q=1");
    EXPECT_EQ(answered.body, "scripted");
    // A request passed through is logged as matched, so it is no miss, yet it appears in the log
    // beside the scripted one.
    EXPECT_TRUE(scripted().misses().empty());
    EXPECT_EQ(scripted().requestLog().size(), 2u);
}

// Loads started while held wait and go on, in the order they were started, once released;
// a cancelled one never goes. A run that ends first drops them: nobody hears of them.
TEST_F(ScriptedTransportTest, HeldLoadsGoOnInTheirOrderWhenReleased) {
    // Matches everything, so an empty log later means that the loads were kept back before they
    // reached the transport.
    scripted().on("GET", "*").reply(200, "ok");
    platform::holdURLLoads();
    EXPECT_TRUE(platform::urlLoadsHeld());
    Reply& a = load("GET", "http://api.test/a");
    Reply& b = load("GET", "http://api.test/b");
    auto cancelled = NSURLSession::sharedSession()->dataTaskWithRequest(
        NSURLRequest::requestWithURL(NSURL::URLWithString("http://api.test/cancelled")),
        [](const std::optional<NSData>&, const NSHTTPURLResponsePtr&, const NSErrorPtr&) {});
    cancelled->resume();
    // Cancelled between b and c, to show that the gap does not upset the order of the others.
    cancelled->cancel();
    Reply& c = load("GET", "http://api.test/c");
    runUntilIdle();
    EXPECT_TRUE(scripted().requestLog().empty());
    EXPECT_EQ(a.calls + b.calls + c.calls, 0);

    platform::releaseURLLoads();
    EXPECT_FALSE(platform::urlLoadsHeld());
    runUntilIdle();
    std::vector<std::string> urls;
    // The log is written as loads reach the transport, so its order is the order in which they
    // were let go.
    for (const auto& request : scripted().requestLog()) urls.push_back(request.url);
    EXPECT_EQ(urls, (std::vector<std::string>{"http://api.test/a", "http://api.test/b", "http://api.test/c"}));
    EXPECT_EQ(c.body, "ok");
    Reply& d = load("GET", "http://api.test/d");  // not held any more
    runUntilIdle();
    EXPECT_EQ(d.body, "ok");

    platform::holdURLLoads();
    Reply& dropped = load("GET", "http://api.test/dropped");
    platform::setNetworkReachable(false);
    Reply& offline = load("GET", "http://api.test/offline");  // fails at once, held or not
    platform::setNetworkReachable(true);
    // Ends the hold and discards what waited, so the dropped load gets no callback, not even an
    // error.
    platform::dropHeldURLLoads();
    runUntilIdle();
    EXPECT_FALSE(platform::urlLoadsHeld());
    EXPECT_EQ(dropped.calls, 0);
    EXPECT_EQ(offline.code, NSURLErrorNotConnectedToInternet);
    // The four are a, b, c and d; neither the dropped nor the offline load got as far as the
    // transport.
    EXPECT_EQ(scripted().requestLog().size(), 4u);
}

TEST_F(ScriptedTransportTest, ScriptedNetworkModeAnswersWithoutInstalling) {
    // The rule must go on the shared instance, the one that answers in this mode.
    auto transport = platform::ScriptedTransport::shared();
    ASSERT_FALSE(transport->isInstalled());
    transport->on("GET", "/mode").reply(200, "from the scripted mode");
    // Switches the mode and leaves install() out, so the reply can come about through the setting
    // alone.
    platform::settings().networkMode = platform::NetworkMode::Scripted;
    Reply& reply = load("GET", "http://api.test/mode");
    runUntilIdle();
    EXPECT_EQ(reply.body, "from the scripted mode");
}


// A load is work under way (DriverHooks.h) until what its end handed to the main queue has run,
// or until it is cancelled; background traffic, which waits for news, never is.
TEST_F(ScriptedTransportTest, LoadsAreWorkUnderWayUntilWhatTheirEndHandedOnHasRun) {
    auto& held = scripted().on("GET", "/held").reply(200, "x").hold();
    auto& feed = scripted().on("GET", "/feed").reply(200, "news").hold();
    const auto request = [](const char* url) { return NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url)); };
    // Counts below are taken relative to this, so work already under way at the start does not
    // matter.
    const std::size_t base = platform::loadsUnderWay();
    // A start value no correct run would produce, so a block that never ran cannot pass for the
    // expected 1.
    std::size_t countedWhileHandedOn = 99;
    bool ended = false;
    platform::startURLLoad(request("http://api.test/held"), std::make_shared<platform::CollectingLoadClient>(
                                                                [&](NSHTTPURLResponsePtr, std::optional<NSData>, NSErrorPtr) {
                                                                    // The handler queues a further block and the count
                                                                    // is read inside it: the load must still be counted
                                                                    // there, though its client has already been told the
                                                                    // end.
                                                                    dispatch_async(dispatch_get_main_queue(), [&] {
                                                                        countedWhileHandedOn = platform::loadsUnderWay() - base;
                                                                        ended = true;
                                                                    });
                                                                }));
    auto cancelled = platform::startURLLoad(request("http://api.test/held"), std::make_shared<platform::CollectingLoadClient>(nullptr));
    auto background = request("http://api.test/feed");
    background->setNetworkServiceType(NSURLRequestNetworkServiceType::Background);
    platform::startURLLoad(background, std::make_shared<platform::CollectingLoadClient>(nullptr));
    runUntilIdle();
    // The two loads for /held. The one for /feed waits just as they do, but its Background service
    // type keeps it out of the count.
    EXPECT_EQ(platform::loadsUnderWay() - base, 2u);
    EXPECT_NE(platform::describeWorkUnderWay(platform::workUnderWay()).find("load(s) under way"), std::string::npos);

    cancelled->cancel();
    // Drops at once, without a turn of the run loop.
    EXPECT_EQ(platform::loadsUnderWay() - base, 1u);
    // Releases the requests of this rule alone; the feed goes on waiting.
    held.release();
    runUntilIdle();
    ASSERT_TRUE(ended);
    EXPECT_EQ(countedWhileHandedOn, 1u);
    EXPECT_EQ(platform::loadsUnderWay(), base);

    // Offline, a load fails at once, and counts until that failure was heard.
    platform::setNetworkReachable(false);
    platform::startURLLoad(request("http://api.test/held"), std::make_shared<platform::CollectingLoadClient>(nullptr));
    // The failure is not yet delivered: it takes the run loop below to bring the count back to the
    // base.
    EXPECT_EQ(platform::loadsUnderWay() - base, 1u);
    runUntilIdle();
    EXPECT_EQ(platform::loadsUnderWay(), base);
    platform::setNetworkReachable(true);
    // Answers the background load too, so that it does not stay held when the test ends.
    feed.release();
    runUntilIdle();
}

}  // namespace
