// The chat at 375 x 667 points, scale 2.
//
// Fling*: the chat screen over 500 stored messages (texts of one to six lines, place cards, time
// tags between them) flung from the newest message to the oldest page, the older pages pulled
// from the store on the way as the user's pulls would (the screen then holds its window: the
// chat's oldest 200). A frame moves the offset and commits the
// view tree (cells configured and laid out): goal 2 ms; with rendering: goal 10 ms.
//
// Long chats of 2,000 and 10,000 stored messages (all read), the screen opened on them:
// - ChatOpen: from the push through the store's first page to the first frame drawn: goal
//   100 ms of CPU, whatever the length (only the visible page is measured).
// - ChatSend: a text sent at the bottom, from the tap to the next frame drawn (its row in, the
//   scroll to it under way): goal 16 ms.
// - ChatOlderPage: a pull at the top, the older page read and its frame committed: goal
//   10 ms, whatever the length; pulls go on to the chat's first message.
// - ChatReplyShown: an open chat with nothing stored is handed a server reply of 2,000
//   messages: stored in one batch, read back, the first frame drawn (the store's share grows
//   with the reply; the screen's does not).
// - ChatBacklogOpened: the partner's 2,000 / 4,000 / 8,000 unread messages wait on the server
//   (nothing of the partner stored yet); the chat is pushed, asks, and the one reply (through
//   the scripted transport) hands them all out. From the push to the first frame drawn with
//   the newest message: the reply read, its newest rows stored and marked read, the newest page
//   shown (the older rows are written after them, off the main thread, before the repetition
//   ends). Every repetition starts from the same empty store of the partner, after a moment idle.
//   Goals: 8,000 at most twice the time of 2,000; 2,000 at most 150 ms of main-thread time
//   (MainThread_ms: the main thread's CPU time, the store's own thread apart).
// Counters: the messages the screen holds after the run (bounded by its window, not by the
// chat) and the process's peak resident memory.
//
// The program runs with the app's heap settings (platform::keepFreedMemory).
//
// BacklogReply: a reply of 20 / 60 / 120 MiB, and of 511 MiB just under the fetch's bound (texts
// of 300 bytes, and the longest text a message may have, 4,000 bytes) served by a local HTTP
// server and fetched through the session's own road (libcurl, the reply's file, the stream's batches, the store), from the
// request to the last batch stored. Control: a reply of one message. Goals: time linear in the
// reply; MainTurnMax_ms (the longest stretch of main-thread CPU between two turns of the loop)
// under 16 ms at any size; PeakRSS_MiB (the process's peak resident set during the fetch) within
// the control's + 64 MiB.
// OpenChatBacklog: the chat screen open on the partner while its poll brings a reply of 20 / 60 /
// 120 MiB of 4,000-byte texts of Chinese phrases, or 1,000,000 short messages; each turn is a
// run of the loop and a commit of the view tree. Control: the same reply fetched with no screen.
// Goals: MainTurnMax_ms at most 16 on a quiet machine; PeakRSS_MiB within RSSBefore_MiB (the
// empty open chat) + 64; Stored_s at most 1.5 times the control's; the newest message on screen
// at the end (else the case fails). Measured: the rows the screen laid out with the text engine.
// JournalReplay: what a run left in the journal: one reply of 130 MiB (32,768 messages at the
// longest text), or 3,000 replies of one message; a new run's session starts, which opens the
// store (Opening_ms: the opening's main-thread time, which the first frame waits for), and they
// are stored with no chat screen: time from the session's start to the last batch stored
// (Stored_s, the slowest run; goal for the 3,000: within 15 s) and to the last file removed
// (FilesGone_s), MainTurnMax_ms and PeakRSS_MiB as above.
//
// BacklogKilled: what real kills lose or store twice. This program, started again on a fresh data
// folder, fetches a reply of 20,000 messages of 300 bytes (or 3,000 of 4,000) from a local server
// and is killed (SIGKILL) at one point of the fetch: at six times spread over an unkilled fetch's
// length (0.9 of it), and at first sight of the reply's file and of its ids. A second process on
// the same folder opens the store, lets the leftover reply be taken up and tells the conversation's
// rows. Every message of a reply that was whole on disk (or stored) when killed must be stored
// once, message N under id N. Counters: Trials, Lost, Doubled, Misordered, Stray (rows of a reply
// that broke off), FilesLeft (journal files after the second run), and trials, lost and doubled by
// where the kill fell (BeforeWhole: the body not whole; Renamed: the reply whole, no ids kept;
// IdsKept: ids kept, no row stored; Batches: some rows stored; Stored: all stored, files gone).
// Each trial is also written to stderr.
//
// Store*: a store of 100,000 rows over 200 conversations. A history page of 25, the unread page
// and the next id through the app's requests, each against the same query on SQLite directly
// (with the (msgKey, messageId) index): goal at most twice as long.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <algorithm>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <thread>

#include "chat/screen/SPrivateChatViewController.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "bench/BenchSimServer.h"
#include "tools/simserver/core/Database.h"
#include "tools/simserver/core/World.h"
#include "bench/ResidentMemory.h"
#include "chat/store/ChatReceivedJournal.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "chat/store/MessageInfoEntity.h"
#include "core/api/KLHttpClient.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/store/CoreDataManager.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/ProcessMemory.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/DurableFile.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/CGContext.h"
#include "platform/host/Renderer.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "ui/screens/KLBaseNavigationController.h"

extern char** environ;

