/*
 * Loads one route by id and builds the page from the reply through a factory. viewDidLoad sends
 * the request, loadResult stores the two parts of the reply and chooses the factory, and initViews
 * asks that factory for a title, a header and a content controller and embeds them in two holder
 * views. The factory reads its data back from the page, so the reply has to be stored before the
 * factory is initialised, and the factory has to be initialised before the views are built. The
 * page owns the factory, while the factory and the request callbacks hold the page weakly.
 */
#include "matching/KLDriverRouteInfoController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLDriverRouteBasicInfoController.h"
#include "matching/KLDriverRoutePublishingMainController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"

// Exposes the two inputs by name. viewDidLoad reads routeId, so it has to be set before the view
// loads.
KELO_CLASS(KLDriverRouteInfoController) {
    cls.property("routeId", &Self::routeId, &Self::setRouteId);
    cls.property("fromRide", &Self::fromRide, &Self::setFromRide);
}

namespace {

constexpr const char* kRouteInfoPageName = "RouteInfo";

// Returns a pointer into the given JSON, valid only while that JSON lives, or nullptr when the
// record is missing or is not an object.
const Json* routeRecordOf(const Json& info) {
    const Json* route = platform::jsonMember(info, "route_info");
    return route && route->is_object() ? route : nullptr;
}

// A child's view fills its holder and follows its size.
void routeInfoEmbed(UIViewController& parent, const UIViewControllerRef& child, const UIViewRef& holder) {
    // Asking for the view loads it in UIKit, so a child has to have its data before it gets here;
    // the factory methods set it before they return.
    auto view = child->view();
    // Uses the holder's bounds, not its frame: a content holder placed at y = 107 would otherwise
    // push the child down by another 107.
    view->setFrame(holder->bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    holder->addSubview(view);
    parent.addChildViewController(child);
}

}  // namespace

// An unset record comes back as a shared null JSON value, so callers can take a reference without
// a pointer check. The reference to a real record lasts until loadResult replaces it.
const Json& KLDriverRouteInfoController::routeInfo() const {
    static const Json none;
    return routeInfo_ ? *routeInfo_ : none;
}

const Json& KLDriverRouteInfoController::adInfo() const {
    static const Json none;
    return adInfo_ ? *adInfo_ : none;
}

bool KLDriverRouteInfoController::isTourismRoundTrip(const Json& info) {
    const Json* route = routeRecordOf(info);
    if (!route) return false;
    // A missing return time is treated like an empty one, so type 21 alone does not count as a
    // round trip.
    return platform::intValue(*route, "route_type") == 21 && !platform::stringValue(*route, "plan_return_time").value_or("").empty();
}

void KLDriverRouteInfoController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("路线详情");
    if (routeId_.empty()) {
        KLNotifyView::showMessage("缺少路线ID，请检查参数传递");
        return;
    }
    UIView_Loading::showLoading(view());
    ValueDictionary params;
    params.set("route_id", routeId_);
    params.set("user_cid", KLAuth::userCid().value_or(""));
    // The request may outlast the page. The weak pointer keeps the callbacks from extending its
    // life, and they do nothing once it is gone.
    std::weak_ptr<KLDriverRouteInfoController> weak = self<KLDriverRouteInfoController>();
    KLPhpClient::request(
        kPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->view());
            if (reply) me->loadResult(*reply);
        },
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            if (auto me = weak.lock()) UIView_Loading::hideLoading(me->view());
        });
}

void KLDriverRouteInfoController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView(kRouteInfoPageName);
}

void KLDriverRouteInfoController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(kRouteInfoPageName);
}

// Replaces both stored parts on each call, so a reply without a usable "info" clears the earlier
// one. Once a factory exists, later replies change the stored data but not the views.
void KLDriverRouteInfoController::loadResult(const Json& reply) {
    const Json* info = platform::jsonMember(reply, "info");
    const Json* ad = platform::jsonMember(reply, "ad_entity");
    routeInfo_ = info && info->is_object() ? std::make_shared<Json>(*info) : nullptr;
    adInfo_ = ad && ad->is_object() ? std::make_shared<Json>(*ad) : nullptr;
    if (!routeInfo_) return;
    // Built once, from the first reply that can build it.
    if (factory_) return;
    const Json* route = routeRecordOf(*routeInfo_);
    // Separates a missing timeout, which builds nothing, from a zero or negative one, which still
    // builds the page below.
    if (!route || !platform::hasKey(*route, "timeout")) return;
    if (platform::longLongValue(*route, "timeout") > 0) {
        factory_ = alloc<KLDriverRoutePublishingFactory>();
    } else {
        factory_ = alloc<KLDriverRouteCancelledFactory>();
    }
    // The factory works out its round-trip flag here from routeInfo_, and initViews needs that
    // flag for the header height.
    factory_->initWithRouteController(self<KLDriverRouteInfoController>());
    initViews();
}

