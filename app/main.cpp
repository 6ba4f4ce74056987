// The kelo executable: the carpool client "可洛拼车".

#include <cstdio>
#include <string>

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/bundle/NSBundle.h"

namespace {

void printUsage() {
    std::puts("usage: kelo [--version] [--help] [--headless] [settings...]");
    std::fputs(platform::settingsUsage().c_str(), stdout);
}

std::string infoText(const char* key) {
    auto text = NSBundle::mainBundle()->objectForInfoDictionaryKey(key).stringValue();
    return text ? *text : std::string("unknown");
}

}  // namespace

int main(int argc, char** argv) {
    platform::SettingsLoadResult loaded = platform::loadSettings(argc, argv);
    bool showVersion = false;
    for (const std::string& arg : loaded.remaining) {
        if (arg == "--version") showVersion = true;
        if (arg == "--help") {
            printUsage();
            return 0;
        }
    }
    if (!loaded.ok()) {
        for (const std::string& error : loaded.errors) std::fprintf(stderr, "kelo: %s\n", error.c_str());
        return 2;
    }
    if (showVersion) {
        std::printf("可洛拼车 (kelo) %s, environment %s\n", infoText("CFBundleShortVersionString").c_str(),
                    infoText("com.kelorusomi.Env").c_str());
        return 0;
    }
    platform::runBootHooks();
    printUsage();
    return 0;
}
