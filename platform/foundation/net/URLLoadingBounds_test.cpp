// What the URL layer does with replies and peers that do not play fair: bodies over their
// bound, compression bombs, trickling servers, redirects to other origins, broken replies.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/HTTPRequestSerializer.h"
#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/net/URLLoading.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NetworkTest.h"
#include "tests/support/RawPeer.h"
#include "tests/support/TlsIdentity.h"

namespace {

using platform::URLRequestKind;

// Counts what a load delivers, on whatever thread the transport calls from.
class CountingClient : public platform::URLLoadClient {
public:
    void loadDidReceiveResponse(const NSHTTPURLResponsePtr& r) override {
        std::lock_guard lock(mutex);
        response = r;
    }
    // Transports call loadDidReceiveBytes, which is not overridden here, so the base class's copy
    // into an NSData is what arrives. The count is atomic and needs no lock; only the text below
    // does.
    void loadDidReceiveData(const NSData& chunk) override {
        bytes += chunk.length();
        std::lock_guard lock(mutex);
        // The size is tested before the append, so a chunk that starts below 4096 is kept whole:
        // with 4000 characters held, a chunk of 16384 brings the text to 20384. Use `bytes`, not
        // this text, to judge how much arrived.
        if (body.size() < 4096) body += chunk.string();
    }
    void loadDidFinish() override { ended = true; }
    void loadDidFail(const NSErrorPtr& e) override {
        {
            // The error is stored, and the lock let go, before `ended` is set. A test that has
            // seen `ended` true therefore finds the error, the response and the text in place, and
            // may read the last two without the mutex.
            std::lock_guard lock(mutex);
            error = e;
        }
        ended = true;
    }
    // Gives 0 both for a load that finished well and for one still under way, so it says something
    // only once `ended` is true.
    long code() {
        std::lock_guard lock(mutex);
        return error ? error->code() : 0;
    }
    std::string description() {
        std::lock_guard lock(mutex);
        return error ? error->localizedDescription() : std::string();
    }

