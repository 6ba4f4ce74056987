// The shared map object, which the app makes at launch.

#include "map/KLMapObject.h"
#include "platform/foundation/base/Hooks.h"
#include "shell/links/KLLinks.h"

namespace {

[[maybe_unused]] const bool kMapLinksInstalled = platform::registerBootHook("MapLinks", 0, [] {
    KLLinks::table().prepareMap.install([] { KLMapObject::shareInstance(); });
});

}  // namespace
