#include "platform/host/DriverHooks.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/host/ScriptRunner.h"
#include "tests/support/HostDoubles.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/Sandbox.h"
#include "tests/support/UIDriverTest.h"

namespace {

using kelotest::CaptionView;
using platform::DriverCommandResult;
using platform::ViewQuery;

// A service as the host sees it: "fake.push TEXT" shows a banner on the next turn of the run
// loop (as a push arriving would) and answers how many arrived; "fake.load SECONDS" starts a
// page load that keeps it busy for that long on the clock ("forever" never ends); "fake.fetch
// URL" loads the URL over the network, busy on real I/O until the reply is in.
class FakeService {
public:
    FakeService() {
        platform::registerDriverCommand("fake.push", "fake.push TEXT", [this](const std::vector<std::string>& args) {
            if (args.size() != 1) return DriverCommandResult::failed("fake.push takes one text");
            dispatch_async(dispatch_get_main_queue(), [this, text = args[0]] { banner(text); });
            return DriverCommandResult::done("pushes: " + std::to_string(++pushes));
        });
        platform::registerDriverCommand("fake.load", "fake.load SECONDS", [this](const std::vector<std::string>& args) {
            loading = true;
            if (args.empty() || args[0] != "forever") {
                const double seconds = args.empty() ? 0.5 : std::stod(args[0]);
                dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(seconds * 1e9)),
                               dispatch_get_main_queue(), [this] {
                                   loading = false;
                                   banner("加载完成");
                               });
            }
            return DriverCommandResult::done();
        });
        platform::registerBusyCheck("fake.page", [this] { return loading; });
        platform::registerDriverCommand("fake.fetch", "fake.fetch URL", [this](const std::vector<std::string>& args) {
            *fetching = true;
            auto client = std::make_shared<platform::CollectingLoadClient>(
                [fetching = fetching](NSHTTPURLResponsePtr, std::optional<NSData>, NSErrorPtr) {
                    dispatch_async(dispatch_get_main_queue(), [fetching] { *fetching = false; });
                });
            platform::startURLLoad(NSURLRequest::requestWithURL(NSURL::URLWithString(args.at(0))), client);
            return DriverCommandResult::done();
        });
        auto fetchingNow = [fetching = fetching] { return *fetching; };
        platform::registerBusyCheck("fake.net", fetchingNow, fetchingNow);
    }
    ~FakeService() {
        platform::removeDriverCommand("fake.push");
        platform::removeDriverCommand("fake.load");
        platform::removeDriverCommand("fake.fetch");
        platform::removeBusyCheck("fake.page");
        platform::removeBusyCheck("fake.net");
    }
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int pushes = 0;
    bool loading = false;
    std::shared_ptr<bool> fetching = std::make_shared<bool>(false);

private:
    void banner(const std::string& text) {
        auto view = alloc<CaptionView>();
        view->initWithFrame({0, 100.0 + 40 * shown_++, 375, 40});
        view->caption = text;
        UIWindow::keyWindow()->addSubview(view);
    }

    int shown_ = 0;
};

class DriverHooksTest : public kelotest::UIDriverTest {
protected:
    int runScript(const std::string& text) {
        std::ofstream(dir.file("s.kelo")) << text;
        platform::ScriptRunner runner(ui, out, err);
        return runner.runFile(dir.file("s.kelo"));
    }

    kelotest::HostDoubles doubles;
    FakeService service;
    kelotest::TempDir dir;
    std::ostringstream out, err;
};

TEST_F(DriverHooksTest, CommandsRunByNameAndTheirWorkIsOnTheScreenAfterwards) {
    auto result = ui.command("fake.push", {"行程已开始"});
    EXPECT_EQ(result.error, nullptr);
    EXPECT_EQ(result.output, "pushes: 1");
    EXPECT_TRUE(shows("行程已开始")) << "the run loop ran after the command";

    result = ui.command("fake.push", {});
    ASSERT_NE(result.error, nullptr);
    EXPECT_EQ(result.error->localizedDescription(), "fake.push takes one text");

    result = ui.command("fake.pay", {"success"});
    ASSERT_NE(result.error, nullptr);
    // The graphics layer's own face count is known from the start.
    EXPECT_EQ(result.error->localizedDescription(),
              "no driver command named \"fake.pay\" (known: faces.default, fake.fetch, fake.load, fake.push)");

    // Registering a name again replaces the command; an empty one fails instead of passing.
    platform::registerDriverCommand("fake.push", "", [](const std::vector<std::string>&) {
        return DriverCommandResult::done("replaced");
    });
    EXPECT_EQ(ui.command("fake.push", {"x"}).output, "replaced");
    EXPECT_EQ(platform::driverCommands().back().usage, "fake.push");
    platform::registerDriverCommand("fake.push", "fake.push", nullptr);
    EXPECT_NE(ui.command("fake.push", {"x"}).error, nullptr);
}

