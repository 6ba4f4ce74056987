// Script steps of the map pages. `hook city.picker` opens the intercity city picker as the
// address search does, pushed onto the navigation stack on show, so a scripted run reaches the
// city list the app holds (no screen of the launched app leads there on its own yet) and "返回"
// takes it back off. `hook locate.pin PLACE` reads the place under the tip of the location
// picker's pin and fails unless it is the named place of the map's world (within 5 m).

#include <cstdio>

#include "map/KLInterCityAdressController.h"
#include "map/KLLocateSearchController.h"
#include "map/KLMapObject.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/services/map/MapGeometry.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/view/UIWindow.h"

namespace {

platform::DriverCommandResult mapAppStepsOpenCityPicker(const std::vector<std::string>&) {
    auto window = UIWindow::keyWindow();
    auto shown = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
    // The navigation stack on show: the root's, or that of the screen presented over it.
    std::shared_ptr<UINavigationController> stack = std::dynamic_pointer_cast<UINavigationController>(shown);
    while (shown) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(shown)) stack = nav;
        shown = shown->presentedViewController();
    }
    if (!stack) return platform::DriverCommandResult::failed("no navigation stack to open the city picker on");
    auto picker = alloc<KLInterCityAdressController>();
    picker->init();
    stack->pushViewController(picker, false);
    return platform::DriverCommandResult::done();
}

// The location picker on top of the navigation stack on show, or nullptr.
std::shared_ptr<KLLocateSearchController> mapAppStepsShownPicker() {
    auto window = UIWindow::keyWindow();
    auto shown = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
    while (shown && shown->presentedViewController()) shown = shown->presentedViewController();
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(shown)) shown = nav->topViewController();
    return std::dynamic_pointer_cast<KLLocateSearchController>(shown);
}

platform::DriverCommandResult mapAppStepsPin(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("locate.pin expects a place name");
    auto picker = mapAppStepsShownPicker();
    auto map = KLMapObject::shareInstance()->existingMapView();
    if (!picker || !map || !picker->pin()) return platform::DriverCommandResult::failed("no location picker with its map on show");
    const auto place = platform::map::placePosition(args[0]);
    if (!place) return platform::DriverCommandResult::failed("no place named \"" + args[0] + "\" on the map");
    // The pin's point is the middle of its bottom edge.
    const CGRect pin = picker->pin()->frame();
    const CGPoint tip = picker->pin()->superview()->convertPointToView(CGPointMake(CGRectGetMidX(pin), CGRectGetMaxY(pin)), map);
    const CLLocationCoordinate2D under = map->convertPointToCoordinateFromView(tip, map);
    const double metres = platform::map::groundDistance({under.latitude, under.longitude}, *place);
    char text[160];
    std::snprintf(text, sizeof text, "pin at %.6f,%.6f, %.1f m from %s", under.latitude, under.longitude, metres, args[0].c_str());
    if (metres > 5) return platform::DriverCommandResult::failed(text);
    return platform::DriverCommandResult::done(text);
}

[[maybe_unused]] const bool mapAppStepsHooked = platform::registerBootHook("MapAppSteps", 0, [] {
    platform::registerDriverCommand("city.picker", "city.picker", mapAppStepsOpenCityPicker);
    platform::registerDriverCommand("locate.pin", "locate.pin PLACE", mapAppStepsPin);
});

}  // namespace
