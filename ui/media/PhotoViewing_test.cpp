// Photos full screen: the pager with its modes and index, its pages' layout and URL loads,
// the show and hide animations, the chosen-photos grid with the multi-photo picker and the
// review that deletes, and the pop-up viewer grown out of a tapped picture.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/photos/MultiPhotoPickerController.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/UIView+Loading.h"
#include "ui/media/KLImagePickCell.h"
#include "ui/media/KLImagePickController.h"
#include "ui/media/KLImageShowUtil.h"
#include "ui/media/KLImageViewForCheck.h"
#include "ui/media/KLPhotoPreviewController.h"
#include "ui/media/KLPopImgView.h"
#include "ui/media/KLZoomImagePickCell.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

UIImageRef viewingPhoto(CGFloat w, CGFloat h, const UIColorRef& colour = UIColor::orangeColor()) {
    return kelotest::filledImage(CGSizeMake(w, h), colour);
}

// The list is a shared pointer, so a test can shorten it and hand the same list back. Colours
// repeat after six photos.
KLPhotoList viewingList(std::size_t n) {
    auto list = std::make_shared<std::vector<UIImageRef>>();
    const UIColorRef colours[] = {UIColor::redColor(), UIColor::greenColor(), UIColor::blueColor(),
                                  UIColor::yellowColor(), UIColor::cyanColor(), UIColor::magentaColor()};
    for (std::size_t i = 0; i < n; ++i) list->push_back(viewingPhoto(300, 200, colours[i % 6]));
    return list;
}

// Puts a navigation controller with a titled base screen into the test window, and holds the
// helpers that push a pager and tap on it. URL loading is reset before and after a test so that
// loads don't carry over to the next.
class PhotoViewingTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        nav = alloc<KLBaseNavigationController>();
        host = alloc<KLBaseController>();
        host->init();
        host->setTitle("发布");
        nav->initWithRootViewController(host);
        window->setRootViewController(nav);
        ui.settle();
    }
    void TearDown() override {
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    // Photos, type and index are set before the push, so the pager has them when its view first
    // appears. Its two callbacks are recorded in backs and actions, the latter with the page index
    // it was called for.
    KLPhotoPreviewControllerRef pager(const KLPhotoList& photos, long type, long index) {
        auto preview = alloc<KLPhotoPreviewController>();
        preview->init();
        preview->setPhotos(photos);
        preview->setType(type);
        preview->setCurrentIndex(index);
        preview->setBackButtonClick([this](const KLPhotoPreviewControllerRef&) { ++backs; });
        preview->setRightButtonClick([this](const KLPhotoPreviewControllerRef&, long at) { actions.push_back(at); });
        nav->pushViewController(preview, false);
        ui.settle();
        return preview;
    }
    // One tap, then the wait for a second tap to fail.
    void singleTap(CGPoint point) {
        ui.fingers().tap(point);
        ui.runUntilIdle();
        advance(0.5);
        ui.runUntilIdle();
    }
    // The clock is not advanced between the taps, so the second still falls within the time
    // allowed for a double tap.
    void doubleTap(CGPoint point) {
        ui.fingers().tap(point);
        ui.runUntilIdle();
        ui.fingers().tap(point);
        ui.runUntilIdle();
        ui.settle();
    }

    std::shared_ptr<KLBaseNavigationController> nav;
    std::shared_ptr<KLBaseController> host;
    int backs = 0;
    std::vector<long> actions;
};

TEST_F(PhotoViewingTest, TheIndexLabel) {
    auto one = pager(viewingList(1), 0, 0);
    EXPECT_EQ(one->indexLabel()->text(), "");
    nav->popViewControllerAnimated(false);
    auto two = pager(viewingList(2), 0, 0);
    EXPECT_EQ(two->indexLabel()->text(), "1/2");
    // A page is 375 points wide, so half of it is 187.5: at 186.5 the label still names the first
    // page, and at exactly 187.5 it names the second.
    two->pager()->setContentOffset(CGPointMake(375 / 2.0 - 1, 0));
    EXPECT_EQ(two->indexLabel()->text(), "1/2");
    two->pager()->setContentOffset(CGPointMake(375 / 2.0, 0));
    EXPECT_EQ(two->indexLabel()->text(), "2/2") << "past half a page";
    EXPECT_EQ(two->currentIndex(), 1);
    ui.screenshot(kelotest::testOutputPath("ui", "photo_preview_delete.png"));
}

