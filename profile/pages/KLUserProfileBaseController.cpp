/*
 * Drives a profile page whose cover image lies behind a transparent table and whose navigation bar
 * fades in with scrolling. Scrolling is the centre: scrollViewDidScroll moves or stretches the
 * cover through four stored constraints, then derives the bar's alpha, the status bar style and
 * the custom back button's alpha from the same offset. The appearance methods set the starting
 * look, allow the light status bar only while the page is showing, and restore the default style
 * on leaving.
 */
#include "profile/pages/KLUserProfileBaseController.h"

#include "core/model/IndustryEntity.h"
#include "core/model/IndustyEntityList.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLUserProfileBaseController) {}

KLUserProfileBaseController::~KLUserProfileBaseController() {
    UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyleDefault, true);
}

// Adds the cover before the table, so the table lies on top and its clear background lets the
// image show through. The cover is placed by constraints, which are kept in fields for
// scrollViewDidScroll to adjust; the table follows its parent through its autoresizing mask.
void KLUserProfileBaseController::buildCoverAndTable() {
    auto content = contentView();
    auto cover = alloc<UIImageView>();
    cover->initWithFrame(CGRectMake(0, -kBarTop, content->bounds().size.width, kCoverHeight));
    cover->setContentMode(UIViewContentModeScaleAspectFill);
    cover->setClipsToBounds(true);
    cover->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(cover);
    auto table = alloc<UITableView>();
    table->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(UIColor::clearColor());
    content->addSubview(table);
    auto make = [&](NSLayoutAttribute attribute, const id& other, NSLayoutAttribute otherAttribute, CGFloat constant) {
        auto c = NSLayoutConstraint::constraintWithItem(cover, attribute, NSLayoutRelationEqual, other, otherAttribute, 1, constant);
        c->setActive(true);
        return c;
    };
    // The content view begins kBarTop below the top of the page, so a top of -kBarTop puts the
    // cover at the very top, under the bar.
    top_ = make(NSLayoutAttributeTop, content, NSLayoutAttributeTop, -kBarTop);
    leading_ = make(NSLayoutAttributeLeading, content, NSLayoutAttributeLeading, 0);
    trailing_ = make(NSLayoutAttributeTrailing, content, NSLayoutAttributeTrailing, 0);
    height_ = make(NSLayoutAttributeHeight, nullptr, NSLayoutAttributeNotAnAttribute, kCoverHeight);
    coverImageView_ = cover;
    tableView_ = table;
}

void KLUserProfileBaseController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // Builds the views only if no table is there yet; a table that has already been set is kept.
    if (!tableView_.lock()) buildCoverAndTable();
    backButton_ = ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(),
                                                                  SEL("back", &KLUserProfileBaseController::back));
    // A second, white back button stands on the page itself, because the one in the navigation bar
    // fades out with the bar. Both call back().
    customBackButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    customBackButton_->setImage(UIImage::imageNamed("f5_icon_arrow_left_white"), UIControlStateNormal);
    customBackButton_->setImage(UIImage::imageNamed("f5_icon_arrow_left_white_press"), UIControlStateHighlighted);
    customBackButton_->setAccessibilityLabel("返回");
    customBackButton_->addTarget(self(), SEL("back", &KLUserProfileBaseController::back), UIControlEventTouchUpInside);
    view()->addSubview(customBackButton_);
    if (backButton_ && backButton_->superview()) {
        // Converts the bar button's frame into this view's coordinates so that the two buttons
        // coincide; a fixed 44-point square is used when the bar button has no superview.
        customBackButton_->setFrame(backButton_->superview()->convertRectToView(backButton_->frame(), view()));
    } else {
        customBackButton_->setFrame(CGRectMake(0, 20, 44, 44));
    }
    loadIndustryRequest();
    if (auto table = tableView()) {
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self()));
    }
}

