/*
 * Turns one order detail document into a header and a main child controller. Data enters through
 * setOrderInfos, ride() picks the record out of it, the initLayout hook chooses a factory from it,
 * and initViews mounts the factory's controllers in two container views that are kept across
 * rebuilds. The flags needsUpdate_ and rebuildOnAppear_ carry work put off while another screen is
 * on top, and viewWillAppear settles both. A rebuild needs its order: the old children leave while
 * their factory is still held, then the hook runs, then the containers are filled.
 */
#include "trip/KLOrderInfoBaseController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "shell/push/KLOrderPushEvents.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/detail/KLOrderRoles.h"

namespace {

constexpr const char* kOrderPageName = "Order";
constexpr CGFloat kOrderInitialHeaderHeight = 65;

void pinToEdges(const UIViewRef& child, const UIViewRef& container) {
    container->addSubview(child);
    cb::make(child, [&](cb::Maker& m) { m.edges().equalTo(container); });
}

}  // namespace

KELO_CLASS(KLOrderInfoBaseController) {
    cls.readonly("rideId", &Self::orderRideId);
    cls.readonly("status", &Self::orderStatus);
    cls.readonly("reloadCount", &Self::reloadCount);
    cls.readonly("needsUpdate", &Self::needsUpdate);
}

// Starts with a JSON null rather than a null pointer, so the document can be dereferenced at once
// and is_null() tells that none was given.
KLOrderInfoBaseController::KLOrderInfoBaseController() : orderInfos_(std::make_shared<Json>()) {}

KLOrderInfoBaseController::~KLOrderInfoBaseController() {
    if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void KLOrderInfoBaseController::setOrderInfos(const Json& orderInfos) {
    // The copy is made before the old document is released, so passing orderInfos() itself works.
    // A pointer got from ride() earlier dangles after this.
    orderInfos_ = std::make_shared<Json>(orderInfos);
}

const Json* KLOrderInfoBaseController::ride() const {
    const Json* ride = platform::jsonMember(*orderInfos_, "ride");
    // A "ride" that is present but null, a list or a text counts as no ride, so callers need only
    // test for nullptr.
    return ride && ride->is_object() ? ride : nullptr;
}

std::string KLOrderInfoBaseController::orderRideId() const {
    const Json* r = ride();
    return r ? KLOrderRoles::rideIdText(*r) : std::string();
}

std::string KLOrderInfoBaseController::orderStatus() const {
    const Json* r = ride();
    return r ? KLOrderRoles::status(*r) : std::string();
}

Json KLOrderInfoBaseController::fromRide() const {
    return Json();
}

void KLOrderInfoBaseController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    if (!orderInfos_->is_null()) {
        initLayout();
        initViews();
    }
    if (!observing_) {
        observing_ = true;
        NSNotificationCenter::defaultCenter()->addObserver(
            self<NSObject>(), SEL("orderNeedsUpdateNotified:", &KLOrderInfoBaseController::orderNeedsUpdateNotified),
            kOrderNeedsUpdateNotification, nullptr);
    }
}

void KLOrderInfoBaseController::orderNeedsUpdateNotified(const std::shared_ptr<NSNotification>&) {
    // The notification is not examined, so a post about another order reloads this one as well.
    setNeedsUpdate();
}

void KLOrderInfoBaseController::initViews() {
    auto content = contentView();
    // The containers are made once. A rebuild comes back here with them in place and replaces only
    // what is inside.
    if (!headerView_) {
        headerView_ = alloc<UIView>();
        headerView_->initWithFrame(CGRectMake(0, 0, content->bounds().size.width, kOrderInitialHeaderHeight));
        mainView_ = alloc<UIView>();
        mainView_->initWithFrame(CGRectMake(0, kOrderInitialHeaderHeight, content->bounds().size.width,
                                            content->bounds().size.height - kOrderInitialHeaderHeight));
        content->addSubview(headerView_);
        content->addSubview(mainView_);
    }
    if (!factory_) return;
    navigationItem()->setTitleView(factory_->titleLabel());
    if (auto header = factory_->headerController()) {
        // UIKit's containment order: the child is added first, its view is attached next, and
        // didMoveToParentViewController closes the step.
        addChildViewController(header);
        pinToEdges(header->view(), headerView_);
        header->didMoveToParentViewController(self<UIViewController>());
    }
    if (auto main = factory_->contentController()) {
        addChildViewController(main);
        pinToEdges(main->view(), mainView_);
        main->didMoveToParentViewController(self<UIViewController>());
    }
    placeAreas();
}

