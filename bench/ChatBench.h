#pragma once
// What chat_bench's files share: the data folder and the logged-in user, the store written
// directly, the host window the chat is pushed on, a local server answering with a reply file,
// and the measures every road reports (main-thread time by turn of the loop, resident memory).
// The files of the program are chat_bench.cpp (its entry) and chat_bench_*.cpp, one road each.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KLBaseNavigationController;
class KLChatFriendSession;
class SPrivateChatViewController;
class UIApplication;
class UIWindow;
namespace platform {
class SQLiteDatabase;
}

namespace chatbench {

// A data folder of the benchmark's own, the app's bundle, "me" logged in.
struct ChatBenchEnvironment {
    std::string root;
    ChatBenchEnvironment();
    ~ChatBenchEnvironment();
    // The data folder `root`, "me" logged in (a process of this program started again enters
    // the folder its parent gave it).
    static void enter(const std::string& root);
    // One for the process: the chat store stays open on its file.
    static ChatBenchEnvironment& shared();
};

// The API as a case with no server of its own sees it, whatever an earlier case left: the
// scripted transport installed, answering no new message and no partner's details.
void answerNothingNew();

// The session of `cid` saved with `token`, and its user's record.
void logInAs(const std::string& cid, const std::string& token);

std::shared_ptr<platform::SQLiteDatabase> openStoreFile();

// A text of `count` lines of Chinese phrases, varied by `seed`.
std::string lines(int count, int seed);

// Rows of one conversation written straight into the store file, in one transaction. With
// `textBytes`, every text is Chinese phrases cut at a character to at most that many bytes.
void writeRows(platform::SQLiteDatabase& db, const std::string& key, const std::string& other, int first, int count,
               double startMs, int unreadFrom, std::size_t textBytes = 0);
// Chinese phrases from the `seed`th on, cut at a character to at most `bytes` bytes.
std::string phrases(std::size_t bytes, int seed);

void runLoopFor(double seconds);
// Runs the loop until done() holds, at most `bound` seconds; whether it held.
bool runLoopUntil(const std::function<bool()>& done, double bound = 10);
// Runs the loop in short turns until done() holds (at most `bound` seconds): the main thread's
// CPU time in all and in its longest turn.
bool runMeasuringTurns(const std::function<bool()>& done, double bound, double& total, double& longest);

// The main loop as the window runs it: turns of the run loop, and a frame (the view tree
// committed and rendered into a screen-sized bitmap) when something changed or an animation
// runs, at most 60 a second. Without drawing, the tree is committed at each turn and never
// rendered (the bench as it was, and the cases with no screen).
// A frame's time is the main thread's CPU in the frame's interval (since the frame before, or
// since the last 1/60 s passed with nothing to draw) to the end of its rendering: all it had
// to do before the screen could show it.
class FrameLoop {
public:
    explicit FrameLoop(bool draw);
    ~FrameLoop();
    // Runs until done() holds, at most `bound` seconds; whether it held.
    bool runUntil(const std::function<bool()>& done, double bound);
    // A frame now, whatever is due, after `change` (a step of a drag or fling), counted in it.
    void drawFrame(const std::function<void()>& change = {});
    // Called after each frame drawn (e.g. to tell the first that shows something).
    std::function<void(double frameMs)> onFrame;

    double mainThreadMs = 0;  // in all turns and frames
    double turnMaxMs = 0;     // the longest turn of the loop (with its commit)
    double frameMaxMs = 0;    // the longest frame drawn
    double drawMaxMs = 0;     // the longest commit and rendering alone
    int frames = 0;
    std::vector<double> frameMs;
    // The `p` quantile of the frames' times (0 with none).
    double framePercentile(double p) const;

private:
    void frame();
    bool draw_;
    double sinceFrame_ = 0;   // CPU in the current frame's interval
    double lastFrame_ = -1e9; // steady seconds
    double interval_ = -1e9;  // the current interval's start
    struct Context;
    std::unique_ptr<Context> context_;
};

// Waits until the chat store has done what was asked of it before (its work runs in call order).
void settleStore();
// The conversation's rows gone from the store, after what was asked of it before.
void removeConversation(const std::string& key);

double threadMilliseconds();
double peakResidentMegabytes();
// MiB of the /proc/self/status field ("VmRSS", "VmHWM").
double residentMebibytes(const char* field);

// A window with a navigation stack the chat is pushed on (shared(): in chat_bench's data folder).
struct ChatHost {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<KLBaseNavigationController> nav;
    std::weak_ptr<UIApplication> application;  // the run of the app the window was made in
    ChatHost();
    std::shared_ptr<SPrivateChatViewController> push(const std::string& other);
    // Off the stack, and what leaving asked of the store done (outside any timing).
    void pop();
    static ChatHost& shared();
};

// A reply body of at least `mebibytes` (at least one message), texts of `length` bytes, written
// to a file as a stream; its path and how many messages it holds.
// With `messages`, exactly that many; with `phrases`, texts of Chinese phrases (cut at a
// character) instead of padding.
std::pair<std::string, int> replyBodyFile(double mebibytes, std::size_t length, int messages = 0, bool phrases = false);

// A local HTTP server that answers every POST with the body of the file it is given, read as it
// is sent (or, once `times` fetches of the chat had it, the fetch with an empty list and any
// other request with a bare success).
class ReplyServer {
public:
    static ReplyServer& shared();
    // At most `bytesPerSecond` (0: as fast as it goes), as a slow link would bring it.
    void serve(std::string path, int times = -1, std::size_t bytesPerSecond = 0);
    std::string base() const;

private:
    ReplyServer();
    struct State;
    std::shared_ptr<State> state_;
};

// The chat's once-per-version location tip: seen (the next chat opened does not show it) or
// not (it shows 0.5 s after the chat's input bar is added).
void setVersionTipSeen(bool seen);
inline void versionTipSeen() { setVersionTipSeen(true); }
// Whether the tip shows over the key window now.
bool versionTipShowing();

// The partner's messages asked for by `me` through the session; `heard` holds once the reply's
// status is heard (success or failure).
std::shared_ptr<KLChatFriendSession> fetchMessagesAs(const std::string& me, const std::string& partner, bool& heard);
inline std::shared_ptr<KLChatFriendSession> fetchMessages(const std::string& partner, bool& heard) {
    return fetchMessagesAs("me", partner, heard);
}

// The reply in the file (of `count` messages) fetched through the session's road at each
// repetition, into a partner of its own: time, main-thread turns and peak RSS as counters.
void fetchReplyMeasured(benchmark::State& state, const std::string& path, int count);

// The children this program starts as itself to be killed (chat_bench_journal.cpp).
int killedFetchChild(const std::string& root, const std::string& base);
int reopenedStoreChild(const std::string& root);
// The child that launches and opens its first chats (chat_bench_first.cpp).
int firstOpeningChild();

struct SelfProcess {
    int pid = -1;
    FILE* out = nullptr;  // its standard output
};
// This program started again as chat_bench, `variables` added to its environment.
SelfProcess startSelf(const std::vector<std::string>& variables);

}  // namespace chatbench
