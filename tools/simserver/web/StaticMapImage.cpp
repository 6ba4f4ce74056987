/*
 * Draws static map pictures as PNG and serves them over HTTP, together with a single marker
 * picture. A request's texts are parsed into a checked StaticMapRequest or an error message.
 * Drawing then fills the background, lets the painter add shapes from the SQLite world file, and
 * puts the pins on top. The painter and the pins share one projection from degrees to view pixels,
 * which keeps them aligned.
 */
#include "tools/simserver/web/StaticMapImage.h"

#include <cairo.h>
#include <httplib.h>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

// Limits both sides of a requested picture. At four bytes a pixel the largest surface takes 1024 ×
// 1024 × 4 bytes, or 4 MiB.
constexpr int kStaticMapMaxSide = 1024;
// Width of the whole world in pixels at zoom 0. It doubles with each zoom level, so zoom 3 gives
// 2048.
constexpr double kStaticTile = 256;

struct MapPixel {
    double x = 0, y = 0;
};

// Web Mercator at the zoom, in pixels of the whole world.
MapPixel worldPixel(double lng, double lat, int zoom) {
    // At zoom 3 the point (0, 0) lands on (1024, 1024), the middle of a 2048 pixel world. y grows
    // southwards, as in the picture. The clamp keeps the logarithm finite, since at a pole 1 -
    // sinLat would be 0.
    const double scale = kStaticTile * std::pow(2.0, zoom);
    const double sinLat = std::sin(std::clamp(lat, -85.0, 85.0) * std::numbers::pi / 180);
    return {(lng + 180) / 360 * scale, (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * std::numbers::pi)) * scale};
}

// Takes 0xRRGGBB and scales each byte to cairo's range of 0 to 1.
void setColor(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The whole text must be the number: from_chars skips no leading spaces, and the ptr test refuses
// anything left over. It does read "inf" and "nan", which isfinite turns away.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// A value too large for int is reported through ec, so it is refused and does not wrap.
bool parseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// "lng,lat" within the world's range.
bool parsePoint(const std::string& text, std::pair<double, double>& out) {
    // Splits at the first comma. In "1,2,3" the rest "2,3" is then no number, so extra parts are
    // refused.
    const auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    double lng = 0, lat = 0;
    if (!parseNumber(text.substr(0, comma), lng) || !parseNumber(text.substr(comma + 1), lat)) return false;
    if (lng < -180 || lng > 180 || lat < -85 || lat > 85) return false;
    out = {lng, lat};
    return true;
}

// A red pin whose tip is at (x, y).
void drawPin(cairo_t* cr, double x, double y) {
    // Drops any path left on the context, which would otherwise be filled as part of the pin.
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_curve_to(cr, x - 4, y - 10, x - 11, y - 14, x - 11, y - 23);
    // The head has radius 11 and its centre 23 above the tip. With y pointing down, the angles
    // from pi to 2 pi run over the top, from the end of the left curve to the start of the right
    // one.
    cairo_arc(cr, x, y - 23, 11, std::numbers::pi, 2 * std::numbers::pi);
    cairo_curve_to(cr, x + 11, y - 14, x + 4, y - 10, x, y);
    cairo_close_path(cr);
    setColor(cr, 0xE8453C);
    // Keeps the path so that the darker outline can be stroked along the same shape.
    cairo_fill_preserve(cr);
    setColor(cr, 0xA82A22);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_arc(cr, x, y - 23, 4.5, 0, 2 * std::numbers::pi);
    setColor(cr, 0xFFFFFF);
    cairo_fill(cr);
}

// Cairo may deliver the PNG in several pieces, so each one is appended to the string behind
// closure.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string pngOf(cairo_surface_t* surface) {
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendPng, &bytes);
    return bytes;
}

