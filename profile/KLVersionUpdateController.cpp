/*
 * Builds a small white box that announces a new version and offers two buttons, one to put it off
 * and one to open the download address. The version arrives through initWithVersion or through the
 * "version" property and is read when loadView builds the labels, so it has to be set before the
 * view is first needed. Both buttons end in later(), which dismisses the prompt; update() opens
 * the address first.
 */
#include "profile/KLVersionUpdateController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/Version.h"
#include "ui/UIViewController+ModalPresent.h"

KELO_CLASS(KLVersionUpdateController) {
    // The root tabs make the prompt by name and hand it the version.
    cls.property("version", &Self::version, &Self::setVersion);
}

void KLVersionUpdateController::initWithVersion(const std::shared_ptr<Version>& version) {
    init();
    version_ = version;
}

// The box itself becomes the controller's view. It is handed over with setView at the end, and the
// view is not read before that, since asking for it while it is unset would call loadView again.
void KLVersionUpdateController::loadView() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat width = screen.size.width - 60;
    auto box = alloc<UIView>();
    // 30 points stay free on either side and the box is centred vertically: on a 375 x 667 screen
    // it is 315 wide and starts at y = (667 - 240) / 2 = 213.5.
    box->initWithFrame(CGRectMake(30, (screen.size.height - 240) / 2, width, 240));
    box->setBackgroundColor(UIColor::whiteColor());
    box->layer()->setCornerRadius(6);

    auto title = alloc<UILabel>();
    title->initWithFrame(CGRectMake(15, 20, width - 30, 24));
    title->setTextAlignment(NSTextAlignmentCenter);
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setText("发现新版本" + (version_ ? " " + version_->latestVersion() : std::string()));
    box->addSubview(title);

    auto notes = alloc<UILabel>();
    notes->initWithFrame(CGRectMake(15, 55, width - 30, 120));
    // Zero means no limit on lines, so a long description wraps within the 120 points of the
    // label.
    notes->setNumberOfLines(0);
    notes->setFont(UIFont::systemFontOfSize(14));
    notes->setTextColor(UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1));
    // A missing version and an empty description both fall back to the fixed sentence, so the box
    // is not left blank.
    notes->setText(version_ && !version_->desc().empty() ? version_->desc() : std::string("新版本已发布，快去更新吧。"));
    box->addSubview(notes);

    auto later = UIButton::buttonWithType(UIButtonTypeCustom);
    // The two buttons share the bottom edge, each half the width: 195 + 45 = 240, the height of
    // the box.
    later->initWithFrame(CGRectMake(0, 195, width / 2, 45));
    later->setTitle("以后再说", UIControlStateNormal);
    later->setTitleColor(UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1), UIControlStateNormal);
    later->addTarget(self<NSObject>(), SEL("later", &KLVersionUpdateController::later), UIControlEventTouchUpInside);
    box->addSubview(later);

    auto update = UIButton::buttonWithType(UIButtonTypeCustom);
    update->initWithFrame(CGRectMake(width / 2, 195, width / 2, 45));
    update->setTitle("立即更新", UIControlStateNormal);
    update->setTitleColor(UIColor::colorWithRed(1.0, 139 / 255.0, 15 / 255.0, 1), UIControlStateNormal);
    update->addTarget(self<NSObject>(), SEL("update", &KLVersionUpdateController::update), UIControlEventTouchUpInside);
    box->addSubview(update);
    setView(box);
}

void KLVersionUpdateController::later() { UIViewController_ModalPresent::dismissModalController(self<UIViewController>()); }

void KLVersionUpdateController::update() {
    auto url = version_ ? NSURL::URLWithString(version_->download()) : nullptr;
    // Without a version or a usable address nothing is opened, yet the prompt still closes below.
    if (url) UIApplication::sharedApplication()->openURL(url);
    later();
}
