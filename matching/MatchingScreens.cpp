/*
 * Builds the screens that matching opens and returns them without presenting them; showing them is
 * left to the caller. Screens come from a class name, a storyboard or another module's factory,
 * and values are then set on them before they are returned. Several of these functions return null
 * when the screen cannot be made, so callers must check the result.
 */
#include "matching/MatchingScreens.h"

#include "booking/KLSceneTableController.h"
#include "core/api/KLServerConfig.h"
#include "core/util/ScreenOpening.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/KeyValueCoding.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLScreenNames.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLAccountFlow.h"

namespace {

// Setting an unknown key through key-value coding raises an exception, so a screen without the
// property is left as it is.
void matchingScreensSet(UIViewController& screen, const std::string& key, const Value& value) {
    if (platform::hasProperty(screen, key)) screen.setValueForKey(value, key);
}

std::shared_ptr<UIViewController> matchingScreensScene(const std::string& storyboard, const std::string& identifier) {
    // Checked first, because UIKit raises an exception for a missing storyboard instead of
    // returning null. An empty identifier below means the initial screen.
    if (!platform::storyboardExists(storyboard)) return nullptr;
    auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
    if (!board) return nullptr;
    return identifier.empty() ? board->instantiateInitialViewController() : board->instantiateViewControllerWithIdentifier(identifier);
}

}  // namespace

namespace MatchingScreens {

std::shared_ptr<UIViewController> driverRoutePage(const std::string& routeId, const std::optional<ValueDictionary>& fromRide) {
    // Found by name at run time, so this code needs no header of that class. An unknown name or a
    // class that is no view controller gives null.
    Class cls = NSClassFromString("KLDriverRouteInfoController");
    auto page = cls ? std::dynamic_pointer_cast<UIViewController>(cls->create()) : nullptr;
    if (!page) return nullptr;
    page->init();
    matchingScreensSet(*page, "routeId", Value(routeId));
    // Without a ride the property is left untouched, not set to an empty dictionary.
    if (fromRide) matchingScreensSet(*page, "fromRide", Value(*fromRide));
    return page;
}

std::shared_ptr<UIViewController> webPage(const std::string& address) {
    auto web = std::dynamic_pointer_cast<KLWebViewController>(matchingScreensScene(KLWebViewController::kStoryboardName, ""));
    if (!web) return nullptr;
    web->setWebUrl(address);
    return web;
}

// The path must bring its own leading slash: "/a.html" gives the host followed by
// "/static/a.html".
std::string operatorPage(const std::string& path) { return KLServerConfig::WebHost() + "/static" + path; }

std::shared_ptr<UIViewController> bookingPage(long rideType) {
    auto form = KLScreenNames::scene(KLScreenNames::kBookingChooser);
    if (form) matchingScreensSet(*form, "type", Value(static_cast<std::int64_t>(rideType)));
    return form;
}

std::shared_ptr<UIViewController> sceneList(long role) {
    auto list = ScreenOpening::controllerOf<KLSceneTableController>();
    if (list) list->setRole(role);
    return list;
}

std::shared_ptr<UIViewController> addressScreen() { return KLLinks::commuteAddressEditor(nullptr); }

std::shared_ptr<UIViewController> loginScreen() { return matchingScreensScene(KLAccountFlow::kStoryboardName, ""); }

}  // namespace MatchingScreens
