#include "shell/routing/KLScreenCatalog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>

#include "core/api/HttpClient.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/KeyValueCoding.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/logging/Log.h"
#include "platform/host/ControllerPath.h"
#include "platform/host/LayoutCheck.h"
#include "platform/host/ScreenContent.h"
#include "platform/host/UIDriver.h"
#include "platform/host/VisibleText.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/controllers/StoryboardCatalog.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/routing/KLURLHandler.h"
#include "ui/overlays/KLNotifyView.h"

namespace KLScreenCatalog {
namespace {

using Kind = KLURLHandler::QueryKind;

// The kind the router's allow-lists give a key: a route to this screen first (one name means
// different things on different screens: "type"), then the first route naming it; a key no
// route names is short text.
Kind kindOfKey(std::string_view name, std::string_view screenKey) {
    for (bool ownRoutes : {true, false}) {
        for (const auto& route : KLURLHandler::routes()) {
            const auto* screen = KLURLHandler::screenOfRoute(route.host);
            if (ownRoutes && (!screen || screen->key != screenKey)) continue;
            for (const auto& key : route.keys) {
                if (key.name == name) return key.kind;
            }
        }
    }
    return Kind::ShortText;
}

// The scene a route's key makes, as "Storyboard.scene"; other keys as they are.
std::string canonicalKey(const std::string& key) {
    const std::size_t dot = key.find('.');
    const std::string storyboard = key.substr(0, dot);
    if (storyboard.empty() || !platform::storyboardExists(storyboard)) return key;
    if (dot != std::string::npos) return key;
    for (const auto& scene : platform::storyboardScenes()) {
        if (scene.storyboard == storyboard && scene.initial) return storyboard + "." + scene.identifier;
    }
    return key;
}

// The screen of a key, for the script hooks alone: a route's screen of that key, else a
// storyboard scene ("Storyboard.scene", or "Storyboard" for its initial scene), else a class of
// the stem (".Stem": Stem + "Controller", "KL" + Stem + "Controller", Stem + "ViewController").
// The app itself reaches a screen only through a route, a link or the checked list of names.
std::shared_ptr<UIViewController> screenOfKey(const std::string& key) {
    for (const auto& route : KLURLHandler::routes()) {
        const auto* screen = KLURLHandler::screenOfRoute(route.host);
        if (screen && screen->key == key && screen->make) return screen->make();
    }
    const std::size_t dot = key.find('.');
    const std::string storyboard = key.substr(0, dot);
    const std::string identifier = dot == std::string::npos ? std::string() : key.substr(dot + 1);
    if (!storyboard.empty() && platform::storyboardExists(storyboard)) {
        auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
        if (board) {
            auto controller = identifier.empty() ? board->instantiateInitialViewController()
                                                 : board->instantiateViewControllerWithIdentifier(identifier);
            if (controller) return controller;
        }
    }
    if (identifier.empty()) return nullptr;
    for (const std::string& name : {identifier + "Controller", "KL" + identifier + "Controller", identifier + "ViewController"}) {
        Class cls = NSClassFromString(name);
        if (!cls) continue;
        auto controller = std::dynamic_pointer_cast<UIViewController>(cls->create());
        if (!controller) return nullptr;
        controller->init();
        return controller;
    }
    return nullptr;
}

const KLURLHandler::Route* homeRoute() {
    for (const auto& route : KLURLHandler::routes()) {
        if (route.host == "home") return &route;
    }
    return nullptr;
}

}  // namespace

std::vector<Screen> screens() {
    std::vector<Screen> out;
    auto entry = [&out](const std::string& key) -> Screen& {
        for (auto& screen : out) {
            if (screen.key == key) return screen;
        }
        out.push_back(Screen{key, {}, false});
        return out.back();
    };
    for (const auto& scene : platform::storyboardScenes()) {
        entry(scene.storyboard + "." + scene.identifier).sources.push_back(scene.initial ? "initial scene" : "scene");
    }
    const auto* home = homeRoute();
    for (const auto& route : KLURLHandler::routes()) {
        const auto* routed = KLURLHandler::screenOfRoute(route.host);
        if (!routed) continue;
        Screen& screen = entry(&route == home ? routed->key : canonicalKey(routed->key));
        screen.sources.push_back("route " + route.host);
        if (&route == home) screen.root = true;
    }
    return out;
}

std::string applyArguments(UIViewController& screen, const std::string& screenKey, const std::vector<std::string>& keyValues) {
    for (const std::string& pair : keyValues) {
        const auto equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) return pair + " is no KEY=VALUE";
        const std::string key = pair.substr(0, equals);
        if (!platform::hasProperty(screen, key)) return screen.className() + " declares no " + key;
        auto value = KLURLHandler::checkedValue(kindOfKey(key, screenKey), Value(pair.substr(equals + 1)), key);
        if (!value) return key + " refuses \"" + pair.substr(equals + 1) + "\"";
        screen.setValueForKey(*value, key);
    }
    return {};
}

