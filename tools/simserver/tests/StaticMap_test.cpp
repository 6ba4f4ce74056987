// The web host's static map picture: its parameters and refusals, the map data drawn around the
// centre with the pin on the marker point, and the pin picture alone.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tools/simserver/tests/SimFixture.h"
#include "tools/simserver/web/StaticMapImage.h"

namespace simtest {
namespace {

// One decoded picture. Pixel (x, y) sits at index y * width + x, and the alpha byte is already
// dropped by decode(). A body that cannot be decoded leaves both sizes 0 and rgb empty, so the
// tests assert the size before they sample with at(), which does no range check of its own.
struct PngPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

// The read position that cairo passes back to readPng() as its closure. It only borrows the
// string, so the PNG bytes must outlive the decoding call.
struct PngReader {
    const std::string* bytes;
    std::size_t offset = 0;
};

// cairo asks for exactly length bytes at a time and has no notion of a short read. A truncated or
// empty body therefore answers with an error before the copy, which puts the surface into an error
// state instead of reading past the string.
cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->offset + length > reader->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader->bytes->data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

PngPixels decode(const std::string& png) {
    PngReader reader{&png};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPng, &reader);
    PngPixels out;
    // cairo returns a surface object even when decoding fails, and only its status tells. That is
    // why the destroy below runs on both paths.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        out.width = cairo_image_surface_get_width(surface);
        out.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < out.height; ++y) {
            // Stride counts bytes and may exceed width * 4, so it is added to the byte pointer
            // before the cast. Each pixel is one native-endian 32-bit word with alpha or an unused
            // byte on top, which the mask removes.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < out.width; ++x) out.rgb.push_back(row[x] & 0xFFFFFF);
        }
    }
    cairo_surface_destroy(surface);
    return out;
}

// Needs red above 200 with green and blue both below 110. 0xE04030 (224, 64, 48) passes, while
// white and the land colour 0xF1EEE8 fail on green.
bool reddish(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) < 110 && (rgb & 0xFF) < 110; }

TEST(StaticMapQuery, BadParametersAreRefusedNamingTheKey) {
    // The parameters are kept as the text a query carries. An empty error marks a row that must be
    // accepted.
    struct Row {
        const char *width, *height, *center, *zoom, *markers, *error;
    };
    const Row rows[] = {
        {"421", "240", "116.404,39.915", "15", "116.404,39.915", ""},
        {"", "", "116.404,39.915", "", "", ""},
        {"0", "240", "116.404,39.915", "15", "", "width is 1 to 1024"},
        {"1025", "240", "116.404,39.915", "15", "", "width is 1 to 1024"},
        {"4x", "240", "116.404,39.915", "15", "", "width is 1 to 1024"},
        {"421", "-1", "116.404,39.915", "15", "", "height is 1 to 1024"},
        {"421", "240", "", "15", "", "center is lng,lat"},
        {"421", "240", "116.404", "15", "", "center is lng,lat"},
        {"421", "240", "181,39.9", "15", "", "center is lng,lat"},
        {"421", "240", "116.4,nan", "15", "", "center is lng,lat"},
        {"421", "240", "116.404,39.915", "2", "", "zoom is 3 to 19"},
        {"421", "240", "116.404,39.915", "20", "", "zoom is 3 to 19"},
        {"421", "240", "116.404,39.915", "15", "116.404", "markers are lng,lat separated by |"},
        {"421", "240", "116.404,39.915", "15", "1,2|x,y", "markers are lng,lat separated by |"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.width) + "/" + row.height + "/" + row.center + "/" + row.zoom + "/" + row.markers);
        const auto parsed = simserver::parseStaticMapQuery(row.width, row.height, row.center, row.zoom, row.markers);
        EXPECT_EQ(parsed.error, row.error);
        // !*row.error is true for an empty string, so a request must be present exactly when no
        // error is expected.
        EXPECT_EQ(parsed.request.has_value(), !*row.error);
    }
    // Empty width, height and zoom fall back to 421, 240 and 15, and the bar splits the markers
    // into two points.
    const auto two = simserver::parseStaticMapQuery("", "", "116.4,39.9", "", "116.4,39.9|116.5,40.0");
    ASSERT_TRUE(two.request);
    EXPECT_EQ(two.request->markers.size(), 2u);
    EXPECT_EQ(two.request->width, 421);
    EXPECT_EQ(two.request->height, 240);
    EXPECT_EQ(two.request->zoom, 15);
}

class StaticMapTest : public SimFixture {};

TEST_F(StaticMapTest, TheMapAroundThePointWithThePinOnTheMarker) {
    int status = 0;
    const std::string png = getText(webPort(),
                                    "/staticimage?width=421&height=240&center=116.404,39.915&zoom=15&markers=116.404,39.915"
                                    "&markerStyles=-1,http://127.0.0.1/static/app/images/marker.png,,,",
                                    &status);
    ASSERT_EQ(status, 200);
    const PngPixels city = decode(png);
    // The centre of a 421 x 240 picture is at x = 210, y = 120, so the samples below lie 8 and 23
    // pixels above the marker point.
    ASSERT_EQ(city.width, 421);
    ASSERT_EQ(city.height, 240);
    // The pin stands on the centre: its head above the point is red, its dot white.
    EXPECT_TRUE(reddish(city.at(210, 120 - 8))) << std::hex << city.at(210, 120 - 8);
    EXPECT_EQ(city.at(210, 120 - 23), 0xFFFFFFu);
    // Map data around it: more than land and the pin (roads, blocks, water or parks).
    std::set<std::uint32_t> mapColours;
    for (int y = 0; y < city.height; ++y) {
        // Columns 0 to 149 stay well left of the pin, which is 26 pixels wide around x = 210, so
        // its colours cannot help to reach the count.
        for (int x = 0; x < 150; ++x) mapColours.insert(city.at(x, y));
    }
    EXPECT_GE(mapColours.size(), 3u);

    // Open sea: land colour only, and no pin without markers.
    const PngPixels sea = decode(getText(webPort(), "/staticimage?width=100&height=50&center=150.0,10.0", &status));
    ASSERT_EQ(status, 200);
    ASSERT_EQ(sea.width, 100);
    std::set<std::uint32_t> seaColours(sea.rgb.begin(), sea.rgb.end());
    // The whole set is compared, so a single pixel of a pin, a road or a blended edge would add a
    // second colour and fail.
    EXPECT_EQ(seaColours, std::set<std::uint32_t>{0xF1EEE8u});

    const std::string refused = getText(webPort(), "/staticimage?center=116.404", &status);
    EXPECT_EQ(status, 400);
    EXPECT_EQ(refused, "center is lng,lat");
}

TEST_F(StaticMapTest, TheMarkerPictureIsThePin) {
    int status = 0;
    const PngPixels pin = decode(getText(webPort(), "/static/app/images/marker.png", &status));
    ASSERT_EQ(status, 200);
    ASSERT_EQ(pin.width, 26);
    ASSERT_EQ(pin.height, 38);
    // Column 13 is the middle of the 26, and row 29 is 8 above the last row, 37: the same height
    // above the tip at which the map test finds red.
    EXPECT_TRUE(reddish(pin.at(13, 29)));
}

}  // namespace
}  // namespace simtest