// Creates the holders at the default split, then resizes them to the factory's header height. With
// content 600 high and a 107-point header, the main holder starts at 107 and is 493 high.
void KLDriverRouteInfoController::initViews() {
    auto content = contentView();
    const CGSize size = content->bounds().size;
    headView_ = alloc<UIView>();
    headView_->initWithFrame(CGRectMake(0, 0, size.width, KLRouteInfoFactory::kDefaultHeaderHeight));
    headView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(headView_);
    mainView_ = alloc<UIView>();
    mainView_->initWithFrame(CGRectMake(0, KLRouteInfoFactory::kDefaultHeaderHeight, size.width,
                                        size.height - KLRouteInfoFactory::kDefaultHeaderHeight));
    mainView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->addSubview(mainView_);
    if (!factory_) return;
    CGFloat headerHeight = factory_->heightForHeader();
    navigationItem()->setTitleView(factory_->titleLabel());
    auto header = factory_->headerController();
    // Without a header controller the height drops to 0 and the main holder takes the full area.
    if (!header) headerHeight = 0;
    headView_->setFrame(CGRectMake(0, 0, size.width, headerHeight));
    mainView_->setFrame(CGRectMake(0, headerHeight, size.width, size.height - headerHeight));
    if (header) routeInfoEmbed(*this, header, headView_);
    if (auto main = factory_->contentController()) routeInfoEmbed(*this, main, mainView_);
}

// ---- The published (and expired) route's factory ----

void KLDriverRoutePublishingFactory::initWithRouteController(const std::shared_ptr<KLDriverRouteInfoController>& page) {
    KLRouteInfoFactory::initWithRouteController(page);
    // Fixed once at initialisation; the height and the title both rely on it, so they agree with
    // each other.
    tourismRoundTrip_ = page && KLDriverRouteInfoController::isTourismRoundTrip(page->routeInfo());
}

CGFloat KLDriverRoutePublishingFactory::heightForHeader() { return tourismRoundTrip_ ? kRoundTripHeaderHeight : kHeaderHeight; }

// The label is made once, but its text is set again on every call. Without a route record it is
// returned as it stands.
std::shared_ptr<UILabel> KLDriverRoutePublishingFactory::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = alloc<UILabel>();
        titleLabel_->initWithFrame(CGRectZero);
    }
    auto page = page_.lock();
    const Json* route = page ? routeRecordOf(page->routeInfo()) : nullptr;
    if (route) {
        const std::string text = tourismRoundTrip_
                                     ? std::string("往返程")
                                     : ApplicationUtils::staticDateFormatWithTimeString(
                                           platform::stringValue(*route, "plan_start_time").value_or(""));
        ValueDictionary attributes;
        attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)));
        titleLabel_->setAttributedText(NSAttributedString::attributedStringWithString(text, attributes));
        // The label starts with a zero frame, so it has to grow to its text before it serves as
        // the title view.
        titleLabel_->sizeToFit();
    }
    return titleLabel_;
}

UIViewControllerRef KLDriverRoutePublishingFactory::headerController() {
    if (!headerController_) {
        auto header = alloc<KLDriverRouteBasicInfoController>();
        header->init();
        // The route is handed over before the controller is cached and embedded. If the page is
        // already gone, the controller is still returned, without a route.
        if (auto page = page_.lock(); page && !page->routeInfo().is_null()) header->setRoute(page->routeInfo());
        headerController_ = header;
    }
    return headerController_;
}

UIViewControllerRef KLDriverRoutePublishingFactory::contentController() {
    if (!contentController_) {
        auto main = alloc<KLDriverRoutePublishingMainController>();
        main->init();
        // Copies the route, the ad data and the viewer's ride in a single step; because the
        // controller is cached, later changes on the page do not reach it.
        if (auto page = page_.lock()) {
            main->setRoute(page->routeInfo());
            main->setAdInfo(page->adInfo());
            main->setFromRide(page->fromRide());
        }
        contentController_ = main;
    }
    return contentController_;
}