namespace {

constexpr int kChatBenchMessages = 500;
constexpr int kStoreRows = 100000;
constexpr int kStoreConversations = 200;
constexpr int kFlingFrameStep = 60;  // points per frame

// A data folder of the benchmark's own, the repository's bundle, "me" logged in.
struct ChatBenchEnvironment {
    std::string root;
    ChatBenchEnvironment() {
        char pattern[] = "/tmp/kelo-chat-bench-XXXXXX";
        root = ::mkdtemp(pattern) ? pattern : "/tmp";
        enter(root);
    }
    // The data folder `root`, "me" logged in (a process of this program started again enters
    // the folder its parent gave it).
    static void enter(const std::string& root) {
        platform::loadSettings({"--data-dir", root});
        if (const char* resources = std::getenv("KELO_RESOURCES")) platform::settings().resourcesRoot = resources;
        KLAuth::saveSession("me", "token-me");
        GlobalObj::setUserInfoEntity(UserInfoEntity::fromDictionary(
            nlohmann::json{{"cid", "me"}, {"name", "乘客小王"}, {"gender", "1"}, {"currentrole", 1}}));
    }
    ~ChatBenchEnvironment() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // One for the process: the chat store stays open on its file.
    static ChatBenchEnvironment& shared() {
        static ChatBenchEnvironment environment;
        return environment;
    }
};

std::shared_ptr<platform::SQLiteDatabase> openStoreFile() {
    CoreDataManager_Chat::sharedChatContext();  // makes the file, its table and index
    return platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
}

std::string lines(int count, int seed) {
    static const char* const kPieces[] = {"我在北门等你，", "好的，五分钟到。", "路上有点堵，", "车牌京A12345，白色大众。"};
    std::string text;
    for (int i = 0; i < count * 3; ++i) text += kPieces[(seed + i) % 4];
    return text;
}

// Rows of one conversation written straight into the store file, in one transaction.
void writeRows(platform::SQLiteDatabase& db, const std::string& key, const std::string& other, int first, int count,
               double startMs, int unreadFrom) {
    auto session = alloc<KLChatFriendSession>();
    session->setSenderCID("me");
    session->setReceiverCID(other);
    const std::string place = session->poiJsonFromShortAddressLongAddressLatitudeLongitude("国贸大厦", "北京市朝阳区建国门外大街1号",
                                                                                         39.9087, 116.4605);
    db.exec("BEGIN");
    for (int i = first; i < first + count; ++i) {
        const bool card = i % 9 == 0;
        const bool mine = i % 2 == 0;
        // Every seventh message comes after a pause, so a time tag stands above it.
        const double ms = startMs + i * 20000.0 + (i % 7 == 0 ? 3600000.0 : 0);
        db.execute("INSERT INTO MessageInfo (msgKey, messageId, createTime, content, mediaInfo, messageStyle, messageType, "
                   "senderId, receiverId, senderName, unread, isVisible, sendStatus) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 1, 1)",
                   {Value(key), Value(static_cast<std::int64_t>(i)), Value(CoreDataManager_Chat::millisecondsText(ms / 1000)),
                    Value(card ? std::string("发送了一个位置") : lines(1 + i % 6, i)), Value(card ? place : std::string()),
                    Value(static_cast<std::int64_t>(card ? KLChatMessageStylePlace : KLChatMessageStyleText)),
                    Value(std::string(mine ? "me" : other.c_str())), Value(std::string(mine ? other.c_str() : "me")),
                    Value(std::string(mine ? "乘客小王" : "车主老李")), Value(i >= unreadFrom)});
    }
    db.exec("COMMIT");
}

void runLoopFor(double seconds) {
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate until = NSDate::dateWithTimeIntervalSinceNow(seconds);
    while (NSDate::date().timeIntervalSinceDate(until) < 0) loop->runMode(loop->currentMode(), until);
}

// Runs the loop until done() holds, at most `bound` seconds; whether it held.
template <class Done>
bool runLoopUntil(Done done, double bound = 10) {
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate until = NSDate::dateWithTimeIntervalSinceNow(bound);
    while (!done()) {
        if (NSDate::date().timeIntervalSinceDate(until) >= 0) return false;
        loop->runMode(loop->currentMode(), until);
    }
    return true;
}

// Waits until the chat store has done what was asked of it before (its work runs in call order).
void settleStore() {
    auto done = std::make_shared<bool>(false);
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjects(
        [](const std::shared_ptr<NSManagedObjectContext>&) {}, [done] { *done = true; }, [done](const NSErrorPtr&) { *done = true; });
    runLoopUntil([&] { return *done; });
}

double peakResidentMegabytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A window with a navigation stack the chat is pushed on.
struct ChatHost {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<KLBaseNavigationController> nav;
    ChatHost() {
        ChatBenchEnvironment::shared();
        window = alloc<UIWindow>();
        window->initWithFrame(UIScreen::mainScreen()->bounds());
        nav = alloc<KLBaseNavigationController>();
        auto root = alloc<UIViewController>();
        root->init();
        nav->initWithRootViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<SPrivateChatViewController> push(const std::string& other) {
        auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(
            UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
        chat->setOtherCid(other);
        chat->setOtherName("车主老李");
        chat->setOtherGender(Value("1"));
        chat->setOtherPhone("13800000000");
        nav->pushViewController(chat, false);
        return chat;
    }
    // Off the stack, and what leaving asked of the store done (outside any timing).
    void pop() {
        nav->popViewControllerAnimated(false);
        platform::commitViewTree();
        settleStore();
    }
    static ChatHost& shared() {
        static ChatHost host;
        return host;
    }
};

struct ChatFlingScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<SPrivateChatViewController> chat;
    UITableViewRef table;
    CGContextRef context;

    ChatFlingScreen() {
        ChatBenchEnvironment::shared();
        static const bool written = [] {
            auto db = openStoreFile();
            writeRows(*db, "me_C900", "C900", 1, kChatBenchMessages, 1.46e12, kChatBenchMessages + 1);
            return true;
        }();
        (void)written;
        const CGRect bounds = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(bounds);
        auto nav = alloc<KLBaseNavigationController>();
        auto root = alloc<UIViewController>();
        root->init();
        nav->initWithRootViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        chat = std::dynamic_pointer_cast<SPrivateChatViewController>(
            UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
        chat->setOtherCid("C900");
        chat->setOtherName("车主老李");
        chat->setOtherGender(Value("1"));
        nav->pushViewController(chat, false);
        platform::commitViewTree();
        runLoopFor(0.2);
        table = chat->chatContentTableView();
        // The older pages, pulled as the user would at the top, until all 500 are in.
        for (int pulls = 0; !chat->messages().empty() && chat->messages().front()->messageId > 1 && pulls < 40; ++pulls) {
            table->setContentOffset(CGPointMake(0, -31));
            chat->scrollViewDidEndDraggingWillDecelerate(table, false);
            runLoopFor(0.05);
            platform::commitViewTree();
        }
        chat->stopPollingMessage();
        context = platform::makeImageContext(bounds.size, true, 2);
    }
    // From the newest (bottom) to the oldest (top); the next pass starts at the bottom again.
    int fling(bool render) {
        int frames = 0;
        CGFloat y = table->maximumContentOffset().y;
        while (y > 0) {
            y = std::max<CGFloat>(0, y - kFlingFrameStep);
            table->setContentOffset(CGPointMake(0, y));
            platform::commitViewTree();
            if (render) platform::Renderer::renderScreen(context);
            ++frames;
        }
        table->setContentOffset(CGPointMake(0, table->maximumContentOffset().y));
        platform::commitViewTree();
        return frames;
    }
};

void Fling(benchmark::State& state, bool render) {
    ChatFlingScreen screen;
    int frames = 0;
    for (auto _ : state) frames = screen.fling(render);
    state.counters["s_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["Messages"] = static_cast<double>(screen.chat->messages().size());
    state.counters["Frames"] = frames;
}
void FlingLayout(benchmark::State& state) { Fling(state, false); }
void FlingWithRendering(benchmark::State& state) { Fling(state, true); }
BENCHMARK(FlingLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(FlingWithRendering)->Unit(benchmark::kMillisecond);

// ---- Long chats ----

// The partner of the long chat of that many messages, its rows written once.
std::string longChatPartner(int messages) {
    const std::string other = "C9" + std::to_string(messages);
    static std::set<int> written;
    if (written.insert(messages).second) {
        ChatBenchEnvironment::shared();
        auto db = openStoreFile();
        writeRows(*db, "me_" + other, other, 1, messages, 1.40e12, messages + 1);
    }
    return other;
}

// The chat pushed and its first page shown (the first frame committed).
std::shared_ptr<SPrivateChatViewController> openLongChat(const std::string& other, const CGContextRef& context) {
    auto chat = ChatHost::shared().push(other);
    platform::commitViewTree();
    runLoopUntil([&] { return !chat->messages().empty(); });
    platform::commitViewTree();
    if (context) platform::Renderer::renderScreen(context);
    chat->stopPollingMessage();
    return chat;
}

// A pull at the top of the chat, its page in and its frame committed.
void pullOlderPage(const std::shared_ptr<SPrivateChatViewController>& chat) {
    auto table = chat->chatContentTableView();
    table->setContentOffset(CGPointMake(0, -31));
    chat->scrollViewDidEndDraggingWillDecelerate(table, false);
    runLoopUntil([&] { return !chat->isLoadingHistory() || !table->tableHeaderView(); });
    platform::commitViewTree();
}

void ChatOpen(benchmark::State& state) {
    const std::string other = longChatPartner(static_cast<int>(state.range(0)));
    auto context = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    std::size_t shown = 0;
    for (auto _ : state) {
        auto chat = openLongChat(other, context);
        shown = chat->messages().size();
        state.PauseTiming();
        ChatHost::shared().pop();
        state.ResumeTiming();
    }
    if (shown == 0) state.SkipWithError("the chat showed nothing");
    state.counters["Shown"] = static_cast<double>(shown);
    state.counters["PeakRSS_MB"] = peakResidentMegabytes();
}
BENCHMARK(ChatOpen)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ChatSend(benchmark::State& state) {
    const std::string other = longChatPartner(static_cast<int>(state.range(0)));
    auto context = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    auto chat = openLongChat(other, context);
    auto table = chat->chatContentTableView();
    int sent = 0;
    bool shown = true;
    for (auto _ : state) {
        chat->sendTextMsgMessageStyle("我到北门了，白色大众，车牌京A12345。" + std::to_string(++sent), KLChatMessageStyleText);
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
        state.PauseTiming();
        // The list scrolls to the new row with an animation; where it ends, the row shows.
        table->setContentOffset(CGPointMake(0, table->maximumContentOffset().y));
        platform::commitViewTree();
        const auto rows = table->indexPathsForVisibleRows();
        const auto last = static_cast<NSInteger>(chat->messages().size()) - 1;
        shown = shown && std::any_of(rows.begin(), rows.end(), [&](const NSIndexPath& ip) { return ip.row() == last; });
        // The cell's send and its store writes, outside the timing.
        settleStore();
        state.ResumeTiming();
    }
    if (!shown) state.SkipWithError("a sent message was not on screen");
    state.counters["Held"] = static_cast<double>(chat->messages().size());
    ChatHost::shared().pop();
}
BENCHMARK(ChatSend)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ChatOlderPage(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    const std::string other = longChatPartner(messages);
    auto chat = openLongChat(other, nullptr);
    std::size_t held = 0;
    int pages = 0;
    for (auto _ : state) {
        pullOlderPage(chat);
        state.PauseTiming();
        ++pages;
        held = std::max(held, chat->messages().size());
        // At the chat's first message: start again at the bottom of a fresh screen.
        if (!chat->messages().empty() && chat->messages().front()->messageId == 1) {
            ChatHost::shared().pop();
            chat = openLongChat(other, nullptr);
        }
        state.ResumeTiming();
    }
    state.counters["HeldMax"] = static_cast<double>(held);
    state.counters["Pages"] = pages;
    state.counters["PeakRSS_MB"] = peakResidentMegabytes();
    ChatHost::shared().pop();
}
BENCHMARK(ChatOlderPage)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ChatReplyShown(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    ChatBenchEnvironment::shared();
    auto context = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    int partner = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A partner with nothing stored, a reply of that many.
        auto chat = ChatHost::shared().push("C8" + std::to_string(++partner));
        platform::commitViewTree();
        chat->stopPollingMessage();
        settleStore();
        auto reply = std::make_shared<ChatMessageEntityInfo>();
        for (int i = 0; i < messages; ++i) {
            auto item = std::make_shared<ChatMessageEntity>();
            item->message = lines(1 + i % 6, i);
            item->msg_type = 1;
            item->timestamp = "20160727" + std::to_string(100000 + i % 60 * 100 + i / 60 % 60);
            reply->msg_list.push_back(item);
        }
        state.ResumeTiming();
        chat->updateTableViewLastMsgIdIsHistory(reply, std::nullopt, false);
        runLoopUntil([&] { return !chat->messages().empty(); });
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
        state.PauseTiming();
        shown = chat->messages().size();
        ChatHost::shared().pop();
        state.ResumeTiming();
    }
    state.counters["Shown"] = static_cast<double>(shown);
}
BENCHMARK(ChatReplyShown)->Arg(2000)->Unit(benchmark::kMillisecond);

// ---- A long backlog ----

constexpr const char* kBacklogPartner = "C7000";

double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The reply that hands out the partner's unread messages: "第i条" and texts of one to six lines.
std::string backlogReply(int count) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= count; ++i) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "201607270%d%02d%02d", 8 + i / 3600 % 2, i / 60 % 60, i % 60);
        list.push_back({{"message", "第" + std::to_string(i) + "条 " + lines(1 + i % 6, i)}, {"msg_type", 1}, {"timestamp", stamp}});
    }
    return nlohmann::json{{"code", 0}, {"message", ""}, {"msg_list", list}}.dump();
}

