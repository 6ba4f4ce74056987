#include "home/KLLaunchImageController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"

KELO_CLASS(KLLaunchImageController) {}

namespace {

[[maybe_unused]] const bool kLaunchImageStoryboardRegistered = [] {
    platform::registerStoryboard("LaunchImage")
        .scene("launch", [] { return alloc<KLLaunchImageController>(); })
        .initialScene("launch");
    return true;
}();

}  // namespace

void KLLaunchImageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setHideNavigationBar(true);
    auto content = contentView();
    const CGRect bounds = content->bounds();
    content->setBackgroundColor(UIColor::whiteColor());
    auto image = alloc<UIImageView>();
    image->initWithFrame(bounds);
    image->setImage(UIImage::imageNamed("launch_image"));
    image->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->addSubview(image);
    auto skipButton = UIButton::buttonWithType(UIButtonTypeCustom);
    skipButton->setFrame(CGRectMake(bounds.size.width - 75, 30, 60, 28));
    skipButton->setTitle("跳过", UIControlStateNormal);
    skipButton->setTitleColor(UIColor::colorWithRed(1.0, 139.0 / 255.0, 15.0 / 255.0, 1.0), UIControlStateNormal);
    skipButton->addTarget(self<NSObject>(), SEL("skip", &KLLaunchImageController::skip), UIControlEventTouchUpInside);
    content->addSubview(skipButton);
}

void KLLaunchImageController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    if (timer_ || finished_) return;
    std::weak_ptr<KLLaunchImageController> weak = weakSelf<KLLaunchImageController>();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kLaunchImageDisplaySeconds, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->skip();
    });
}

void KLLaunchImageController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void KLLaunchImageController::skip() {
    if (finished_) return;
    finished_ = true;
    if (timer_) timer_->invalidate();
    timer_.reset();
    auto navigation = navigationController();
    if (!navigation || navigation->topViewController() != self<UIViewController>()) return;
    navigation->popViewControllerAnimated(false);
}
