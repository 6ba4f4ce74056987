/*
 * Checks that a frame sent to the window carries just what changed since the frame before.
 * changedRects is tried first on plain pixel buffers with a few flipped pixels; the other tests
 * draw a real screen into the presenter's canvas and present it to a fake window. That window
 * holds pixels of its own which only uploads write, so a change left out of the rects shows up as
 * a row that differs. A frame goes in a set order: canvas, drawing, present.
 */
#include "platform/host/FramePresenter.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/UIKitTest.h"

namespace {

using platform::FramePresenter;
using platform::PixelRect;
using Rects = std::vector<PixelRect>;

std::string describe(const Rects& rects) {
    std::string s;
    for (const auto& r : rects) {
        s += "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
             std::to_string(r.height) + "} ";
    }
    return s.empty() ? "none" : s;
}

TEST(ChangedRects, CoverEachRunOfChangedRowsAsWideAsItsChanges) {
    constexpr int kWidth = 40, kHeight = 200;
    constexpr std::size_t kStride = 48;  // rows padded past the width
    constexpr int kGap = platform::kDamageGapRows;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> changed;  // (x, y)
        Rects expected;
    };
    std::vector<std::pair<int, int>> atTheCap, pastTheCap, everything;
    // A step of kGap + 2 rows leaves kGap + 1 unchanged rows between two changes, the least that
    // keeps them in separate runs. Each change also moves one column right, so a rect with another
    // run's columns is noticed.
    for (int i = 0; i < static_cast<int>(platform::kDamageRects); ++i) atTheCap.push_back({i, i * (kGap + 2)});
    // One change more than the cap, in columns 3 to kDamageRects + 3. The expected single rect has
    // the width 9 written out, which fits a cap of 8: columns 3 to 11.
    for (int i = 0; i <= static_cast<int>(platform::kDamageRects); ++i) pastTheCap.push_back({i + 3, i * (kGap + 2)});
    // Only the outer two columns change, yet the rect has to span the full width, since one rect
    // reaches from the leftmost to the rightmost change of its rows.
    for (int y = 0; y < kHeight; ++y) everything.push_back({0, y}), everything.push_back({kWidth - 1, y});
    Rects atTheCapRects;
    for (int i = 0; i < static_cast<int>(platform::kDamageRects); ++i) atTheCapRects.push_back({i, i * (kGap + 2), 1, 1});
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"the first pixel", {{0, 0}}, {{0, 0, 1, 1}}},
        {"the last pixel", {{kWidth - 1, kHeight - 1}}, {{kWidth - 1, kHeight - 1, 1, 1}}},
        {"two in a row", {{5, 10}, {30, 10}}, {{5, 10, 26, 1}}},
        {"rows the gap apart", {{2, 10}, {8, 10 + kGap + 1}}, {{2, 10, 7, kGap + 2}}},
        {"rows one more apart", {{2, 10}, {8, 10 + kGap + 2}}, {{2, 10, 1, 1}, {8, 10 + kGap + 2, 1, 1}}},
        {"as many runs as the cap", atTheCap, atTheCapRects},
        {"one run past the cap", pastTheCap, {{3, 0, 9, static_cast<int>(platform::kDamageRects) * (kGap + 2) + 1}}},
        {"every row", everything, {{0, 0, kWidth, kHeight}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> before(kStride * kHeight, 0xff102030u), after = before;
        // What lies past the width is no pixel.
        for (int y = 0; y < kHeight; ++y) after[y * kStride + kWidth + 3] = 0xffffffffu;
        // Flipping one bit makes a pixel differ whatever it held: 0xff102030 becomes 0xff112030. A
        // position listed twice in a case would flip back and count as unchanged.
        for (auto [x, y] : c.changed) after[y * kStride + x] ^= 0x00010000u;
        const Rects rects = platform::changedRects(before.data(), after.data(), kWidth, kHeight, kStride);
        EXPECT_EQ(rects, c.expected) << describe(rects);
    }
}

// The window's side: its own pixels, written by what is uploaded.
class FakeWindow : public platform::FrameSink {
public:
    // The frame pointer is the start of the whole frame, not of the rect, so the rect's offset is
    // added on both sides. Rows are copied one at a time because the source has its own stride in
    // bytes while pixels is packed at width.
    void upload(const unsigned char* frame, int stride, const PixelRect& rect) override {
        uploads.push_back(rect);
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            std::memcpy(&pixels[static_cast<std::size_t>(y) * width + rect.x], frame + static_cast<std::size_t>(y) * stride + rect.x * 4,
                        static_cast<std::size_t>(rect.width) * 4);
        }
    }
    // Expects the rects in the order they were uploaded, then empties the list so that the next
    // frame is held to its own uploads.
    void present(const std::vector<PixelRect>& rects) override {
        EXPECT_EQ(rects, uploads) << "what is shown is what was uploaded";
        ++presents;
        uploads.clear();
    }
    // A resized window has lost its picture. The filler stands out from the drawn screen, so an
    // area the presenter fails to upload is caught by the comparison.
    void resize(int w, int h) {
        width = w;
        pixels.assign(static_cast<std::size_t>(w) * h, 0xdeadbeefu);
    }

    int width = 0;
    std::vector<std::uint32_t> pixels;
    Rects uploads;
    int presents = 0;
};

