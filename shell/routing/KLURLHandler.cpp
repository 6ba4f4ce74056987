/*
 * Turns a URL into a screen on the root navigation stack. handlerUrl branches on the scheme; for
 * the app's own URLs the host picks a RouteScreen, whose make builds the controller, and
 * applyQuery sets the properties that allowedQuery and checkedValue let through. Two tables meet
 * by host: the fixed one here says which query keys a route takes, and the one installScreens
 * fills says which screen it opens. Until installScreens has run, screenOfRoute finds nothing.
 */
#include "shell/routing/KLURLHandler.h"

#include <charconv>
#include <cmath>

#include "core/api/KLServerConfig.h"
#include "core/api/ReceivedTexts.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/KeyValueCoding.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/TextSanitizer.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLAccountFlow.h"

KELO_CLASS(KLURLHandler) {}

namespace {

using Kind = KLURLHandler::QueryKind;

// The limits checkedValue applies to values from a URL. The numeric ones are inclusive: an index
// of 50 passes and 51 is refused.
constexpr std::size_t kURLHandlerMaxCidLength = 64;
constexpr long kURLHandlerMaxIndex = 50;
constexpr long kURLHandlerMaxType = 999;
constexpr std::size_t kURLHandlerMaxTextLength = 100;  // UTF-16 units

// What each route's query may set; the screens are the app's (app/routing/KLAppRoutes.cpp).
const std::vector<KLURLHandler::Route>& urlHandlerRoutes() {
    // Built once and never changed, so the Route and QueryKey pointers handed out by the lookups
    // below stay valid. A host with an installed screen but no row here still opens, but its whole
    // query is dropped.
    static const std::vector<KLURLHandler::Route> routes = {
        {"home", {}},
        {"user", {{"checkid", Kind::Cid}, {"checkrole", Kind::Role}, {"ignoreRole", Kind::Flag}}},
        {"order", {{"rid", Kind::Id}, {"role", Kind::Role}, {"fromType", Kind::Type}}},
        {"userinfoedit", {}},
        {"coupon", {}},
        {"license", {}},
        {"car", {}},
        {"onelist", {}},
        {"orderlist", {{"selectedIndex", Kind::Index}, {"type", Kind::Type}}},
        {"follow", {}},
        {"booking", {{"type", Kind::Type}}},
        // The order's detail entry in the passenger role.
        {"waiting", {{"rideID", Kind::Id}}},
        {"search", {{"type", Kind::Type}, {"role", Kind::Role}}},
        // The partner as the order pages give it, and the ride the chat is about; the fate page
        // and the prohibition never come from a URL.
        {"chat",
         {{"otherCid", Kind::Cid},
          {"otherName", Kind::ShortText},
          {"otherPhone", Kind::Phone},
          {"otherGender", Kind::Gender},
          {"tripId", Kind::Id}}},
        {"pano", {{"latitude", Kind::Latitude}, {"longitude", Kind::Longitude}, {"short_address", Kind::ShortText}}},
        {"review", {{"id", Kind::Id}, {"role", Kind::Type}}},
        {"requestFriend", {}},
        {"postpublish", {}},
        {"post", {{"post_id", Kind::Id}}},
        {"postlist", {{"type", Kind::PostListKind}, {"cat_id", Kind::Integer}, {"cat_name", Kind::ShortText}}, true},
    };
    return routes;
}

// The installed screens, by lower-case host. Tests reset the singletons, and the app's boot
// hook installs them again.
struct URLHandlerScreens : NSObject {
    // Keys must be lower case, because screenOfRoute lowers the host it looks for and would miss
    // any other spelling.
    std::map<std::string, KLURLHandler::RouteScreen> byHost;
};

std::shared_ptr<URLHandlerScreens> urlHandlerScreens() { return platform::Singleton<URLHandlerScreens>::shared(); }

const KLURLHandler::Route* urlHandlerRoute(std::string_view host) {
    const std::string lower = NSString::lowercaseString(host);
    for (const auto& route : urlHandlerRoutes()) {
        // Both sides are lowered since the table itself holds mixed case: "requestFriend" has to
        // match a host that arrives as "requestfriend".
        if (NSString::lowercaseString(route.host) == lower) return &route;
    }
    return nullptr;
}

bool urlHandlerAllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The server's user ids are opaque texts (UUIDs, digits): letters, digits, "_" and "-".
bool urlHandlerCidText(std::string_view text) {
    // The length is checked first, so the loop below never walks an overlong text.
    if (text.empty() || text.size() > kURLHandlerMaxCidLength) return false;
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A whole decimal integer (an optional "-"), nothing around it.
std::optional<long> urlHandlerInteger(std::string_view text) {
    long value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto result = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so the end must be compared too:
    // "12a" parses as 12 but leaves the "a" and is refused. A leading "+" or space and a number
    // too big for long fail as well.
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

// A finite decimal number written plainly ("39.9", "-116.40"): no exponent, no hex, no inf.
std::optional<double> urlHandlerCoordinate(std::string_view text, double limit) {
    if (text.empty() || text.size() > 24) return std::nullopt;
    // This filter runs before the parse because from_chars would itself accept words such as "inf"
    // and "nan".
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return std::nullopt;
    }
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    // The end check catches what the character filter lets by: "39.9.1" parses as 39.9 with ".1"
    // left over. The limits are inclusive, so with a limit of 90 the text "90" passes and "90.1"
    // does not.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value) || value < -limit || value > limit)
        return std::nullopt;
    return value;
}

// The route's key of that exact name (keys are case-sensitive, as properties are).
const KLURLHandler::QueryKey* urlHandlerQueryKey(std::string_view name, const KLURLHandler::Route& route) {
    for (const auto& key : route.keys) {
        if (key.name == name) return &key;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<KLURLHandler> KLURLHandler::sharedHandler() {
    // The factory runs init, so a handler created after installScreens already knows the installed
    // screens.
    return platform::Singleton<KLURLHandler>::shared([] {
        auto handler = alloc<KLURLHandler>();
        handler->init();
        return handler;
    });
}

const std::vector<KLURLHandler::Route>& KLURLHandler::routes() { return urlHandlerRoutes(); }

void KLURLHandler::installScreens(std::map<std::string, RouteScreen> screensByHost) {
    auto& byHost = urlHandlerScreens()->byHost;
    // Replaces the whole table instead of merging, so a host left out of the new map loses its
    // screen. Pointers got earlier from screenOfRoute dangle from here on.
    byHost.clear();
    for (auto& [host, screen] : screensByHost) byHost[NSString::lowercaseString(host)] = std::move(screen);
    // registedControllers_ is a copy derived from the table, so it is rebuilt after the table is
    // filled; done earlier, it would keep the old screens.
    sharedHandler()->init();
}

// The pointer reaches into the shared table: use it at once and do not keep it across
// installScreens.
const KLURLHandler::RouteScreen* KLURLHandler::screenOfRoute(std::string_view host) {
    const auto& byHost = urlHandlerScreens()->byHost;
    auto it = byHost.find(NSString::lowercaseString(host));
    return it == byHost.end() ? nullptr : &it->second;
}

// Can be called again: it clears first and then lists only routes that have a screen installed, by
// lower-case host.
void KLURLHandler::init() {
    registedControllers_.clear();
    for (const auto& route : urlHandlerRoutes()) {
        if (const RouteScreen* screen = screenOfRoute(route.host)) registedControllers_[NSString::lowercaseString(route.host)] = screen->key;
    }
}

std::optional<std::string> KLURLHandler::analyticsEventForURL(std::string_view absoluteString) {
    static const std::pair<const char*, const char*> kEvents[] = {
        {"kelorusomi://search?type=8", "d_search"},
        {"kelorusomi://search?type=22&role=2", "d_nearbytravel"},
        {"kelorusomi://search?type=7", "d_intercity"},
        {"kelorusomi://booking?type=7", "p_intercity"},
        {"kelorusomi://booking?type=3", "taxi_p_otherbooking"},
        {"kelorusomi://search?type=22&role=1", "p_nearbytravel"},
    };
    for (const auto& [url, event] : kEvents) {
        if (absoluteString == url) return std::string(event);
    }
    return std::nullopt;
}

std::optional<Value> KLURLHandler::checkedValue(QueryKind kind, const Value& raw, std::string_view key) {
    // A key given twice collects a list: ambiguous, so it is not taken.
    if (!raw.isString()) return std::nullopt;
    const std::string text = raw.stringValue().value_or("");
    switch (kind) {
        case Kind::Id:
            if (!isIdText(text)) return std::nullopt;
            // The digits stay text, so leading zeros survive: "007" is not turned into 7.
            return Value(text);
        case Kind::Cid:
            if (!urlHandlerCidText(text)) return std::nullopt;
            return Value(text);
        case Kind::Role: {
            auto n = urlHandlerInteger(text);
            // Role takes 1 or 2; 0 and an absent number are refused, not replaced by a default.
            if (!n || (*n != 1 && *n != 2)) return std::nullopt;
            return Value(static_cast<std::int64_t>(*n));
        }
        case Kind::Flag: {
            auto n = urlHandlerInteger(text);
            if (!n || (*n != 0 && *n != 1)) return std::nullopt;
            return Value(static_cast<std::int64_t>(*n));
        }
        case Kind::Index:
        case Kind::Type: {
            const long limit = kind == Kind::Index ? kURLHandlerMaxIndex : kURLHandlerMaxType;
            auto n = urlHandlerInteger(text);
            // The length check limits zero padding, which the number alone would not show: "0007"
            // gives 7, while "00007" is refused although its value is in range.
            if (!n || *n < 0 || *n > limit || text.size() > 4) return std::nullopt;
            return Value(static_cast<std::int64_t>(*n));
        }
        case Kind::Latitude:
        case Kind::Longitude:
            // The number is parsed only to check its range; the property receives the text as
            // written, so no digits are lost in a conversion.
            if (!urlHandlerCoordinate(text, kind == Kind::Latitude ? 90.0 : 180.0)) return std::nullopt;
            return Value(text);
        case Kind::ShortText: {
            // Control characters refuse the whole value here, before cleaning, so a text
            // containing them is not quietly repaired.
            if (text.empty() || NSString::length(text) > kURLHandlerMaxTextLength || platform::hasControlCharacter(text))
                return std::nullopt;
            platform::TextPolicy policy = ReceivedTexts::policyForKey(key);
            // Overrides the key's own policy: a value from a URL is a single line even where the
            // same key may hold several elsewhere.
            policy.multiLine = false;
            std::string cleaned = platform::sanitizedText(text, policy);
            // Cleaning can remove everything from a text that was not empty before, so emptiness
            // is checked a second time.
            if (cleaned.empty()) return std::nullopt;
            return Value(std::move(cleaned));
        }
        case Kind::PostListKind:
            if (text != "cat" && text != "city" && text != "nearby") return std::nullopt;
            return Value(text);
        case Kind::Phone: {
            // One leading "+" is left out of the count and the digit check, but the value returned
            // keeps it: "+123" has three digits and passes, "+12" does not.
            const std::string_view digits = std::string_view(text).substr(text.starts_with('+') ? 1 : 0);
            if (digits.size() < 3 || digits.size() > 20 || !urlHandlerAllDigits(digits)) return std::nullopt;
            return Value(text);
        }
        case Kind::Gender: {
            auto n = urlHandlerInteger(text);
            // One character at most, so "01" is refused although it reads as 1.
            if (!n || *n < 0 || *n > 2 || text.size() > 1) return std::nullopt;
            return Value(static_cast<std::int64_t>(*n));
        }
        case Kind::Integer: {
            auto n = urlHandlerInteger(text);
            // Eleven characters are just enough for the longest value in range, "-2147483648".
            if (!n || *n < INT32_MIN || *n > INT32_MAX || text.size() > 11) return std::nullopt;
            return Value(static_cast<std::int64_t>(*n));
        }
    }
    return std::nullopt;
}

// Digits alone are not enough, the number must also fit a signed 64-bit integer:
// "9223372036854775807" passes and the next number up is refused as out of range.
bool KLURLHandler::isIdText(std::string_view text) {
    if (!urlHandlerAllDigits(text)) return false;
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A bad or unknown key costs only itself; the others in the query are still used. An unknown host
// or an empty query gives an empty dictionary.
ValueDictionary KLURLHandler::allowedQuery(std::string_view host, std::string_view query) {
    ValueDictionary out;
    const Route* route = urlHandlerRoute(host);
    if (!route || query.empty()) return out;
    const ValueDictionary parsed = NSDictionary_URLEncoding::decodeString(query);
    for (const auto& [key, raw] : parsed) {
        const QueryKey* allowed = urlHandlerQueryKey(key, *route);
        if (!allowed) {
            platform::log::info("router: {} takes no key {}; dropped", route->host, key);
            continue;
        }
        if (auto value = checkedValue(allowed->kind, raw, allowed->name)) {
            // Stored under the route's own name for the key, which is the property name applyQuery
            // sets.
            out.set(allowed->name, *value);
        } else {
            platform::log::info("router: {} of {} is out of its range; dropped", key, route->host);
        }
    }
    return out;
}

// Gives nullptr when there is no window or when its root is not a navigation controller, so
// callers check the result before they push or present.
std::shared_ptr<UINavigationController> KLURLHandler::rootNavigationController() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) window = UIWindow::keyWindow();
    return window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
}

void KLURLHandler::applyQuery(UIViewController& controller, std::string_view host, std::string_view query) {
    ValueDictionary values = allowedQuery(host, query);
    if (NSString::lowercaseString(host) == "waiting") {
        // The waiting order opens as the passenger's order.
        ValueDictionary order;
        if (const Value* ride = values.find("rideID")) order.set("rid", *ride);
        order.set("role", Value(std::int64_t{1}));
        // Replaces the checked values outright: "rideID=12" becomes rid 12 and role 1, and a
        // rideID that failed its check leaves role alone.
        values = order;
    }
    for (const auto& [key, value] : values) {
        // Screens need not declare every key their route allows; one without the property is
        // skipped, so setValueForKey is not called for a key the screen lacks.
        if (platform::hasProperty(controller, key)) controller.setValueForKey(value, key);
    }
}

// Builds and fills the screen without showing it; the caller decides where it goes. "home" is
// refused because it stands for the root already on the stack, not for a new screen.
std::shared_ptr<UIViewController> KLURLHandler::hackGetControllerFromURL(const std::shared_ptr<NSURL>& url) {
    if (!url) return nullptr;
    const std::string host = NSString::lowercaseString(url->host().value_or(""));
    const RouteScreen* screen = screenOfRoute(host);
    if (!screen || !screen->make || host == "home") return nullptr;
    auto controller = screen->make();
    if (controller) applyQuery(*controller, host, url->query().value_or(""));
    return controller;
}

// The storyboard is looked up before it is used, so a build without it logs a warning and presents
// nothing.
void KLURLHandler::showLogin(const std::shared_ptr<UINavigationController>& root) {
    auto login = platform::storyboardExists(KLAccountFlow::kStoryboardName)
                     ? UIStoryboard::storyboardWithName(KLAccountFlow::kStoryboardName, nullptr)->instantiateInitialViewController()
                     : nullptr;
    if (!login) {
        platform::log::warn("router: no login screen to present");
        return;
    }
    if (root) root->presentViewController(login, true);
}

bool KLURLHandler::handlerUrl(const std::shared_ptr<NSURL>& url) {
    if (!url) return false;
    const std::string& text = url->absoluteString();
    // Counted before any routing, so the event is recorded even when the URL then opens nothing.
    if (auto event = analyticsEventForURL(text)) UsageAnalytics::primary()->event(*event);
    // The settings URL is left to the caller, and the return comes before the dismissal below, so
    // the presented screen stays.
    if (text == UIApplicationOpenSettingsURLString) return false;

    auto root = rootNavigationController();
    // Anything presented goes first, without animation; a screen pushed on the root would
    // otherwise land beneath it.
    if (root && root->presentedViewController()) root->dismissViewControllerAnimated(false);

    const std::string scheme = NSString::lowercaseString(url->scheme().value_or(""));
    if (scheme == kKLAppURLScheme) {
        std::string host = NSString::lowercaseString(url->host().value_or(""));
        if (host == "postlist") {
            auto controller = hackGetControllerFromURL(url);
            if (controller && root) {
                // The new list takes the place of the top screen instead of piling up on it: with
                // the stack root, A the result is root, list. The size check keeps the root itself
                // from being popped.
                if (root->viewControllers().size() > 1) root->popViewControllerAnimated(false);
                root->pushViewController(controller, false);
            }
            return true;
        }
        if (host == "login") {
            if (root) {
                root->popToRootViewControllerAnimated(true);
                if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
            }
            if (!KLAuth::isLoggedIn()) {
                showLogin(root);
                return true;
            }
            // Someone already logged in has no use for the login screen, so the URL falls through
            // to the home branch.
            host = "home";
        }
        if (host == "home") {
            if (root) {
                root->popToRootViewControllerAnimated(true);
                if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
            }
            return true;
        }
        const RouteScreen* screen = screenOfRoute(host);
        if (!screen) {
            platform::log::info("router: no route for host {}", host);
            // True although nothing opened: the scheme is the app's own, so the URL counts as
            // handled. False is kept for a null URL, the settings URL and other schemes.
            return true;
        }
        auto controller = screen->make ? screen->make() : nullptr;
        if (!controller) {
            platform::log::warn("router: the screen {} of {} cannot be made", screen->key, host);
            return true;
        }
        // The query is applied before the push, so the screen has its values by the time the
        // navigation shows it.
        applyQuery(*controller, host, url->query().value_or(""));
        if (root) root->pushViewController(controller, true);
        return true;
    }
    if (scheme == "http" || scheme == "https") {
        auto board = platform::storyboardExists(KLWebViewController::kStoryboardName)
                         ? UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr)
                         : nullptr;
        auto web = std::dynamic_pointer_cast<KLWebViewController>(board ? board->instantiateInitialViewController() : nullptr);
        if (!web) {
            // Without the storyboard, or with another class as its initial scene, the page is made
            // directly, so a web address still gets a page.
            web = alloc<KLWebViewController>();
            web->init();
        }
        // The page gets the URL as it was written; only the copies used for comparing were
        // lowered.
        web->setWebUrl(text);
        if (root) root->pushViewController(web, true);
        return true;
    }
    return false;
}

namespace {

// Scripts need the web host's address of the run (its port is chosen at start): answers the
// web base address with the path appended.
platform::DriverCommandResult urlHandlerWebPageHook(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("app.webpage expects a path");
    // The path is joined as given, with no slash added between the two parts.
    return platform::DriverCommandResult::done(KLServerConfig::WebHost() + args[0]);
}

// The initialiser does the work: it registers the boot hook during static initialisation, and the
// driver command is added when that hook runs. The constant itself is not read.
[[maybe_unused]] const bool kURLHandlerHooksRegistered = platform::registerBootHook("KLURLHandler.hooks", 0, [] {
    platform::registerDriverCommand("app.webpage", "app.webpage PATH", urlHandlerWebPageHook);
});

}  // namespace