namespace {

// Errors logged since the last "app.show".
std::shared_ptr<platform::log::CaptureLogger> shownProblems() {
    static const auto logger = [] {
        auto made = std::make_shared<platform::log::CaptureLogger>();
        platform::log::addLogger(made, platform::log::Level::Error);
        return made;
    }();
    return logger;
}

// When the screen was first seen still loading after the last "app.show" (real time: its
// replies and pictures come over real I/O while the virtual clock stands).
std::optional<std::chrono::steady_clock::time_point>& loadingSince() {
    static std::optional<std::chrono::steady_clock::time_point> since;
    return since;
}

// What the screen still waits for, or empty: nothing below the bars yet, a spinner, requests
// or pictures on their way.
std::string stillLoading(const platform::ScreenContent& content) {
    if (content.isBlank()) return "nothing below the bars yet";
    // Every reason at once: one of them (a request the app sent by itself) must not hide another.
    std::string reasons;
    auto add = [&reasons](const std::string& reason) { reasons += (reasons.empty() ? "" : "; ") + reason; };
    if (content.spinners > 0) add("a spinner turns");
    if (const std::size_t open = HttpClient::apiRequestsInFlight()) add(std::to_string(open) + " request(s) in flight");
    if (const std::size_t pictures = WebImageManager::downloadsUnderWay()) add(std::to_string(pictures) + " picture(s) on their way");
    if (const std::size_t pictures = UIImageView_WebCache::loadsNotLanded()) add(std::to_string(pictures) + " picture(s) still to land");
    if (platform::map::searchesInFlight()) add("a map search (a route, a place) on its way");
    return reasons;
}

// Back to the root screen: nothing presented, nothing pushed, no keyboard, no toast, and no
// overlay a screen left on the key window (a sheet, a tip, a guide, a veil).
void resetToRoot(const std::shared_ptr<UINavigationController>& root) {
    if (auto window = UIWindow::keyWindow()) window->endEditing(true);
    KLNotifyView::hide();
    for (int i = 0; i < 8; ++i) {
        auto presented = platform::controllerPath().presented;
        auto presenter = presented ? presented->presentingViewController() : nullptr;
        if (!presenter) break;
        presenter->dismissViewControllerAnimated(false);
    }
    root->popToRootViewControllerAnimated(false);
    if (auto window = UIWindow::keyWindow()) {
        auto base = std::dynamic_pointer_cast<UIViewController>(window->rootViewController());
        const UIViewRef screens = base ? base->viewIfLoaded() : nullptr;
        const auto overlays = window->subviews();
        for (const auto& view : overlays) {
            if (view != screens) view->removeFromSuperview();
        }
    }
}

platform::DriverCommandResult screensHook(const std::vector<std::string>&) {
    std::string out;
    for (const auto& screen : screens()) {
        std::string sources;
        for (const auto& source : screen.sources) sources += (sources.empty() ? "" : ", ") + source;
        out += "screen " + screen.key + "\t" + sources + "\n";
    }
    return platform::DriverCommandResult::done(out);
}

// Scripts reach screens no link opens: the screen of a key, pushed on the app's navigation.
platform::DriverCommandResult openHook(const std::vector<std::string>& args) {
    if (args.empty()) return platform::DriverCommandResult::failed("app.open expects a screen key");
    auto root = KLURLHandler::rootNavigationController();
    if (!root) return platform::DriverCommandResult::failed("no navigation to push on");
    auto screen = screenOfKey(args[0]);
    if (!screen) return platform::DriverCommandResult::failed("no screen for " + args[0]);
    const std::string refused = applyArguments(*screen, args[0], {args.begin() + 1, args.end()});
    if (!refused.empty()) return platform::DriverCommandResult::failed("app.open: " + refused);
    root->pushViewController(screen, true);
    return platform::DriverCommandResult::done(args[0]);
}

platform::DriverCommandResult showHook(const std::vector<std::string>& args) {
    if (args.empty()) return platform::DriverCommandResult::failed("app.show expects a screen key");
    auto root = KLURLHandler::rootNavigationController();
    if (!root) return platform::DriverCommandResult::failed("no navigation to show on");
    resetToRoot(root);
    shownProblems()->clear();
    loadingSince().reset();
    const auto* home = homeRoute();
    const auto* rootScreen = home ? KLURLHandler::screenOfRoute(home->host) : nullptr;
    if (rootScreen && args[0] == rootScreen->key) return platform::DriverCommandResult::done(args[0] + " (the root)");
    auto screen = screenOfKey(args[0]);
    if (!screen) return platform::DriverCommandResult::failed("no screen for " + args[0]);
    const std::string refused = applyArguments(*screen, args[0], {args.begin() + 1, args.end()});
    if (!refused.empty()) return platform::DriverCommandResult::failed("app.show: " + refused);
    // A container cannot go on a navigation stack: it is presented, as the app presents its
    // wrapped flows (the login).
    if (std::dynamic_pointer_cast<UINavigationController>(screen) || std::dynamic_pointer_cast<UITabBarController>(screen)) {
        root->presentViewController(screen, false);
    } else {
        root->pushViewController(screen, false);
    }
    return platform::DriverCommandResult::done(args[0] + " " + screen->className());
}

// The first text in the view or under it.
std::string firstText(const UIView& view) {
    if (auto text = platform::visibleTextOf(view); text && !text->empty()) return *text;
    for (const auto& sub : view.subviews()) {
        if (auto text = firstText(*sub); !text.empty()) return text;
    }
    return {};
}

std::string titleOf(UIViewController& screen) {
    auto item = screen.navigationItem();
    if (item && !item->title().empty()) return item->title();
    if (!screen.title().empty()) return screen.title();
    if (item && item->titleView()) return firstText(*item->titleView());
    return {};
}

platform::DriverCommandResult shownHook(const std::vector<std::string>& args) {
    double wait = 0;
    if (!args.empty()) {
        char* end = nullptr;
        wait = std::strtod(args[0].c_str(), &end);
        if (args[0].empty() || *end || !(wait >= 0)) return platform::DriverCommandResult::failed("app.shown expects seconds, not " + args[0]);
    }
    auto top = platform::controllerPath().top;
    const platform::ScreenContent content = platform::screenContentBelowBars();
    const std::string loading = stillLoading(content);
    // A page that fills from its replies: asked again while they may still come.
    if (!loading.empty() && wait > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (!loadingSince()) loadingSince() = now;
        if (now - *loadingSince() < std::chrono::duration<double>(wait)) return platform::DriverCommandResult::notYet("app.shown: " + loading);
    }
    nlohmann::json shown = {
        {"class", top ? top->className() : std::string()},
        {"title", top ? titleOf(*top) : std::string()},
        {"texts", content.texts},
        {"images", content.images},
        {"spinners", content.spinners},
        {"problems", shownProblems()->lines()},
        {"controllers", platform::shownControllerClasses()},
        {"layout", nlohmann::json::parse(platform::layoutFindingsJson(platform::checkLayout()))},
    };
    // What it was still waiting for when the wait ran out: a shot of it is not what it shows.
    if (!loading.empty()) shown["waiting"] = loading;
    return platform::DriverCommandResult::done("shown " + shown.dump());
}

[[maybe_unused]] const bool kScreenCatalogHooksRegistered = platform::registerBootHook("KLScreenCatalog.hooks", 0, [] {
    platform::registerDriverCommand("app.screens", "app.screens", screensHook);
    platform::registerDriverCommand("app.open", "app.open SCREEN_KEY [KEY=VALUE ...]", openHook);
    platform::registerDriverCommand("app.show", "app.show SCREEN_KEY [KEY=VALUE ...]", showHook);
    platform::registerDriverCommand("app.shown", "app.shown", shownHook);
});

}  // namespace
}  // namespace KLScreenCatalog
