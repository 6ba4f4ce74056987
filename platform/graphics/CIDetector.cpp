/*
 * Answers face queries from a shared table instead of looking at pixels for features. A query goes
 * from CIDetector::featuresInImage to FaceTable::facesFor, which hashes the bitmap's content and
 * returns the stored rectangles, or makes up default ones when the hash is unknown. Tests fill the
 * table through FaceTable; scripts can change the default count through a driver command
 * registered at boot. The table's contents are read and written under its mutex.
 */
#include "platform/graphics/CIDetector.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"

namespace {

// A resettable shared instance: every test starts with an empty table.
struct Table : NSObject {
    std::mutex mutex;
    std::map<std::uint64_t, std::vector<CGRect>> faces;
    int defaultCount = 1;
};

std::shared_ptr<Table> table() { return platform::Singleton<Table>::shared(); }

// `hook faces.default N`: scripts reach the answers for photos that are cropped or scaled
// first, whose content no table entry can name.
platform::DriverCommandResult faceTableDefaultHook(const std::vector<std::string>& args) {
    // -1 marks a failed parse, so a wrong number of arguments, bad text and a negative count all
    // end in the same error below.
    int count = -1;
    if (args.size() == 1) {
        const std::string& text = args[0];
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
        // from_chars stops at the first character that is not part of the number and still reports
        // success, so "3x" would pass as 3 without the check on end.
        if (ec != std::errc() || end != text.data() + text.size()) count = -1;
    }
    if (count < 0) return platform::DriverCommandResult::failed("faces.default expects a count of 0 or more");
    platform::FaceTable::setDefaultFaceCount(count);
    return platform::DriverCommandResult::done();
}

// Initialising this constant is what registers the hook; its value is not read, hence
// maybe_unused. The driver command itself is registered when the boot hook runs.
[[maybe_unused]] const bool kFaceTableHooked = platform::registerBootHook("FaceTable.driverHooks", 0, [] {
    platform::registerDriverCommand("faces.default", "faces.default N", faceTableDefaultHook);
});

}  // namespace

CIImageRef CIImage::imageWithCGImage(const CGImageRef& image) {
    if (!image) return nullptr;
    return std::make_shared<CIImage>(image);
}

// Needs a non-null bitmap, which imageWithCGImage ensures but the constructor does not check.
CGRect CIImage::extent() const { return CGRectMake(0, 0, image_->width(), image_->height()); }

CIContextRef CIContext::contextWithOptions(const ValueDictionary&) { return std::make_shared<CIContext>(); }

CIDetectorRef CIDetector::detectorOfType(const std::string& type, const CIContextRef&, const ValueDictionary&) {
    if (type != CIDetectorTypeFace) return nullptr;
    return std::make_shared<CIDetector>();
}

std::vector<CIFeatureRef> CIDetector::featuresInImage(const CIImageRef& image) const {
    std::vector<CIFeatureRef> out;
    if (!image) return out;
    for (const CGRect& r : platform::FaceTable::facesFor(image->CGImage())) {
        out.push_back(std::make_shared<CIFaceFeature>(r));
    }
    return out;
}

std::vector<CIFeatureRef> CIDetector::featuresInImage(const CIImageRef& image, const ValueDictionary&) const {
    return featuresInImage(image);
}

namespace platform {

void FaceTable::setFaces(const CGImageRef& image, std::vector<CGRect> faces) {
    // The hash is computed here, before the other overload takes the lock.
    if (image) setFaces(contentHash(image), std::move(faces));
}

void FaceTable::setFaces(std::uint64_t hash, std::vector<CGRect> faces) {
    auto t = table();
    std::lock_guard lock(t->mutex);
    // Replaces an earlier list for the same content. An empty list is still an entry and means no
    // faces, which differs from having no entry and getting the default.
    t->faces[hash] = std::move(faces);
}

void FaceTable::setDefaultFaceCount(int count) {
    auto t = table();
    std::lock_guard lock(t->mutex);
    t->defaultCount = std::max(0, count);
}

int FaceTable::defaultFaceCount() {
    auto t = table();
    std::lock_guard lock(t->mutex);
    return t->defaultCount;
}

std::vector<CGRect> FaceTable::facesFor(const CGImageRef& image) {
    if (!image) return {};
    std::uint64_t hash = contentHash(image);
    auto t = table();
    std::lock_guard lock(t->mutex);
    // Returns a copy, so the caller can go through the faces after the lock is released.
    if (auto it = t->faces.find(hash); it != t->faces.end()) return it->second;
    // Default faces: squares of a third of the shorter side, side by side around the centre.
    std::vector<CGRect> faces;
    double side = std::min(image->width(), image->height()) / 3.0;
    int n = t->defaultCount;
    for (int i = 0; i < n; ++i) {
        // Neighbours are side / n apart, so the squares overlap and the row stays narrower than
        // two sides, inside the image for every n. For 60 x 30 and n = 3, side is 10 and x is
        // about 21.67, 25 and 28.33. With n = 0 the loop does not run, so there is no division by
        // zero.
        double x = image->width() / 2.0 - side / 2 + (i - (n - 1) / 2.0) * side / n;
        faces.push_back(CGRectMake(x, image->height() / 2.0 - side / 2, side, side));
    }
    return faces;
}

void FaceTable::reset() { Singleton<Table>::reset(); }

}  // namespace platform