void KLUserProfileBaseController::viewWillLayoutSubviews() {
    KLBaseController::viewWillLayoutSubviews();
    const CGRect bounds = view()->bounds();
    contentView()->setFrame(CGRectMake(0, kBarTop, bounds.size.width, bounds.size.height - kBarTop));
    if (backButton_ && backButton_->superview())
        customBackButton_->setFrame(backButton_->superview()->convertRectToView(backButton_->frame(), view()));
    // Views added later would otherwise cover the button, so it is raised at each layout pass.
    view()->bringSubviewToFront(customBackButton_);
}

void KLUserProfileBaseController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    auto table = tableView();
    // Hides the bar before the page becomes visible when the table is at the top; at other offsets
    // the alpha is left for viewDidAppear to set.
    if (table && table->contentOffset().y == 0) navigationBar()->setAlpha(0);
}

void KLUserProfileBaseController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    // Set before the scroll handler is called by hand, since that call may switch to the light
    // status bar only when the flag is on.
    needScroll_ = true;
    if (auto table = tableView()) scrollViewDidScroll(table);
}

void KLUserProfileBaseController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    // Scroll events arriving from here on can no longer bring the light status bar back over the
    // next page.
    needScroll_ = false;
    navigationBar()->setBarStyle(UIBarStyleDefault);
    UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyleDefault);
}

void KLUserProfileBaseController::loadIndustryRequest() {
    std::weak_ptr<KLUserProfileBaseController> weak = weakSelf<KLUserProfileBaseController>();
    IndustyEntityList::requestCached([weak](const auto& industries) {
        auto me = weak.lock();
        if (!me) return;
        me->industryCache_ = industries;
        me->loadIndustryRequestSuccess();
    });
}

// The alpha is the offset divided by kBarFadeDistance: 0 at the top, 0.5 at half that distance. It
// is returned so that the scroll handler uses the same value for the status bar and the custom
// button.
CGFloat KLUserProfileBaseController::setNavigationBarAlphaAnimated(bool animated) {
    auto table = tableView();
    const CGFloat alpha = table ? table->contentOffset().y / kBarFadeDistance : 0;
    auto bar = navigationBar();
    if (animated) {
        UIView::animateWithDuration(0.5, [bar, alpha] { bar->setAlpha(alpha); });
    } else {
        bar->setAlpha(alpha);
    }
    return alpha;
}

void KLUserProfileBaseController::scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) {
    if (!scrollView) return;
    const CGFloat y = scrollView->contentOffset().y;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    const auto &top = top_, &leading = leading_, &trailing = trailing_, &height = height_;
    if (top && leading && trailing && height) {
        if (y < 0) {
            // y is negative when pulled down, so the cover grows by the pulled distance and widens
            // in proportion, half on each side. With a pull of half the cover height and a width
            // of 320, the height becomes 1.5 times as large, side is (480 - 320) / 2 = 80, and the
            // top moves up by a quarter of the cover height.
            const CGFloat grown = kCoverHeight - y;
            const CGFloat side = (grown / kCoverHeight * width - width) / 2;
            height->setConstant(grown);
            leading->setConstant(-side);
            trailing->setConstant(side);
            top->setConstant(0.5 * y - kBarTop);
        } else if (y > 0) {
            // Scrolling up moves the cover along with the rows, point for point.
            top->setConstant(-kBarTop - y);
        }
    }
    view()->layoutIfNeeded();
    const CGFloat alpha = setNavigationBarAlphaAnimated(false);
    // Above 0.2 the bar is visible enough for the default status bar style, which is set whether
    // or not needScroll_ is on.
    if (alpha > 0.2) {
        UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyleDefault);
    } else if (needScroll_) {
        UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyleLightContent);
    }
    // Fades out twice as fast as the bar fades in: at a bar alpha of 0.2 the button has 0.6, and
    // at 0.5 it has reached 0.
    if (customBackButton_) customBackButton_->setAlpha(1 - 2 * alpha);
}

void KLUserProfileBaseController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
