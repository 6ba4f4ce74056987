/*
 * Checks the picture comparison of shotdiff along two paths: PNG files written to disk and
 * compared by compareFiles, and pictures in memory handed to compare. The pictures come from plain
 * and changed, by default 10 by 10, so one pixel is one percent and shares are easy to read. The
 * fixture gives its tests a scratch folder of their own, made before each and removed after it.
 */
#include "tools/shotdiff/ShotDiff.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using shotdiff::Comparison;
using shotdiff::Picture;
using Verdict = Comparison::Verdict;

// 10 x 10 of one colour.
Picture plain(int width = 10, int height = 10, std::uint8_t red = 200) {
    Picture p;
    p.width = width;
    p.height = height;
    // Four bytes go in per pixel, red, green, blue, alpha, so rgba ends at width * height * 4
    // bytes.
    for (int i = 0; i < width * height; ++i) p.rgba.insert(p.rgba.end(), {red, 100, 50, 255});
    return p;
}

// The same, with the first `count` pixels' green moved by `by`.
Picture changed(int count, int by) {
    Picture p = plain();
    // Byte i * 4 + 1 is the green of pixel i. Keep 100 + by within 0 to 255, since the cast wraps:
    // -30 gives 70, but 200 would give 44.
    for (int i = 0; i < count; ++i) p.rgba[static_cast<std::size_t>(i) * 4 + 1] = static_cast<std::uint8_t>(100 + by);
    return p;
}

class ShotDiffTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("shotdiff-test." + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    std::string written(const Picture& p, const std::string& name) const {
        std::string problem;
        // EXPECT rather than ASSERT, because the fatal form needs a function that returns void.
        EXPECT_TRUE(shotdiff::writePicture(p, file(name), problem)) << problem;
        return file(name);
    }
    std::filesystem::path dir;
};

// Files compared with a tolerance of 4 per channel and at most 5% of the pixels differing.
TEST_F(ShotDiffTest, ComparesFilesWithinTheTolerance) {
    // Of 100 pixels 5% is 5: five differing pixels are still Alike, the sixth makes the verdict
    // Different.
    const shotdiff::Limits limits{4, 0.05};
    struct Case {
        const char* name;
        // A function, so that the file is written inside the loop, where SCOPED_TRACE names the
        // case if writing fails.
        std::function<std::string()> second;
        Verdict verdict;
        std::int64_t differing;
    };
    const std::string first = written(plain(), "a.png");
    const Case cases[] = {
        {"identical", [&] { return written(plain(), "same.png"); }, Verdict::Alike, 0},
        {"every pixel off by the tolerance", [&] { return written(changed(100, 4), "near.png"); }, Verdict::Alike, 0},
        {"some pixels over the tolerance, within the share", [&] { return written(changed(5, 5), "few.png"); },
         Verdict::Alike, 5},
        {"more pixels over it than the share", [&] { return written(changed(6, -30), "many.png"); },
         Verdict::Different, 6},
        {"a different size", [&] { return written(plain(10, 11), "taller.png"); }, Verdict::SizesDiffer, 0},
        {"not a PNG", [&] {
             std::ofstream(file("text.png")) << "not a picture";
             return file("text.png");
         }, Verdict::CannotCompare, 0},
        {"no file", [&] { return file("missing.png"); }, Verdict::CannotCompare, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own output name, so a difference image left by an earlier case cannot
        // satisfy the exists check.
        const std::string diff = file(std::string(c.name) + ".diff.png");
        const Comparison result = shotdiff::compareFiles(first, c.second(), limits, diff);
        EXPECT_EQ(result.verdict, c.verdict) << shotdiff::verdictName(result.verdict) << ": " << result.problem;
        EXPECT_EQ(result.differing, c.differing);
        const bool compared = c.verdict == Verdict::Alike || c.verdict == Verdict::Different;
        EXPECT_EQ(result.problem.empty(), compared) << result.problem;
        EXPECT_EQ(std::filesystem::exists(diff), compared) << "a difference image only of two comparable pictures";
        if (compared) {
            EXPECT_DOUBLE_EQ(result.share, c.differing / 100.0);
        }
    }
    // Either file may be the unreadable one.
    EXPECT_EQ(shotdiff::compareFiles(file("missing.png"), first, limits).verdict, Verdict::CannotCompare);
}

TEST_F(ShotDiffTest, TheDifferenceImageMarksTheDifferingPixelsInRed) {
    Picture difference;
    const Comparison result = shotdiff::compare(plain(), changed(3, 40), {0, 0}, &difference);
    EXPECT_EQ(result.verdict, Verdict::Different) << "no share at all may differ";
    EXPECT_EQ(result.differing, 3);
    // Fatal, because the lines below index into these 100 * 4 bytes.
    ASSERT_EQ(difference.rgba.size(), 400u);
    auto pixel = [&](int i) {
        const auto* d = &difference.rgba[static_cast<std::size_t>(i) * 4];
        return std::vector<int>{d[0], d[1], d[2], d[3]};
    };
    EXPECT_EQ(pixel(2), (std::vector<int>{255, 0, 0, 255}));
    // Pixels 0 to 2 were changed, so 3 is the first untouched one.
    const auto calm = pixel(3);
    EXPECT_EQ(calm[0], calm[1]) << "the rest in grey";
    EXPECT_GE(calm[0], 192) << "and faded";

    // The alpha channel counts as a colour does.
    Picture seeThrough = plain();
    // Only the first pixel's alpha changes, from 255 to 0, far over the tolerance of 4, while its
    // colours stay equal.
    seeThrough.rgba[3] = 0;
    EXPECT_EQ(shotdiff::compare(plain(), seeThrough, {4, 0}).differing, 1);
}

}  // namespace