    std::atomic<std::uint64_t> bytes{0};
    std::atomic<bool> ended{false};
    std::mutex mutex;
    NSHTTPURLResponsePtr response;
    NSErrorPtr error;
    std::string body;
};

// Sets the kind in every case, even when it is the default one; a test of what an untouched
// request is must build its request directly.
NSMutableURLRequestPtr requestTo(const std::string& url, URLRequestKind kind = URLRequestKind::API) {
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
    request->setRequestKind(kind);
    return request;
}

class URLLoadingBoundsTest : public kelotest::NetworkTest {
protected:
    // Starts the load and runs the test's loop until the client has heard its end. It returns a
    // value, so it can use EXPECT but not ASSERT: after a time-out the test goes on with a client
    // whose load has not ended. Every time limit a test sets for its load to run into has to be
    // well below the wait of 20.
    std::shared_ptr<CountingClient> load(const NSURLRequestPtr& request) {
        auto client = std::make_shared<CountingClient>();
        // The returned URLLoad is dropped at once, so these tests also rely on a load going on
        // while its starter keeps no handle. The client is shared between the load and the test.
        platform::startURLLoad(request, client);
        EXPECT_TRUE(runUntil([&] { return client->ended.load(); }, 20)) << "the load did not end";
        return client;
    }
};

TEST_F(URLLoadingBoundsTest, EachKindHasItsReplyBoundAndDeadline) {
    struct Case {
        URLRequestKind kind;
        // 0 means that the case sets no limit of its own and expects the kind's.
        std::uint64_t explicitLimit;
        double idleTimeout;
        std::uint64_t bound;
        double deadline;
    };
    // Bounds are in bytes: 8u << 20 is 8388608, or 8 MiB. The row with 4096 shows that an explicit
    // limit replaces the kind's bound and leaves its deadline of 120 alone. In the last row the
    // idle time-out of 600 is larger than 120, so 600 becomes the deadline.
    const Case cases[] = {
        {URLRequestKind::API, 0, 60, 8u << 20, 120},
        {URLRequestKind::Upload, 0, 60, 1u << 20, 300},
        {URLRequestKind::Media, 0, 60, 32u << 20, 300},
        {URLRequestKind::API, 4096, 60, 4096, 120},
        // A longer idle time-out (a long poll) is never cut short by the kind's deadline.
        {URLRequestKind::API, 0, 600, 8u << 20, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        auto request = requestTo("http://127.0.0.1/x", c.kind);
        request->setTimeoutInterval(c.idleTimeout);
        // Limits are set only for a case that has one; otherwise the request must answer with the
        // bound of its kind.
        if (c.explicitLimit) request->setResponseLimits({c.explicitLimit, false});
        EXPECT_EQ(request->maximumReplyLength(), c.bound);
        EXPECT_EQ(request->totalDeadline(), c.deadline);
    }
    // Built without requestTo(), which would set the kind and so hide the default that is checked
    // here.
    auto plain = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1/x"));
    EXPECT_EQ(plain->requestKind(), URLRequestKind::API) << "requests are API calls unless they say otherwise";
    plain->limitAsMediaDownload();
    EXPECT_EQ(plain->requestKind(), URLRequestKind::Media);
    EXPECT_EQ(plain->maximumReplyLength(), platform::kMediaDownloadMaximumLength);
    // The request is of the Media kind by now, whose own deadline is 300 in the table above; an
    // explicit 2 wins although it is shorter.
    plain->setTotalDeadline(2);
    EXPECT_EQ(plain->totalDeadline(), 2);
    plain->setTotalDeadline(platform::kNoRequestDeadline);
    EXPECT_EQ(plain->totalDeadline(), platform::kNoRequestDeadline);
    EXPECT_EQ(plain->copy()->totalDeadline(), platform::kNoRequestDeadline) << "copies keep it";

    // A test's shortened deadline holds whatever the idle time-out; an explicit one still wins.
    platform::setKindDeadlinesForTesting(0.5, 0.75);
    // With an idle time-out of 20 and the usual API deadline this would give 120. The first value
    // passed above stands for API requests and the second for Media, as the 0.5 and 0.75 below
    // show.
    auto api = requestTo("http://127.0.0.1/x");
    api->setTimeoutInterval(20);
    EXPECT_EQ(api->totalDeadline(), 0.5);
    EXPECT_EQ(requestTo("http://127.0.0.1/x", URLRequestKind::Media)->totalDeadline(), 0.75);
    api->setTotalDeadline(platform::kNoRequestDeadline);
    EXPECT_EQ(api->totalDeadline(), platform::kNoRequestDeadline);
    // Zeros bring the kinds' usual deadlines back. The shortened ones hold for requests made
    // anywhere in the process, so they must not be left behind.
    platform::setKindDeadlinesForTesting(0, 0);
    EXPECT_EQ(requestTo("http://127.0.0.1/x")->totalDeadline(), platform::kAPIRequestDeadline);

    NSErrorPtr error;
    // No parameters and no block that adds parts: the Upload kind comes from the serializer's
    // multipart method itself, not from what the form holds.
    auto upload = HTTPRequestSerializer::serializer()->multipartFormRequestWithMethod(
        "POST", "http://127.0.0.1/up", Json::object(), nullptr, &error);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->requestKind(), URLRequestKind::Upload);
}

TEST_F(URLLoadingBoundsTest, ARepliesBodyStopsAtItsBound) {
    kelotest::HttpPeer peer;
    // Shared and atomic because the handler counts on a thread of the peer while the test reads
    // the total on its own.
    auto written = std::make_shared<std::atomic<std::uint64_t>>(0);
    // An endless body, streamed: only what the client reads is ever made.
    peer.route("GET", "/endless", [written](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [written](std::size_t, httplib::DataSink& sink) {
            const std::string chunk(16384, ' ');
            // The write fails once the client has closed the connection; returning false then ends
            // the body. This is how the peer learns that the load was stopped.
            if (!sink.write(chunk.data(), chunk.size())) return false;
            *written += chunk.size();
            // Ends the body at 1 GiB, so the handler comes to an end even if the client never
            // stops reading.
            return *written < (1ull << 30);
        });
    });
    peer.route("GET", "/declared", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(70000, 'x'), "application/json");
    });
    peer.start();

    auto request = requestTo(peer.url("/endless"));
    // The bound equals four of the peer's chunks of 16384. A chunked reply declares no length, so
    // the load can only find out that it is too long by counting what arrives.
    request->setResponseLimits({65536, false});
    auto endless = load(request);
    EXPECT_EQ(endless->code(), NSURLErrorDataLengthExceedsMaximum);
    EXPECT_LE(endless->bytes.load(), 65536u) << "nothing past the bound reaches the client";
    // Far looser than the bound on purpose: `written` counts what the peer could hand to its
    // socket, which includes bytes that sat in buffers and were never read by the load.
    EXPECT_LT(written->load(), 64ull << 20) << "the transfer stopped instead of reading on";
    EXPECT_EQ(endless->description(), "资源超过最大大小");

    auto declared = requestTo(peer.url("/declared"));
    declared->setValueForHTTPHeaderField("identity", "Accept-Encoding");  // the length as sent
    // The peer declares 70000 bytes, more than the 65536 allowed, so the headers are enough to
    // refuse the reply. The endless body above may deliver bytes up to the bound first; this one
    // must deliver none.
    declared->setResponseLimits({65536, false});
    auto refused = load(declared);
    EXPECT_EQ(refused->code(), NSURLErrorDataLengthExceedsMaximum);
    EXPECT_EQ(refused->bytes.load(), 0u) << "a declared length over the bound is refused before the body";
}

