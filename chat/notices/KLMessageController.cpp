#include "chat/notices/KLMessageController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "shell/session/KLAuth.h"
#include "shell/session/KLLoginView.h"
#include "ui/UITabBarItem+Artwork.h"

KELO_CLASS(KLMessageController) {}

namespace {

[[maybe_unused]] const bool kMessageStoryboardHooked = platform::registerBootHook("SystemMessage.storyboard", 0, [] {
    platform::registerStoryboard(KLMessageController::kStoryboardName)
        .scene("KLMessageController", [] { return alloc<KLMessageController>(); })
        .initialScene("KLMessageController");
});

}  // namespace

KLMessageController::~KLMessageController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void KLMessageController::awakeFromNib() {
    KLBaseController::awakeFromNib();
    UITabBarItem_Artwork::setTitleAndImages(tabBarItem(), "消息", "b1_bottom_message", "b1_bottom_message_orange");
}

void KLMessageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    navigationItem()->setTitle("消息");
    NSNotificationCenter::defaultCenter()->addObserver(self<NSObject>(),
                                                       SEL("authStateChanged:", &KLMessageController::authStateChanged),
                                                       kAuthStateChangedNotification, nullptr);
    reloadLoginState();
}

void KLMessageController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    reloadLoginState();
}

void KLMessageController::authStateChanged(const std::shared_ptr<NSNotification>&) { reloadLoginState(); }

void KLMessageController::reloadLoginState() {
    if (!isViewLoaded()) return;
    if (KLAuth::isLoggedIn()) {
        if (loginView_) loginView_->removeFromSuperview();
        loginView_.reset();
        return;
    }
    if (loginView_) return;
    auto content = contentView();
    loginView_ = KLLoginView::loadFromNib(content->bounds());
    if (loginView_) content->addSubview(loginView_);
}
