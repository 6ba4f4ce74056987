/*
 * Exercises the request manager from both ends: what the server receives and which handler the
 * caller gets, with what values and on which thread. The tests send requests through the fixture's
 * manager, pump the main run loop until a handler has filled a Result, then inspect it. Requests
 * go either to an HTTP peer with fixed routes or to scripted replies on virtual time, where
 * advance moves the clock. Handlers arrive through the main queue, so a Result stays empty until
 * the loop is pumped.
 */
#include "platform/foundation/net/HTTPRequestManager.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/NSThread.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NetworkTest.h"

namespace {

// Records what the handlers deliver. Both handlers capture this, so a Result must stay at its
// address and outlive its request. Calls are counted rather than flagged, which lets a test notice
// a second delivery.
struct Result {
    int successes = 0, failures = 0;
    bool onMain = true;
    Json object;
    NSErrorPtr error;
    HTTPRequestOperationPtr operation;

    HTTPRequestManager::Success success() {
        return [this](const HTTPRequestOperationPtr& op, const Json& responseObject) {
            ++successes;
            // Once false it stays false, so a single call off the main thread is remembered.
            onMain = onMain && NSThread::isMainThread();
            object = responseObject;
            operation = op;
        };
    }
    HTTPRequestManager::Failure failure() {
        return [this](const HTTPRequestOperationPtr& op, const NSErrorPtr& e) {
            ++failures;
            onMain = onMain && NSThread::isMainThread();
            error = e;
            operation = op;
        };
    }
    bool done() const { return successes + failures > 0; }
};

class HTTPRequestManagerTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // Echoes the decoded form fields, so the reply shows how the parameters were encoded on
        // the way out.
        peer_.route("POST", "/V3/price", [](const httplib::Request& req, httplib::Response& res) {
            Json reply = {{"code", 0}, {"from", req.get_param_value("from")}, {"n", req.get_param_value("n")}};
            res.set_content(reply.dump(), "text/html; charset=UTF-8");
        });
        peer_.route("GET", "/V3/list", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(Json{{"page", req.get_param_value("page")}}.dump(), "text/html");
        });
        // The content type is an accepted one, so only the status 500 can cause the rejection.
        peer_.route("POST", "/V3/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"code":500,"message":"down"})", "text/html");
        });
        // The reverse case: status 200 with valid JSON, but a content type outside the accepted
        // set.
        peer_.route("POST", "/V3/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"code":0})", "text/plain");
        });
        peer_.route("POST", "/V3/upload", [](const httplib::Request& req, httplib::Response& res) {
            Json parts = Json::array();
            for (const auto& [name, file] : req.files) {
                // Content is echoed only for parts without a filename. File bytes need not be
                // valid UTF-8, and dump would throw on them, so a file reports just its size.
                parts.push_back({{"name", name}, {"filename", file.filename}, {"type", file.content_type},
                                 {"size", file.content.size()}, {"content", file.filename.empty() ? file.content : ""}});
            }
            res.set_content(Json{{"parts", parts}}.dump(), "application/json");
        });
        peer_.start();
        manager_ = HTTPRequestManager::manager();
        // Replaces the default JSON types. Replies labelled text/html are decoded from here on,
        // and a test that needs other types has to set them itself.
        manager_->responseSerializer()->setAcceptableContentTypes(std::set<std::string>{"text/html"});
        manager_->requestSerializer()->setTimeoutInterval(20);
    }

    bool wait(const Result& result) {
        // The handlers run on this same thread, so it has to pump the loop; blocking would keep
        // them from ever arriving.
        return runUntil([&] { return result.done(); });
    }

    // Declared before the manager, so on destruction the fixture lets go of the manager first and
    // the peer afterwards.
    kelotest::HttpPeer peer_;
    HTTPRequestManagerPtr manager_;
};

TEST_F(HTTPRequestManagerTest, FormPostDecodesTheReplyOnMain) {
    // The value comes first and the field name second: the peer sees a field named klcinfo with
    // the value des-info.
    manager_->requestSerializer()->setValueForHTTPHeaderField("des-info", "klcinfo");
    Result result;
    auto operation = manager_->POST(peer_.url("/V3/price"), Json{{"from", "北京"}, {"n", 2}}, result.success(),
                                    result.failure());
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(result.successes, 0);  // never inside the call
    ASSERT_TRUE(wait(result));
    // The message is evaluated only when the assertion fails, so the null error of a successful
    // request is not dereferenced.
    ASSERT_EQ(result.successes, 1) << result.error->description();
    EXPECT_TRUE(result.onMain);
    // The number 2 comes back as the text "2", because form encoding carries no types.
    EXPECT_EQ(result.object, (Json{{"code", 0}, {"from", "北京"}, {"n", "2"}}));
    EXPECT_EQ(result.operation, operation);
    EXPECT_EQ(operation->response()->statusCode(), 200);
    EXPECT_TRUE(operation->isFinished());

    auto seen = peer_.requests().back();
    // The two Chinese characters are six UTF-8 bytes, each escaped as a percent sign and two hex
    // digits.
    EXPECT_EQ(seen.body, "from=%E5%8C%97%E4%BA%AC&n=2");
    EXPECT_EQ(seen.header("klcinfo"), "des-info");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(seen.header("User-Agent"), platform::defaultUserAgent());
    // Shows that the fixture's 20 seconds reached the request in place of the default 60.
    EXPECT_EQ(operation->request()->timeoutInterval(), 20);

    // The same manager puts GET parameters in the query string instead of the body.
    Result list;
    manager_->GET(peer_.url("/V3/list"), Json{{"page", 3}}, list.success(), list.failure());
    ASSERT_TRUE(wait(list));
    EXPECT_EQ(list.object, (Json{{"page", "3"}}));
    EXPECT_EQ(peer_.requests().back().target, "/V3/list?page=3");
}

