// Children that exit while three workers hash, encrypt and draw random bytes, as the app's
// background queues may when it ends. Without keepCryptoUntilExit() in the child, the crypto
// library's exit handler frees its state under the workers and about a third of such exits
// crash; twenty children make a missing call all but certain to show.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/crypto/SecureRandom.h"

namespace {

[[noreturn]] void exitWhileWorking() {
    platform::keepCryptoUntilExit();
    static std::atomic<int> working{0};
    for (int t = 0; t < 3; ++t) {
        std::thread([] {
            const NSData key = platform::fittedKey("workers", 8);
            const NSData plain(std::vector<std::uint8_t>(64, 7));
            for (bool counted = false;; counted = true) {
                platform::md5Hex("abc");
                platform::desCbcEncrypt(plain, key);
                platform::secureRandomBytes(16);
                if (!counted) ++working;
            }
        }).detach();
    }
    while (working.load() < 3) std::this_thread::yield();
    std::exit(0);
}

}  // namespace

int main() {
    constexpr int kChildren = 20;
    int failures = 0;
    for (int i = 0; i < kChildren; ++i) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("crypto_exit_probe: fork");
            return 2;
        }
        if (pid == 0) exitWhileWorking();
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) {
            std::perror("crypto_exit_probe: waitpid");
            return 2;
        }
        if (WIFSIGNALED(status)) {
            std::fprintf(stderr, "child %d ended by signal %d (%s)\n", i, WTERMSIG(status), strsignal(WTERMSIG(status)));
            ++failures;
        } else if (WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "child %d exited with %d\n", i, WEXITSTATUS(status));
            ++failures;
        }
    }
    if (failures) std::fprintf(stderr, "%d of %d exits while workers ran failed\n", failures, kChildren);
    return failures ? 1 : 0;
}