// The map data of the view, drawn in the order land, water, parks, blocks, roads.
class StaticMapPainter {
public:
    // Keeps a reference to the request, which must outlive the painter. The origin is the world
    // pixel of the view's top left corner: with the centre at x = 1024 and a width of 400 it is
    // 824, so the centre falls on 200 in the view.
    StaticMapPainter(cairo_t* cr, const StaticMapRequest& request) : cr_(cr), request_(request) {
        const MapPixel centre = worldPixel(request.centerLng, request.centerLat, request.zoom);
        originX_ = centre.x - request.width / 2.0;
        originY_ = centre.y - request.height / 2.0;
    }

    MapPixel toView(double lng, double lat) const {
        const MapPixel p = worldPixel(lng, lat, request_.zoom);
        return {p.x - originX_, p.y - originY_};
    }

    // Draws nothing when the file cannot be opened, which leaves the background and the pins. The
    // bounds must be computed before citiesInView and roads, because their queries are built from
    // them.
    void paint(const std::string& worldFile) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(worldFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it has to be closed
            // all the same.
            sqlite3_close(db);
            return;
        }
        db_ = db;
        computeBounds();
        const std::string cities = citiesInView();
        // With no city in view the roads are skipped too, although their query does not filter by
        // city.
        if (!cities.empty()) {
            polygons("SELECT polygon FROM water WHERE city_id IN (" + cities + ")", 0xA9CFEA);
            polygons("SELECT polygon FROM parks WHERE city_id IN (" + cities + ")", 0xC6E5AE);
            polygons("SELECT polygon FROM blocks WHERE city_id IN (" + cities + ")", 0xE5E0D6);
            roads();
        }
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    // width16 is the line width in pixels at zoom 16, and roads() scales it for other zooms. The
    // casing is the darker edge seen beside the fill.
    struct RoadLook {
        double width16;
        std::uint32_t casing;
        std::uint32_t fill;
    };

    // The view's bounds in micro-degrees, with a margin for wide roads.
    void computeBounds() {
        const double scale = kStaticTile * std::pow(2.0, request_.zoom);
        const double margin = 20;
        // These two undo worldPixel, turning a view pixel back into degrees.
        auto lngOf = [&](double x) { return (x + originX_) / scale * 360 - 180; };
        auto latOf = [&](double y) {
            const double n = std::numbers::pi * (1 - 2 * (y + originY_) / scale);
            return std::atan(std::sinh(n)) * 180 / std::numbers::pi;
        };
        // Rounding goes outwards on all four sides, so no part of the view is cut off. The top of
        // the picture is the north, so the highest latitude comes from the smallest y.
        minLon_ = static_cast<std::int64_t>(std::floor(lngOf(-margin) * 1e6));
        maxLon_ = static_cast<std::int64_t>(std::ceil(lngOf(request_.width + margin) * 1e6));
        maxLat_ = static_cast<std::int64_t>(std::ceil(latOf(-margin) * 1e6));
        minLat_ = static_cast<std::int64_t>(std::floor(latOf(request_.height + margin) * 1e6));
    }

    // Appends an overlap test between a row's box and the view, true as soon as the two touch. The
    // prefix has to end in WHERE or AND for the result to be valid SQL.
    std::string bounded(const char* prefix) const {
        return std::string(prefix) + " max_lat >= " + std::to_string(minLat_) + " AND min_lat <= " + std::to_string(maxLat_) +
               " AND max_lon >= " + std::to_string(minLon_) + " AND min_lon <= " + std::to_string(maxLon_);
    }

