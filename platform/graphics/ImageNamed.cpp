// Named images: bundle artwork, manifest placeholders, the per-name cache.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

// Looks up images by name and falls back to drawn placeholders. A lookup tries the cache, then
// image files by extension and scale, then the size declared in the manifest; a name found in none
// of these gives null and is not cached, so it is searched again next time. Cache and manifest
// belong to one bundle path and are dropped together when that path changes. The label painter
// sits apart under its own lock, and installing one purges the cache.
struct ImageNamedAccess {
    static void mark(UIImage& image, const std::string& name, bool placeholder) {
        image.attributes_.resourceName = name;
        image.attributes_.placeholder = placeholder;
    }
};

namespace {

// The cache of one bundle; a resettable shared instance, so every test starts empty.
struct NamedImages : NSObject {
    // Guards root, cache and manifest. It is released while image files are loaded, so two threads
    // may load the same name at once.
    std::mutex mutex;
    std::string root;
    std::map<std::string, UIImageRef> cache;
    // nullopt until a lookup first needs it; an empty map means it was looked for and gave no
    // usable entry, so it is not read again.
    std::optional<std::map<std::string, CGSize>> manifest;
};

std::shared_ptr<NamedImages> named() { return platform::Singleton<NamedImages>::shared(); }

// Installed once (by the text system), so it lives outside the resettable cache.
struct Painter {
    std::mutex mutex;
    platform::PlaceholderLabelPainter painter;
};

Painter& painterSlot() {
    static Painter p;
    return p;
}

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// of non-ASCII names can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return s;
}

// Parsing runs with exceptions off, so a missing or malformed file gives an empty map, and a bad
// entry is skipped without losing the others.
std::map<std::string, CGSize> loadManifest(const std::string& file) {
    std::map<std::string, CGSize> out;
    std::ifstream in(file);
    if (!in) return out;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return out;
    for (const auto& [name, entry] : j.items()) {
        if (!entry.is_object()) continue;
        auto w = entry.find("width"), h = entry.find("height");
        if (w == entry.end() || h == entry.end() || !w->is_number() || !h->is_number()) continue;
        double width = w->get<double>(), height = h->get<double>();
        // Written as a negated conjunction so that NaN, which fails every comparison, is rejected
        // too.
        if (!(width > 0 && height > 0 && width <= 4096 && height <= 4096)) continue;
        out[name] = {width, height};
    }
    return out;
}

// Placeholders are drawn images (CGImage::drawnImage): a screen that only shows one paints
// it straight into the frame, and its pixels are made only if something reads them.
UIImageRef placeholder(const std::string& name, CGSize size, platform::PlaceholderLabelPainter labelPainter) {
    const CGFloat scale = platform::settings().screenScale;
    // Captures by value because the drawing may run long after this call has returned.
    auto paint = [name, size, labelPainter = std::move(labelPainter)](const CGContextRef& c) {
        CGRect bounds = CGRectMake(0, 0, size.width, size.height);
        CGContextSetGrayFillColor(c, 0.9, 1);
        CGContextFillRect(c, bounds);
        CGContextSetGrayStrokeColor(c, 0.6, 1);
        CGContextSetLineWidth(c, 1);
        // Half the line width inward, so the one-point border falls wholly inside the bounds.
        CGContextStrokeRect(c, CGRectInset(bounds, 0.5, 0.5));
        CGContextMoveToPoint(c, 0, 0);
        CGContextAddLineToPoint(c, size.width, size.height);
        CGContextMoveToPoint(c, size.width, 0);
        CGContextAddLineToPoint(c, 0, size.height);
        CGContextSetGrayStrokeColor(c, 0.75, 1);
        CGContextStrokePath(c);
        if (labelPainter) {
            UIGraphicsPushContext(c);
            labelPainter(c, bounds, name);
            UIGraphicsPopContext();
        }
    };
    auto bitmap = CGImage::drawnImage(size, scale, false, std::move(paint));
    if (!bitmap) return nullptr;
    auto image = UIImage::imageWithCGImage(bitmap, platform::imageContextScale(scale), UIImageOrientationUp);
    if (image) ImageNamedAccess::mark(*image, name, true);
    return image;
}