// The API answered by the scripted transport: nothing new unless a repetition says otherwise.
platform::ScriptedTransport& backlogServer() {
    static platform::ScriptedTransport& net = [] () -> platform::ScriptedTransport& {
        ChatBenchEnvironment::shared();
        auto& n = *platform::ScriptedTransport::shared();
        n.install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        n.on("POST", "*V3/Chat/receiveChatMsg*").reply(200, R"({"code":0,"message":"","msg_list":[]})").header("Content-Type", "text/html");
        n.on("POST", "*V3/User/getUserSimpleInfo*").reply(200, R"({"code":1,"message":""})").header("Content-Type", "text/html");
        return n;
    }();
    return net;
}

void ChatBacklogOpened(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto& net = backlogServer();
    auto context = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    const std::string reply = backlogReply(count);
    const std::string newest = "第" + std::to_string(count) + "条 ";
    double mainThread = 0;
    std::size_t shown = 0;
    bool newestShown = true;
    // One rule, answering once per repetition: a rule per repetition would keep every
    // repetition's copy of the reply, and the later repetitions would run in a larger heap.
    auto& backlog = net.on("POST", "*V3/Chat/receiveChatMsg*").reply(200, reply).header("Content-Type", "text/html").times(0);
    for (auto _ : state) {
        state.PauseTiming();
        backlog.times(1);
        state.ResumeTiming();
        const double before = threadMilliseconds();
        auto chat = ChatHost::shared().push(kBacklogPartner);
        platform::commitViewTree();
        const bool arrived = runLoopUntil(
            [&] { return !chat->messages().empty() && chat->messages().back()->content.rfind(newest, 0) == 0; }, 30);
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
        mainThread += threadMilliseconds() - before;
        state.PauseTiming();
        newestShown = newestShown && arrived;
        shown = chat->messages().size();
        chat->stopPollingMessage();
        chat.reset();
        // The partner's rows go: the next repetition starts as this one did.
        ChatHost::shared().pop();
        CoreDataManager_Chat::deleteLocalMsgWithSessionKey(std::string("me_") + kBacklogPartner, nullptr, nullptr);
        settleStore();
        // A moment idle, as between a user's openings: what the last reply left to be freed
        // later is freed before the next one is timed.
        runLoopFor(0.4);
        state.ResumeTiming();
    }
    if (!newestShown) state.SkipWithError("the newest message was not shown");
    state.counters["MainThread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    state.counters["Shown"] = static_cast<double>(shown);
}
BENCHMARK(ChatBacklogOpened)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- A backlog of any size ----

// A reply body of at least `mebibytes` (at least one message), texts of `length` bytes, written
// to a file as a stream; its path and how many messages it holds.
// With `messages`, exactly that many; with `phrases`, texts of Chinese phrases (cut at a
// character) instead of padding.
std::pair<std::string, int> replyBodyFile(double mebibytes, std::size_t length, int messages = 0, bool phrases = false) {
    const std::string path = ChatBenchEnvironment::shared().root + "/reply-" + std::to_string(static_cast<int>(mebibytes * 10)) +
                             "-" + std::to_string(length) + "-" + std::to_string(messages) + (phrases ? "-zh" : "") + ".json";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << R"({"code":0,"message":"","msg_list":[)";
    std::uint64_t written = 0;
    int count = 0;
    const auto target = static_cast<std::uint64_t>(mebibytes * 1024 * 1024);
    while (messages > 0 ? count < messages : count == 0 || written < target) {
        ++count;
        std::string text = "第" + std::to_string(count) + "条";
        if (phrases) {
            static const std::string kPieces[] = {"我在北门等你，", "好的，五分钟到。", "路上有点堵，", "车牌京A12345，白色大众。"};
            for (int p = count; text.size() + kPieces[p % 4].size() <= length; ++p) text += kPieces[p % 4];
        } else {
            text.append(length > text.size() ? length - text.size() : 0, 'x');
        }
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "201607270%d%02d%02d", 8 + count / 3600 % 2, count / 60 % 60, count % 60);
        const std::string item = std::string(count > 1 ? "," : "") + R"({"message":")" + text + R"(","msg_type":1,"timestamp":")" +
                                 stamp + R"("})";
        out << item;
        written += item.size();
    }
    out << "]}";
    return {path, count};
}