    // Gives the ids as "12,31" for the IN lists in paint. They are read as integers, so the joined
    // text holds nothing but digits, signs and commas.
    std::string citiesInView() {
        std::string ids;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, bounded("SELECT id FROM cities WHERE").c_str(), -1, &st, nullptr) != SQLITE_OK) return ids;
        while (sqlite3_step(st) == SQLITE_ROW) ids += (ids.empty() ? "" : ",") + std::to_string(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return ids;
    }

    // Little-endian (lat, lon) int32 pairs into a path; false when the shape lies outside.
    bool tracePoints(const void* blob, int bytes) {
        const auto* data = static_cast<const unsigned char*>(blob);
        // Each point takes 8 bytes, and a shorter rest at the end is ignored. A null blob has
        // length 0 and is turned away by the next test.
        const int count = bytes / 8;
        if (count < 2) return false;
        auto read = [&](int at) {
            std::uint32_t v = 0;
            // Goes from the highest byte to the lowest, which gives the same result on any host:
            // bytes 01 02 00 00 become 0x0201, or 513. The cast afterwards brings back negative
            // values.
            for (int b = 3; b >= 0; --b) v = (v << 8) | data[at + b];
            return static_cast<std::int32_t>(v);
        };
        std::int64_t loLat = INT64_MAX, hiLat = INT64_MIN, loLon = INT64_MAX, hiLon = INT64_MIN;
        for (int i = 0; i < count; ++i) {
            const std::int64_t lat = read(i * 8), lon = read(i * 8 + 4);
            loLat = std::min(loLat, lat), hiLat = std::max(hiLat, lat), loLon = std::min(loLon, lon), hiLon = std::max(hiLon, lon);
        }
        // Compares boxes and not outlines, so a shape may pass and still draw nothing visible;
        // cairo clips it.
        if (hiLat < minLat_ || loLat > maxLat_ || hiLon < minLon_ || loLon > maxLon_) return false;
        cairo_new_path(cr_);
        for (int i = 0; i < count; ++i) {
            // The blob stores latitude first, while toView takes longitude first, hence the
            // swapped offsets.
            const MapPixel p = toView(read(i * 8 + 4) / 1e6, read(i * 8) / 1e6);
            if (i == 0) cairo_move_to(cr_, p.x, p.y);
            else cairo_line_to(cr_, p.x, p.y);
        }
        return true;
    }

    void polygons(const std::string& sql, std::uint32_t color) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
        // One colour serves the whole query, so it is set once before the loop. Shapes outside the
        // view are dropped by tracePoints, as the query filters by city alone.
        setColor(cr_, color);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (!tracePoints(sqlite3_column_blob(st, 0), sqlite3_column_bytes(st, 0))) continue;
            cairo_close_path(cr_);
            cairo_fill(cr_);
        }
        sqlite3_finalize(st);
    }

    // Casings first, then fills, minor roads under major ones.
    void roads() {
        // Indexed by the road class, so the order of the rows must follow classes 0 to 4.
        static const RoadLook kLooks[] = {{10.0, 0xD08A2E, 0xFFC75A}, {10.0, 0xCFA24A, 0xFFE08A}, {8.5, 0xD9BD6A, 0xFFF4B8},
                                          {6.5, 0xCDC6BA, 0xFFFFFF}, {4.5, 0xD6D0C6, 0xFFFFFF}};
        // 1 at zoom 16 and halved with each level below. At zoom 14 a 10 pixel road becomes 2.5,
        // and at zoom 13 the 4.5 of class 4 comes to 0.5625, which the minimum raises to 1.
        const double zoomScale = std::pow(2.0, request_.zoom - 16);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        // All casings are drawn before the first fill. Drawing each road complete would lay the
        // casing of a later road across the fill of an earlier one at every crossing.
        for (int pass = 0; pass < 2; ++pass) {
            for (int cls = 4; cls >= 0; --cls) {
                sqlite3_stmt* st = nullptr;
                const std::string sql = bounded(("SELECT points FROM roads WHERE class = " + std::to_string(cls) + " AND").c_str());
                if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
                const RoadLook& look = kLooks[cls];
                const double width = std::max(1.0, look.width16 * zoomScale);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    if (!tracePoints(sqlite3_column_blob(st, 0), sqlite3_column_bytes(st, 0))) continue;
                    setColor(cr_, pass == 0 ? look.casing : look.fill);
                    // Two pixels more leave one pixel of casing visible on each side of the fill.
                    cairo_set_line_width(cr_, pass == 0 ? width + 2 : width);
                    cairo_stroke(cr_);
                }
                sqlite3_finalize(st);
            }
        }
    }

    cairo_t* cr_;
    const StaticMapRequest& request_;
    sqlite3* db_ = nullptr;
    double originX_ = 0, originY_ = 0;
    std::int64_t minLat_ = 0, maxLat_ = 0, minLon_ = 0, maxLon_ = 0;
};

