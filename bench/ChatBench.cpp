// The fixture chat_bench's files share (ChatBench.h).

#include "bench/ChatBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bench/BenchProgram.h"
#include "bench/ResidentMemory.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "core/store/CoreDataManager.h"
#include "core/api/KLHttpClient.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/graphics/CGContext.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/overlays/KLPopoverView.h"
#include "core/api/SystemUtil.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/app/UIApplication.h"

namespace chatbench {

ChatBenchEnvironment::ChatBenchEnvironment() {
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/kelo-chat-bench-XXXXXX";
    root = ::mkdtemp(pattern) ? pattern : "/tmp";
    enter(root);
}

// The parameter hides the member of the same name: entering another folder leaves the member
// `root`, under which replyBodyFile writes, as it was.
void ChatBenchEnvironment::enter(const std::string& root) {
    platform::loadSettings({"--data-dir", root});
    kelo::bench::useAppResources();
    logInAs("me", "token-me");
}

ChatBenchEnvironment::~ChatBenchEnvironment() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

ChatBenchEnvironment& ChatBenchEnvironment::shared() {
    static ChatBenchEnvironment environment;
    return environment;
}

// The reset comes first, so only the two answers below stand afterwards: a chat fetch succeeds
// with an empty list, and a partner lookup gets code 1. The host record's time lies 1e8 seconds,
// about three years, ahead of the clock.
void answerNothingNew() {
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    net.on("POST", "*V3/Chat/receiveChatMsg*").reply(200, R"({"code":0,"message":"","msg_list":[]})").header("Content-Type", "text/html");
    net.on("POST", "*V3/User/getUserSimpleInfo*").reply(200, R"({"code":1,"message":""})").header("Content-Type", "text/html");
}

// The cid goes both to the saved session and to the global user entity, which must agree; the
// token goes to the session alone.
void logInAs(const std::string& cid, const std::string& token) {
    KLAuth::saveSession(cid, token);
    GlobalObj::setUserInfoEntity(UserInfoEntity::fromDictionary(
        nlohmann::json{{"cid", cid}, {"name", "乘客小王"}, {"gender", "1"}, {"currentrole", 1}}));
}

std::shared_ptr<platform::SQLiteDatabase> openStoreFile() {
    CoreDataManager_Chat::sharedChatContext();  // makes the file, its table and index
    return platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
}

// Three pieces to a line, taken in turn from `seed` on, so the same arguments give the same text:
// lines(1, 2) is pieces 2, 3 and 0. The seed must not be negative, as it indexes the table.
std::string lines(int count, int seed) {
    static const char* const kPieces[] = {"我在北门等你，", "好的，五分钟到。", "路上有点堵，", "车牌京A12345，白色大众。"};
    std::string text;
    for (int i = 0; i < count * 3; ++i) text += kPieces[(seed + i) % 4];
    return text;
}

// Rows of one conversation written straight into the store file, in one transaction.
std::string phrases(std::size_t bytes, int seed) {
    // Sizes are in UTF-8 bytes, and only whole pieces are added, so no character is cut and the
    // text may fall short of `bytes`. With 50 bytes and seed 0, pieces of 21 and 24 bytes fit, the
    // next 18 do not, and the text has 45. It is empty when not even the first piece fits.
    static const std::string kPieces[] = {"我在北门等你，", "好的，五分钟到。", "路上有点堵，", "车牌京A12345，白色大众。"};
    std::string text;
    for (int p = seed; text.size() + kPieces[p % 4].size() <= bytes; ++p) text += kPieces[p % 4];
    return text;
}

// Rows are numbered from `first`, and the number is also the messageId, so a further batch for the
// same key has to start at first + count. `unreadFrom` is such a number, not a count: with rows 0
// to 9 and unreadFrom 8, rows 8 and 9 are unread, whoever sent them.
void writeRows(platform::SQLiteDatabase& db, const std::string& key, const std::string& other, int first, int count,
               double startMs, int unreadFrom, std::size_t textBytes) {
    auto session = alloc<KLChatFriendSession>();
    session->setSenderCID("me");
    session->setReceiverCID(other);
    const std::string place = session->poiJsonFromShortAddressLongAddressLatitudeLongitude("国贸大厦", "北京市朝阳区建国门外大街1号",
                                                                                         39.9087, 116.4605);
    // Without an open transaction SQLite would commit each INSERT on its own, which is far slower
    // for a long conversation.
    db.exec("BEGIN");
    // Sent or received, as a stored conversation's rows are: none is waiting to be sent.
    for (int i = first; i < first + count; ++i) {
        // Row 0 is a place card of the user's own, row 9 one from the partner, row 18 the user's
        // again, so both sides have cards.
        const bool card = i % 9 == 0;
        const bool mine = i % 2 == 0;
        // Every seventh message comes after a pause, so a time tag stands above it.
        const double ms = startMs + i * 20000.0 + (i % 7 == 0 ? 3600000.0 : 0);
        // The ten values fill the question marks in order; type, visibility and send status are
        // fixed in the SQL. millisecondsText is given seconds, hence the division. With textBytes
        // 0 the texts run through one to six lines' worth, so row heights differ.
        db.execute("INSERT INTO MessageInfo (msgKey, messageId, createTime, content, mediaInfo, messageStyle, messageType, "
                   "senderId, receiverId, senderName, unread, isVisible, sendStatus) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 1, 0)",
                   {Value(key), Value(static_cast<std::int64_t>(i)), Value(CoreDataManager_Chat::millisecondsText(ms / 1000)),
                    Value(card ? std::string("发送了一个位置") : textBytes > 0 ? phrases(textBytes, i) : lines(1 + i % 6, i)), Value(card ? place : std::string()),
                    Value(static_cast<std::int64_t>(card ? KLChatMessageStylePlace : KLChatMessageStyleText)),
                    Value(std::string(mine ? "me" : other.c_str())), Value(std::string(mine ? other.c_str() : "me")),
                    Value(std::string(mine ? "乘客小王" : "车主老李")), Value(i >= unreadFrom)});
    }
    db.exec("COMMIT");
}

// One runMode call may return before its limit, once it has handled something, so turns are run
// until the time has really passed.
void runLoopFor(double seconds) {
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate until = NSDate::dateWithTimeIntervalSinceNow(seconds);
    while (NSDate::date().timeIntervalSinceDate(until) < 0) loop->runMode(loop->currentMode(), until);
}


// The condition is asked before the clock, so one that already holds gives true even with a bound
// of 0. False means only that the time ran out.
bool runLoopUntil(const std::function<bool()>& done, double bound) {
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate until = NSDate::dateWithTimeIntervalSinceNow(bound);
    while (!done()) {
        if (NSDate::date().timeIntervalSinceDate(until) >= 0) return false;
        loop->runMode(loop->currentMode(), until);
    }
    return true;
}

// Adds to `total` and raises `longest` without clearing them, so a caller can gather several
// rounds in the same variables, as fetchReplyMeasured does. Turns are limited to 2 ms and counted
// in the thread's CPU time, so waiting for the network adds next to nothing.
bool runMeasuringTurns(const std::function<bool()>& done, double bound, double& total, double& longest) {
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

struct FrameLoop::Context {
    CGContextRef bitmap;
};

FrameLoop::FrameLoop(bool draw) : draw_(draw), context_(std::make_unique<Context>()) {
    // Without drawing no bitmap is made, and frame() does not touch it then.
    if (draw_) context_->bitmap = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, UIScreen::mainScreen()->scale());
}

// Defined here because the unique_ptr can delete Context only where that type is complete.
FrameLoop::~FrameLoop() = default;

// Commits the pending view changes and, when drawing, renders the screen. Without drawing only the
// commit is timed, as a turn, and no frame is recorded.
void FrameLoop::frame() {
    const double before = threadMilliseconds();
    platform::commitViewTree();
    const double committed = threadMilliseconds();
    if (draw_) platform::Renderer::renderScreen(context_->bitmap);
    const double drawn = threadMilliseconds() - before;
    // KELO_CHAT_FRAMES=ms: frames longer than that told on stderr, by where their time went.
    static const double tell = [] {
        const char* given = std::getenv("KELO_CHAT_FRAMES");
        return given ? std::atof(given) : -1;
    }();
    // `drawn` includes the commit, so the render's share is what remains after taking the commit
    // off. Unset, the limit is -1 and nothing is printed.
    if (draw_ && tell >= 0 && sinceFrame_ + drawn > tell)
        std::fprintf(stderr, "frame %d: %.2f ms (loop %.2f, commit %.2f, render %.2f)\n", frames, sinceFrame_ + drawn, sinceFrame_,
                     committed - before, drawn - (committed - before));
    // Only this call's own time is added: the loop's turns are already in mainThreadMs, from
    // runUntil or drawFrame.
    mainThreadMs += drawn;
    if (!draw_) {
        turnMaxMs = std::max(turnMaxMs, drawn);
        return;
    }
    drawMaxMs = std::max(drawMaxMs, drawn);
    // A frame is charged with the main thread's work leading up to it as well: 3 ms of turns and 5
    // ms of commit and render make a frame of 8 ms.
    const double ms = sinceFrame_ + drawn;
    sinceFrame_ = 0;
    frameMaxMs = std::max(frameMaxMs, ms);
    frameMs.push_back(ms);
    ++frames;
    // Taken after the drawing, so runUntil spaces the next frame from the end of this one.
    lastFrame_ = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (onFrame) onFrame(ms);
}

// Makes a change and draws it at once, without waiting for the frame interval. The change's time
// counts as part of this frame; an empty function just draws.
void FrameLoop::drawFrame(const std::function<void()>& change) {
    if (change) {
        const double before = threadMilliseconds();
        change();
        const double spent = threadMilliseconds() - before;
        mainThreadMs += spent;
        sinceFrame_ += spent;
    }
    frame();
}

bool FrameLoop::runUntil(const std::function<bool()>& done, double bound) {
    constexpr double kInterval = 1.0 / 60;
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate until = NSDate::dateWithTimeIntervalSinceNow(bound);
    // Starts true, so a first frame is drawn even if nothing changes.
    bool dirty = true;
    while (!done()) {
        if (NSDate::date().timeIntervalSinceDate(until) >= 0) return false;
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        // An interval that passed with nothing to draw does not count against the next frame.
        if (now >= std::max(lastFrame_, interval_) + kInterval) {
            // With the last frame at 10.000 s and nothing drawn by 10.020 s, the interval is over:
            // counting starts afresh, and the work done since that frame stays only in
            // mainThreadMs and turnMaxMs.
            interval_ = now;
            sinceFrame_ = 0;
        }
        // A turn waits at most 2 ms, and when drawing, until the next frame.
        const double wait = draw_ ? std::clamp(lastFrame_ + kInterval - now, 0.0, 0.002) : 0.002;
        const double before = threadMilliseconds();
        // The call stands left of `|| dirty` on purpose: the other way round, a loop already dirty
        // would skip the turn and never handle its events. The same holds for the next line.
        dirty = loop->runMode(loop->currentMode(), NSDate::dateWithTimeIntervalSinceNow(wait)) || dirty;
        dirty = platform::viewCommitRequested() || dirty;
        // No frame will commit the views in this mode, so each turn does, and the commit counts
        // towards the turn.
        if (!draw_) platform::commitViewTree();
        const double turn = threadMilliseconds() - before;
        mainThreadMs += turn;
        turnMaxMs = std::max(turnMaxMs, turn);
        sinceFrame_ += turn;
        if (!draw_) continue;
        const double at = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        // `dirty` stays set while the interval has not passed, so an early change is drawn later
        // and not lost. A running animation needs a frame each interval even with nothing dirty.
        if ((dirty || platform::screenHasRunningAnimations()) && at >= lastFrame_ + kInterval) {
            dirty = false;
            frame();
        }
    }
    return true;
}

// Sorts a copy, since frameMs keeps the order in which frames were drawn. The rank is cut to a
// whole index and held to the last one: with 4 frames, p 0.5 takes index 2, and p 1 would be index
// 4 and takes 3. No frames give 0.
double FrameLoop::framePercentile(double p) const {
    if (frameMs.empty()) return 0;
    auto sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

void settleStore() {
    // Shared with the callbacks, because the wait below can time out and a late completion would
    // otherwise write to a variable that is gone.
    auto done = std::make_shared<bool>(false);
    // The batch changes nothing and is queued only for its completion; failure ends the wait just
    // as success does.
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjects(
        [](const std::shared_ptr<NSManagedObjectContext>&) {}, [done] { *done = true; }, [done](const NSErrorPtr&) { *done = true; });
    runLoopUntil([&] { return *done; });
}

void removeConversation(const std::string& key) {
    // Writes still under way are waited for first, as one that landed after the DELETE would bring
    // rows back.
    settleStore();
    openStoreFile()->execute("DELETE FROM MessageInfo WHERE msgKey = ?", {Value(key)});
}

// CPU time of the calling thread alone: sleeping and other threads' work do not count. Only
// differences between two calls on the same thread mean anything.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double peakResidentMegabytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kibibytes.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double residentMebibytes(const char* field) { return kelo::bench::statusKilobytes(field) / 1024.0; }

ChatHost::ChatHost() {
    window = alloc<UIWindow>();
    window->initWithFrame(UIScreen::mainScreen()->bounds());
    nav = alloc<KLBaseNavigationController>();
    // A plain controller lies at the bottom of the stack, so pop() has something to return to once
    // the chat is gone.
    auto root = alloc<UIViewController>();
    root->init();
    nav->initWithRootViewController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    application = UIApplication::sharedApplication();
}

std::shared_ptr<SPrivateChatViewController> ChatHost::push(const std::string& other) {
    auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(
        UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
    // The partner is set before the push, since pushing is what brings the screen up and its
    // loading may already need to know whose chat it is.
    chat->setOtherCid(other);
    chat->setOtherName("车主老李");
    chat->setOtherGender(Value("1"));
    chat->setOtherPhone("13800000000");
    nav->pushViewController(chat, false);
    return chat;
}

void ChatHost::pop() {
    nav->popViewControllerAnimated(false);
    // The pop's view changes and the pending store writes are finished here, so that they do not
    // fall into whatever is measured next.
    platform::commitViewTree();
    settleStore();
}

void setVersionTipSeen(bool seen) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Seen means that the stored version equals the current one; unseen is the key's absence, not
    // another value.
    if (seen) defaults->setObject(Value(SystemUtil::getCurrentVersion()), kChatAppVersionKey);
    else defaults->removeObjectForKey(kChatAppVersionKey);
}

bool versionTipShowing() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return false;
    // Looks only at the key window's direct subviews; without a key window the answer is false.
    const auto& views = window->subviews();
    return std::any_of(views.begin(), views.end(), [](const UIViewRef& v) { return std::dynamic_pointer_cast<KLPopoverView>(v) != nullptr; });
}

ChatHost& ChatHost::shared() {
    // Called before the host is made, so the login and settings are in place, and at exit the host
    // is destroyed before the environment.
    ChatBenchEnvironment::shared();
    static ChatHost host;
    // A case that starts the app anew (its singletons reset) leaves this window in the ended
    // run, where nothing shown over the key window is found: the host is made again.
    if (host.application.lock() != UIApplication::sharedApplication()) host = ChatHost();
    // A new host is assigned into the same static object, so references handed out earlier stay
    // valid but then show the new window.
    return host;
}

// Writes a chat reply to a file and returns its path and the number of messages in it. A positive
// `messages` fixes that number; otherwise messages are added until they come to `mebibytes`, and
// there is at least one. `length` is a message's text size in bytes.
std::pair<std::string, int> replyBodyFile(double mebibytes, std::size_t length, int messages, bool phrases) {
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
            // The test keeps the unsigned subtraction from wrapping round. The opening of message
            // 1 takes 7 bytes: length 100 adds 93 letters, length 5 adds none and the text stays
            // at 7.
            text.append(length > text.size() ? length - text.size() : 0, 'x');
        }
        char stamp[32];
        // One second per message from eight o'clock: message 3725 gets hour 9, minute 2, second 5,
        // so 20160727090205. The hour switches only between 8 and 9, so stamps repeat after 7200
        // messages.
        std::snprintf(stamp, sizeof stamp, "201607270%d%02d%02d", 8 + count / 3600 % 2, count / 60 % 60, count % 60);
        // The text goes into the JSON unescaped, which holds as long as the pieces contain no
        // quote, backslash or control character.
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

struct ReplyServer::State {
    httplib::Server server;
    int port = 0;
    // Guards path, times and rate, which serve() sets on the caller's thread while the handler
    // reads them on the server's.
    std::mutex mutex;
    std::string path;
    int times = -1;  // unbounded
    std::size_t rate = 0;
};

ReplyServer& ReplyServer::shared() {
    static ReplyServer server;
    return server;
}

// Holds for requests that come in afterwards; a reply already being sent keeps the path and rate
// it copied.
void ReplyServer::serve(std::string path, int times, std::size_t bytesPerSecond) {
    std::lock_guard lock(state_->mutex);
    state_->path = std::move(path);
    state_->times = times;
    state_->rate = bytesPerSecond;
}

std::string ReplyServer::base() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

ReplyServer::ReplyServer() : state_(std::make_shared<State>()) {
    // A plain pointer, because the handler is stored inside State itself: a shared_ptr captured
    // there would keep State alive for good.
    State* s = state_.get();
    s->server.Post(R"(/.*)", [s](const httplib::Request& request, httplib::Response& response) {
        std::string path;
        std::size_t rate = 0;
        {
            std::lock_guard lock(s->mutex);
            const bool fetch = request.path.find("receiveChatMsg") != std::string::npos;
            // With times 1 the first fetch gets the file and brings the count to 0, and the next
            // gets the empty list; other requests get code 1 throughout. With -1 every POST gets
            // the file.
            if (s->times >= 0 && (s->times == 0 || !fetch)) {
                response.set_content(fetch ? R"({"code":0,"message":"","msg_list":[]})" : R"({"code":1,"message":""})", "text/html");
                return;
            }
            if (s->times > 0) --s->times;
            path = s->path;
            rate = s->rate;
        }
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
        // httplib calls the provider after this handler has returned, and keeps it in a copyable
        // std::function, so the stream is held by a shared_ptr.
        auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
        const auto start = std::chrono::steady_clock::now();
        response.set_content_provider(size, "text/html", [file, rate, start](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (rate > 0) {
                // A tenth of a second's worth at a time, each when the link would have brought it.
                length = std::min(length, rate / 10);
                // At 1,000,000 bytes a second a piece is at most 100,000 bytes, and the one at
                // offset 300,000 leaves no sooner than 0.3 s after the start. Timing from the
                // start keeps delays from adding up.
                std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(offset) / static_cast<double>(rate)));
            }
            // At most 256 KiB is held at a time, however large the file; httplib asks again from
            // the new offset until the whole size is sent.
            std::vector<char> chunk(std::min<std::size_t>(length, 256 * 1024));
            file->seekg(static_cast<std::streamoff>(offset));
            file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            return sink.write(chunk.data(), static_cast<std::size_t>(file->gcount()));
        });
    });
    // Bound before the thread starts, so base() has the real port as soon as the constructor
    // returns.
    s->port = s->server.bind_to_any_port("127.0.0.1");
    std::thread([s] { s->server.listen_after_bind(); }).detach();
}

