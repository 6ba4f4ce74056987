// A script step of the map pages: `hook city.picker` opens the intercity city picker over the
// screen shown, so a scripted run reaches the city list the app holds (no screen of the launched
// app leads there on its own yet).

#include "map/KLInterCityAdressController.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/view/UIWindow.h"

namespace {

platform::DriverCommandResult mapAppStepsOpenCityPicker(const std::vector<std::string>&) {
    auto window = UIWindow::keyWindow();
    auto shown = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
    if (!shown) return platform::DriverCommandResult::failed("no screen to open the city picker over");
    while (auto above = shown->presentedViewController()) shown = above;
    auto picker = alloc<KLInterCityAdressController>();
    picker->init();
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(picker);
    shown->presentViewController(nav, false, nullptr);
    return platform::DriverCommandResult::done();
}

[[maybe_unused]] const bool mapAppStepsHooked = platform::registerBootHook("MapAppSteps", 0, [] {
    platform::registerDriverCommand("city.picker", "city.picker", mapAppStepsOpenCityPicker);
});

}  // namespace
