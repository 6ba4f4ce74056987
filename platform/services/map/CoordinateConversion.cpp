/*
 * Moves coordinates between the three systems and packs them into the SDK's dictionary form. The
 * forward way is a chain: wgs84ToBd09 feeds the result of wgs84ToGcj02 into gcj02ToBd09, and
 * bd09ToWgs84 has no formula of its own but runs that chain repeatedly. The functions keep no
 * state, so calls may come in any order.
 */
#include "platform/services/map/CoordinateConversion.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/foundation/text/Base64.h"

namespace platform::map {
namespace {

constexpr double kKrasovskyA = 6378245.0;
constexpr double kKrasovskyEE = 0.00669342162296594323;
constexpr double kBdXPi = M_PI * 3000.0 / 180.0;

// x and y are degrees east of 105 and north of 35, and the result is a northward shift in metres.
// At that centre every sine is zero and the shift is -100. The root takes fabs(x) because x is
// negative west of 105.
double conversionTransformLat(double x, double y) {
    double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    r += (20.0 * std::sin(6.0 * x * M_PI) + 20.0 * std::sin(2.0 * x * M_PI)) * 2.0 / 3.0;
    r += (20.0 * std::sin(y * M_PI) + 40.0 * std::sin(y / 3.0 * M_PI)) * 2.0 / 3.0;
    r += (160.0 * std::sin(y / 12.0 * M_PI) + 320.0 * std::sin(y * M_PI / 30.0)) * 2.0 / 3.0;
    return r;
}

double conversionTransformLon(double x, double y) {
    double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    r += (20.0 * std::sin(6.0 * x * M_PI) + 20.0 * std::sin(2.0 * x * M_PI)) * 2.0 / 3.0;
    r += (20.0 * std::sin(x * M_PI) + 40.0 * std::sin(x / 3.0 * M_PI)) * 2.0 / 3.0;
    r += (150.0 * std::sin(x / 12.0 * M_PI) + 300.0 * std::sin(x / 30.0 * M_PI)) * 2.0 / 3.0;
    return r;
}

}  // namespace

bool outOfChina(CLLocationCoordinate2D c) {
    return c.longitude < 72.004 || c.longitude > 137.8347 || c.latitude < 0.8293 || c.latitude > 55.8271;
}

CLLocationCoordinate2D wgs84ToGcj02(CLLocationCoordinate2D c) {
    if (outOfChina(c)) return c;
    double dLat = conversionTransformLat(c.longitude - 105.0, c.latitude - 35.0);
    double dLon = conversionTransformLon(c.longitude - 105.0, c.latitude - 35.0);
    const double radLat = c.latitude / 180.0 * M_PI;
    double magic = std::sin(radLat);
    magic = 1 - kKrasovskyEE * magic * magic;
    const double sqrtMagic = std::sqrt(magic);
    // The shifts arrive in metres and leave in degrees: each is divided by the ellipsoid's radius
    // of curvature at this latitude, along the meridian here and along the parallel, hence
    // cos(radLat), on the next line.
    dLat = (dLat * 180.0) / ((kKrasovskyA * (1 - kKrasovskyEE)) / (magic * sqrtMagic) * M_PI);
    dLon = (dLon * 180.0) / (kKrasovskyA / sqrtMagic * std::cos(radLat) * M_PI);
    return {c.latitude + dLat, c.longitude + dLon};
}

CLLocationCoordinate2D gcj02ToBd09(CLLocationCoordinate2D c) {
    const double x = c.longitude, y = c.latitude;
    // Works in polar form: the radius and the angle each get a small ripple, then fixed offsets
    // are added. The sine part is the latitude, which comes first in the result.
    const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * kBdXPi);
    const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * kBdXPi);
    return {z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065};
}

CLLocationCoordinate2D wgs84ToBd09(CLLocationCoordinate2D c) { return gcj02ToBd09(wgs84ToGcj02(c)); }

CLLocationCoordinate2D bd09ToWgs84(CLLocationCoordinate2D c) {
    CLLocationCoordinate2D guess = c;
    for (int i = 0; i < 50; ++i) {
        const auto there = wgs84ToBd09(guess);
        const double dLat = there.latitude - c.latitude, dLon = there.longitude - c.longitude;
        // The shift varies slowly with position, so the error of the result is nearly the error of
        // the guess and can be subtracted directly. The correction precedes the test, so the last
        // one counts too, and the cap of 50 ends the loop even if it does not settle.
        guess.latitude -= dLat;
        guess.longitude -= dLon;
        if (std::fabs(dLat) < 1e-10 && std::fabs(dLon) < 1e-10) break;
    }
    return guess;
}

}  // namespace platform::map

ValueDictionary BMKConvertBaiduCoorFrom(CLLocationCoordinate2D coordinate, BMK_COORD_TYPE type) {
    CLLocationCoordinate2D bd = coordinate;
    if (type == BMK_COORDTYPE_GPS) bd = platform::map::wgs84ToBd09(coordinate);
    else if (type == BMK_COORDTYPE_COMMON) bd = platform::map::gcj02ToBd09(coordinate);
    auto text = [](double v) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 12);
        return std::string(buf, r.ptr);
    };
    ValueDictionary out;
    out.set("x", platform::base64Encode(text(bd.longitude)));
    out.set("y", platform::base64Encode(text(bd.latitude)));
    return out;
}

CLLocationCoordinate2D BMKCoorDictionaryDecode(const ValueDictionary& dictionary) {
    auto read = [&](const char* key) -> std::optional<double> {
        const Value* v = dictionary.find(key);
        if (!v) return std::nullopt;
        auto text = v->stringValue();
        if (!text) return std::nullopt;
        auto bytes = platform::base64Decode(*text);
        if (!bytes) return std::nullopt;
        const char* begin = reinterpret_cast<const char*>(bytes->bytes());
        const char* end = begin + bytes->length();
        double value = 0;
        auto r = std::from_chars(begin, end, value);
        // The number must fill the whole text, so "116.4x" is refused, and so are "inf" and "nan",
        // which from_chars accepts.
        if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return std::nullopt;
        return value;
    };
    auto lon = read("x"), lat = read("y");
    if (!lon || !lat) return {0, 0};
    return {*lat, *lon};
}
