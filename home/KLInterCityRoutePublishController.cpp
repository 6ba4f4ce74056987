/*
 * Turns the general route publishing form into the one for intercity routes, mostly by running the
 * base class's step first and then changing its result. A destination makes a round trip through
 * the user defaults: once a route is published, the end held by the address view is written under
 * a key built from the user's cid, and the next form reads it back while its view loads. Writer
 * and reader share that key and the field names inside the dictionary, so both have to change
 * together. With no cid neither side touches the defaults.
 */
#include "home/KLInterCityRoutePublishController.h"

#include "booking/KLAddressView.h"
#include "core/location/KLCityManagner.h"
#include "core/location/KLLocation.h"
#include "core/session/KLAuth.h"
#include "map/KLDetailAdressController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLInterCityRoutePublishController) {}

namespace {

// The constant exists so that its initialiser runs during static initialisation and registers the
// scene; nothing reads the value, hence the attribute.
[[maybe_unused]] const bool kInterCityRoutePublishSceneRegistered = [] {
    platform::registerStoryboard(kKLBookDriverHomeScenes).scene("KLInterCityRoutePublishController", [] {
        return alloc<KLInterCityRoutePublishController>();
    });
    return true;
}();

// A cid of "42" gives "lastIntercityPublishEnd_42", so users sharing a device keep separate ends.
std::optional<std::string> lastIntercityEndKey() {
    auto cid = KLAuth::userCid();
    if (!cid) return std::nullopt;
    return "lastIntercityPublishEnd_" + *cid;
}

// Text is taken as it is, another kind of value through its string form, and a value with neither
// becomes an empty string. That covers the fields the writer leaves out.
std::string intercityEndText(const ValueDictionary& stored, const char* key) {
    const Value& value = stored[key];
    return value.string() ? *value.string() : value.stringValue().value_or("");
}

}  // namespace

// The type is set after the base initialiser so that nothing the base assigns can replace it;
// publishEvent() depends on it.
void KLInterCityRoutePublishController::initFromStoryboard() {
    KLRoutePublishController::initFromStoryboard();
    type_ = 7;
}

std::shared_ptr<KLLocation> KLInterCityRoutePublishController::lastIntercityPublishEnd() {
    auto key = lastIntercityEndKey();
    if (!key) return nullptr;
    // This copy has to outlive the pointer taken from it on the next line, so it can't be folded
    // into one expression.
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(*key);
    const ValueDictionary* end = stored.dictionary();
    if (!end) return nullptr;
    auto place = KLLocation::initWithCoordinate(
        {(*end)["lastIntercityPublishEndLatitude"].doubleValue(), (*end)["lastIntercityPublishEndLongtitude"].doubleValue()});
    place->setShort_address(intercityEndText(*end, "lastIntercityPublishEndShortAddress"));
    place->setAddress(intercityEndText(*end, "lastIntercityPublishEndAddress"));
    const std::string city = intercityEndText(*end, "lastIntercityPublishEndCity");
    place->setCity(city);
    auto cities = KLCityManagner::sharedManager();
    // The city id and the Kelo name are not stored but looked up again from the city's name, so
    // they follow the current city tables.
    place->setBaiduCityId(cities->findBaiduCityIdByCity(city));
    place->setKeloCityName(cities->findKeloCityNameByBaiduCity(city));
    return place;
}

void KLInterCityRoutePublishController::storeLastIntercityPublishEnd(const KLLocation& end) {
    auto key = lastIntercityEndKey();
    if (!key) return;
    ValueDictionary stored;
    // Empty texts are left out rather than stored, and the whole dictionary replaces the previous
    // one, so no field of an older end survives.
    if (!end.short_address().empty()) stored.set("lastIntercityPublishEndShortAddress", end.short_address());
    if (!end.address().empty()) stored.set("lastIntercityPublishEndAddress", end.address());
    stored.set("lastIntercityPublishEndLatitude", end.coordinate().latitude);
    stored.set("lastIntercityPublishEndLongtitude", end.coordinate().longitude);
    if (!end.city().empty()) stored.set("lastIntercityPublishEndCity", end.city());
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(stored), *key);
    defaults->synchronize();
}

void KLInterCityRoutePublishController::viewDidLoad() {
    KLRoutePublishController::viewDidLoad();
    // The address view belongs to this controller and keeps the block; a strong capture would keep
    // both alive in a cycle.
    std::weak_ptr<KLInterCityRoutePublishController> weak = weakSelf<KLInterCityRoutePublishController>();
    // Both places come from the address search in a city instead of the place picker.
    addressView_->setBlockAddressTouched([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto search = std::dynamic_pointer_cast<KLDetailAdressController>(
            UIStoryboard::storyboardWithName(kInterCityAdressStoryboard, nullptr)->instantiateInitialViewController());
        if (!search) return;
        // The search reports to the address view directly, so a picked place doesn't pass through
        // this controller.
        search->setDelegate(self->addressView_);
        if (auto navigation = self->navigationController()) navigation->pushViewController(search, true);
    });
    addressView_->setNeedShowCity(true);
    if (auto end = lastIntercityPublishEnd()) addressView_->setEndLocation(end);
}

ValueDictionary KLInterCityRoutePublishController::adParams() const {
    ValueDictionary params = KLRoutePublishController::adParams();
    params.set("ad_type", "driver_intercity_search");
    return params;
}

std::string KLInterCityRoutePublishController::publishEvent() const {
    return type_ == 7 ? "d_release_route_nearbytravel" : "";
}

void KLInterCityRoutePublishController::routePublished() {
    // The end as the pair holds it now: offered again by the next intercity form.
    if (auto end = addressView_->endLocation()) storeLastIntercityPublishEnd(*end);
}
