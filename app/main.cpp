// The kelo executable: the carpool client "可洛拼车".

#include <cstdio>
#include <string>

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"

namespace {

void printUsage() {
    std::puts("usage: kelo [--version] [--help] [--headless] [settings...]");
    std::fputs(platform::settingsUsage().c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    platform::SettingsLoadResult loaded = platform::loadSettings(argc, argv);
    for (const std::string& arg : loaded.remaining) {
        if (arg == "--version") {
            std::printf("可洛拼车 (kelo) %s\n", KELO_VERSION);
            return 0;
        }
        if (arg == "--help") {
            printUsage();
            return 0;
        }
    }
    if (!loaded.ok()) {
        for (const std::string& error : loaded.errors) std::fprintf(stderr, "kelo: %s\n", error.c_str());
        return 2;
    }
    platform::runBootHooks();
    printUsage();
    return 0;
}
