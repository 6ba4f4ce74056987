// The image carousel on the virtual clock: no pages, one page, three turning every 5 s, a
// drag and the 8-s turning after it, layout passes, reuse of image views, taps, the mends for
// odd counts and sizes, a released carousel, and real images loaded from a peer.

#include <gtest/gtest.h>

#include <httplib.h>

#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLCarouselView.h"

namespace {

// Data source and delegate in one object. The count and base can be changed between reloads to
// feed the carousel other answers.
class CarouselPages : public NSObject, public KLCarouselDatasource, public KLCarouselDelegate {
public:
    long numberOfPage(const std::shared_ptr<KLCarouselView>&) override { return count; }
    std::string imageOfCarouselAtIndex(const std::shared_ptr<KLCarouselView>&, long index) override {
        return base + "/banner" + std::to_string(index) + ".png";
    }
    void caroselDidSelect(const std::shared_ptr<KLCarouselView>&, long index) override { taps.push_back(index); }
    long count = 3;
    std::string base = "http://127.0.0.1:9";
    std::vector<long> taps;
};

// Draws at scale 1, so the picture is 8 x 4 pixels and decodes to the size the image test expects.
std::string carouselTestPng(const UIColorRef& colour) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(8, 4), true, 1);
    colour->setFill();
    UIRectFill(CGRectMake(0, 0, 8, 4));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImagePNGRepresentation(image).value_or(NSData()).string();
}

class KLCarouselViewTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        pages = alloc<CarouselPages>();
    }
    // The fixture keeps pages alive, since the carousel holds it only weakly. The source is set
    // before the run until idle, whose layout pass loads the pages.
    std::shared_ptr<KLCarouselView> carousel(bool withSource = true) {
        auto view = addView<KLCarouselView>(CGRectMake(0, 64, 375, 150));
        if (withSource) {
            view->setDataSource(pages);
            view->setDelegate(pages);
        }
        ui.runUntilIdle();
        return view;
    }
    static CGFloat offset(const std::shared_ptr<KLCarouselView>& view) { return view->scrollView()->contentOffset().x; }
    static long page(const std::shared_ptr<KLCarouselView>& view) { return view->pageControl()->currentPage(); }
    std::shared_ptr<CarouselPages> pages;
};

TEST_F(KLCarouselViewTest, NoPagesAndOnePage) {
    for (bool withSource : {false, true}) {
        SCOPED_TRACE(withSource ? "zero pages" : "no data source");
        pages->count = 0;
        auto view = carousel(withSource);
        EXPECT_TRUE(view->pageControl()->isHidden());
        EXPECT_TRUE(view->pageViews().empty());
        EXPECT_FALSE(view->turningTimer());
        // The dots never moved from 0, so that is the index a tap reports even with no pages.
        check(ui.tap(view));
        if (withSource) {
            EXPECT_EQ(pages->taps, std::vector<long>{0});
        }
        // Both rounds share the recorder, so each one starts with an empty list.
        pages->taps.clear();
        view->removeFromSuperview();
    }
    pages->count = 1;
    auto one = carousel();
    EXPECT_TRUE(one->pageControl()->isHidden());
    EXPECT_EQ(one->pageViews().size(), 1u);
    EXPECT_FALSE(one->turningTimer());
    // The end of a drag would start the 8-s timer if it didn't check for more than one page.
    check(ui.drag(one, CGPointMake(-100, 0), 0.3, 0.2));
    ui.settle();
    EXPECT_FALSE(one->turningTimer()) << "no timer after a drag of one page";
}

TEST_F(KLCarouselViewTest, ThreePagesTurnEveryFiveSecondsRoundTheRing) {
    auto view = carousel();
    EXPECT_FALSE(view->pageControl()->isHidden());
    EXPECT_EQ(view->pageControl()->numberOfPages(), 3);
    // Half of 375 across, and 10 above the bottom of a carousel 150 high.
    EXPECT_EQ(view->pageControl()->center(), CGPointMake(187.5, 140));
    ASSERT_TRUE(view->turningTimer());
    // Checked 0.1 s before each turn and read 0.4 s after it (the slide has ended).
    std::vector<long> dots{page(view)};
    for (int turn = 0; turn < 3; ++turn) {
        // The checks fall at 4.9, 9.9 and 14.9 s and the readings at 5.4, 10.4 and 15.4 s, on
        // either side of the turns at 5, 10 and 15 s.
        advance(turn == 0 ? 4.9 : 4.5);
        ui.runUntilIdle();
        EXPECT_EQ(dots.back(), page(view)) << "not before 5 s";
        advance(0.5);
        ui.runUntilIdle();
        dots.push_back(page(view));
    }
    EXPECT_EQ(dots, (std::vector<long>{0, 1, 2, 0}));
    // Both 0 and 1125 show the first page, so the remainder is compared; the next check rules out
    // anything past 1125.
    EXPECT_NEAR(std::fmod(offset(view), 375 * 3), 0, 0.5) << "back on the first page";
    EXPECT_LE(offset(view), 375 * 3) << "inside the content";
}