TEST_F(URLLoadingBoundsTest, ACompressionBombStopsEarly) {
    // An unreadable fixture would make an empty body and a test about nothing, so its length is
    // asserted before the peer is set up.
    const NSData bomb = kelotest::fixtureData("hostile/bomb-16MiB.gz");
    ASSERT_GT(bomb.length(), 0u);
    kelotest::HttpPeer peer;
    peer.route("GET", "/bomb", [bomb](const httplib::Request&, httplib::Response& res) {
        // The bytes are compressed already, so the header is set by hand. The length given to the
        // provider is the compressed one and tells the client nothing about the size after
        // decoding.
        res.set_header("Content-Encoding", "gzip");
        res.set_content_provider(bomb.length(), "application/json",
                                 [bomb](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // At most 1024 bytes go out per call, and the provider is
                                     // called again with the next offset until the whole length is
                                     // sent. The compressed data thus reaches the decoder in small
                                     // pieces, which leaves room for a stop part way.
                                     return sink.write(reinterpret_cast<const char*>(bomb.bytes()) + offset,
                                                       std::min<std::size_t>(length, 1024));
                                 });
    });
    peer.start();

    // Media may be 32 MiB, so the 16 MiB it expands to is stopped by the ratio alone.
    for (URLRequestKind kind : {URLRequestKind::Media, URLRequestKind::API}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto client = load(requestTo(peer.url("/bomb"), kind));
        EXPECT_EQ(client->code(), NSURLErrorDataLengthExceedsMaximum);
        // The ratio is checked once the allowance is passed, against the bytes read so far. The
        // chunk that crosses it may be refused whole, and decoded chunks are at most a few KiB
        // (their size follows how the compressed bytes arrived), so the client holds the allowance
        // less at most one chunk; the stop comes long before the 16 MiB the bomb holds.
        EXPECT_GE(client->bytes.load(), platform::kExpansionAllowance - (64u << 10));
        // 4 MiB is also below the 8 MiB bound of an API request, so for both kinds it must be the
        // ratio that stopped the load and not the length.
        EXPECT_LT(client->bytes.load(), 4u << 20) << "decoding stops soon after the allowance";
    }
    // Without the ratio only the length bound holds: within it the whole 16 MiB arrives; over it
    // the load stops at the bound.
    for (const std::uint64_t bound : {std::uint64_t{32} << 20, std::uint64_t{8} << 20}) {
        SCOPED_TRACE(bound);
        auto request = requestTo(peer.url("/bomb"));
        // The third value turns the check of the ratio off; the calls that leave it out keep that
        // check.
        request->setResponseLimits({bound, false, false});
        auto client = load(request);
        if (bound > (16u << 20)) {
            EXPECT_EQ(client->code(), 0);
            // An exact count: with the ratio off and a bound of 32 MiB, all 16777216 decoded bytes
            // must arrive, none dropped or counted twice.
            EXPECT_EQ(client->bytes.load(), 16u << 20);
        } else {
            EXPECT_EQ(client->code(), NSURLErrorDataLengthExceedsMaximum);
            EXPECT_LE(client->bytes.load(), bound);
        }
    }
}