// `heard` is captured by reference and must outlive the fetch. It turns true on failure too, so it
// says that an answer came, not that messages did. The caller keeps the session and stops its
// polling.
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
        // A new partner each round, so each fetch starts from a conversation with no stored rows.
        const std::string partner = "C9" + std::to_string(++round);
        before = residentMebibytes("VmRSS");
        // Resetting the peak makes VmHWM tell of this round alone; `peak` then keeps the highest
        // round, while `before` is the last round's.
        kelo::bench::resetPeakResidentSet();
        state.ResumeTiming();
        bool heard = false;
        auto session = fetchMessages(partner, heard);
        // The reply being heard is not enough: the received messages must also have been worked
        // off. The wait stands left of `&& stored`, so it runs even after a round that failed.
        stored = runMeasuringTurns([&] { return heard && ChatReceivedReplies::shared()->idle(); }, 300, mainThread, longest) && stored;
        state.PauseTiming();
        peak = std::max(peak, residentMebibytes("VmHWM"));
        const std::string key = "me_" + partner;
        // A new conversation's messages are expected to be numbered from 1, so the last id equals
        // the number sent when all are stored.
        stored = stored && CoreDataManager_Chat::lastMessageIdBySessionKey(key) == count;
        session->stopPollingMessage();
        removeConversation(key);
        state.ResumeTiming();
    }
    net.setPassThroughBase(std::nullopt);
    net.reset();
    // The reply file is used up by this call; another measurement needs a new one.
    std::remove(path.c_str());
    if (!stored) state.SkipWithError("not every message was stored");
    state.counters["Messages"] = count;
    // The total is divided by the number of rounds, whereas the longest turn is the maximum over
    // all of them.
    state.counters["MainThread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    state.counters["MainTurnMax_ms"] = longest;
    state.counters["RSSBefore_MiB"] = before;
    state.counters["PeakRSS_MiB"] = peak;
}

SelfProcess startSelf(const std::vector<std::string>& variables) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // The given variables come ahead of the inherited ones, because getenv returns the first entry
    // that matches a name.
    std::vector<std::string> environment(variables);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    // envp points into these strings, so none may be added to `environment` from here on.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child runs this same executable, and main picks the program by the name it is called
    // under, so argv[0] names the benchmark.
    std::string name = "chat_bench";
    char* argv[] = {const_cast<char*>(exe.c_str()), name.data(), nullptr};
    int fds[2];
    // Both ends close on exec; the dup2 below leaves the child just its standard output on the
    // pipe.
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // With the parent's writing end closed, reading the pipe ends when the child's output does.
    if (started != 0) {
        ::close(fds[0]);
        return {};
    }
    // The caller has the stream to close and the process to wait for.
    return {pid, ::fdopen(fds[0], "r")};
}

}  // namespace chatbench