TEST_F(PhotoViewingTest, TheThreeModes) {
    struct Case {
        long type;
        const char* action;  // "" for none
        bool backShown;
        bool tapTogglesBar;
    };
    const Case cases[] = {{0, "删除", true, true}, {1, "保存", false, false}, {2, "", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The counters belong to the fixture, so what the previous mode recorded has to be
        // cleared.
        backs = 0;
        actions.clear();
        auto preview = pager(viewingList(3), c.type, 1);
        EXPECT_EQ(preview->backButton()->isHidden(), !c.backShown);
        EXPECT_EQ(preview->backButton()->frame(), CGRectMake(5.5, 20, 32, 44));
        EXPECT_EQ(preview->topBar()->frame(), CGRectMake(0, 0, 375, 64));
        if (*c.action) {
            ASSERT_TRUE(preview->actionButton());
            EXPECT_EQ(preview->actionButton()->currentTitle(), c.action);
            // The button is held by its right edge, 15 points in from the screen's, so the check
            // doesn't depend on the title's width.
            EXPECT_EQ(CGRectGetMaxX(preview->actionButton()->frame()), 375 - 15);
            check(ui.tap(preview->actionButton()));
            // The pager was opened on its second photo, so the callback must report the zero-based
            // index 1.
            EXPECT_EQ(actions, std::vector<long>{1});
        } else {
            EXPECT_FALSE(preview->actionButton());
        }
        // The point is well below the 64-point top bar, so the photo page gets the tap and not a
        // button.
        singleTap(CGPointMake(187.5, 400));
        if (c.tapTogglesBar) {
            EXPECT_TRUE(preview->topBar()->isHidden());
            EXPECT_EQ(backs, 0);
            // A second tap must bring the bar back, which shows that the tap toggles it and
            // doesn't just hide it.
            singleTap(CGPointMake(187.5, 400));
            EXPECT_FALSE(preview->topBar()->isHidden());
        } else {
            // In this mode there is no back button, and a tap on the photo runs the back callback
            // instead.
            EXPECT_EQ(backs, 1);
        }
        // The image comes from a page's cell: the page on screen has one, its neighbour does not
        // yet.
        EXPECT_TRUE(preview->imageAtIndex(1));
        EXPECT_FALSE(preview->imageAtIndex(2)) << "a page off screen";
        EXPECT_TRUE(UIApplication::sharedApplication()->isStatusBarHidden());
        nav->popViewControllerAnimated(false);
        ui.settle();
        EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
        EXPECT_TRUE(nav->isNavigationBarHidden()) << "the stack's bar as the pager found it";
    }
}

TEST_F(PhotoViewingTest, AShorterReloadMovesBackToTheNewLastPage) {
    auto list = viewingList(3);
    auto preview = pager(list, 0, 2);
    EXPECT_EQ(preview->indexLabel()->text(), "3/3");
    list->pop_back();
    // Index 2 is gone from the shortened list, so the pager has to settle on 1, which is also the
    // offset 1 x 375.
    preview->reloadWithPhotos(list);
    EXPECT_EQ(preview->currentIndex(), 1);
    EXPECT_EQ(preview->indexLabel()->text(), "2/2");
    EXPECT_EQ(preview->pager()->contentOffset().x, 375);
}

TEST_F(PhotoViewingTest, PagesFitTheWidthAndATallOneIsTopAligned) {
    struct Case {
        CGSize image;
        CGRect container;
        bool bouncesVertically;
    };
    const Case cases[] = {
        {{300, 200}, {0, 208.5, 375, 250}, false},
        {{100, 1000}, {0, 0, 375, 3750}, true},
        {{375, 667.5}, {0, 0, 375, 667}, false},  // a hair taller: the page's height
    };
    // The cells are laid out on their own, without a pager: setting the image has to be enough to
    // place the container.
    for (const Case& c : cases) {
        auto cell = alloc<KLZoomImagePickCell>();
        cell->initWithFrame(CGRectMake(0, 0, 375, 667));
        cell->setImage(viewingPhoto(c.image.width, c.image.height));
        EXPECT_EQ(cell->imageContainerView()->frame(), c.container);
        // The content is at least as tall as the page, so a short photo stays centred and only a
        // tall one scrolls.
        EXPECT_EQ(cell->scrollView()->contentSize().height, std::max<CGFloat>(667, c.container.size.height));
        EXPECT_EQ(cell->scrollView()->alwaysBounceVertical(), c.bouncesVertically);
        EXPECT_EQ(cell->imageView()->frame(), CGRectMake(0, 0, 375, c.container.size.height));
    }
    // A photo without a size has no aspect ratio to scale by; it is given the whole page.
    EXPECT_EQ(KLImageShowUtil::pageFrame(CGSizeZero, CGSizeMake(375, 667)), CGRectMake(0, 0, 375, 667));
}

TEST_F(PhotoViewingTest, AUrlPageKeepsItsPlaceholderWhenTheLoadFails) {
    kelotest::HttpPeer peer;
    peer.route("GET", "/gone.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    peer.start();
    auto preview = alloc<KLPhotoPreviewController>();
    preview->init();
    const auto placeholder = viewingPhoto(60, 40, UIColor::grayColor());
    // Address and placeholder belong together by their index in the two lists.
    preview->setUrls({peer.url("/gone.png")});
    preview->setPlaceHolderPhotos({placeholder});
    preview->setType(1);
    preview->setCurrentIndex(0);
    nav->pushViewController(preview, false);
    ui.settle();
    auto cell = std::dynamic_pointer_cast<KLZoomImagePickCell>(preview->pager()->visibleCells().front());
    ASSERT_TRUE(cell);
    // The spinner leaves the cell when the load ends, also when it fails, so its absence marks the
    // moment to look at the image.
    ASSERT_TRUE(runUntil([&] { return !UIView_Loading::loadingView(cell); }));
    EXPECT_EQ(cell->imageView()->image(), placeholder);
    // A single request: the failed load is not tried again while the page stays on screen.
    EXPECT_EQ(peer.requestCount(), 1u);
}

// The pager hides the navigation bar while it shows and gives it back as it found it: the
// screens of a stack that draw their own bars get no second title after it. Under a plain
// screen, which leaves the bar alone (a base screen hides it for its own).
TEST_F(PhotoViewingTest, ThePagerGivesTheNavigationBarBackAsItFoundIt) {
    auto plain = alloc<UIViewController>();
    plain->init();
    nav->setViewControllers({plain}, false);
    ui.settle();
    // Both starting states are needed: a pager that simply showed the bar, or simply hid it, on
    // leaving would pass one of them.
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden);
        nav->setNavigationBarHidden(hidden, false);
        pager(viewingList(2), 1, 0);
        EXPECT_TRUE(nav->isNavigationBarHidden());
        nav->popViewControllerAnimated(false);
        ui.settle();
        EXPECT_EQ(nav->isNavigationBarHidden(), hidden);
    }
}