TEST_F(URLLoadingBoundsTest, ATricklingServerMeetsTheTotalDeadline) {
    kelotest::HttpPeer peer;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    peer.route("GET", "/trickle", [stop](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [stop](std::size_t, httplib::DataSink& sink) {
            // One byte now and then: never idle for long, never done.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Either the test's flag or a failed write, after the client has gone, ends the
            // endless body and frees the peer's thread.
            return !*stop && sink.write("x", 1);
        });
    });
    peer.start();
    auto request = requestTo(peer.url("/trickle"));
    request->setValueForHTTPHeaderField("identity", "Accept-Encoding");  // each byte as it is sent
    request->setTimeoutInterval(30);
    // A byte comes about every 20 ms, so the idle time-out of 30 is never reached and only the
    // total of 0.5 can end the load, after 25 bytes at most. The two limits fail with the same
    // code, so they have to lie this far apart for the test to tell them apart.
    request->setTotalDeadline(0.5);
    auto client = load(request);
    *stop = true;
    EXPECT_EQ(client->code(), NSURLErrorTimedOut);
    EXPECT_EQ(client->description(), "请求超时。");
    EXPECT_GT(client->bytes.load(), 0u) << "the trickle was being read";
}

// A body that keeps arriving, slower than the kind's deadline (shortened here), is cut by it
// unless its request has none; without one a body that stops for longer than the idle
// time-out still fails.
TEST_F(URLLoadingBoundsTest, WithoutADeadlineOnlyABodyThatStopsFails) {
    kelotest::HttpPeer peer;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    constexpr int kChunks = 40;
    // /slow/<pause ms>/<stall ms>: a chunk per pause, and one stall half way.
    peer.route("GET", R"(/slow/(\d+)/(\d+))", [stop](const httplib::Request& req, httplib::Response& res) {
        const int pause = std::stoi(req.matches[1]);
        const int stall = std::stoi(req.matches[2]);
        res.set_chunked_content_provider("text/plain", [stop, pause, stall](std::size_t offset, httplib::DataSink& sink) {
            // The offset is the number of body bytes sent so far and each chunk has 100, so offset
            // 2000 means chunk 20, the one that stalls, and offset 4000 means chunk 40, where the
            // body ends. A change of the chunk size must be made here, in the write and in the
            // count expected below.
            const auto chunk = static_cast<int>(offset / 100);
            if (*stop) return false;
            if (chunk == kChunks) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(chunk == kChunks / 2 ? stall : pause));
            return sink.write(std::string(100, 'x').data(), 100);
        });
    });
    peer.start();
    // The requests below are API ones, so 0.4 is their deadline unless the case takes it away. At
    // 25 ms a chunk, 40 chunks take at least a second: well past that deadline, though no single
    // pause comes near the idle time-out.
    platform::setKindDeadlinesForTesting(0.4, 0.4);
    struct Case {
        const char* name;
        const char* path;
        bool deadline;
        long code;
    } cases[] = {
        {"slower than the deadline, with it", "/slow/25/25", true, NSURLErrorTimedOut},
        {"slower than the deadline, without one", "/slow/25/25", false, 0},
        {"stopped longer than the idle time-out, without a deadline", "/slow/0/1500", false, NSURLErrorTimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = requestTo(peer.url(c.path));
        request->setValueForHTTPHeaderField("identity", "Accept-Encoding");
        // Has to lie between the pause of 25 ms, which must not trip it, and the stall of 1500 ms,
        // which must. It is longer than the shortened deadline of 0.4, which still holds.
        request->setTimeoutInterval(0.5);
        if (!c.deadline) request->setTotalDeadline(platform::kNoRequestDeadline);
        auto client = load(request);
        EXPECT_EQ(client->code(), c.code);
        if (c.code == 0) {
            // All 40 chunks of 100 bytes, 4000 in all: the load ended because the body was
            // complete.
            EXPECT_EQ(client->bytes.load(), kChunks * 100u);
        }
    }
    *stop = true;
}