void refuseStaticMap(httplib::Response& res, const std::string& message) {
    res.status = 400;
    res.set_content(message, "text/plain; charset=utf-8");
}

}  // namespace

// Returns either a request with an empty error or no request with a message. Width, height and
// zoom may be empty and then keep the request's defaults, but the centre is required.
StaticMapParse parseStaticMapQuery(const std::string& width, const std::string& height, const std::string& center,
                                   const std::string& zoom, const std::string& markers) {
    StaticMapRequest request;
    if (!width.empty() && (!parseInt(width, request.width) || request.width < 1 || request.width > kStaticMapMaxSide))
        return {std::nullopt, "width is 1 to 1024"};
    if (!height.empty() && (!parseInt(height, request.height) || request.height < 1 || request.height > kStaticMapMaxSide))
        return {std::nullopt, "height is 1 to 1024"};
    std::pair<double, double> point;
    if (!parsePoint(center, point)) return {std::nullopt, "center is lng,lat"};
    request.centerLng = point.first;
    request.centerLat = point.second;
    if (!zoom.empty() && (!parseInt(zoom, request.zoom) || request.zoom < 3 || request.zoom > 19))
        return {std::nullopt, "zoom is 3 to 19"};
    std::size_t start = 0;
    // No markers at all is fine, and so is one bar at the end, because the loop stops there. An
    // empty piece between two bars is refused by parsePoint.
    while (start < markers.size()) {
        const std::size_t bar = markers.find('|', start);
        const std::string one = markers.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!parsePoint(one, point)) return {std::nullopt, "markers are lng,lat separated by |"};
        request.markers.push_back(point);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return {request, ""};
}

std::string drawStaticMap(const std::string& worldFile, const StaticMapRequest& request) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, request.width, request.height);
    cairo_t* cr = cairo_create(surface);
    setColor(cr, 0xF1EEE8);
    cairo_paint(cr);
    StaticMapPainter painter(cr, request);
    painter.paint(worldFile);
    // Pins come after the map so that roads do not cover them, and a later marker covers an
    // earlier one.
    for (const auto& [lng, lat] : request.markers) {
        const MapPixel p = painter.toView(lng, lat);
        drawPin(cr, p.x, p.y);
    }
    cairo_destroy(cr);
    std::string png = pngOf(surface);
    cairo_surface_destroy(surface);
    return png;
}

std::string drawMarkerPng() {
    // This format has an alpha channel and starts out transparent, so the pin has no background.
    // With the tip at (13, 37) the head spans x from 2 to 24 and reaches up to y = 3, which leaves
    // room for the outline.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 26, 38);
    cairo_t* cr = cairo_create(surface);
    drawPin(cr, 13, 37);
    cairo_destroy(cr);
    std::string png = pngOf(surface);
    cairo_surface_destroy(surface);
    return png;
}

void serveStaticMap(ServerContext& ctx, httplib::Server& server) {
    // The handler copies this path, as it runs long after this function has returned. The file
    // itself is opened anew for each picture.
    const std::string worldFile = ctx.resourcesFolder + "/map/world.sqlite";
    server.Get("/staticimage", [worldFile](const httplib::Request& req, httplib::Response& res) {
        // An absent parameter becomes empty text, which the parser reads as a default or, for the
        // centre, as an error.
        auto value = [&](const char* key) { return req.has_param(key) ? req.get_param_value(key) : std::string(); };
        const StaticMapParse parsed = parseStaticMapQuery(value("width"), value("height"), value("center"), value("zoom"), value("markers"));
        if (!parsed.request) return refuseStaticMap(res, parsed.error);
        res.set_content(drawStaticMap(worldFile, *parsed.request), "image/png");
    });
    server.Get("/static/app/images/marker.png",
               [](const httplib::Request&, httplib::Response& res) { res.set_content(drawMarkerPng(), "image/png"); });
}

}  // namespace simserver
