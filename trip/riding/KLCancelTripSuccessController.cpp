/*
 * Shows that an order was cancelled and leads on to the wallet or the order. A registered builder
 * lays out the page and hands its buttons over as outlets; viewDidLoad loads that view, fits it to
 * the content and wires the taps. Both ways on go through showAfterFirstScreen, which rebuilds the
 * navigation stack so that this page is no longer in it. The ride id must be set before the order
 * button is tapped.
 */
#include "trip/riding/KLCancelTripSuccessController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/routing/KLURLHandler.h"
#include "trip/KLOrderInfoGKController.h"
#include "ui/KLPalette.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLCancelTripSuccessController) {
    // Makes the ride id readable and writable by name as well as through the C++ accessors.
    cls.property("rideID", &Self::rideID, &Self::setRideID);
}
KELO_CLASS(CancelSuccessView) {}

namespace {

// Text is centred in a frame as wide as the page, so it stays centred when the flexible mask
// widens the label.
std::shared_ptr<UILabel> cancelSuccessLabel(const CGRect& frame, const std::string& text, CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(frame);
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return label;
}

// One way on: a white area holding its button, 335 x 44.
std::pair<UIViewRef, std::shared_ptr<UIButton>> cancelSuccessWay(CGFloat y, const std::string& title, bool filled) {
    auto area = alloc<UIView>();
    area->initFromNib(CGRectMake(20, y, 335, 44));
    // The fill belongs to the area, not the button: filled gives white text on the accent colour,
    // otherwise accent text on white.
    area->setBackgroundColor(filled ? KLPalette::accent() : UIColor::whiteColor());
    area->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initFromNib(CGRectMake(0, 0, 335, 44));
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(filled ? UIColor::whiteColor() : KLPalette::accent(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    area->addSubview(button);
    return {area, button};
}

// 375 x 603: the mark, "订单已取消", where the fare goes, then "查看钱包" and "查看订单".
[[maybe_unused]] const bool kCancelSuccessNibRegistered = [] {
    platform::registerNib(CancelSuccessView::kNibName, [](const id&, const ValueDictionary&) {
        auto view = alloc<CancelSuccessView>();
        view->initFromNib(CGRectMake(0, 0, 375, 603));
        view->setBackgroundColor(KLPalette::pageBackground());
        auto mark = alloc<UIImageView>();
        mark->initFromNib(CGRectMake(167, 60, 40, 40));
        mark->setImage(UIImage::imageNamed("toast_success"));
        // Both side margins flex together, so the mark stays near the middle on wider screens.
        mark->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
        view->addSubview(mark);
        view->addSubview(cancelSuccessLabel(CGRectMake(0, 125, 375, 24), "订单已取消", 18, KLPalette::textMain()));
        view->addSubview(cancelSuccessLabel(CGRectMake(0, 155, 375, 18), "车费已退回您的钱包", 13, KLPalette::textPlaceholder()));
        auto [walletArea, wallet] = cancelSuccessWay(210, "查看钱包", true);
        // The first area ends at 210 + 44 = 254, which leaves a gap of 16 before this one.
        auto [tripArea, trip] = cancelSuccessWay(270, "查看订单", false);
        view->addSubview(walletArea);
        view->addSubview(tripArea);
        CancelSuccessView::Outlets o;
        o.checkPauseView = walletArea;
        o.checkPause = wallet;
        o.checkTripView = tripArea;
        o.checkTrip = trip;
        view->setOutlets(o);
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

void CancelSuccessView::layoutSubviews() {
    UIView::layoutSubviews();
    // The list needs a single element type, so the buttons are converted to plain view references.
    // Setting the same radius on each layout pass changes nothing further.
    for (const UIViewRef& part : {UIViewRef(outlets_.checkPause.lock()), outlets_.checkPauseView.lock(),
                                  outlets_.checkTripView.lock(), UIViewRef(outlets_.checkTrip.lock())}) {
        // An outlet is null once its view is gone, or if it was not set.
        if (!part) continue;
        part->layer()->setCornerRadius(4);
        part->setClipsToBounds(true);
    }
}

void KLCancelTripSuccessController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("取消订单");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(),
                                                     SEL("backToHome", &KLCancelTripSuccessController::backToHome));
    auto content = contentView();
    successView_ = loadLastNibObject<CancelSuccessView>(CancelSuccessView::kNibName);
    // Without the view the page still has its title and the back item set above.
    if (!successView_) return;
    successView_->setFrame(content->bounds());
    content->addSubview(successView_);
    // The frame gives a size at once; the constraints keep the view on the content's edges when
    // that size changes later.
    cb::make(successView_, [&](cb::Maker& m) { m.edges().equalTo(content); });
    successView_->checkPause()->addTarget(self<NSObject>(), SEL("checkTheMoney", &KLCancelTripSuccessController::checkTheMoney),
                                          UIControlEventTouchUpInside);
    successView_->checkTrip()->addTarget(self<NSObject>(),
                                         SEL("checkTheTripDetail", &KLCancelTripSuccessController::checkTheTripDetail),
                                         UIControlEventTouchUpInside);
}

// Keeps the first screen and puts the given one on top: home, ride, success becomes home, wallet.
// Going back from there therefore skips the finished cancellation. With no stack or no screen
// nothing happens.
void KLCancelTripSuccessController::showAfterFirstScreen(const UIViewControllerRef& screen) {
    auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().empty() || !screen) return;
    navigation->setViewControllers({navigation->viewControllers().front(), screen}, true);
}

void KLCancelTripSuccessController::checkTheMoney() {
    // The wallet belongs to the payment module; without it there is nowhere to go.
    if (!platform::storyboardExists(kPurseStoryboard)) {
        platform::logProblem("cancel success: no wallet screen");
        return;
    }
    auto wallet = UIStoryboard::storyboardWithName(kPurseStoryboard, nullptr)->instantiateViewControllerWithIdentifier(kPurseScene);
    if (!wallet) {
        platform::logProblem("cancel success: no wallet screen");
        return;
    }
    showAfterFirstScreen(wallet);
}

void KLCancelTripSuccessController::checkTheTripDetail() {
    auto entry = alloc<KLOrderInfoGKController>();
    entry->init();
    // The id is handed over before the screen is shown, so it is there when the order page loads
    // its view.
    entry->setRid(rideID_);
    showAfterFirstScreen(entry);
}

// Resets the root stack first, without animation, and then dismisses this page's own navigation
// controller, so the first screen is already in place underneath. Either step is skipped if its
// controller is null.
void KLCancelTripSuccessController::backToHome() {
    if (auto root = KLURLHandler::rootNavigationController()) root->popToRootViewControllerAnimated(false);
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true, [] {});
}
