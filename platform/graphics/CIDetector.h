#pragma once
// Face detection. No face library is installed, so the detector is a stand-in: the faces of an
// image come from a table keyed by the image's content (platform::contentHash of its bitmap),
// filled by tests and the photo stand-ins; an image not in the table has
// platform::FaceTable::defaultFaceCount() faces (1 unless changed), centred.
// Feature bounds are in the image's pixel space with a bottom-left origin.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGImage.h"

inline constexpr const char* CIDetectorTypeFace = "CIDetectorTypeFace";
inline constexpr const char* CIDetectorAccuracy = "CIDetectorAccuracy";
inline constexpr const char* CIDetectorAccuracyLow = "CIDetectorAccuracyLow";
inline constexpr const char* CIDetectorAccuracyHigh = "CIDetectorAccuracyHigh";
inline constexpr const char* CIFeatureTypeFace = "Face";

class CIImage : public NSObject {
public:
    explicit CIImage(CGImageRef image) : image_(std::move(image)) {}
    // nullptr for a null bitmap.
    static std::shared_ptr<CIImage> imageWithCGImage(const CGImageRef& image);
    const CGImageRef& CGImage() const { return image_; }
    CGRect extent() const;

private:
    CGImageRef image_;
};

using CIImageRef = std::shared_ptr<CIImage>;

class CIContext : public NSObject {
public:
    static std::shared_ptr<CIContext> contextWithOptions(const ValueDictionary& options);
};

using CIContextRef = std::shared_ptr<CIContext>;

class CIFeature : public NSObject {
public:
    virtual std::string type() const = 0;
    CGRect bounds() const { return bounds_; }

protected:
    explicit CIFeature(CGRect bounds) : bounds_(bounds) {}

private:
    CGRect bounds_;
};

class CIFaceFeature : public CIFeature {
public:
    explicit CIFaceFeature(CGRect bounds) : CIFeature(bounds) {}
    std::string type() const override { return CIFeatureTypeFace; }
    bool hasLeftEyePosition() const { return false; }
    bool hasRightEyePosition() const { return false; }
    bool hasMouthPosition() const { return false; }
};

using CIFeatureRef = std::shared_ptr<CIFeature>;

class CIDetector : public NSObject {
public:
    // Face detectors only; nullptr for other types. The context and options are accepted as
    // given (accuracy makes no difference to the stand-in).
    static std::shared_ptr<CIDetector> detectorOfType(const std::string& type, const CIContextRef& context,
                                                      const ValueDictionary& options);
    std::vector<CIFeatureRef> featuresInImage(const CIImageRef& image) const;
    std::vector<CIFeatureRef> featuresInImage(const CIImageRef& image, const ValueDictionary& options) const;
};

using CIDetectorRef = std::shared_ptr<CIDetector>;

namespace platform {

// The faces the stand-in detector reports.
class FaceTable {
public:
    // Faces of the image with this content (bounds as the detector reports them).
    static void setFaces(const CGImageRef& image, std::vector<CGRect> faces);
    static void setFaces(std::uint64_t contentHash, std::vector<CGRect> faces);
    // Faces of any image not in the table (default 1).
    static void setDefaultFaceCount(int count);
    static int defaultFaceCount();
    static std::vector<CGRect> facesFor(const CGImageRef& image);
    // Empty table, default 1 (resetAllSingletons does the same).
    static void reset();
};

}  // namespace platform