// Two peers on different ports, hence two origins. `origin_` sends redirects to itself or to
// `other_`, and both answer with the method and body they received, so a test can read from the
// reply what the redirected request still carried.
class RedirectTest : public URLLoadingBoundsTest {
protected:
    void SetUp() override {
        URLLoadingBoundsTest::SetUp();
        other_.route("*", ".*", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("other:" + req.method + ":" + req.body, "text/plain");
        });
        other_.start();
        origin_.route("*", "/to/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            // /to/<status>/<where>/<path>: "here" stays on this peer, "there" goes to the other.
            const std::string rest = req.matches[1];
            // The pieces are cut at fixed places: "307/there/final" gives 307, "there" and
            // "/final". The status must have three digits and the place five letters, which is why
            // the tests write "here_" with an underscore.
            const int status = std::stoi(rest.substr(0, 3));
            const std::string where = rest.substr(4, 5);
            const std::string path = rest.substr(9);
            res.status = status;
            // The base URLs are read when a request comes in, by which time both peers have been
            // started. Whatever is not exactly "there" leads back to this peer.
            res.set_header("Location", (where == "there" ? other_.baseURL() : origin_.baseURL()) + path);
        });
        origin_.route("*", "/final", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("final:" + req.method + ":" + req.body, "text/plain");
        });
        origin_.start();
    }

    // Puts credentials in two places, the form body and a header of the app's own, since a
    // redirect has to deal with each of them.
    NSMutableURLRequestPtr signedPost(const std::string& url, URLRequestKind kind) {
        auto request = requestTo(url, kind);
        request->setHTTPMethod("POST");
        request->setHTTPBody(NSData::fromString("token=t0k&password=pw&sig=abc"));
        request->setValueForHTTPHeaderField("eyJ1aWQiOjF9", "klcinfo");
        return request;
    }

    kelotest::HttpPeer origin_;
    kelotest::HttpPeer other_;
};

