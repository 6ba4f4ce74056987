#pragma once
// Coordinate systems of the map: WGS-84 (what the device's receiver gives), GCJ-02 (China's
// national map datum) and BD-09 (the map's own). WGS-84 -> GCJ-02 uses the Krasovsky 1940
// ellipsoid (a = 6378245.0, ee = 0.00669342162296594323) and the usual transform polynomials,
// and is the identity outside the mainland box (longitude 72.004...137.8347, latitude
// 0.8293...55.8271); GCJ-02 -> BD-09 the usual offset with x_pi = pi * 3000 / 180. The inverse
// from BD-09 is found by iteration to within 1e-9 degrees.
//
// The SDK's own form: BMKConvertBaiduCoorFrom gives an encoded dictionary ("x" and "y", the
// longitude and latitude as Base64 texts) that BMKCoorDictionaryDecode turns into BD-09.

#include "platform/foundation/values/Value.h"
#include "platform/services/location/CLLocation.h"

enum BMK_COORD_TYPE {
    BMK_COORDTYPE_GPS = 0,     // WGS-84
    BMK_COORDTYPE_COMMON = 1,  // GCJ-02
    BMK_COORDTYPE_BD09LL = 2,  // already the map's
};

ValueDictionary BMKConvertBaiduCoorFrom(CLLocationCoordinate2D coordinate, BMK_COORD_TYPE type);
// An invalid dictionary gives (0, 0).
CLLocationCoordinate2D BMKCoorDictionaryDecode(const ValueDictionary& dictionary);

namespace platform::map {

bool outOfChina(CLLocationCoordinate2D c);
CLLocationCoordinate2D wgs84ToGcj02(CLLocationCoordinate2D c);
CLLocationCoordinate2D gcj02ToBd09(CLLocationCoordinate2D c);
CLLocationCoordinate2D wgs84ToBd09(CLLocationCoordinate2D c);
// The WGS-84 point whose conversion is the given BD-09 one.
CLLocationCoordinate2D bd09ToWgs84(CLLocationCoordinate2D c);

}  // namespace platform::map