// Screen-scale variant first, then the nearest others.
std::vector<int> scaleOrder() {
    double s = platform::settings().screenScale;
    // The finite check comes before lround, whose result is unspecified for NaN or infinity. 2.6
    // gives 3, 0 gives 1 and 4 gives 3.
    int preferred = std::clamp(static_cast<int>(std::lround(std::isfinite(s) ? s : 1)), 1, 3);
    switch (preferred) {
        case 3:
            return {3, 2, 1};
        case 2:
            return {2, 3, 1};
        default:
            return {1, 2, 3};
    }
}

}  // namespace

UIImageRef UIImage::imageNamed(const std::string& name) {
    if (name.empty() || platform::settings().resourcesRoot.empty()) return nullptr;
    auto bundle = NSBundle::mainBundle();
    const std::string root = bundle->bundlePath();
    auto n = named();
    {
        std::lock_guard lock(n->mutex);
        if (n->root != root) {
            n->root = root;
            n->cache.clear();
            n->manifest.reset();
        }
        if (auto it = n->cache.find(name); it != n->cache.end()) return it->second;
    }
    std::string base = name;
    std::vector<std::string> exts = {"png", "jpg"};
    // A dot counts only after the last slash, so "a.b/star" has no extension. Other suffixes stay
    // part of the base: "star.v2" is searched as star.v2.png.
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && name.find('/', dot) == std::string::npos) {
        std::string ext = lower(name.substr(dot + 1));
        if (ext == "png" || ext == "jpg" || ext == "jpeg") {
            base = name.substr(0, dot);
            exts = {name.substr(dot + 1)};
        }
    }
    UIImageRef image;
    for (const auto& ext : exts) {
        for (int scale : scaleOrder()) {
            std::string file = base + (scale > 1 ? "@" + std::to_string(scale) + "x" : "");
            auto path = bundle->pathForResource(file, ext, "images");
            if (!path) continue;
            image = UIImage::imageWithContentsOfFile(*path);
            if (image) break;
        }
        if (image) break;
    }
    if (image) {
        ImageNamedAccess::mark(*image, name, false);
    } else {
        std::optional<CGSize> declared;
        {
            std::lock_guard lock(n->mutex);
            if (!n->manifest) {
                auto path = bundle->pathForResource("manifest", "json", "images");
                n->manifest = path ? loadManifest(*path) : std::map<std::string, CGSize>{};
            }
            if (auto it = n->manifest->find(name); it != n->manifest->end()) {
                declared = it->second;
            } else if (auto it2 = n->manifest->find(base); it2 != n->manifest->end()) {
                declared = it2->second;
            }
        }
        if (!declared) return nullptr;
        platform::PlaceholderLabelPainter painter;
        {
            std::lock_guard lock(painterSlot().mutex);
            painter = painterSlot().painter;
        }
        image = placeholder(name, *declared, painter);
        if (!image) return nullptr;
    }
    std::lock_guard lock(n->mutex);
    // The bundle may have changed while the lock was free; an image from the old one must not
    // enter the new cache. If another thread stored this name first, emplace keeps that entry and
    // this caller still gets its own image.
    if (n->root == root) n->cache.emplace(name, image);
    return image;
}

namespace platform {

void setPlaceholderLabelPainter(PlaceholderLabelPainter painter) {
    {
        // Installed before the purge: the other way round, a lookup in between could cache a
        // placeholder with the old painter.
        std::lock_guard lock(painterSlot().mutex);
        painterSlot().painter = std::move(painter);
    }
    purgeNamedImageCache();  // placeholders made before carry no label
}

void purgeNamedImageCache() { Singleton<NamedImages>::reset(); }

}  // namespace platform
