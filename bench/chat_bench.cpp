// chat_bench: the chat's roads, one file each, sharing ChatBench.h:
// - chat_bench_scroll.cpp: the chat scrolled and flung, its frames drawn;
// - chat_bench_open.cpp: long chats opened, sent to, paged;
// - chat_bench_backlog.cpp: the chat screen open while a backlog lands, its frames drawn;
// - chat_bench_reply.cpp: a backlog fetched with no screen, of any size, on any link;
// - chat_bench_journal.cpp: what a run leaves in the received journal, killed or not;
// - chat_bench_store.cpp: the store's queries against SQLite directly;
// - chat_bench_delete.cpp: a long conversation deleted or marked read, the peak memory.
// - chat_bench_first.cpp: a process's first chat opened after its launch, from the tap.
//
// The program runs with the app's heap settings (platform::keepFreedMemory). With
// KELO_CHAT_FRAMES=ms, each drawn frame longer than that is told on stderr, by where its time
// went (the loop's turns, the commit, the rendering).

#include <cstdlib>
#include <string>

#include "bench/ChatBench.h"
#include "platform/foundation/base/ProcessMemory.h"

namespace {

int chatBenchMain(int argc, char** argv) {
    platform::keepFreedMemory();
    if (std::getenv("KELO_CHAT_FIRST")) return chatbench::firstOpeningChild();
    if (const char* kill = std::getenv("KELO_CHAT_KILL")) {
        const char* root = std::getenv("KELO_CHAT_KILL_ROOT");
        const char* base = std::getenv("KELO_CHAT_KILL_BASE");
        if (!root) return 2;
        if (std::string(kill) == "fetch" && base) return chatbench::killedFetchChild(root, base);
        if (std::string(kill) == "reopen") return chatbench::reopenedStoreChild(root);
        return 2;
    }
    return kelo::bench::defaultMain(argc, argv);
}

}  // namespace

KELO_BENCH_ENTRY(chatBenchMain);
