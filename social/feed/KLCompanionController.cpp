/*
 * Keeps one screen in one of two states, picked by KLAuth::isLoggedIn(): three pages with a bar
 * button, or a login prompt laid into the same content view. showLoginViewIfNeeded makes that
 * choice for both viewWillAppear and the session notification, so it is written to be called
 * repeatedly. init builds the pages before there is a view, viewDidLoad styles the bar and starts
 * observing, and the destructor ends the observing.
 */
#include "social/feed/KLCompanionController.h"

#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/session/KLLoginView.h"
#include "social/feed/KLPostListController.h"
#include "social/publish/KLTopicController.h"
#include "ui/KLSegementControl.h"
#include "ui/UITabBarItem+Artwork.h"
#include "ui/media/UIImage+Size.h"

// The factory runs init as well as alloc, because the pages and the tab item are made in init.
KELO_CLASS(KLCompanionController) {
    cls.factory([] {
        auto screen = alloc<KLCompanionController>();
        screen->init();
        return screen;
    });
}

namespace {
// Navigation bar 65, tab bar 50.
constexpr CGFloat kCompanionChrome = 115;
}  // namespace

KLCompanionController::~KLCompanionController() {
    // observing_ is still false when the view was never loaded, and then there is no registration
    // to take back.
    if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this, kAuthStateChangedNotification, nullptr);
}

void KLCompanionController::init() {
    KLSegementController::init();
    // This page is kept in a member because authDidChanged refreshes it; the other two are handed
    // on through setControllers alone.
    sameaCityActivityVc_ = alloc<KLPostListController>();
    sameaCityActivityVc_->init();
    sameaCityActivityVc_->setType(0);
    sameaCityActivityVc_->setTitle("同城");
    auto nearby = alloc<KLPostListController>();
    nearby->init();
    nearby->setType(1);
    nearby->setTitle("附近");
    auto topics = alloc<KLTopicController>();
    topics->init();
    topics->setTitle("主题");
    setControllers({sameaCityActivityVc_, nearby, topics});
    UITabBarItem_Artwork::setTitleAndImages(tabBarItem(), "结伴", "b1_bottom_companion", "b1_bottom_companion_orange");
}

void KLCompanionController::viewDidLoad() {
    KLSegementController::viewDidLoad();
    navigationItem()->setTitle("可洛结伴");
    auto bar = navigationBar();
    bar->setBackgroundImage(UIImage_Size::imageWithColorSize(UIColor::whiteColor(), bar->bounds().size), UIBarMetricsDefault);
    // Clipping cuts off what the bar draws below its own bounds, such as its shadow line.
    bar->setClipsToBounds(true);
    segementControl()->setBackgroundColor(UIColor::whiteColor());
    setHideNavigationBar(false);
    NSNotificationCenter::defaultCenter()->addObserver(self<NSObject>(), SEL("authDidChanged:", &KLCompanionController::authDidChanged),
                                                       kAuthStateChangedNotification, nullptr);
    observing_ = true;
}

void KLCompanionController::viewWillAppear(bool animated) {
    KLSegementController::viewWillAppear(animated);
    // Catches up with a login or logout that happened before viewDidLoad registered the observer.
    showLoginViewIfNeeded();
}

void KLCompanionController::viewWillLayoutSubviews() {
    KLSegementController::viewWillLayoutSubviews();
    auto content = contentView();
    CGRect frame = content->frame();
    // On a screen 667 high this gives 667 - 115 = 552.
    const CGFloat height = UIScreen::mainScreen()->bounds().size.height - kCompanionChrome;
    // The frame is set only when the height differs, so a layout pass that changes nothing does
    // not ask for another one.
    if (frame.size.height != height) {
        frame.size.height = height;
        content->setFrame(frame);
    }
    // Must follow the resize above, since the prompt takes the content view's new bounds.
    if (loginView_) loginView_->setFrame(content->bounds());
}

void KLCompanionController::showLoginViewIfNeeded() {
    // A call before loading does nothing; viewWillAppear makes the choice later.
    if (!isViewLoaded()) return;
    if (KLAuth::isLoggedIn()) {
        if (loginView_) {
            loginView_->removeFromSuperview();
            // The prompt is dropped, not hidden, so the next logout loads a new one from the nib.
            loginView_.reset();
        }
        showMyPost(true);
        setPagesHidden(false);
        return;
    }
    if (!loginView_) {
        auto content = contentView();
        loginView_ = KLLoginView::loadFromNib(content->bounds());
        // If the nib gives nothing, loginView_ stays empty and the next call tries again; the
        // pages are hidden either way.
        if (loginView_) {
            auto background = alloc<UIImageView>();
            background->initWithFrame(loginView_->bounds());
            background->setImage(UIImage::imageNamed("icon_companion_unregistered_registration"));
            background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            // Index 0 puts the picture behind the views that came from the nib.
            loginView_->insertSubviewAtIndex(background, 0);
            if (auto tip = loginView_->tipImg()) tip->setHidden(true);
            if (auto tip = loginView_->tipLabel()) tip->setText(kLoginTip);
            loginView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            content->addSubview(loginView_);
        }
    }
    showMyPost(false);
    setPagesHidden(true);
}

void KLCompanionController::setPagesHidden(bool hidden) {
    segementControl()->setHidden(hidden);
    controllerCollection()->setHidden(hidden);
    topLine()->setHidden(hidden);
}

void KLCompanionController::authDidChanged() {
    showLoginViewIfNeeded();
    // A logout ends here: the prompt is already up and there is no feed to refresh.
    if (!KLAuth::isLoggedIn()) return;
    // A feed loading now sends its own first request; the refresh below then joins it instead
    // of asking twice.
    sameaCityActivityVc_->view();
    sameaCityActivityVc_->startRefreshing();
}

void KLCompanionController::showMyPost(bool show) {
    if (!show) {
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    // The button is made on first use and kept, so later logins put the same item back.
    if (!myPostItem_) {
        myPostItem_ = alloc<UIBarButtonItem>();
        myPostItem_->initWithTitle("我的动态", UIBarButtonItemStyleDone, self<NSObject>(), SEL("myActivities", &KLCompanionController::myActivities));
    }
    navigationItem()->setRightBarButtonItem(myPostItem_);
}

void KLCompanionController::myActivities() {
    auto mine = alloc<KLMyPostListController>();
    mine->init();
    if (auto nav = navigationController()) nav->pushViewController(mine, true);
}