TEST_F(PhotoViewingTest, ShowAndHideLeaveNothingBehind) {
    auto thumb = addView<UIImageView>(CGRectMake(20, 300, 60, 40));
    thumb->setImage(viewingPhoto(300, 200));
    // Counted with the thumbnail in place, so that the difference later on is the animation's own
    // temporary view.
    const std::size_t before = window->subviews().size();
    int shown = 0, hidden = 0;
    KLImageShowUtil::showImage(thumb, [&] { ++shown; });
    EXPECT_EQ(window->subviews().size(), before + 1);
    // The two steps straddle 0.3 seconds: at 0.29 the completion has not run, at 0.31 it has,
    // once, and the temporary view is gone.
    advance(0.29);
    EXPECT_EQ(shown, 0);
    advance(0.02);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(window->subviews().size(), before);
    KLImageShowUtil::hideImage(thumb, CGRectMake(20, 300, 60, 40), [&] { ++hidden; });
    // Hiding takes longer than showing: the completion falls between 0.49 and 0.51 seconds.
    advance(0.49);
    EXPECT_EQ(hidden, 0);
    advance(0.02);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(window->subviews().size(), before);
}

// ---- The chosen-photos grid ----

class GridWatcher : public KLImagePickDelegate {
public:
    void imagesChanged() override { ++changes; }
    int changes = 0;
};

