/*
 * Checks the detector from the outside: bitmaps go in through CIImage, and the features that come
 * out are counted or measured. The expected answers are steered through FaceTable, whose state is
 * shared, so the order of the steps within a test matters. Both tests count on the table being at
 * its defaults when they start.
 */
#include "platform/graphics/CIDetector.h"

#include <gtest/gtest.h>

#include "tests/support/PlatformTest.h"

namespace {

class FaceDetectionTest : public kelotest::PlatformTest {
protected:
    static std::size_t faceCount(const CGImageRef& image) {
        auto detector = CIDetector::detectorOfType(CIDetectorTypeFace, nullptr,
                                                   ValueDictionary{{CIDetectorAccuracy, CIDetectorAccuracyHigh}});
        return detector->featuresInImage(CIImage::imageWithCGImage(image)).size();
    }
};

TEST_F(FaceDetectionTest, FacesComeFromTheTableByContent) {
    auto plain = platform::makeSolidImage(30, 30, {200, 180, 160, 255});
    auto crowd = platform::makeSolidImage(30, 30, {10, 20, 30, 255});
    EXPECT_EQ(faceCount(plain), 1u);  // the default

    // The two images have the same size and differ just in colour, so this entry must not affect
    // plain.
    platform::FaceTable::setFaces(
        crowd, {CGRectMake(0, 0, 5, 5), CGRectMake(10, 0, 5, 5), CGRectMake(20, 0, 5, 5), CGRectMake(0, 20, 5, 5)});
    EXPECT_EQ(faceCount(crowd), 4u);
    // Same pixels in a new bitmap: same faces.
    EXPECT_EQ(faceCount(platform::makeSolidImage(30, 30, {10, 20, 30, 255})), 4u);
    EXPECT_EQ(faceCount(plain), 1u);

    // Changes the answer for images without an entry; crowd keeps its four faces.
    platform::FaceTable::setDefaultFaceCount(0);
    EXPECT_EQ(faceCount(plain), 0u);
    EXPECT_EQ(faceCount(crowd), 4u);
    platform::FaceTable::setFaces(crowd, {});
    EXPECT_EQ(faceCount(crowd), 0u);
}

TEST_F(FaceDetectionTest, FeaturesDescribeFacesInsideTheImage) {
    auto image = platform::makeSolidImage(60, 30, {1, 2, 3, 255});
    platform::FaceTable::setDefaultFaceCount(3);
    auto detector = CIDetector::detectorOfType(CIDetectorTypeFace, CIContext::contextWithOptions({}), {});
    auto features = detector->featuresInImage(CIImage::imageWithCGImage(image));
    ASSERT_EQ(features.size(), 3u);
    for (const auto& f : features) {
        EXPECT_EQ(f->type(), CIFeatureTypeFace);
        // The default squares have side 10 here and together span x from about 21.67 to 38.33 and
        // y from 10 to 20.
        EXPECT_TRUE(CGRectContainsRect(CGRectMake(0, 0, 60, 30), f->bounds()));
    }
    EXPECT_FALSE(CIDetector::detectorOfType("CIDetectorTypeQRCode", nullptr, {}));
    EXPECT_TRUE(detector->featuresInImage(nullptr).empty());
    EXPECT_FALSE(CIImage::imageWithCGImage(nullptr));
}

}  // namespace