TEST_F(RedirectTest, APIRequestsStayOnTheirOrigin) {
    struct Case {
        const char* path;
        long code;
        const char* body;
    };
    // On the same origin 307 repeats the POST with its body, while 302 turns it into a GET without
    // one. To the other origin both fail, whether or not the redirected request would still have
    // had a body.
    const Case cases[] = {
        {"/to/307/here_/final", 0, "final:POST:token=t0k&password=pw&sig=abc"},
        {"/to/302/here_/final", 0, "final:GET:"},
        {"/to/307/there/final", NSURLErrorBadServerResponse, ""},
        {"/to/302/there/final", NSURLErrorBadServerResponse, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto client = load(signedPost(origin_.url(c.path), URLRequestKind::API));
        EXPECT_EQ(client->code(), c.code);
        EXPECT_EQ(client->body, c.body);
    }
    // Checked on the peer's side as well: the error alone would not show that the redirect was
    // refused before a request went out.
    EXPECT_EQ(other_.requestCount(), 0u) << "nothing signed went to the other origin";
    const auto seen = origin_.requests();
    ASSERT_FALSE(seen.empty());
    // The first load makes two requests, the one that is redirected and then the one for /final;
    // entry 1 is the second of them.
    EXPECT_EQ(seen[1].header("klcinfo"), "eyJ1aWQiOjF9") << "the same origin keeps the header";
}

// Unlike API requests, Media ones may go on to another origin, but as a bare GET. That holds even
// for 307, which on the same origin keeps the method and the body.
TEST_F(RedirectTest, OtherRequestsLeaveCredentialsAndBodyBehind) {
    for (const char* path : {"/to/307/there/img", "/to/302/there/img", "/to/301/there/img"}) {
        SCOPED_TRACE(path);
        auto client = load(signedPost(origin_.url(path), URLRequestKind::Media));
        EXPECT_EQ(client->code(), 0);
        EXPECT_EQ(client->body, "other:GET:");
        ASSERT_FALSE(other_.requests().empty());
        // `other_` keeps its requests over all three rounds, so the last entry is the one this
        // round made.
        const auto seen = other_.requests().back();
        EXPECT_FALSE(seen.header("klcinfo").has_value());
        EXPECT_EQ(seen.body, "");
        ASSERT_TRUE(client->response);
        // The response carries the address the reply came from, not the one first asked for.
        EXPECT_EQ(client->response->URL()->absoluteString(), other_.url("/img"));
    }
}

TEST_F(RedirectTest, HttpsNeverFallsBackToHttp) {
    auto authority = kelotest::TlsIdentity::certificateAuthority();
    auto identity = kelotest::TlsIdentity::signedBy(authority);
    kelotest::HttpPeer secure(identity);
    // Copied as a string, so the handler needs neither the fixture nor the other peer.
    const std::string plain = other_.baseURL();
    secure.route("GET", ".*", [plain](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", plain + "/img");
    });
    secure.start();
    // Without this root the handshake itself would fail with a certificate error, and the redirect
    // would never be reached.
    platform::setAdditionalTrustedCertificates(authority.certificatePEM());
    for (URLRequestKind kind : {URLRequestKind::Media, URLRequestKind::API}) {
        auto client = load(requestTo(secure.url("/img"), kind));
        // Media requests may change origin, as the test above shows, yet not from https to http.
        // An API request gets this code too, rather than the bad server response it gets for
        // another origin under plain http.
        EXPECT_EQ(client->code(), NSURLErrorAppTransportSecurityRequiresSecureConnection);
    }
    EXPECT_EQ(other_.requestCount(), 0u);
}

TEST_F(URLLoadingBoundsTest, TransportFailuresGetTheirOwnCodes) {
    struct Case {
        const char* name;
        std::string reply;
        long code;
    };
    // Each reply has one thing wrong. In the last one the length of 10 matches "not gzip!!"
    // exactly, so the transfer itself is complete and only decoding can fail; in the one before it
    // 5 of 100 bytes come before the connection ends.
    const Case cases[] = {
        {"malformed status line", "HTTX/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", NSURLErrorBadServerResponse},
        {"status without a code", "HTTP/1.1 abc\r\nContent-Length: 2\r\n\r\nok", NSURLErrorBadServerResponse},
        {"nothing at all", "", NSURLErrorNetworkConnectionLost},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", NSURLErrorNetworkConnectionLost},
        {"broken gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 10\r\n\r\nnot gzip!!",
         NSURLErrorCannotDecodeRawData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelotest::RawPeer peer(c.reply);
        auto client = load(requestTo(peer.url("/x")));
        EXPECT_EQ(client->code(), c.code);
        // Ties the error's text to its code, so a load cannot report the right code with the
        // wording of another failure.
        EXPECT_EQ(client->description(), platform::urlErrorDescription(c.code));
    }
    kelotest::ClosedPort closed;
    EXPECT_EQ(load(requestTo(closed.url("/x")))->code(), NSURLErrorCannotConnectToHost);
    auto ftp = load(requestTo("ftp://127.0.0.1/file"));
    EXPECT_EQ(ftp->code(), NSURLErrorUnsupportedURL);
    EXPECT_EQ(ftp->description(), "不支持的URL");
}

// A reply whose body runs past its declared length on a connection kept open, the rest coming
// with the body, by a write of its own (waiting when the next request is made), or only once
// the next request on that connection was sent: the rest is never read as the next reply, and
// the requests after it get their own, pictures' and forms' alike (a form only while it can
// still be sent again: not once the rest came after it).
TEST_F(URLLoadingBoundsTest, ABodyLongerThanItsLengthLeavesTheRepliesAfterItWhole) {
    enum class Rest { WithTheBody, InAWriteOfItsOwn, BeforeTheNextReply };
    const struct {
        const char* what;
        Rest rest;
        const char* method;
    } cases[] = {
        {"the rest with the body", Rest::WithTheBody, "GET"},
        {"the rest in a write of its own", Rest::InAWriteOfItsOwn, "GET"},
        {"the rest just before the next reply", Rest::BeforeTheNextReply, "GET"},
        {"the rest in a write of its own, then forms", Rest::InAWriteOfItsOwn, "POST"},
    };
    // Five bytes are declared, so the body is "12345" and whatever `rest` holds lies outside the
    // reply.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 5\r\n\r\n";
    const std::string rest = "6789 and more that is no reply";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lambda refers to `c`, `head` and `rest`, which all outlive the peer: it is made anew
        // for each case and is gone at the end of the round.
        kelotest::KeepAlivePeer peer([&](const std::string& path) {
            kelotest::KeepAlivePeer::Answer answer;
            if (path == "/long.png") {
                if (c.rest == Rest::WithTheBody) answer.writes = {head + "12345" + rest};
                if (c.rest == Rest::InAWriteOfItsOwn) answer.writes = {head + "12345", rest};
                // The second member holds what the peer keeps back until it answers the next
                // request, while `writes` goes out at once, one write for each entry.
                if (c.rest == Rest::BeforeTheNextReply) answer = {{head + "12345"}, rest};
                return answer;
            }
            // The body names its path, so a reply that reached the wrong request shows up in the
            // text.
            const std::string body = "reply to " + path;
            answer.writes = {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
            return answer;
        });
        auto first = load(requestTo(peer.url("/long.png"), URLRequestKind::Media));
        EXPECT_EQ(first->code(), 0);
        EXPECT_EQ(first->body, "12345");
        // Loopback hands written bytes over at once: the rest waits by the next request.
        ASSERT_TRUE(runUntil([&] { return peer.answersWritten() == 1; }));
        // Each load ends before the next one starts, so the connection is free to be used again.
        // Three in a row also show a shift by one reply that a single request might miss.
        for (const char* path : {"/next/1.png", "/next/2.png", "/V3/config"}) {
            auto request = requestTo(peer.url(path), URLRequestKind::API);
            request->setHTTPMethod(c.method);
            if (std::string(c.method) == "POST") request->setHTTPBody(NSData::fromString("a=1"));
            auto next = load(request);
            EXPECT_EQ(next->code(), 0) << path;
            // Fails both when the extra bytes are taken for a reply and when a request gets the
            // reply that belonged to another.
            EXPECT_EQ(next->body, std::string("reply to ") + path);
        }
        EXPECT_EQ(peer.paths().front(), "/long.png");
    }
}

TEST(URLErrorTextTest, DescriptionsAreThePhonesInItsLanguage) {
    struct Row {
        long code;
        const char* chinese;
        const char* english;
    };
    // The host goes into the text for the untrusted certificate only; the other rows are given it
    // too and must leave it out. The last row is a code with no text of its own, which falls back
    // to that of NSURLErrorUnknown.
    const Row rows[] = {
        {NSURLErrorCancelled, "已取消", "cancelled"},
        {NSURLErrorBadURL, "错误的URL", "bad URL"},
        {NSURLErrorTimedOut, "请求超时。", "The request timed out."},
        {NSURLErrorUnsupportedURL, "不支持的URL", "unsupported URL"},
        {NSURLErrorCannotFindHost, "未能找到使用指定主机名的服务器。", "A server with the specified hostname could not be found."},
        {NSURLErrorCannotConnectToHost, "未能连接到服务器。", "Could not connect to the server."},
        {NSURLErrorNetworkConnectionLost, "网络连接已中断。", "The network connection was lost."},
        {NSURLErrorHTTPTooManyRedirects, "HTTP重定向过多", "too many HTTP redirects"},
        {NSURLErrorResourceUnavailable, "资源不可用", "resource unavailable"},
        {NSURLErrorNotConnectedToInternet, "似乎已断开与互联网的连接。", "The Internet connection appears to be offline."},
        {NSURLErrorBadServerResponse, "错误的服务器响应", "bad server response"},
        {NSURLErrorUserCancelledAuthentication, "已取消", "cancelled"},
        {NSURLErrorCannotDecodeRawData, "无法解码原始数据", "cannot decode raw data"},
        {NSURLErrorCannotDecodeContentData, "无法解码内容数据", "cannot decode content data"},
        {NSURLErrorAppTransportSecurityRequiresSecureConnection,
         "由于应用传输安全策略要求使用安全连接，因此无法载入资源。",
         "The resource could not be loaded because the App Transport Security policy requires the use of a secure "
         "connection."},
        {NSURLErrorDataLengthExceedsMaximum, "资源超过最大大小", "resource exceeds maximum size"},
        {NSURLErrorSecureConnectionFailed, "发生了SSL错误，无法建立与该服务器的安全连接。",
         "An SSL error has occurred and a secure connection to the server cannot be made."},
        {NSURLErrorServerCertificateUntrusted,
         "此服务器的证书无效。您可能正在连接到一个伪装成“h.example”的服务器，这会威胁到您的机密信息的安全。",
         "The certificate for this server is invalid. You might be connecting to a server that is pretending to be "
         "“h.example” which could put your confidential information at risk."},
        {NSURLErrorUnknown, "未知错误", "unknown error"},
        {-4242, "未知错误", "unknown error"},
    };
    // The settings are shared by the whole process, so the language is put back at the end. The
    // checks in between are EXPECTs, which do not leave the test early and so cannot skip that.
    const std::string saved = platform::settings().localeIdentifier;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // The language is switched between two calls with the same code: the text has to follow
        // the setting at the time of the call.
        platform::settings().localeIdentifier = "zh_CN";
        EXPECT_EQ(platform::urlErrorDescription(row.code, "h.example"), row.chinese);
        platform::settings().localeIdentifier = "en_US";
        EXPECT_EQ(platform::urlErrorDescription(row.code, "h.example"), row.english);
    }
    platform::settings().localeIdentifier = "zh_CN";
    auto error = platform::urlError(NSURLErrorNetworkConnectionLost, NSURL::URLWithString("http://h.example/x"));
    EXPECT_EQ(error->localizedDescription(), "网络连接已中断。");
    platform::settings().localeIdentifier = saved;
}

}  // namespace