// Adds a chosen-photos grid to the base screen as a child controller. The fixture owns the
// watcher, so the delegate lives as long as the test does.
class ChosenPhotosTest : public PhotoViewingTest {
protected:
    std::shared_ptr<KLImagePickController> embed(std::size_t photos, bool onlyShowing = false) {
        auto grid = alloc<KLImagePickController>();
        grid->init();
        grid->setDelegate(watcher);
        grid->setOnlyShowing(onlyShowing);
        // Set before view() is first asked for, so the grid loads with its photos. The change
        // counts in the tests below show that this does not call the delegate.
        grid->setSelectedImages(*viewingList(photos));
        host->addChildViewController(grid);
        grid->view()->setFrame(CGRectMake(0, 64, 375, 300));
        host->view()->addSubview(grid->view());
        // Closes the sequence that containment asks for: add the child, add its view, then tell it
        // that the move is done.
        grid->didMoveToParentViewController(host);
        ui.settle();
        return grid;
    }
    static NSIndexPath item(NSInteger i) { return NSIndexPath::indexPathForItemInSection(i, 0); }

    std::shared_ptr<GridWatcher> watcher = std::make_shared<GridWatcher>();
};

TEST_F(ChosenPhotosTest, CellsAndHeights) {
    const CGFloat w = KLImagePickController::itemWidth();
    // The 36 points are two margins of 15 and three gaps of 2, which leaves 84.75 for a cell: 15 +
    // 4 x 84.75 + 3 x 2 + 15 = 375.
    EXPECT_EQ(w, (375 - 36) / 4.0);
    struct Case {
        std::size_t photos;
        NSInteger cells;
        CGFloat height;
    };
    // Below six photos one more cell is there for adding, so four photos make five cells and a
    // second row; six photos fill the grid without it. One row is w + 30 tall and two are 2w + 32,
    // margins and gap included.
    const Case cases[] = {{0, 1, w + 30}, {3, 4, w + 30}, {4, 5, 2 * w + 32}, {6, 6, 2 * w + 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photos);
        auto grid = embed(c.photos);
        EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), c.cells);
        EXPECT_EQ(grid->suggestHeight(), c.height);
        EXPECT_EQ(grid->hintLabel()->isHidden(), c.photos > 0);
        // Four to a line from the left, whatever the count: the add cell of an empty grid too.
        for (NSInteger i = 0; i < c.cells; ++i) {
            auto cell = grid->collectionView()->cellForItemAtIndexPath(item(i));
            ASSERT_TRUE(cell) << i;
            // Cell 4, for example, opens the second row: x is 15 again and y is 15 + 84.75 + 2 =
            // 101.75.
            EXPECT_EQ(cell->frame().origin, CGPointMake(15 + (i % 4) * (w + 2), 15 + (i / 4) * (w + 2))) << i;
        }
        auto last = std::dynamic_pointer_cast<KLImagePickCell>(grid->collectionView()->cellForItemAtIndexPath(item(c.cells - 1)));
        ASSERT_TRUE(last);
        if (c.photos == 0) {
            // The hint's frame is relative to its own parent, so it is converted to the grid's
            // coordinates before being compared with the cell's.
            const CGRect hint = grid->hintLabel()->convertRectToView(grid->hintLabel()->bounds(), grid->collectionView());
            EXPECT_FALSE(CGRectIntersectsRect(hint, last->frame())) << "the hint stands beside the add cell";
        }
        // The last cell carries the add icon exactly when there is still room for a photo.
        EXPECT_EQ(last->image() && last->image()->resourceName() == "icon_photo_add", c.photos < 6);
        if (c.photos == 0) {
            EXPECT_EQ(grid->hintLabel()->text(), "请至少上传1张图片展示自己，更容易找到合拍的人哦~");
            // The hint starts where a second cell would: the margin 15, one cell, and the gap 2.
            EXPECT_EQ(grid->hintLabel()->frame().origin.x, w + 17);
            EXPECT_NEAR(CGRectGetMidY(grid->hintLabel()->frame()), w / 2 + 15, 0.5);
            ui.screenshot(kelotest::testOutputPath("ui", "chosen_photos_empty.png"));
        }
        if (c.photos == 4) ui.screenshot(kelotest::testOutputPath("ui", "chosen_photos_four.png"));
        // The cases share one host screen, so this grid has to go before the next is embedded over
        // it.
        grid->view()->removeFromSuperview();
        grid->removeFromParentViewController();
    }
}

