#pragma once
// One search of the map service that ends in a list of locations: the places at a coordinate
// (reverse geocode; the first element stands at the coordinate itself, named after the nearest
// place, the others are the places around at their own positions), or places by keyword in the
// current city ("全国" without one) or in a given city. The search starts when the operation is
// made; the handler runs once on the main thread with the list (empty for a failed or empty
// search). Releasing the operation before its answer means it never reports.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/location/KLLocation.h"
#include "platform/services/map/BMKSearch.h"

class KLLocationSearchOperation : public NSObject, public BMKGeoCodeSearchDelegate, public BMKPoiSearchDelegate {
public:
    using Handler = std::function<void(const std::vector<KLLocationRef>& locations)>;

    static std::shared_ptr<KLLocationSearchOperation> initWithCoordinate(CLLocationCoordinate2D coordinate, Handler handler);
    static std::shared_ptr<KLLocationSearchOperation> initWithAddress(const std::string& keyword, Handler handler);
    static std::shared_ptr<KLLocationSearchOperation> initWithCityAndAddress(const std::string& city,
                                                                            const std::string& keyword, Handler handler);

    void onGetReverseGeoCodeResult(const std::shared_ptr<BMKGeoCodeSearch>& searcher,
                                   const std::shared_ptr<BMKReverseGeoCodeResult>& result,
                                   BMKSearchErrorCode error) override;
    void onGetPoiResult(const std::shared_ptr<BMKPoiSearch>& searcher, const std::shared_ptr<BMKPoiResult>& result,
                        BMKSearchErrorCode error) override;

    ~KLLocationSearchOperation() override;

private:
    void searchInCity(const std::string& city, const std::string& keyword);
    void finish(const std::vector<KLLocationRef>& locations);

    Handler handler_;
    std::shared_ptr<BMKGeoCodeSearch> geocoder_;
    std::shared_ptr<BMKPoiSearch> poiSearch_;
};
using KLLocationSearchOperationRef = std::shared_ptr<KLLocationSearchOperation>;
