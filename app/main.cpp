// The kelo executable: the carpool client "可洛拼车".

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/bundle/NSBundle.h"

namespace {

void printUsage() {
    std::puts("usage: kelo [--version] [--resources DIR] [--data-dir DIR] [--headless]");
}

std::string infoText(const char* key) {
    auto text = NSBundle::mainBundle()->objectForInfoDictionaryKey(key).stringValue();
    return text ? *text : std::string("unknown");
}

}  // namespace

int main(int argc, char** argv) {
    auto& settings = platform::settings();
    if (const char* resources = std::getenv("KELO_RESOURCES")) settings.resourcesRoot = resources;
    if (settings.resourcesRoot.empty()) settings.resourcesRoot = "resources";

    bool showVersion = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--version") == 0) {
            showVersion = true;
        } else if (std::strcmp(arg, "--resources") == 0 && hasValue) {
            settings.resourcesRoot = argv[++i];
        } else if (std::strcmp(arg, "--data-dir") == 0 && hasValue) {
            settings.sandboxRoot = argv[++i];
        } else if (std::strcmp(arg, "--help") == 0) {
            printUsage();
            return 0;
        }
    }
    if (showVersion) {
        std::printf("可洛拼车 (kelo) %s, environment %s\n", infoText("CFBundleShortVersionString").c_str(),
                    infoText("com.kelorusomi.Env").c_str());
        return 0;
    }
    printUsage();
    return 0;
}