TEST_F(ChosenPhotosTest, TheMultiPhotoPickerFillsUpToSix) {
    auto grid = embed(4);
    // With four photos chosen, index 4 is the add cell.
    check(ui.tap(grid->collectionView()->cellForItemAtIndexPath(item(4))));
    ui.settle();
    auto picker = std::dynamic_pointer_cast<MultiPhotoPickerController>(UIApplication::sharedApplication()->keyWindow()
                                                                            ->rootViewController()
                                                                        ? nav->presentedViewController()
                                                                        : nullptr);
    ASSERT_TRUE(picker);
    // Six is the limit and four are taken, so the picker may offer two.
    EXPECT_EQ(picker->maximumNumberOfSelection(), 2);
    ui.screenshot(kelotest::testOutputPath("ui", "multi_photo_picker.png"));
    // The picker hands back more than there is room for: the grid takes what fits.
    ASSERT_EQ(platform::runDriverCommand("photos.pick", {"3"}).error, nullptr);
    ui.settle();
    EXPECT_EQ(grid->selectedImages().size(), 6u);
    // Two photos were added, but the delegate hears of them in one call.
    EXPECT_EQ(watcher->changes, 1);
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), 6);
    // Asked for directly, since a full grid has no add cell to tap.
    grid->openPicker();
    ui.settle();
    EXPECT_FALSE(nav->presentedViewController()) << "no room, no picker";
}

TEST_F(ChosenPhotosTest, ReviewingDeletes) {
    auto grid = embed(3);
    // auto makes a copy here, so the original order is still at hand for comparison after the
    // grid's own list has shrunk.
    const auto photos = grid->selectedImages();
    check(ui.tap(grid->collectionView()->cellForItemAtIndexPath(item(1))));
    ui.settle();
    auto preview = std::dynamic_pointer_cast<KLPhotoPreviewController>(nav->topViewController());
    ASSERT_TRUE(preview);
    // Type 0 is the mode whose action button deletes.
    EXPECT_EQ(preview->type(), 0);
    EXPECT_EQ(preview->indexLabel()->text(), "2/3");
    check(ui.tap(preview->actionButton()));
    ui.settle();
    EXPECT_EQ(grid->selectedImages(), (std::vector<UIImageRef>{photos[0], photos[2]}));
    EXPECT_EQ(preview->indexLabel()->text(), "2/2") << "on the photo that followed";
    // The deleted photo was at index 1, and the photo that followed it has moved into that place.
    EXPECT_EQ(preview->imageAtIndex(1), photos[2]);
    EXPECT_EQ(watcher->changes, 1);
    check(ui.tap(preview->actionButton()));
    ui.settle();
    EXPECT_EQ(preview->indexLabel()->text(), "") << "one photo left";
    check(ui.tap(preview->actionButton()));
    ui.settle();
    EXPECT_TRUE(grid->selectedImages().empty());
    EXPECT_EQ(nav->topViewController(), host) << "the last deletion pops the review";
    EXPECT_FALSE(grid->hintLabel()->isHidden());
    // Three deletions, three calls: the last one counts too, although it also closes the review.
    EXPECT_EQ(watcher->changes, 3);
    // The back button pops it too.
    grid->setSelectedImages(photos);
    // The grid is already on screen, so its collection view has to be told to read the new list.
    grid->collectionView()->reloadData();
    ui.settle();
    grid->reviewPhoto(0);
    ui.settle();
    check(ui.tap(ViewQuery::label("返回")));
    ui.settle();
    EXPECT_EQ(nav->topViewController(), host);
}

