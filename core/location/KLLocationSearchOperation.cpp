/*
 * Runs one map search and turns its answer into locations for a handler. Each factory stores the
 * handler, creates the one search engine it needs, makes the operation its delegate and starts the
 * search. The engine's callback converts the places and passes them to finish, which uses up the
 * handler. The caller has to keep the returned operation until then.
 */
#include "core/location/KLLocationSearchOperation.h"

#include "core/location/KLCityManagner.h"
#include "core/location/KLLocationService.h"
#include "platform/services/map/MapSearchEngine.h"

namespace {

// Fills in what the map reports, plus the map's city id looked up by city name. The service's own
// city id and the timestamp keep their defaults, and the id is 0 when the city is unknown.
KLLocationRef searchLocation(CLLocationCoordinate2D at, const BMKPoiInfo& place) {
    auto location = KLLocation::initWithCoordinate(at);
    location->setShort_address(place.name);
    location->setAddress(place.address);
    location->setCity(place.city);
    location->setBaiduCityId(KLCityManagner::sharedManager()->findBaiduCityIdByCity(place.city));
    return location;
}

}  // namespace

std::shared_ptr<KLLocationSearchOperation> KLLocationSearchOperation::initWithCoordinate(CLLocationCoordinate2D coordinate,
                                                                                       Handler handler) {
    auto op = alloc<KLLocationSearchOperation>();
    // Stored before the search starts, because a callback that finds no handler drops its result.
    op->handler_ = std::move(handler);
    op->geocoder_ = alloc<BMKGeoCodeSearch>();
    op->geocoder_->setDelegate(op);
    auto option = alloc<BMKReverseGeoCodeOption>();
    option->reverseGeoPoint = coordinate;
    op->geocoder_->reverseGeoCode(option);
    return op;
}

std::shared_ptr<KLLocationSearchOperation> KLLocationSearchOperation::initWithAddress(const std::string& keyword,
                                                                                    Handler handler) {
    auto op = alloc<KLLocationSearchOperation>();
    op->handler_ = std::move(handler);
    auto current = KLLocationService::defaultService()->currentLocation();
    // Without a current location, or with one whose city is still empty, the search covers the
    // whole country.
    const std::string city = current && !current->city().empty() ? current->city() : platform::map::kMapWholeCountry;
    op->searchInCity(city, keyword);
    return op;
}

std::shared_ptr<KLLocationSearchOperation> KLLocationSearchOperation::initWithCityAndAddress(const std::string& city,
                                                                                           const std::string& keyword,
                                                                                           Handler handler) {
    auto op = alloc<KLLocationSearchOperation>();
    op->handler_ = std::move(handler);
    op->searchInCity(city, keyword);
    return op;
}

void KLLocationSearchOperation::searchInCity(const std::string& city, const std::string& keyword) {
    // Held as a member so that the engine lives as long as the operation. Delegate and option are
    // set before the search call that uses them.
    poiSearch_ = alloc<BMKPoiSearch>();
    poiSearch_->setDelegate(self<KLLocationSearchOperation>());
    auto option = alloc<BMKCitySearchOption>();
    option->keyword = keyword;
    option->city = city;
    poiSearch_->poiSearchInCity(option);
}

KLLocationSearchOperation::~KLLocationSearchOperation() {
    // Released early: the searches keep no delegate, so nothing reports.
    if (geocoder_) geocoder_->setDelegate(nullptr);
    // An operation creates only one of the two engines, so the other pointer is null here.
    if (poiSearch_) poiSearch_->setDelegate(nullptr);
}

void KLLocationSearchOperation::finish(const std::vector<KLLocationRef>& locations) {
    // The handler is moved to a local first, so it runs at most once and may itself release the
    // operation: no member is touched after the call. The explicit nullptr is needed because a
    // moved-from std::function isn't guaranteed to be empty.
    auto handler = std::move(handler_);
    handler_ = nullptr;
    if (handler) handler(locations);
}

// The error code isn't looked at: a null result or one without places ends in an empty list, and
// the handler is still called.
void KLLocationSearchOperation::onGetReverseGeoCodeResult(const std::shared_ptr<BMKGeoCodeSearch>&,
                                                          const std::shared_ptr<BMKReverseGeoCodeResult>& result,
                                                          BMKSearchErrorCode) {
    if (!handler_) return;
    std::vector<KLLocationRef> out;
    if (result) {
        // Counts by index because the first place is treated differently. With three places,
        // number 0 gets the result's location and numbers 1 and 2 their own pt.
        for (std::size_t i = 0; i < result->poiList.size(); ++i) {
            const auto& place = *result->poiList[i];
            // The first stands at the geocoded point itself, the others where they are.
            out.push_back(searchLocation(i == 0 ? result->location : place.pt, place));
        }
    }
    finish(out);
}

// Works like the geocode callback, except that every place, the first included, stands at its own
// position.
void KLLocationSearchOperation::onGetPoiResult(const std::shared_ptr<BMKPoiSearch>&, const std::shared_ptr<BMKPoiResult>& result,
                                               BMKSearchErrorCode) {
    if (!handler_) return;
    std::vector<KLLocationRef> out;
    if (result)
        for (const auto& place : result->poiInfoList) out.push_back(searchLocation(place->pt, *place));
    finish(out);
}
