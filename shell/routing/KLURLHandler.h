#pragma once
// The router every URL the app opens passes first: URLs of the app's own scheme "kelorusomi"
// open the screen their host names (the route table, routes(); the screen of each route is
// the app's, installed at start-up by app/routing), with their query applied;
// "http" and "https" URLs open the web page screen; "app-settings:" and other schemes are
// left to the caller (false).
//
// A query never sets a screen's keys freely: each route lists the keys it takes, each with its
// kind and range (ids of digits, users' ids, roles 1 or 2, bounded indexes and types, coordinates, short
// texts, phone numbers, genders). Anything else, or a value out of its range, is dropped before the screen sees it, so
// URLs from other apps, web pages and pushes reach only those keys. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NSURL;
class UIViewController;
class UINavigationController;

inline constexpr const char* kKLAppURLScheme = "kelorusomi";

class KLURLHandler : public NSObject {
public:
    // What a query key may hold.
    enum class QueryKind {
        Id,             // decimal digits of a signed 64-bit value, kept as text (rides, routes, posts)
        Cid,            // a user's id: 1 to 64 of A-Z, a-z, 0-9, "_" and "-", kept as text
        Role,           // 1 (passenger) or 2 (driver)
        Flag,           // 0 or 1
        Index,          // 0 ... 50 (a segment or tab)
        Type,           // 0 ... 999 (a ride type or a list's kind)
        Latitude,       // -90 ... 90, kept as text
        Longitude,      // -180 ... 180, kept as text
        ShortText,      // up to 100 characters, no control characters; cleaned as received texts are
        PostListKind,   // one word: "cat", "city" or "nearby"
        Integer,        // a signed 32-bit decimal number
        Phone,          // a phone number: 3 to 20 decimal digits after an optional "+", kept as text
        Gender,         // 0 (unknown), 1 (male) or 2 (female)
    };
    struct QueryKey {
        std::string name;
        QueryKind kind;
    };
    struct Route {
        std::string host;  // as the links write it ("requestFriend")
        std::vector<QueryKey> keys;
        bool replacesTop = false;  // "postlist": the new screen takes the top's place
    };
    // The screen a route opens.
    struct RouteScreen {
        std::string key;  // as scripts name it: "Storyboard.identifier", "Storyboard" or ".ClassStem"
        std::function<std::shared_ptr<UIViewController>()> make;  // none for the root ("home")
    };

    // The one router, its table filled on first use.
    static std::shared_ptr<KLURLHandler> sharedHandler();
    // The route table in its order ("home" first, which has no screen).
    static const std::vector<Route>& routes();
    // The app's screens of the routes, by host; installing again replaces them all.
    static void installScreens(std::map<std::string, RouteScreen> screensByHost);
    // The screen of a route's host (any case), or nullptr while none is installed.
    static const RouteScreen* screenOfRoute(std::string_view host);

    // The single entry point: true when the router took the URL (every own-scheme URL, also
    // with an unknown host; http and https); false for "app-settings:", other schemes and nil.
    bool handlerUrl(const std::shared_ptr<NSURL>& url);
    // The screen of an own-scheme URL with its allowed query applied; nullptr for an unknown
    // host or a screen that cannot be made.
    std::shared_ptr<UIViewController> hackGetControllerFromURL(const std::shared_ptr<NSURL>& url);
    // Lower-case host -> screen key.
    const std::map<std::string, std::string>& registedControllers() const { return registedControllers_; }

    // The values of a route's query that pass its allow-list, converted to their kinds (ids,
    // coordinates and texts as text, the others as numbers). Unknown hosts give nothing.
    static ValueDictionary allowedQuery(std::string_view host, std::string_view query);
    // One value checked against its kind: the value to set, or nullopt when it does not pass.
    // A short text that passes is cleaned as a received text under the key it comes with
    // (ReceivedTexts.h: one line, an open direction override closed), so a link's text reads
    // as a server's would; nothing left of it is refused.
    static std::optional<Value> checkedValue(QueryKind kind, const Value& raw, std::string_view key = {});
    // An id as links and pushes carry it (QueryKind::Id): only decimal digits, at least one,
    // whose value fits a signed 64-bit integer.
    static bool isIdText(std::string_view text);

    // The analytics event logged for exactly this URL text, if any.
    static std::optional<std::string> analyticsEventForURL(std::string_view absoluteString);

    void init();

    // The navigation the router pushes on (the key window's root navigation), or nullptr.
    static std::shared_ptr<UINavigationController> rootNavigationController();

private:
    void applyQuery(UIViewController& controller, std::string_view host, std::string_view query);
    void showLogin(const std::shared_ptr<UINavigationController>& root);

    std::map<std::string, std::string> registedControllers_;
};