// Whichever photo is deleted, the pager stays on the photo that followed it (the new last one
// when it was the last) and its label counts the pages left; one page left has no count.
TEST_F(ChosenPhotosTest, TheLabelAfterADeletionCountsThePagesLeft) {
    // deleted is the index tapped to open the review, and index the page expected after the
    // deletion. With three photos, deleting index 2 leaves 1 as the last page, while deleting
    // index 0 stays at 0.
    struct Case {
        std::size_t photos;
        long deleted;
        const char* before;
        const char* after;
        long index;
    };
    const Case cases[] = {
        {3, 0, "1/3", "1/2", 0}, {3, 1, "2/3", "2/2", 1}, {3, 2, "3/3", "2/2", 1},
        {2, 0, "1/2", "", 0},    {2, 1, "2/2", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.photos) + " photos, deleting " + std::to_string(c.deleted));
        auto grid = embed(c.photos);
        check(ui.tap(grid->collectionView()->cellForItemAtIndexPath(item(c.deleted))));
        ui.settle();
        auto preview = std::dynamic_pointer_cast<KLPhotoPreviewController>(nav->topViewController());
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->indexLabel()->text(), c.before);
        check(ui.tap(preview->actionButton()));
        ui.settle();
        EXPECT_EQ(preview->indexLabel()->text(), c.after);
        EXPECT_EQ(preview->currentIndex(), c.index);
        // Leaves the review where photos remain, so that the next case starts from the host screen
        // again.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        grid->view()->removeFromSuperview();
        grid->removeFromParentViewController();
    }
}

TEST_F(ChosenPhotosTest, OnlyShowingEndsWithABlankCell) {
    auto grid = embed(2, true);
    // The cell after the photos is still there, but it has neither an icon nor a tap handler, so
    // tapping it must present nothing.
    EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), 3);
    auto blank = std::dynamic_pointer_cast<KLImagePickCell>(grid->collectionView()->cellForItemAtIndexPath(item(2)));
    ASSERT_TRUE(blank);
    EXPECT_FALSE(blank->image());
    EXPECT_FALSE(blank->singleTapGestureBlock);
    check(ui.tap(blank));
    ui.settle();
    EXPECT_FALSE(nav->presentedViewController());
}

// ---- The pop-up viewer ----

class PopViewerTest : public PhotoViewingTest {
protected:
    void SetUp() override {
        PhotoViewingTest::SetUp();
        // Encoded before the peer starts, because its handler reads this member when a request
        // comes in.
        big = UIImagePNGRepresentation(viewingPhoto(600, 600, UIColor::blueColor())).value_or(NSData());
        peer.route("GET", "/big.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(big.string(), "image/png");
        });
        peer.route("GET", "/gone.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        peer.start();
    }
    // The small picture is red and the served one blue, so the two can be told apart in a
    // screenshot. The view's centre is (60, 430), the point the tests tap.
    std::shared_ptr<KLImageViewForCheck> avatar(const std::string& url, bool round) {
        auto view = addView<KLImageViewForCheck>(CGRectMake(30, 400, 60, 60));
        view->setImage(viewingPhoto(60, 60, UIColor::redColor()));
        view->setImageUrl(url);
        view->setRoundedCornerFrom(round);
        view->showBlock = [this] { ++shows_; };
        view->dismissBlock = [this] { ++dismisses_; };
        return view;
    }
    // The viewer is looked for among the window's direct subviews; null means that none is open.
    std::shared_ptr<KLPopImgView> viewer() const {
        for (const auto& v : window->subviews()) {
            if (auto pop = std::dynamic_pointer_cast<KLPopImgView>(v)) return pop;
        }
        return nullptr;
    }

