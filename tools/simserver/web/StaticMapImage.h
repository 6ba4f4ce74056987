#pragma once
// The map service's static picture, as the simulator's web host draws it: "/staticimage"
// (width, height, center "lng,lat", zoom, markers "lng,lat") gives a PNG of the map data of
// resources/map/world.sqlite around the centre (land, water, parks, blocks, roads by class), a
// red pin on each marker point, and "/static/app/images/marker.png" the pin alone. Bad
// parameters answer 400 with the key named.

#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

struct StaticMapRequest {
    int width = 421;
    int height = 240;
    double centerLng = 0;
    double centerLat = 0;
    int zoom = 15;
    std::vector<std::pair<double, double>> markers;  // lng, lat
};

// The request of a query's parameters, or the refusal naming the bad key.
struct StaticMapParse {
    std::optional<StaticMapRequest> request;
    std::string error;
};
StaticMapParse parseStaticMapQuery(const std::string& width, const std::string& height, const std::string& center,
                                   const std::string& zoom, const std::string& markers);

// The PNG bytes; an unreadable world file draws land only.
std::string drawStaticMap(const std::string& worldFile, const StaticMapRequest& request);
std::string drawMarkerPng();

void serveStaticMap(ServerContext& context, httplib::Server& server);

}  // namespace simserver