TEST_F(KLCarouselViewTest, ADragStopsTheTurningAndItsEndTurnsEveryEightSeconds) {
    auto view = carousel();
    // Two seconds in, so the first turn at 5 s hasn't come yet and a page change can only be the
    // drag's doing.
    advance(2);
    auto& fingers = ui.fingers();
    auto finger = fingers.down(CGPointMake(300, 140));
    // Ten steps of 25 move the strip by 250, more than half of a 375-wide page.
    for (int i = 1; i <= 10; ++i) {
        advance(0.05);
        fingers.move(finger, CGPointMake(300 - 25 * i, 140));
    }
    EXPECT_FALSE(view->turningTimer()) << "no turning while dragging";
    // Holds the finger down for longer than the 5-s interval, so a timer still running would have
    // turned the page.
    advance(6);
    fingers.up(finger);
    advance(0.5);
    ui.runUntilIdle();
    EXPECT_EQ(page(view), 1) << "the drag brought the second page";
    ASSERT_TRUE(view->turningTimer());
    // Now 7.9 s after the release: a 5-s timer would already have turned, and the 8-s one hasn't.
    advance(7.4);
    ui.runUntilIdle();
    EXPECT_EQ(page(view), 1);
    advance(0.5);
    ui.runUntilIdle();
    EXPECT_EQ(page(view), 2) << "8 s after the release";
    // This reaches 16.4 s after the release, past the second turn at 16 s, which wraps from page 2
    // to page 0.
    advance(8);
    ui.runUntilIdle();
    EXPECT_EQ(page(view), 0);

    // A tap reports the page shown.
    advance(8);
    ui.runUntilIdle();
    check(ui.tap(view));
    // The turn at 24 s has moved the dots from 0 to 1, and the tap reports that page.
    EXPECT_EQ(pages->taps, std::vector<long>{1});
}

TEST_F(KLCarouselViewTest, ALayoutPassRebuildsAndReusesTheImageViews) {
    auto view = carousel();
    const auto before = view->pageViews();
    advance(5);
    ui.settle();
    EXPECT_EQ(page(view), 1);
    // The new height causes a layout pass, and with it a full reload.
    view->setFrame(CGRectMake(0, 64, 375, 180));
    ui.runUntilIdle();
    EXPECT_EQ(page(view), 0) << "the first page again";
    EXPECT_EQ(offset(view), 0);
    EXPECT_EQ(view->pageViews().size(), 3u) << "never more image views than pages";
    // Looks each view up in the whole old list, because reuse takes them from the end and so hands
    // them out in another order.
    for (const auto& v : view->pageViews()) {
        EXPECT_NE(std::find(before.begin(), before.end(), v), before.end()) << "reused";
    }
    EXPECT_EQ(view->pageViews()[0]->frame(), CGRectMake(0, 0, 375, 180));
    // Counted from the reload. A timer left over from before it would be due at another moment.
    advance(4.9);
    EXPECT_EQ(page(view), 0) << "the 5-s turning started again";
    advance(0.1);
    ui.settle();
    EXPECT_EQ(page(view), 1);

    pages->count = 2;
    // Called directly, without a layout pass; the third image view leaves the strip and waits in
    // the reuse list.
    view->reloadData();
    EXPECT_EQ(view->pageViews().size(), 2u);
}

TEST_F(KLCarouselViewTest, OddCountsSizesAndARelease) {
    pages->count = -4;
    auto view = carousel();
    EXPECT_TRUE(view->pageViews().empty()) << "a negative count is none";
    EXPECT_TRUE(view->pageControl()->isHidden());

    pages->count = 3;
    // A width of 0 would make the page calculation divide by zero, so scrollNext() and the scroll
    // callbacks return early.
    auto flat = addView<KLCarouselView>(CGRectMake(0, 300, 0, 100));
    flat->setDataSource(pages);
    ui.runUntilIdle();
    flat->scrollNext();
    // Long enough for a 5-s tick, so the timer's own call is tried as well as the direct one.
    advance(6);
    ui.runUntilIdle();
    EXPECT_EQ(flat->scrollView()->contentOffset(), CGPointZero) << "no width, no turn";

    auto released = carousel();
    std::weak_ptr<NSTimer> timer = released->turningTimer();
    std::weak_ptr<KLCarouselView> watch = released;
    // The parent view holds the carousel too, so it has to be taken out before dropping the last
    // pointer can destroy it.
    released->removeFromSuperview();
    released.reset();
    EXPECT_TRUE(watch.expired()) << "the timer does not keep it";
    advance(5);
    // A timer that is gone and one that is only invalidated both count, as neither will tick
    // again.
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
}

TEST_F(KLCarouselViewTest, PagesShowTheirImages) {
    kelotest::HttpPeer peer;
    const std::vector<UIColorRef> colours{UIColor::blueColor(), KLPalette::accent(), UIColor::greenColor()};
    for (int i = 0; i < 3; ++i) {
        const std::string png = carouselTestPng(colours[static_cast<std::size_t>(i)]);
        // The handler captures its own copy of the bytes, because png ends with each round of the
        // loop while requests come later.
        peer.route("GET", "/banner" + std::to_string(i) + ".png",
                   [png](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    }
    peer.start();
    // Has to be set before carousel(), whose layout pass already asks for the addresses.
    pages->base = peer.url("");
    auto view = carousel();
    // The pictures arrive over HTTP at their own pace, so the test waits until all pages have one
    // before the screenshot.
    ASSERT_TRUE(runUntil([&] {
        for (const auto& v : view->pageViews()) {
            if (!v->image()) return false;
        }
        return true;
    }));
    ui.runUntilIdle();
    check(ui.screenshot(kelotest::testOutputPath("ui", "carousel.png")));
    EXPECT_EQ(view->pageViews()[1]->image()->size(), CGSizeMake(8, 4));
}

}  // namespace