// A local HTTP server that answers every POST with the body of the file it is given, read as it
// is sent (or, once `times` fetches of the chat had it, the fetch with an empty list and any
// other request with a bare success).
class ReplyServer {
public:
    static ReplyServer& shared() {
        static ReplyServer server;
        return server;
    }
    // At most `bytesPerSecond` (0: as fast as it goes), as a slow link would bring it.
    void serve(std::string path, int times = -1, std::size_t bytesPerSecond = 0) {
        std::lock_guard lock(mutex_);
        path_ = std::move(path);
        times_ = times;
        rate_ = bytesPerSecond;
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    ReplyServer() {
        server_.Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::string path;
            std::size_t rate = 0;
            {
                std::lock_guard lock(mutex_);
                const bool fetch = request.path.find("receiveChatMsg") != std::string::npos;
                if (times_ >= 0 && (times_ == 0 || !fetch)) {
                    response.set_content(fetch ? R"({"code":0,"message":"","msg_list":[]})" : R"({"code":1,"message":""})", "text/html");
                    return;
                }
                if (times_ > 0) --times_;
                path = path_;
                rate = rate_;
            }
            const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
            auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
            const auto start = std::chrono::steady_clock::now();
            response.set_content_provider(size, "text/html", [file, rate, start](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (rate > 0) {
                    // A tenth of a second's worth at a time, each when the link would have brought it.
                    length = std::min(length, rate / 10);
                    std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(offset) / static_cast<double>(rate)));
                }
                std::vector<char> chunk(std::min<std::size_t>(length, 256 * 1024));
                file->seekg(static_cast<std::streamoff>(offset));
                file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                return sink.write(chunk.data(), static_cast<std::size_t>(file->gcount()));
            });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        thread_.detach();
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::string path_;
    int times_ = -1;  // unbounded
    std::size_t rate_ = 0;
};

// Runs the loop in short turns until done() holds (at most `bound` seconds): the main thread's
// CPU time in all and in its longest turn.
template <class Done>
bool runMeasuringTurns(Done done, double bound, double& total, double& longest) {
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate until = NSDate::dateWithTimeIntervalSinceNow(bound);
    while (!done()) {
        if (NSDate::date().timeIntervalSinceDate(until) >= 0) return false;
        const double before = threadMilliseconds();
        loop->runMode(loop->currentMode(), NSDate::dateWithTimeIntervalSinceNow(0.002));
        const double turn = threadMilliseconds() - before;
        total += turn;
        longest = std::max(longest, turn);
    }
    return true;
}

void removeConversation(const std::string& key) {
    settleStore();
    openStoreFile()->execute("DELETE FROM MessageInfo WHERE msgKey = ?", {Value(key)});
}

double residentMebibytes(const char* field) { return kelo::bench::statusKilobytes(field) / 1024.0; }

