// The kelo executable: the carpool client "可洛拼车".

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/start/AppDelegate.h"
#include "app/start/AppScreens.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/ProcessMemory.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/host/HostApp.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/SimulatorSteps.h"
#include "shell/app/KLApplication.h"

namespace {

void printUsage() {
    std::puts("usage: kelo [--version] [--help] [--headless] [--script FILE] [--screenshot PATH] [settings...]");
    std::fputs(platform::hostUsage().c_str(), stdout);
    std::fputs(platform::settingsUsage().c_str(), stdout);
}

// Falls back to "unknown" when the bundle's info dictionary yields no string for the key, so a
// missing entry still gives a printable word.
std::string infoText(const char* key) {
    auto text = NSBundle::mainBundle()->objectForInfoDictionaryKey(key).stringValue();
    return text ? *text : std::string("unknown");
}

// A key window for a launch whose delegate made none: a plain white root view.
std::shared_ptr<UIWindow> makeKeyWindow() {
    auto window = alloc<UIWindow>();
    window->initWithFrame(UIScreen::mainScreen()->bounds());
    auto root = alloc<UIView>();
    root->initWithFrame(window->bounds());
    root->setBackgroundColor(UIColor::whiteColor());
    // Both flexible flags let the white root follow the window when its size changes; otherwise it
    // would keep the bounds it was given at creation.
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    window->addSubview(root);
    window->makeKeyAndVisible();
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory();
    platform::keepCryptoUntilExit();
    platform::SettingsLoadResult loaded = platform::loadSettings(argc, argv);
    // Arguments pass through in stages: what the settings loader leaves goes to the host parser,
    // and what that leaves is searched below.
    platform::HostOptionsResult host = platform::parseHostOptions(loaded.remaining);
    // Errors of both parsers are joined, so one run reports them together.
    loaded.errors.insert(loaded.errors.end(), host.errors.begin(), host.errors.end());
    bool showVersion = false;
    for (const std::string& arg : host.remaining) {
        if (arg == "--version") showVersion = true;
        // Help returns before the errors are looked at, so it works even beside a bad argument.
        if (arg == "--help") {
            printUsage();
            return 0;
        }
    }
    // Bad arguments end the run with status 2, even when --version was given.
    if (!loaded.ok()) {
        for (const std::string& error : loaded.errors) std::fprintf(stderr, "kelo: %s\n", error.c_str());
        return 2;
    }
    std::printf("可洛拼车 (kelo) %s, environment %s\n", infoText("CFBundleShortVersionString").c_str(),
                infoText("com.kelorusomi.Env").c_str());
    if (showVersion) return 0;

    platform::stopHostOnTerminationSignals();
    // When stdout is a pipe or a file it is buffered, so without this flush the version line could
    // stay unseen while the host runs.
    std::fflush(stdout);
    // Declared outside the lambda so that a fallback window keeps an owner until runHost returns.
    std::shared_ptr<UIWindow> keyWindow;
    auto launch = [&] {
        SimulatorSteps::installCarrier();
        platform::launchApplication(AppScreens::className<KLApplication>(), AppScreens::className<AppDelegate>());
        if (!UIWindow::keyWindow()) keyWindow = makeKeyWindow();
    };
    return platform::runHost(host.options, launch, std::cout, std::cerr);
}
