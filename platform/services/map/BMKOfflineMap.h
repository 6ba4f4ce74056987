#pragma once
// The offline map's city index: the cities of the map (the bundle's map/cities.json) by the
// map's spelling of their names and their map ids.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"

class BMKOLSearchRecord : public NSObject {
public:
    std::string cityName;  // "北京市"
    int cityID = 0;
    int cityType = 2;  // a city
};
using BMKOLSearchRecordRef = std::shared_ptr<BMKOLSearchRecord>;

class BMKOfflineMap : public NSObject {
public:
    // The cities whose name holds the text, those named exactly so first, then in the index's
    // order; empty for an empty text.
    std::vector<BMKOLSearchRecordRef> searchCity(const std::string& name);
};