// A screen of ten rows (a label on each) under a 64-point bar, drawn at scale 2.
class FramePresenterTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        for (int i = 0; i < 10; ++i) {
            auto row = addView<UILabel>(rowRect(i));
            row->setText("王师傅 " + std::to_string(i + 1) + " 号车");
            rows.push_back(row);
        }
    }
    static CGRect rowRect(int i) { return CGRectMake(0, 64 + 60 * i, 375, 60); }

    // Draws the screen and sends it; the rects sent.
    Rects frame(double scale = 2) {
        const int w = static_cast<int>(375 * scale), h = static_cast<int>(667 * scale);
        if (screen.width != w) screen.resize(w, h);
        cairo_surface_t* canvas = presenter.canvas(w, h);
        EXPECT_TRUE(canvas);
        if (!canvas) return {};
        platform::Renderer::renderScreen(platform::makeSurfaceContext(canvas, scale));
        return presenter.present(screen);
    }
    // The window shows the frame drawn last, pixel for pixel.
    ::testing::AssertionResult windowShowsTheFrame() const {
        cairo_surface_t* shown = presenter.shown();
        const int w = cairo_image_surface_get_width(shown), h = cairo_image_surface_get_height(shown);
        const int stride = cairo_image_surface_get_stride(shown);
        const unsigned char* data = cairo_image_surface_get_data(shown);
        for (int y = 0; y < h; ++y) {
            if (std::memcmp(&screen.pixels[static_cast<std::size_t>(y) * w], data + static_cast<std::size_t>(y) * stride,
                            static_cast<std::size_t>(w) * 4) != 0) {
                return ::testing::AssertionFailure() << "row " << y << " differs";
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<std::shared_ptr<UILabel>> rows;
    FramePresenter presenter;
    FakeWindow screen;
};

// Which rects go to the window for which change: the rows changed and nothing else, and the
// window then shows the whole frame as drawn.
TEST_F(FramePresenterTest, OnlyTheRowsThatChangedAreSent) {
    EXPECT_EQ(frame(), (Rects{{0, 0, 750, 1334}}));
    EXPECT_EQ(screen.presents, 1);
    EXPECT_TRUE(windowShowsTheFrame());
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<int> changedRows;
    };
    // The cases run in order on one screen, each against the frame the last one left. Putting row
    // 4's text back is therefore a change again, though it matches the first frame.
    const std::vector<Case> cases = {
        {"nothing", [] {}, {}},
        {"a row's text", [&] { rows[4]->setText("李师傅 5 号车"); }, {4}},
        {"two rows far apart", [&] {
             rows[1]->setText("已满");
             rows[7]->setTextColor(UIColor::redColor());
         }, {1, 7}},
        {"the last row's colour", [&] { rows[9]->setBackgroundColor(UIColor::yellowColor()); }, {9}},
        {"a row's text back as it was", [&] { rows[4]->setText("王师傅 5 号车"); }, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int presents = screen.presents;
        c.change();
        const Rects sent = frame();
        EXPECT_EQ(screen.presents - presents, c.changedRows.empty() ? 0 : 1) << "a frame that changed nothing is not presented";
        EXPECT_EQ(sent.size(), c.changedRows.size()) << describe(sent);
        for (const auto& r : sent) {
            bool within = false;
            for (int row : c.changedRows) {
                const CGRect band = rowRect(row);
                // Rects are in pixels, bands in points, hence the factor 2: row 4 spans 304 to 364
                // points, so its rect must lie within 608 to 728.
                within = within || (r.y >= 2 * CGRectGetMinY(band) && r.y + r.height <= 2 * CGRectGetMaxY(band));
            }
            EXPECT_TRUE(within) << "sent past the rows changed: " << describe(sent);
        }
        EXPECT_TRUE(windowShowsTheFrame());
    }
}

// What the window lost (an expose, a restore) and a new size send the next frame whole.
TEST_F(FramePresenterTest, ExposedOrResizedTheWindowGetsTheWholeFrame) {
    frame();
    EXPECT_TRUE(frame().empty());
    presenter.showWhole();
    EXPECT_EQ(frame(), (Rects{{0, 0, 750, 1334}}));
    EXPECT_TRUE(frame().empty());
    // Scale 1 asks for a canvas of another size; no showWhole is needed for the whole frame to go
    // out.
    EXPECT_EQ(frame(1), (Rects{{0, 0, 375, 667}}));
    EXPECT_TRUE(windowShowsTheFrame());
    rows[0]->setText("改");
    const Rects sent = frame(1);
    ASSERT_EQ(sent.size(), 1u) << describe(sent);
    // Row 0 spans 64 to 124 points, which at scale 1 are the pixel rows too.
    EXPECT_GE(sent[0].y, 64);
    EXPECT_LE(sent[0].y + sent[0].height, 124);
    EXPECT_TRUE(windowShowsTheFrame());
}

}  // namespace
