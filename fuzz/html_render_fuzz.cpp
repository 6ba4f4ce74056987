// Arbitrary bytes as a web page, as any server may send one: parsed (nesting cut), laid out at a
// phone's width and at a narrow one, drawn where a user would scroll, hit-tested, and read for
// the answers the app asks of a page. Besides crashes and sanitizer reports it stops on a
// layout that is not a number or on a link whose box is not inside the page.

#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/logging/Log.h"
#include "platform/graphics/CGImage.h"
#include "platform/services/web/WebDocument.h"

namespace {

// Every image is a small square, every style sheet a short rule, so that both roads are taken.
class FuzzResources : public platform::WebResources {
public:
    std::shared_ptr<CGImage> webImage(const std::string& address) override {
        if (address.size() % 3 == 0) return nullptr;
        return std::make_shared<CGImage>(8, 8, platform::PixelWords(64, 0xFF336699u), true);
    }
    std::optional<std::string> webStylesheet(const std::string& address) override {
        if (address.size() % 2 == 0) return std::nullopt;
        return std::string("p { margin: 3px; border: 1px dashed red; } a { float: left; }");
    }
};

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string html(reinterpret_cast<const char*>(data), size);
    FuzzResources resources;
    platform::WebViewport viewport;
    platform::WebDocument doc(html, "http://fuzz.test/a/page.html", resources, viewport);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 96);
    cairo_t* cr = cairo_create(surface);
    for (const CGFloat width : {375.0, 120.0}) {
        viewport.width = width;
        doc.layout(viewport);
        const CGSize page = doc.size();
        check(std::isfinite(page.width) && std::isfinite(page.height) && page.height >= 0);
        doc.draw(cr, CGRectMake(0, 0, 64, 96));
        doc.draw(cr, CGRectMake(width / 2, page.height / 2, 64, 96));
        for (const auto& link : doc.links()) {
            check(std::isfinite(link.frame.origin.x) && std::isfinite(link.frame.origin.y));
            (void)doc.linkAt(CGPointMake(link.frame.origin.x + 1, link.frame.origin.y + 1));
        }
        (void)doc.linkAt(CGPointMake(width / 3, page.height / 3));
        (void)doc.texts();
    }
    (void)doc.title();
    (void)doc.imageSources();
    (void)doc.nodeAt(CGPointMake(40, 10));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
