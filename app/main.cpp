// The kelo executable: the carpool client "可洛拼车".

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void printUsage() {
    std::puts("usage: kelo [--version] [--resources DIR] [--data-dir DIR] [--headless]");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("可洛拼车 (kelo) %s\n", KELO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage();
            return 0;
        }
    }
    printUsage();
    return 0;
}
