/*
 * Makes an image view open a pop-up viewer when tapped. Creation by frame and loading from a nib
 * both lead to setup, which enables touches and adds the tap recognizer. A tap passes the viewer
 * the URL, the image already shown, the two blocks and the view's place in the window.
 */
#include "ui/media/KLImageViewForCheck.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/media/KLPopImgView.h"

KELO_CLASS(KLImageViewForCheck) {}

void KLImageViewForCheck::initWithFrame(const CGRect& frame) {
    UIImageView::initWithFrame(frame);
    setup();
}

void KLImageViewForCheck::awakeFromNib() {
    UIImageView::awakeFromNib();
    // A second setup would add a second recognizer, and one tap would then open two viewers.
    if (!tap_) setup();
}

KLImageViewForCheck::~KLImageViewForCheck() = default;

void KLImageViewForCheck::setup() {
    roundedCornerFrom_ = false;
    setUserInteractionEnabled(true);
    tap_ = alloc<UITapGestureRecognizer>();
    tap_->initWithTarget(self<NSObject>(), SEL("tapped", &KLImageViewForCheck::tapped));
    addGestureRecognizer(tap_);
}

void KLImageViewForCheck::tapped() {
    if (imageUrl_.empty()) return;
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return;
    // Half the height turns a square view into a circle: 60 points high gives 30.
    const CGFloat radius = roundedCornerFrom_ ? bounds().size.height / 2 : 0;
    auto pop = alloc<KLPopImgView>();
    pop->initWithURL(NSURL::URLWithString(imageUrl_), image());
    pop->setFrame(UIScreen::mainScreen()->bounds());
    pop->setPopShowBlock(showBlock);
    pop->setDismissBlock(dismissBlock);
    window->addSubview(pop);
    // The frame is in the superview's coordinates, while the pop-up lies in the window.
    const CGRect from = superview() ? window->convertRectFromView(frame(), superview()) : frame();
    pop->popImgViewsFrameFromView(from, window, UIScreen::mainScreen()->bounds().size.width, radius);
    if (radius > 0) UsageAnalytics::primary()->event("taxi_checkphoto");
}