void KLOrderInfoBaseController::placeAreas() {
    if (!headerView_) return;
    const CGRect bounds = contentView()->bounds();
    const CGFloat width = bounds.size.width;
    CGFloat header = kOrderInitialHeaderHeight;
    // Three cases: 65 while there is no factory, 0 when the factory has no header, else the
    // factory's height. With content 600 high and a header of 120, the main area starts at 120 and
    // is 480 high; with no header it takes all 600.
    if (factory_) header = factory_->headerController() ? factory_->heightForHeader() : 0;
    headerView_->setFrame(CGRectMake(0, 0, width, header));
    mainView_->setFrame(CGRectMake(0, header, width, bounds.size.height - header));
}

void KLOrderInfoBaseController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    placeAreas();
}

bool KLOrderInfoBaseController::isTopOfStack() const {
    auto navigation = navigationController();
    return navigation && navigation->topViewController().get() == this;
}

void KLOrderInfoBaseController::setNeedsUpdate() {
    needsUpdate_ = true;
    if (isTopOfStack()) reloadInfos();
}

void KLOrderInfoBaseController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // A reply that came while the screen was covered is already in orderInfos_, so this needs no
    // request. If a newer change is marked too, the reload below still follows.
    if (rebuildOnAppear_) {
        rebuildOnAppear_ = false;
        resetSubControllers();
    }
    if (needsUpdate_) reloadInfos();
    // The id is kept as registered, so viewWillDisappear unloads that same event even if a reload
    // has replaced the document meanwhile.
    listening_ = orderRideId();
    if (!listening_.empty()) {
        KLOrderPushEvents::shared()->on(listening_, self<NSObject>(),
                                             SEL("setNeedsUpdate", &KLOrderInfoBaseController::setNeedsUpdate));
    }
    UsageAnalytics::primary()->beginLogPageView(kOrderPageName);
}

void KLOrderInfoBaseController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    if (!listening_.empty()) KLOrderPushEvents::shared()->unload(listening_, this);
    listening_.clear();
    UsageAnalytics::primary()->endLogPageView(kOrderPageName);
}

void KLOrderInfoBaseController::reloadInfos() {
    const Json* r = ride();
    // Without a ride there is no id to ask for; the mark stays set, since it is cleared only
    // further down.
    if (!r) return;
    ValueDictionary params;
    params.set("ride_id", Value(KLOrderRoles::rideIdText(*r)));
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    // Cleared before sending, not on the reply, so a change reported while the request is under
    // way marks the screen again and is not wiped out.
    needsUpdate_ = false;
    ++reloadCount_;
    std::weak_ptr<KLOrderInfoBaseController> weak = weakSelf<KLOrderInfoBaseController>();
    // Replies may cross: an older reload read the order before a newer one and must not
    // replace what the newer one showed.
    KLPhpClient::request(
        kOrderDetailPath, params,
        detailReplies_.newestOnly([weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me || !reply) return;
            me->setOrderInfos(*reply);
            // A screen a child pushed (the rating, a chat) still reports to that child: rebuild
            // once the page shows again.
            if (!me->navigationController() || me->isTopOfStack()) {
                // A screen outside a navigation controller is rebuilt at once too; isTopOfStack()
                // is false for it, and waiting for an uncovering would make no sense.
                me->resetSubControllers();
            } else {
                me->rebuildOnAppear_ = true;
            }
        }),
        nullptr);
}

void KLOrderInfoBaseController::dropSubControllers() {
    if (!factory_) return;
    // The children are found again through the factory, so it must return the same instances that
    // initViews mounted.
    for (const auto& child : {factory_->headerController(), factory_->contentController()}) {
        if (!child) continue;
        child->willMoveToParentViewController(nullptr);
        // viewIfLoaded avoids building a view only to remove it.
        if (auto view = child->viewIfLoaded()) view->removeFromSuperview();
        child->removeFromParentViewController();
    }
    // Released last, because the loop reads from it. If initLayout then chooses nothing, initViews
    // finds no factory and leaves the areas empty.
    factory_.reset();
}

void KLOrderInfoBaseController::resetSubControllers() {
    dropSubControllers();
    initLayout();
    initViews();
}
