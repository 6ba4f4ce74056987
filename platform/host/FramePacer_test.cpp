#include "platform/host/FramePacer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::FramePacer;
constexpr double kFrame = FramePacer::kInterval;

TEST(FramePacerTest, DrawsOnlyAfterAChangeAndAtMostSixtyTimesASecond) {
    FramePacer pacer;
    EXPECT_EQ(pacer.waitAt(10, false, std::nullopt), 0) << "the first frame is owed";
    EXPECT_TRUE(pacer.frameDue(10, false));

    // Nothing changed: no frame, and the window sleeps until an event or the next deadline.
    EXPECT_FALSE(pacer.frameDue(11, false));
    EXPECT_TRUE(std::isinf(pacer.waitAt(11, false, std::nullopt)));
    EXPECT_DOUBLE_EQ(pacer.waitAt(11, false, 11.5), 0.5);
    EXPECT_EQ(pacer.waitAt(11, false, 10.5), 0) << "an overdue deadline";

    // A change right after a frame waits out the rest of the frame's interval.
    pacer.invalidate();
    EXPECT_TRUE(pacer.frameDue(12, false));
    pacer.invalidate();
    EXPECT_NEAR(pacer.waitAt(12 + kFrame / 4, false, std::nullopt), 0.75 * kFrame, 1e-9);
    EXPECT_FALSE(pacer.frameDue(12 + kFrame / 4, false));
    EXPECT_TRUE(pacer.isDirty()) << "still owed";
    EXPECT_NEAR(pacer.waitAt(12 + kFrame / 4, false, 12 + kFrame / 8), 0, 1e-9) << "an earlier deadline first";
    EXPECT_TRUE(pacer.frameDue(12 + kFrame, false));
    EXPECT_FALSE(pacer.isDirty());
}

TEST(FramePacerTest, AnAnimationKeepsFramesComingAtSixtyASecond) {
    FramePacer pacer;
    ASSERT_TRUE(pacer.frameDue(0, true));
    int frames = 0;
    // A second of a busy loop turning every millisecond.
    for (int ms = 1; ms <= 1000; ++ms) {
        const double now = ms / 1000.0;
        EXPECT_LE(pacer.waitAt(now, true, std::nullopt), kFrame);
        frames += pacer.frameDue(now, true);
    }
    EXPECT_GE(frames, 55);
    EXPECT_LE(frames, 60);
    // Once it ends, the window sleeps again.
    EXPECT_FALSE(pacer.frameDue(2, false));
    EXPECT_TRUE(std::isinf(pacer.waitAt(2, false, std::nullopt)));
}

}  // namespace