// The partner's messages asked for through the session; `heard` holds once the reply's status is
// heard (success or failure).
std::shared_ptr<KLChatFriendSession> fetchMessages(const std::string& partner, bool& heard) {
    auto session = alloc<KLChatFriendSession>();
    session->setSenderCID("me");
    session->setReceiverCID(partner);
    session->loadChatMessageSuccessFailure(
        [&heard](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { heard = true; },
        [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr&) { heard = true; });
    return session;
}

// The reply in the file (of `count` messages) fetched through the session's road at each
// repetition, into a partner of its own: time, main-thread turns and peak RSS as counters.
void fetchReplyMeasured(benchmark::State& state, const std::string& path, int count) {
    auto& server = ReplyServer::shared();
    server.serve(path);
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    net.setPassThroughBase(server.base());
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    double mainThread = 0, longest = 0, peak = 0, before = 0;
    bool stored = true;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string partner = "C9" + std::to_string(++round);
        before = residentMebibytes("VmRSS");
        kelo::bench::resetPeakResidentSet();
        state.ResumeTiming();
        bool heard = false;
        auto session = fetchMessages(partner, heard);
        stored = runMeasuringTurns([&] { return heard && ChatReceivedReplies::shared()->idle(); }, 300, mainThread, longest) && stored;
        state.PauseTiming();
        peak = std::max(peak, residentMebibytes("VmHWM"));
        const std::string key = "me_" + partner;
        stored = stored && CoreDataManager_Chat::lastMessageIdBySessionKey(key) == count;
        session->stopPollingMessage();
        removeConversation(key);
        state.ResumeTiming();
    }
    net.setPassThroughBase(std::nullopt);
    net.reset();
    std::remove(path.c_str());
    if (!stored) state.SkipWithError("not every message was stored");
    state.counters["Messages"] = count;
    state.counters["MainThread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    state.counters["MainTurnMax_ms"] = longest;
    state.counters["RSSBefore_MiB"] = before;
    state.counters["PeakRSS_MiB"] = peak;
}

// Args: the reply's MiB (0: the control, one message) and its texts' length.
void BacklogReply(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const auto [path, count] = replyBodyFile(static_cast<double>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    fetchReplyMeasured(state, path, count);
}
BENCHMARK(BacklogReply)
    ->Args({0, 300})
    ->Args({20, 300})
    ->Args({60, 300})
    ->Args({120, 300})
    ->Args({20, 4000})
    ->Args({60, 4000})
    ->Args({120, 4000})
    ->Args({511, 300})
    ->Args({511, 4000})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The chat screen open on the partner, as a user has it, while its poll brings the backlog in
// the reply file: each turn of the loop is a run of the loop and a commit of the view tree.
// Without the screen (screen 0) the session alone fetches it, the control for the time.
// Args: the reply's MiB of 4,000-byte texts of Chinese phrases, or (MiB 0) that many short
// messages; whether the screen is open.
void OpenChatBacklog(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const double mebibytes = static_cast<double>(state.range(0));
    const int messages = static_cast<int>(state.range(1));
    const bool screen = state.range(2) != 0;
    const auto [path, count] = mebibytes > 0 ? replyBodyFile(mebibytes, 4000, 0, true) : replyBodyFile(0, 24, messages, true);
    auto& server = ReplyServer::shared();
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    net.setPassThroughBase(server.base());
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    double mainThread = 0, longest = 0, peak = 0, before = 0, seconds = 0;
    bool stored = true, newestShown = true;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string partner = "C4" + std::to_string(++round) + (screen ? "1" : "0");
        const std::string key = "me_" + partner;
        server.serve(path, 0);
        std::shared_ptr<SPrivateChatViewController> chat;
        if (screen) {
            chat = ChatHost::shared().push(partner);
            platform::commitViewTree();
            runLoopFor(0.3);
            platform::commitViewTree();
            chat->stopPollingMessage();
        }
        settleStore();
        before = residentMebibytes("VmRSS");
        kelo::bench::resetPeakResidentSet();
        server.serve(path, 1);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        bool heard = screen;  // the screen's own fetch is heard through the store
        std::shared_ptr<KLChatFriendSession> session;
        if (screen) chat->pollingMessage();
        else session = fetchMessages(partner, heard);
        auto done = [&] {
            if (!heard || !ChatReceivedReplies::shared()->idle() || CoreDataManager_Chat::lastMessageIdBySessionKey(key) != count) return false;
            return !chat || (!chat->messages().empty() && chat->messages().back()->messageId == count);
        };
        auto loop = NSRunLoop::mainRunLoop();
        const NSDate until = NSDate::dateWithTimeIntervalSinceNow(600);
        bool finished = true;
        while (!done()) {
            if (NSDate::date().timeIntervalSinceDate(until) >= 0) {
                finished = false;
                std::fprintf(stderr, "OpenChatBacklog: heard %d idle %d stored to %lld of %d, list ends at %lld\n", heard ? 1 : 0,
                             ChatReceivedReplies::shared()->idle() ? 1 : 0,
                             static_cast<long long>(CoreDataManager_Chat::lastMessageIdBySessionKey(key)), count,
                             static_cast<long long>(chat && !chat->messages().empty() ? chat->messages().back()->messageId : -1));
                break;
            }
            const double t = threadMilliseconds();
            loop->runMode(loop->currentMode(), NSDate::dateWithTimeIntervalSinceNow(0.002));
            platform::commitViewTree();
            const double turn = threadMilliseconds() - t;
            mainThread += turn;
            longest = std::max(longest, turn);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        peak = std::max(peak, residentMebibytes("VmHWM"));
        stored = stored && finished;
        if (chat) {
            const auto rows = chat->chatContentTableView()->indexPathsForVisibleRows();
            const auto last = static_cast<NSInteger>(chat->messages().size()) - 1;
            newestShown = newestShown && std::any_of(rows.begin(), rows.end(), [&](const NSIndexPath& ip) { return ip.row() == last; });
            state.counters["Measured"] = static_cast<double>(chat->rowHeights().measurements());
            chat.reset();
            ChatHost::shared().pop();
        }
        if (session) session->stopPollingMessage();
        removeConversation(key);
        state.ResumeTiming();
    }
    server.serve(path);
    net.setPassThroughBase(std::nullopt);
    net.reset();
    std::remove(path.c_str());
    if (!stored) state.SkipWithError("not every message was stored and shown");
    if (!newestShown) state.SkipWithError("the newest message was not on screen");
    state.counters["Messages"] = count;
    state.counters["Stored_s"] = benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
    state.counters["MainThread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    state.counters["MainTurnMax_ms"] = longest;
    state.counters["RSSBefore_MiB"] = before;
    state.counters["PeakRSS_MiB"] = peak;
}
BENCHMARK(OpenChatBacklog)
    ->Args({20, 0, 0})
    ->Args({20, 0, 1})
    ->Args({60, 0, 0})
    ->Args({60, 0, 1})
    ->Args({120, 0, 0})
    ->Args({120, 0, 1})
    ->Args({0, 1000000, 0})
    ->Args({0, 1000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arg: 0 for one reply of 130 MiB, else that many replies of one message.
void JournalReplay(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const int files = static_cast<int>(state.range(0));
    const auto [body, count] = replyBodyFile(files == 0 ? 130 : 0, files == 0 ? 4000 : 300);
    const std::string partner = "C8000";
    const std::string key = "me_" + partner;
    double mainThread = 0, longest = 0, opening = 0, peak = 0, before = 0, slowest = 0, slowestIdle = 0;
    bool stored = true;
    for (auto _ : state) {
        state.PauseTiming();
        // What the last run left: the reply's head and body, as the load writes them.
        for (int i = 0; i < std::max(files, 1); ++i) {
            auto reply = ChatReceivedJournal::newReply(key, partner, 1);
            std::ofstream out(reply.path, std::ios::binary);
            out << reply.head << std::ifstream(body, std::ios::binary).rdbuf();
        }
        // A new run.
        platform::resetAllSingletons();
        KLAuth::saveSession("me", "token-me");
        before = residentMebibytes("VmRSS");
        kelo::bench::resetPeakResidentSet();
        state.ResumeTiming();
        const auto began = std::chrono::steady_clock::now();
        auto lastBatch = began;
        auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
            kChatMessagesStoredNotification, nullptr, nullptr,
            [&lastBatch](const auto&) { lastBatch = std::chrono::steady_clock::now(); });
        const double start = threadMilliseconds();
        ChatReceivedReplies::shared()->sessionStarted();
        opening += threadMilliseconds() - start;
        stored = runMeasuringTurns([] { return ChatReceivedReplies::shared()->idle(); }, 600, mainThread, longest) && stored;
        NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
        slowest = std::max(slowest, std::chrono::duration<double>(lastBatch - began).count());
        slowestIdle = std::max(slowestIdle, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        state.PauseTiming();
        peak = std::max(peak, residentMebibytes("VmHWM"));
        stored = stored && CoreDataManager_Chat::lastMessageIdBySessionKey(key) == std::max(files, 1) * count;
        removeConversation(key);
        state.ResumeTiming();
    }
    std::remove(body.c_str());
    if (!stored) state.SkipWithError("not every message was stored");
    state.counters["Opening_ms"] = benchmark::Counter(opening, benchmark::Counter::kAvgIterations);
    state.counters["Stored_s"] = slowest;
    state.counters["FilesGone_s"] = slowestIdle;
    state.counters["MainThread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    state.counters["MainTurnMax_ms"] = longest;
    state.counters["RSSBefore_MiB"] = before;
    state.counters["PeakRSS_MiB"] = peak;
}
BENCHMARK(JournalReplay)->Arg(0)->Arg(3000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Real kills ----

constexpr const char* kKillPartner = "C6000";

// A fetch of the backlog in a process of its own, on the data folder KELO_CHAT_KILL_ROOT, from
// the server at KELO_CHAT_KILL_BASE: it tells its journal's folder, then runs until every
// message is stored (the parent may kill it any time before).
int killedFetchChild(const std::string& root, const std::string& base) {
    ChatBenchEnvironment::enter(root);
    std::printf("journal %s\n", ChatReceivedJournal::folder().c_str());
    std::fflush(stdout);
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    net.setPassThroughBase(base);
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    bool heard = false;
    auto session = fetchMessages(kKillPartner, heard);
    const bool done = runLoopUntil([&] { return heard && ChatReceivedReplies::shared()->idle(); }, 120);
    session->stopPollingMessage();
    std::fflush(stdout);
    std::_Exit(done ? 0 : 1);
}

// The next run on the same data folder: the rows the killed one left ("before N"), then the
// store opened, what the journal held taken up, and the conversation's rows in id order
// ("row <messageId> <N of 第N条>"), the journal's files left ("left N") and whether it went idle.
int reopenedStoreChild(const std::string& root) {
    ChatBenchEnvironment::enter(root);
    const std::string key = std::string("me_") + kKillPartner;
    const std::string store = NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName);
    std::int64_t before = 0;
    if (std::filesystem::exists(store)) {
        auto db = platform::SQLiteDatabase::open(store);
        auto rows = db ? db->query("SELECT count(*) AS n FROM MessageInfo WHERE msgKey = ?", {Value(key)}) : std::nullopt;
        if (rows && !rows->empty()) before = (*rows)[0]["n"].integerValue();
    }
    std::printf("before %lld\n", static_cast<long long>(before));
    CoreDataManager_Chat::sharedChatContext();
    const bool idle = runLoopUntil([] { return ChatReceivedReplies::shared()->idle(); }, 120);
    auto db = platform::SQLiteDatabase::open(store);
    auto rows = db ? db->query("SELECT messageId, content FROM MessageInfo WHERE msgKey = ? ORDER BY messageId, rowid", {Value(key)})
                   : std::nullopt;
    for (const auto& row : rows ? *rows : std::vector<ValueDictionary>{}) {
        const std::string content = row["content"].stringValue().value_or("");
        const std::string mark = "第";
        const long n = content.rfind(mark, 0) == 0 ? std::strtol(content.c_str() + mark.size(), nullptr, 10) : -1;
        std::printf("row %lld %ld\n", static_cast<long long>(row["messageId"].integerValue()), n);
    }
    std::size_t left = 0;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(ChatReceivedJournal::folder(), ignored);
         it != std::filesystem::directory_iterator(); ++it)
        ++left;
    std::printf("left %zu\nidle %d\n", left, idle ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
}

struct SelfProcess {
    pid_t pid = -1;
    FILE* out = nullptr;  // its standard output
};

// This program started again as chat_bench, `variables` added to its environment.
SelfProcess startSelf(const std::vector<std::string>& variables) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> environment(variables);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = "chat_bench";
    char* argv[] = {const_cast<char*>(exe.c_str()), name.data(), nullptr};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (started != 0) {
        ::close(fds[0]);
        return {};
    }
    return {pid, ::fdopen(fds[0], "r")};
}

// The journal's files by kind, as the killed run left them.
struct JournalFiles {
    int parts = 0, replies = 0, ids = 0;
};
JournalFiles journalFiles(const std::string& folder) {
    JournalFiles files;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(folder, ignored); it != std::filesystem::directory_iterator(); ++it) {
        const std::string ext = it->path().extension().string();
        files.parts += ext == platform::kDurablePartSuffix;
        files.replies += ext == ".reply";
        files.ids += ext == ".ids";
    }
    return files;
}

// When the parent kills the fetch: `seconds` after its start, or at first sight of a journal
// file ending in `suffix`.
struct KillPoint {
    double seconds = 0;
    const char* suffix = nullptr;
};

struct KillTrial {
    bool killed = false;
    double seconds = 0;  // from the start to the kill (or the end)
    JournalFiles files;
    std::int64_t before = 0;
    std::vector<std::pair<std::int64_t, long>> rows;
    std::size_t left = 0;
    bool idle = false;
    bool ok = false;
};

KillTrial killTrial(const std::string& base, KillPoint point) {
    KillTrial trial;
    char pattern[256];
    std::snprintf(pattern, sizeof pattern, "%s/kill-XXXXXX", ChatBenchEnvironment::shared().root.c_str());
    if (!::mkdtemp(pattern)) return trial;
    const std::string root = pattern;
    const auto start = std::chrono::steady_clock::now();
    auto fetch = startSelf({"KELO_CHAT_KILL=fetch", "KELO_CHAT_KILL_ROOT=" + root, "KELO_CHAT_KILL_BASE=" + base});
    if (fetch.pid < 0) return trial;
    char line[4096];
    std::string folder;
    if (std::fgets(line, sizeof line, fetch.out) && std::strncmp(line, "journal ", 8) == 0) {
        folder = std::string(line + 8);
        if (!folder.empty() && folder.back() == '\n') folder.pop_back();
    }
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    int status = 0;
    bool exited = false;
    while (!folder.empty() && elapsed() < 120) {
        if (::waitpid(fetch.pid, &status, WNOHANG) == fetch.pid) {
            exited = true;
            break;
        }
        bool now = point.suffix ? false : elapsed() >= point.seconds;
        if (point.suffix) {
            const auto files = journalFiles(folder);
            now = std::string(point.suffix) == ".reply" ? files.replies > 0 : files.ids > 0;
        }
        if (now) break;
        ::usleep(200);
    }
    if (!exited) {
        ::kill(fetch.pid, SIGKILL);
        ::waitpid(fetch.pid, &status, 0);
        trial.killed = true;
    }
    trial.seconds = elapsed();
    std::fclose(fetch.out);
    trial.files = journalFiles(folder);
    auto reopen = startSelf({"KELO_CHAT_KILL=reopen", "KELO_CHAT_KILL_ROOT=" + root});
    if (reopen.pid < 0) return trial;
    long long before = 0, id = 0;
    long n = 0;
    std::size_t left = 0;
    int idle = 0;
    bool told = false;
    while (std::fgets(line, sizeof line, reopen.out)) {
        if (std::sscanf(line, "row %lld %ld", &id, &n) == 2) trial.rows.emplace_back(id, n);
        else if (std::sscanf(line, "before %lld", &before) == 1) trial.before = before;
        else if (std::sscanf(line, "left %zu", &left) == 1) trial.left = left;
        else if (std::sscanf(line, "idle %d", &idle) == 1) told = true;
    }
    std::fclose(reopen.out);
    ::waitpid(reopen.pid, &status, 0);
    trial.idle = idle == 1;
    trial.ok = told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return trial;
}

// Args: the reply's messages and its texts' length.
void BacklogKilled(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const int messages = static_cast<int>(state.range(0));
    const auto [path, count] = replyBodyFile(0, static_cast<std::size_t>(state.range(1)), messages);
    auto& server = ReplyServer::shared();
    server.serve(path);
    constexpr int kTimedKills = 6;
    std::map<std::string, std::array<double, 3>> phases;  // trials, lost, doubled
    double trials = 0, lost = 0, doubled = 0, misordered = 0, stray = 0, left = 0, failed = 0;
    for (auto _ : state) {
        // An unkilled run: how long the fetch lasts, and that it stores everything.
        const KillTrial whole = killTrial(server.base(), {1e9, nullptr});
        if (!whole.ok || whole.killed || static_cast<int>(whole.rows.size()) != count) {
            state.SkipWithError("the unkilled fetch did not store every message");
            break;
        }
        state.counters["Unkilled_s"] = whole.seconds;
        std::vector<KillPoint> points;
        // Over nine tenths of its length: a fetch may run faster than the unkilled one did.
        for (int i = 0; i < kTimedKills; ++i) points.push_back({0.9 * whole.seconds * (i + 0.5) / kTimedKills, nullptr});
        points.push_back({0, ".reply"});
        points.push_back({0, ".ids"});
        for (const auto& point : points) {
            const KillTrial trial = killTrial(server.base(), point);
            if (!trial.ok || !trial.idle) ++failed;
            const auto& f = trial.files;
            // What the killed run had: the reply whole on disk, or every row of it stored.
            const bool handed = f.replies > 0 || trial.before > 0;
            std::string phase;
            if (!trial.killed) phase = "Unkilled";
            else if (f.replies == 0 && trial.before == 0) phase = "BeforeWhole";
            else if (f.replies > 0 && f.ids == 0) phase = "Renamed";
            else if (f.replies > 0 && trial.before == 0) phase = "IdsKept";
            else if (f.replies > 0) phase = "Batches";
            else if (trial.before == count) phase = "Stored";
            else phase = "Other";
            std::vector<int> seen(static_cast<std::size_t>(count) + 1, 0);
            int trialDoubled = 0, trialMisordered = 0;
            for (const auto& [id, n] : trial.rows) {
                if (n < 1 || n > count || seen[static_cast<std::size_t>(n)]++ > 0) ++trialDoubled;
                if (id != n) ++trialMisordered;
            }
            const int trialLost = handed ? static_cast<int>(std::count(seen.begin() + 1, seen.end(), 0)) : 0;
            if (!handed) {
                stray += static_cast<double>(trial.rows.size());
                trialDoubled = 0;
            }
            std::fprintf(stderr, "BacklogKilled %d x %lld: kill at %.3f s%s%s, %s (part %d reply %d ids %d, rows before %lld), %zu rows after, lost %d, doubled %d, misordered %d, left %zu%s\n",
                         count, static_cast<long long>(state.range(1)), trial.seconds, point.suffix ? " on seeing " : "",
                         point.suffix ? point.suffix : "", phase.c_str(), f.parts, f.replies, f.ids,
                         static_cast<long long>(trial.before), trial.rows.size(), trialLost, trialDoubled, trialMisordered,
                         trial.left, trial.ok && trial.idle ? "" : ", the next run FAILED");
            auto& counts = phases[phase];
            counts[0] += 1;
            counts[1] += trialLost;
            counts[2] += trialDoubled;
            ++trials;
            lost += trialLost;
            doubled += trialDoubled;
            misordered += trialMisordered;
            left += static_cast<double>(trial.left);
        }
    }
    std::remove(path.c_str());
    if (failed > 0) state.SkipWithError("a run after a kill did not finish");
    state.counters["Messages"] = count;
    state.counters["Trials"] = trials;
    state.counters["Lost"] = lost;
    state.counters["Doubled"] = doubled;
    state.counters["Misordered"] = misordered;
    state.counters["Stray"] = stray;
    state.counters["FilesLeft"] = left;
    for (const auto& [phase, counts] : phases) {
        state.counters[phase + "_Trials"] = counts[0];
        state.counters[phase + "_Lost"] = counts[1];
        state.counters[phase + "_Doubled"] = counts[2];
    }
}
BENCHMARK(BacklogKilled)->Args({20000, 300})->Args({3000, 4000})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- The store ----

struct BigStore {
    std::shared_ptr<platform::SQLiteDatabase> db;
    BigStore() {
        ChatBenchEnvironment::shared();
        db = openStoreFile();
        const int perConversation = kStoreRows / kStoreConversations;
        for (int c = 0; c < kStoreConversations; ++c) {
            const std::string other = "C" + std::to_string(1000 + c);
            // The last ten of each conversation unread.
            writeRows(*db, "me_" + other, other, 1, perConversation, 1.46e12 + c * 1e9, perConversation - 9);
        }
    }
    static BigStore& shared() {
        static BigStore store;
        return store;
    }
};

constexpr const char* kBenchKey = "me_C1100";

void StoreHistoryPage(benchmark::State& state) {
    BigStore::shared();
    for (auto _ : state) {
        auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(kBenchKey, std::string("300"), true, std::nullopt);
        auto rows = CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(*request);
        benchmark::DoNotOptimize(rows);
        if (!rows || rows->size() != 25) state.SkipWithError("the history page is not 25 rows");
    }
}
BENCHMARK(StoreHistoryPage)->Unit(benchmark::kMicrosecond);

void SQLiteHistoryPage(benchmark::State& state) {
    auto& store = BigStore::shared();
    for (auto _ : state) {
        auto rows = store.db->query("SELECT rowid, * FROM MessageInfo WHERE msgKey = ? AND isVisible = 1 AND messageId < ? "
                                    "ORDER BY messageId DESC, createTime DESC LIMIT 25",
                                    {Value(std::string(kBenchKey)), Value(static_cast<std::int64_t>(300))});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(SQLiteHistoryPage)->Unit(benchmark::kMicrosecond);

void StoreUnreadPage(benchmark::State& state) {
    BigStore::shared();
    for (auto _ : state) {
        auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(kBenchKey, std::nullopt, false, std::nullopt);
        auto rows = CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(*request);
        benchmark::DoNotOptimize(rows);
        if (!rows || rows->size() != 10) state.SkipWithError("the unread page is not 10 rows");
    }
}
BENCHMARK(StoreUnreadPage)->Unit(benchmark::kMicrosecond);

void SQLiteUnreadPage(benchmark::State& state) {
    auto& store = BigStore::shared();
    for (auto _ : state) {
        auto rows = store.db->query("SELECT rowid, * FROM MessageInfo WHERE msgKey = ? AND isVisible = 1 AND unread = 1 "
                                    "ORDER BY messageId DESC, createTime DESC LIMIT 25",
                                    {Value(std::string(kBenchKey))});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(SQLiteUnreadPage)->Unit(benchmark::kMicrosecond);

void StoreNextId(benchmark::State& state) {
    BigStore::shared();
    for (auto _ : state) {
        const auto id = CoreDataManager_Chat::nextMessageIdBySessionKey(kBenchKey);
        benchmark::DoNotOptimize(id);
        if (id != kStoreRows / kStoreConversations + 1) state.SkipWithError("wrong next id");
    }
}
BENCHMARK(StoreNextId)->Unit(benchmark::kMicrosecond);

void SQLiteNextId(benchmark::State& state) {
    auto& store = BigStore::shared();
    for (auto _ : state) {
        auto rows = store.db->query("SELECT rowid, * FROM MessageInfo WHERE msgKey = ? ORDER BY messageId DESC LIMIT 1",
                                    {Value(std::string(kBenchKey))});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(SQLiteNextId)->Unit(benchmark::kMicrosecond);

// ---- One huge text ----

// HugeTextReply: a reply of five messages whose middle text is 100 MiB of Chinese phrases (Arg
// 100), fetched as BacklogReply's are; control (Arg 0): the same five with a short middle text.
// Goal: PeakRSS_MiB within the control's + 64 MiB (the text is cut to its bound as it is read),
// MainTurnMax_ms under 16 ms.
void HugeTextReply(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const auto mebibytes = static_cast<std::uint64_t>(state.range(0));
    const std::string path = ChatBenchEnvironment::shared().root + "/huge-text-" + std::to_string(mebibytes) + ".json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const auto message = [&](const std::string& text, bool last) {
            out << R"({"message":")" << text << R"(","msg_type":1,"timestamp":"20160727100000"})" << (last ? "" : ",");
        };
        out << R"({"code":0,"message":"","msg_list":[)";
        message("第1条", false);
        message("第2条", false);
        out << R"({"message":"第3条)";
        const std::string phrase = "很长的一段话，里面都是中文。";
        std::string chunk;
        while (chunk.size() < 1024 * 1024) chunk += phrase;
        for (std::uint64_t written = 0; written < mebibytes * 1024 * 1024; written += chunk.size()) out << chunk;
        out << R"(","msg_type":1,"timestamp":"20160727100000"},)";
        message("第4条", false);
        message("第5条", true);
        out << "]}";
    }
    fetchReplyMeasured(state, path, 5);
}
BENCHMARK(HugeTextReply)->Arg(0)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- A backlog that takes its time ----
//
// SlowLinkBacklog: 8,000 short messages (texts of 300 bytes, 2.6 MiB) served by a local server at
// 20 KiB/s, so the reply takes over two minutes to arrive, past any whole-request deadline an
// API call has; through the session's road. Stored: 1 when every message was stored.
// SimServerBacklog120: 30,800 messages of 4,000 bytes (120 MiB) wait on the simulation server
// (its world, its checks, its reply written as it is read) for a user the app is logged in as,
// fetched through the session's road. Counters as BacklogReply's, and Stored.

// The partner's messages asked for by `me` through the session; `heard` as fetchMessages.
std::shared_ptr<KLChatFriendSession> fetchMessagesAs(const std::string& me, const std::string& partner, bool& heard) {
    auto session = alloc<KLChatFriendSession>();
    session->setSenderCID(me);
    session->setReceiverCID(partner);
    session->loadChatMessageSuccessFailure(
        [&heard](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { heard = true; },
        [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            std::fprintf(stderr, "fetch failed: %s\n", error ? error->description().c_str() : "?");
            heard = true;
        });
    return session;
}

// One fetch of the partner's messages by `me` through the scripted transport's pass-through to
// `base`, measured; whether all `count` were stored.
bool measuredFetch(benchmark::State& state, const std::string& base, const std::string& me, const std::string& partner, int count,
                   double bound) {
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    net.setPassThroughBase(base);
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    double mainThread = 0, longest = 0;
    const double before = residentMebibytes("VmRSS");
    kelo::bench::resetPeakResidentSet();
    const auto start = std::chrono::steady_clock::now();
    bool heard = false;
    auto session = fetchMessagesAs(me, partner, heard);
    bool stored = runMeasuringTurns([&] { return heard && ChatReceivedReplies::shared()->idle(); }, bound, mainThread, longest);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string key = me + "_" + partner;
    stored = stored && CoreDataManager_Chat::lastMessageIdBySessionKey(key) == count;
    session->stopPollingMessage();
    net.setPassThroughBase(std::nullopt);
    net.reset();
    state.counters["Messages"] = count;
    state.counters["Seconds"] = seconds;
    state.counters["MainThread_ms"] = mainThread;
    state.counters["MainTurnMax_ms"] = longest;
    state.counters["RSSBefore_MiB"] = before;
    state.counters["PeakRSS_MiB"] = residentMebibytes("VmHWM");
    state.counters["Stored"] = stored ? 1 : 0;
    removeConversation(key);
    return stored;
}

void SlowLinkBacklog(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const auto [path, count] = replyBodyFile(0, 300, 8000);
    auto& server = ReplyServer::shared();
    server.serve(path, -1, 20 * 1024);
    bool stored = true;
    for (auto _ : state) stored = measuredFetch(state, server.base(), "me", "C9900", count, 600) && stored;
    server.serve(path);
    std::remove(path.c_str());
    if (!stored) state.SkipWithError("not every message was stored");
}
BENCHMARK(SlowLinkBacklog)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void SimServerBacklog120(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    constexpr double mebibytes = 120;
    auto& server = benchsim::server("chat-bench");
    auto& world = server.world();
    auto receiver = world.userByPhone("13900000001");
    if (!receiver) receiver = world.createUser("13900000001", simserver::hashPassword("abc123"), "乘客小王", "1", 1);
    auto sender = world.userByPhone("13900000002");
    if (!sender) sender = world.createUser("13900000002", simserver::hashPassword("abc123"), "司机小李", "1", 2);
    if (!receiver || !sender) {
        state.SkipWithError("no users on the server");
        return;
    }
    const auto session = world.createSession(*receiver);
    KLAuth::saveSession(receiver->cid, session.token);
    GlobalObj::setUserInfoEntity(UserInfoEntity::fromDictionary(
        nlohmann::json{{"cid", receiver->cid}, {"name", "乘客小王"}, {"gender", "1"}, {"currentrole", 1}}));
    bool stored = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The backlog: texts of 4,000 bytes until the list holds the size asked for.
        auto& db = world.database();
        int count = 0;
        {
            auto guard = db.lock();
            db.exec("BEGIN");
            std::uint64_t written = 0;
            while (written < static_cast<std::uint64_t>(mebibytes * 1024 * 1024)) {
                ++count;
                std::string text = "第" + std::to_string(count) + "条";
                text.append(4000 - text.size(), 'x');
                const nlohmann::json record = {{"msg_type", 1},       {"message", text}, {"media_info", ""},
                                               {"sender_cid", sender->cid}, {"ride_id", ""},  {"id_type", ""},
                                               {"timestamp", "20160727100000"}};
                db.run("INSERT INTO chat_messages (sender_id, receiver_id, record, created) VALUES (?, ?, ?, ?)",
                       {sender->id, receiver->id, record.dump(), 0.0});
                written += text.size() + 64;
            }
            db.exec("COMMIT");
        }
        state.ResumeTiming();
        stored = measuredFetch(state, "http://127.0.0.1:" + std::to_string(server.apiPort()), receiver->cid, sender->cid, count, 600) &&
                 stored;
    }
    KLAuth::saveSession("me", "token-me");
    GlobalObj::setUserInfoEntity(UserInfoEntity::fromDictionary(
        nlohmann::json{{"cid", "me"}, {"name", "乘客小王"}, {"gender", "1"}, {"currentrole", 1}}));
    if (!stored) state.SkipWithError("not every message was stored");
}
BENCHMARK(SimServerBacklog120)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int chatBenchMain(int argc, char** argv) {
    platform::keepFreedMemory();
    if (const char* kill = std::getenv("KELO_CHAT_KILL")) {
        const char* root = std::getenv("KELO_CHAT_KILL_ROOT");
        const char* base = std::getenv("KELO_CHAT_KILL_BASE");
        if (!root) return 2;
        if (std::string(kill) == "fetch" && base) return killedFetchChild(root, base);
        if (std::string(kill) == "reopen") return reopenedStoreChild(root);
        return 2;
    }
    return kelo::bench::defaultMain(argc, argv);
}

}  // namespace

KELO_BENCH_ENTRY(chatBenchMain);
