#pragma once
// Screens of other subsystems (and of later work in this one) that the matching lists open,
// made by their registered names so that no header of theirs is needed here: the driver's
// route page ("KLDriverRouteInfoController", keys "routeId" and "fromRide"), the in-app web
// page (storyboard "WebView"), the booking form (storyboard "NewBookPassenger", scene
// "KLProxyChooseController", key "type") and the operator's pages under the web host.
// Each gives nullptr when its screen is not registered.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"

class UIViewController;

namespace MatchingScreens {

std::shared_ptr<UIViewController> driverRoutePage(const std::string& routeId, const std::optional<ValueDictionary>& fromRide);
std::shared_ptr<UIViewController> webPage(const std::string& address);
// The web host, "/static" and the page path ("/h5/zhuanche/...").
std::string operatorPage(const std::string& path);
std::shared_ptr<UIViewController> bookingPage(long rideType);
// The commute address editor (through its link) and the login screen (the account flow's first).
std::shared_ptr<UIViewController> addressScreen();
std::shared_ptr<UIViewController> loginScreen();
// The tourism scene list ("KLSceneTableController", key "role").
std::shared_ptr<UIViewController> sceneList(long role);

}  // namespace MatchingScreens