TEST_F(HTTPRequestManagerTest, RejectedRepliesFailWithTheBodyKept) {
    struct Case {
        const char* path;
        long code;
    };
    const Case cases[] = {
        {"/V3/broken", NSURLErrorBadServerResponse},
        {"/V3/plain", NSURLErrorCannotDecodeContentData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh Result for each case, so that counts do not carry over.
        Result result;
        manager_->POST(peer_.url(c.path), Json::object(), result.success(), result.failure());
        ASSERT_TRUE(wait(result));
        ASSERT_EQ(result.failures, 1);
        EXPECT_TRUE(result.onMain);
        EXPECT_EQ(result.error->domain(), HTTPResponseSerializationErrorDomain);
        EXPECT_EQ(result.error->code(), c.code);
        // The error carries the raw body under its user info key, so a caller can still read the
        // server's message after a rejection.
        EXPECT_EQ(result.error->userInfo()[HTTPResponseSerializationDataKey].data()->string(),
                  result.operation->responseString());
        // Without this, the comparison above would also hold for two empty bodies.
        EXPECT_FALSE(result.operation->responseString().empty());
    }
}

TEST_F(HTTPRequestManagerTest, TransportFailuresKeepTheirURLErrorCodes) {
    kelotest::ClosedPort closed;
    Result refused;
    manager_->POST(closed.url("/V3/x"), Json::object(), refused.success(), refused.failure());
    ASSERT_TRUE(wait(refused));
    EXPECT_EQ(refused.error->code(), NSURLErrorCannotConnectToHost);
    EXPECT_TRUE(refused.onMain);

    // The older client's 20 s time-out, on virtual time.
    scripted().on("POST", "/V3/slow").after(25).reply(200, "{}");
    Result slow;
    manager_->POST("http://api.test/V3/slow", Json::object(), slow.success(), slow.failure());
    // The reply is due at 25 s and the time-out at 20 s: at 19.5 s nothing may have happened, and
    // the next half second reaches the limit exactly.
    advance(19.5);
    EXPECT_FALSE(slow.done());
    advance(0.5);
    ASSERT_TRUE(slow.done());
    EXPECT_EQ(slow.error->code(), NSURLErrorTimedOut);

    platform::setNetworkReachable(false);
    Result offline;
    // This route exists and the peer is running, so the failure comes from the reachability
    // setting alone.
    manager_->POST(peer_.url("/V3/price"), Json::object(), offline.success(), offline.failure());
    ASSERT_TRUE(wait(offline));
    EXPECT_EQ(offline.error->code(), NSURLErrorNotConnectedToInternet);

    Result badURL;
    // The network is still marked unreachable, yet the error is about the URL: no request is
    // built, so nothing gets as far as loading.
    manager_->GET("http://bad host/", Json::object(), badURL.success(), badURL.failure());
    EXPECT_FALSE(badURL.done());
    runUntilIdle();
    ASSERT_TRUE(badURL.done());
    EXPECT_EQ(badURL.error->code(), NSURLErrorBadURL);
}

TEST_F(HTTPRequestManagerTest, MultipartPostReachesThePeerAsParts) {
    // The upload route answers as application/json, which the fixture's narrowed set would reject.
    manager_->responseSerializer()->setAcceptableContentTypes(
        std::set<std::string>{"application/json", "text/html", "text/plain"});
    // Four non-UTF-8 bytes, then a line break followed by two dashes, which resembles the start of
    // a multipart delimiter. The part must arrive whole all the same. The length is explicit: 4 +
    // 7 + 2 + 7 = 20 bytes.
    std::string jpeg("\xff\xd8\xff\xe0 image \r\n--bytes", 20);
    Result result;
    manager_->POST(
        peer_.url("/V3/upload"), Json{{"cid", "c1"}},
        [&](MultipartFormData& form) {
            form.appendPartWithFileData(NSData::fromString(jpeg), "img", "img.jpg", "image/jpeg");
            form.appendPartWithFormData(NSData::fromString("1"), "main");
        },
        result.success(), result.failure());
    ASSERT_TRUE(wait(result));
    ASSERT_EQ(result.successes, 1) << result.error->description();
    const Json& parts = result.object["parts"];
    // One part from the parameters (cid) and two from the builder (img and main).
    ASSERT_EQ(parts.size(), 3u);
    // Indexed by name so that the checks do not depend on the order in which the peer lists the
    // parts.
    std::map<std::string, Json> byName;
    for (const auto& part : parts) byName[part["name"].get<std::string>()] = part;
    EXPECT_EQ(byName["cid"]["content"], "c1");
    EXPECT_EQ(byName["img"]["filename"], "img.jpg");
    EXPECT_EQ(byName["img"]["type"], "image/jpeg");
    EXPECT_EQ(byName["img"]["size"], jpeg.size());
    EXPECT_EQ(byName["main"]["content"], "1");
    EXPECT_NE(peer_.requests().back().header("Content-Type")->find("multipart/form-data; boundary="), std::string::npos);
}

TEST_F(HTTPRequestManagerTest, CancelAllOperationsFailsEachWithMinus999AndNothingLater) {
    // The wildcard covers both paths, and hold keeps the replies back until release, so both
    // operations are still running when they are cancelled.
    auto& held = scripted().on("POST", "/V3/*").hold().reply(200, R"({"code":0})").header("Content-Type", "text/html");
    Result first, second;
    manager_->POST("http://api.test/V3/a", Json::object(), first.success(), first.failure());
    manager_->POST("http://api.test/V3/b", Json::object(), second.success(), second.failure());
    // Lets both requests get under way before the counts are read.
    runUntilIdle();
    EXPECT_EQ(manager_->operationQueue()->operationCount(), 2u);
    EXPECT_EQ(platform::NetworkActivity::count(), 2);

    manager_->operationQueue()->cancelAllOperations();
    runUntilIdle();
    for (const Result* r : {&first, &second}) {
        EXPECT_EQ(r->failures, 1);
        EXPECT_EQ(r->successes, 0);
        EXPECT_EQ(r->error->code(), NSURLErrorCancelled);
        EXPECT_TRUE(r->operation->isCancelled());
    }
    EXPECT_EQ(manager_->operationQueue()->operationCount(), 0u);
    EXPECT_EQ(platform::NetworkActivity::count(), 0);

    // The replies become available only after the cancellation. The totals below must stay at one
    // per request, so a late reply may not call a handler again.
    held.release();
    advance(1);
    EXPECT_EQ(first.failures + first.successes, 1);
    EXPECT_EQ(second.failures + second.successes, 1);
}

TEST_F(HTTPRequestManagerTest, ActivityCounterFollowsRunningOperations) {
    std::vector<int> changes;
    platform::NetworkActivity::setObserver([&](int count) { changes.push_back(count); });
    auto& slow = scripted().on("POST", "/V3/slow").after(2).reply(200, "{}").header("Content-Type", "text/html");
    scripted().on("POST", "/V3/fast").after(1).reply(200, "{}").header("Content-Type", "text/html");
    Result a, b;
    manager_->POST("http://api.test/V3/slow", Json::object(), a.success(), a.failure());
    manager_->POST("http://api.test/V3/fast", Json::object(), b.success(), b.failure());
    // Read without pumping the loop: an operation is counted before the POST call returns.
    EXPECT_EQ(platform::NetworkActivity::count(), 2);
    advance(1);
    EXPECT_TRUE(b.done());
    EXPECT_EQ(platform::NetworkActivity::count(), 1);
    advance(1);
    EXPECT_TRUE(a.done());
    EXPECT_EQ(slow.hitCount(), 1);
    EXPECT_EQ(platform::NetworkActivity::count(), 0);
    // Two starts give 1 and 2; the fast reply at 1 s brings it to 1 and the slow one at 2 s to 0.
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 1, 0}));
    // Success and failure both end the count.
    scripted().on("POST", "/V3/down").fail(NSURLErrorCannotConnectToHost);
    Result failed;
    manager_->POST("http://api.test/V3/down", Json::object(), failed.success(), failed.failure());
    runUntilIdle();
    EXPECT_EQ(failed.error->code(), NSURLErrorCannotConnectToHost);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 1, 0, 1, 0}));

    // A load without an operation counts itself for as long as its activity lives; one that
    // ends on a transport's thread is counted out on the main thread, where the indicator is.
    changes.clear();
    auto activity = platform::NetworkActivity::begin();
    EXPECT_EQ(changes, (std::vector<int>{1}));
    bool observedOnMain = true;
    // Installed after begin, so the thread check covers only the count going down. It appends to
    // the same list, which already holds the 1.
    platform::NetworkActivity::setObserver([&](int count) {
        changes.push_back(count);
        observedOnMain = observedOnMain && NSThread::isMainThread();
    });
    // The activity moves into the thread, so its last reference is dropped there; mutable is
    // needed to reset the captured pointer. The join ensures that this has happened before the
    // count is read, so the 1 below does not depend on timing.
    std::thread([activity = std::move(activity)]() mutable { activity.reset(); }).join();
    EXPECT_EQ(platform::NetworkActivity::count(), 1) << "not yet: the main thread counts it out";
    runUntilIdle();
    EXPECT_EQ(platform::NetworkActivity::count(), 0);
    EXPECT_EQ(changes, (std::vector<int>{1, 0}));
    EXPECT_TRUE(observedOnMain);
}

}  // namespace