TEST_F(DriverHooksTest, SettleWaitsForBusyServicesWithinItsBound) {
    check(ui.command("fake.load", {"0.5"}).error);
    EXPECT_EQ(platform::busyServices(), std::vector<std::string>{"fake.page"});
    EXPECT_TRUE(ui.settle(5));
    EXPECT_FALSE(service.loading);
    EXPECT_TRUE(shows("加载完成"));
    EXPECT_NEAR(elapsed(), 0.5, 1.0 / 30) << "a frame at a time, not to the bound";

    check(ui.command("fake.load", {"forever"}).error);
    const double before = elapsed();
    EXPECT_FALSE(ui.settle(1));
    EXPECT_NEAR(elapsed() - before, 1, 1.0 / 30);
}

// A reply on the network comes in real time, while the virtual clock would pass any bound in
// a few milliseconds: settle waits for it in real time, and moves the clock only afterwards.
TEST_F(DriverHooksTest, SettleWaitsForRealIOInRealTimeBeforeTheClockMoves) {
    kelotest::HttpPeer peer;
    // A slow network: the reply leaves the peer after 0.3 s of real time.
    peer.route("GET", "/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.set_content("ok", "text/plain");
    });
    peer.start();
    check(ui.command("fake.fetch", {peer.url("/slow")}).error);
    check(ui.command("fake.load", {"0.5"}).error);
    EXPECT_EQ(platform::busyOnRealIO(), std::vector<std::string>{"fake.net"});
    EXPECT_EQ(platform::busyServices(), (std::vector<std::string>{"fake.net", "fake.page"}));
    EXPECT_TRUE(ui.settle(10));
    EXPECT_FALSE(*service.fetching);
    EXPECT_TRUE(shows("加载完成"));
    EXPECT_NEAR(elapsed(), 0.5, 1.0 / 30) << "the clock moved for the page load only";

    // A network that never answers: the real bound, without moving the clock.
    kelotest::SilentPeer silent;
    check(ui.command("fake.fetch", {silent.url("/never")}).error);
    const double before = elapsed();
    EXPECT_EQ(runScript("settle 0.25\n"), platform::kScriptFailed);
    EXPECT_NE(err.str().find(":1: settle failed: still busy after 0.25 s (busy: fake.net)"), std::string::npos) << err.str();
    EXPECT_EQ(elapsed(), before);
    platform::resetURLLoading();
}

TEST_F(DriverHooksTest, ScriptsCallHooksAndPrintWhatTheyAnswer) {
    EXPECT_EQ(runScript("hook fake.push \"行程已开始\"\nexpect \"行程已开始\"\nhook \"fake.load\" 0.2\nsettle 1\nexpect \"加载完成\"\n"),
              platform::kScriptPassed)
        << err.str();
    EXPECT_EQ(out.str(), "pushes: 1\n");

    // A hook no service registered makes the script unusable before its first step runs.
    err.str("");
    EXPECT_EQ(runScript("hook fake.push \"早\"\nhook fake.pay success\n"), platform::kScriptUnusable);
    EXPECT_EQ(err.str(), dir.file("s.kelo") + ":2: hook \"fake.pay\" is not a driver command any service registered\n");
    EXPECT_EQ(service.pushes, 1);

    // A failing command, and a service that never settles, fail their steps and say why.
    err.str("");
    EXPECT_EQ(runScript("hook fake.push\n"), platform::kScriptFailed);
    EXPECT_NE(err.str().find(":1: hook fake.push failed: fake.push takes one text"), std::string::npos) << err.str();
    err.str("");
    EXPECT_EQ(runScript("hook fake.load forever\nsettle 0.5\n"), platform::kScriptFailed);
    EXPECT_NE(err.str().find(":2: settle failed: still busy after 0.5 s (busy: fake.page)"), std::string::npos) << err.str();
}

// Work under way is what every probe reports, by name, and only those that report some; a
// piece of work counted by a WorkCounter counts once whether its token is closed, dropped, or
// both.
TEST(WorkUnderWayTest, ProbesReportTheirWorkAndCountersCountEachPieceOnce) {
    platform::WorkCounter counter;
    std::size_t other = 0;
    platform::registerWorkProbe("test.b", "load(s) under way", [&] { return counter.count(); });
    platform::registerWorkProbe("test.a", "", [&] { return other; });
    const auto mine = [] {
        std::string text;
        for (const auto& piece : platform::workUnderWay())
            if (piece.name.rfind("test.", 0) == 0) text += (text.empty() ? "" : "; ") + piece.name + " " + std::to_string(piece.count);
        return text;
    };
    EXPECT_EQ(mine(), "");

    auto closed = counter.begin();
    auto dropped = counter.begin();
    other = 3;
    EXPECT_EQ(mine(), "test.a 3; test.b 2");
    EXPECT_EQ(platform::describeWorkUnderWay({{"test.a", "test.a", 3}, {"test.b", "load(s) under way", 2}}),
              "3 test.a; 2 load(s) under way");
    closed->close();
    closed->close();
    EXPECT_EQ(counter.count(), 1u);
    closed.reset();
    dropped.reset();
    EXPECT_EQ(counter.count(), 0u);
    other = 0;
    EXPECT_EQ(mine(), "");

    platform::removeWorkProbe("test.a");
    platform::removeWorkProbe("test.b");
    other = 1;
    EXPECT_EQ(mine(), "");
}

}  // namespace