    kelotest::HttpPeer peer;
    NSData big;
    int shows_ = 0;
    int dismisses_ = 0;
};

TEST_F(PopViewerTest, ARoundAvatarGrowsAndReturnsAsACircle) {
    auto view = avatar(peer.url("/big.png"), true);
    singleTap(CGPointMake(60, 430));
    auto pop = viewer();
    ASSERT_TRUE(pop);
    EXPECT_EQ(shows_, 1);
    EXPECT_TRUE(UIApplication::sharedApplication()->isStatusBarHidden());
    ui.settle();
    // A square picture fills the width of 375 and is centred vertically: (667 - 375) / 2 = 146.
    EXPECT_EQ(pop->popImg()->frame(), CGRectMake(0, (667 - 375) / 2.0, 375, 375));
    EXPECT_TRUE(pop->backgroundColor()->isEqual(UIColor::colorWithWhite(0, 0.9).get()));
    // Both conditions are needed: the request is counted before its answer has been shown, and a
    // missing spinner alone could mean that the load has not begun.
    ASSERT_TRUE(runUntil([&] { return peer.requestCount() == 1 && !UIView_Loading::loadingView(pop->scrollView()); }));
    ui.settle();
    EXPECT_NE(pop->scrollView()->zoomView()->image(), view->image()) << "the full picture arrived";
    ui.screenshot(kelotest::testOutputPath("ui", "pop_viewer_open.png"));
    EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>{"taxi_checkphoto"});

    // A double tap zooms and keeps it open; a single tap then closes it from the zoom.
    doubleTap(CGPointMake(187.5, 333.5));
    EXPECT_EQ(pop->scrollView()->zoomScale(), 3);
    EXPECT_TRUE(viewer());
    singleTap(CGPointMake(187.5, 333.5));
    // Checked before settling, while the closing animation is still under way and the viewer is
    // still in the window.
    EXPECT_EQ(dismisses_, 1);
    EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
    EXPECT_EQ(pop->scrollView()->zoomScale(), 1) << "back to 1 in the closing animation";
    auto img = pop->popImg();
    ASSERT_TRUE(img);
    // Half of the thumbnail's 60 points, which makes the shrinking picture a circle again.
    EXPECT_EQ(img->layer()->cornerRadius(), 30);
    // Converted to window coordinates, the picture's frame has to end exactly on the thumbnail it
    // grew from.
    EXPECT_EQ(pop->convertRectToView(img->frame(), nullptr), view->frame());
    ui.settle();
    EXPECT_FALSE(viewer()) << "removed once closed";
}

TEST_F(PopViewerTest, ASquareThumbnailReturnsSquareAndAFailedLoadKeepsIt) {
    auto view = avatar(peer.url("/gone.png"), false);
    singleTap(CGPointMake(60, 430));
    auto pop = viewer();
    ASSERT_TRUE(pop);
    ASSERT_TRUE(runUntil([&] { return peer.requestCount() == 1 && !UIView_Loading::loadingView(pop->scrollView()); }));
    ui.settle();
    // The address answers 404, so the viewer goes on showing the thumbnail's own image.
    EXPECT_EQ(pop->scrollView()->zoomView()->image(), view->image()) << "the small picture stays";
    singleTap(CGPointMake(187.5, 333.5));
    // Read before settling, as pop still holds the viewer and its picture during the closing
    // animation.
    EXPECT_EQ(pop->popImg()->layer()->cornerRadius(), 0);
    ui.settle();
    EXPECT_FALSE(viewer());
    EXPECT_TRUE(UsageAnalytics::primary()->events().empty()) << "only a round picture is counted";
}

TEST_F(PopViewerTest, NoAddressNoViewer) {
    avatar("", true);
    singleTap(CGPointMake(60, 430));
    EXPECT_FALSE(viewer());
    // The show block goes with a viewer that opens, so it stays silent here.
    EXPECT_EQ(shows_, 0);
}

}  // namespace
