/*
 * Hosts one booking form, picked by ride type, inside a common screen with a title and a rule
 * button. When the view loads, chooseForm makes the form and its presenter, passes the host to the
 * presenter, sets the rule button and embeds the form as a child; the title follows. The type and
 * the rides to rebook or share must therefore be set before the view loads, since the choice is
 * made once. The type is read again later for the rule page and the page-view names.
 */
#include "booking/KLProxyChooseController.h"

#include "booking/KLBaseBookProxy.h"
#include "booking/KLBookingWebPages.h"
#include "booking/KLInterCityController.h"
#include "booking/KLSameCityController.h"
#include "booking/KLTourismController.h"
#include "booking/KLTransportController.h"
#include "core/model/RideEntity.h"
#include "core/model/SceneEntity.h"
#include "core/model/UserInfoEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/screens/ZBNavigationController.h"

// Makes these members reachable by name. Just the type can be written; formClass gives the class
// name of the embedded form, or an empty string before one is embedded.
KELO_CLASS(KLProxyChooseController) {
    cls.property("type", &Self::type, &Self::setType);
    cls.readonly("navigationItemType", &Self::navigationItemType);
    cls.readonly("formClass", [](Self& s) {
        auto form = s.form();
        return form ? form->className() : std::string();
    });
}

namespace {

[[maybe_unused]] const bool kKLProxyChooseControllerStoryboardRegistered = [] {
    platform::registerStoryboard("NewBookPassenger").scene("KLProxyChooseController", [] { return alloc<KLProxyChooseController>(); });
    return true;
}();

// Types 4 to 6 share the titles of 1 to 3, although chooseForm has no form for them.
std::string proxyChooseTitleOfType(long type) {
    switch (type) {
        case 1:
        case 4: return "上班约车";
        case 2:
        case 5: return "下班约车";
        case 3:
        case 6: return "其他预约";
        case 7: return "城际约车";
        case 21: return "周边游约车";
        case 22: return "物急送";
        default: return "";
    }
}

}  // namespace

// Follows the containment order of UIKit: add the child, add its view, then tell the child it has
// moved. Does nothing if either side is null.
void KLBookHostEmbedForm(const std::shared_ptr<KLBaseController>& host, const std::shared_ptr<UIViewController>& form) {
    if (!host || !form) return;
    host->addChildViewController(form);
    auto content = host->contentView();
    // Asking for the view can load it and run the form's viewDidLoad, so the form must have its
    // presenter by now.
    auto view = form->view();
    // The form's own bar is hidden (it is a child): its content fills its view, and both
    // follow the host's content when that is resized.
    view->setFrame(content->bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto base = std::dynamic_pointer_cast<KLBaseController>(form);
    // A form that is not a KLBaseController has no separate content view. The comparison with the
    // view avoids sizing the same view twice.
    if (auto own = base ? base->contentView() : nullptr; own && own != view) {
        own->setFrame(view->bounds());
        own->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    content->addSubview(view);
    form->didMoveToParentViewController(host);
}

// Rebooking wins over an invitation, and both win over the type. An invitation without driver
// details gets an empty name and reads "邀请接单".
std::string KLProxyChooseController::p_navigationTitle() const {
    if (rebookRideEntity_) return "重新预约";
    if (sameRideEntity_) {
        const std::string name = sameRideEntity_->driver_user_info ? sameRideEntity_->driver_user_info->name : std::string();
        return "邀请" + name + "接单";
    }
    return proxyChooseTitleOfType(type_);
}

void KLProxyChooseController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    chooseForm();
    setTitle(p_navigationTitle());
}

void KLProxyChooseController::chooseForm() {
    auto host = self<KLProxyChooseController>();
    std::shared_ptr<UIViewController> form;
    std::shared_ptr<KLBaseBookProxy> presenter;
    long ruleButton = kFareRuleButton;
    switch (type_) {
        case 1:
        case 2:
        case 3:
            // A ride with a goods part reopens in the goods form although its type is 1 to 3. The
            // presenter is created as a delivery one and then given the original type back, so the
            // booking stays under that type.
            if (rebookRideEntity_ && rebookRideEntity_->pkg_info) {
                auto goods = alloc<KLTransportController>();
                presenter = KLBaseBookProxy::proxyWithRideType(KLRideTypeDelivery, host);
                if (presenter) presenter->setRideType(type_);
                goods->setProxy(presenter);
                form = goods;
                ruleButton = kGoodsRuleButton;
            } else {
                auto sameCity = alloc<KLSameCityController>();
                presenter = KLBaseBookProxy::proxyWithRideType(type_, host);
                sameCity->setProxy(presenter);
                form = sameCity;
            }
            break;
        case 7: {
            auto interCity = alloc<KLInterCityController>();
            presenter = KLBaseBookProxy::proxyWithRideType(type_, host);
            interCity->setProxy(presenter);
            form = interCity;
            break;
        }
        case 21: {
            auto tourism = alloc<KLTourismController>();
            presenter = KLBaseBookProxy::proxyWithRideType(type_, host);
            tourism->setProxy(presenter);
            form = tourism;
            break;
        }
        case 22: {
            // Logged for type 22 alone; goods rebooked under types 1 to 3 do not pass here.
            UsageAnalytics::primary()->event("p_express");
            auto goods = alloc<KLTransportController>();
            presenter = KLBaseBookProxy::proxyWithRideType(type_, host);
            goods->setProxy(presenter);
            form = goods;
            ruleButton = kGoodsRuleButton;
            break;
        }
        // Leaves before a form is made: form() stays null and the rule button is not touched.
        default: return;
    }
    form->init();
    // Set before embedding, so a value the form or presenter sends through
    // setNavigationItemTypeNumber while loading comes later and wins.
    setNavigationItemType(ruleButton);
    KLBookHostEmbedForm(host, form);
}

// Takes the last child, which is the form as long as no other child controller is added after it.
std::shared_ptr<UIViewController> KLProxyChooseController::form() const {
    const auto& children = childViewControllers();
    return children.empty() ? nullptr : children.back();
}

void KLProxyChooseController::setNavigationItemType(long type) {
    navigationItemType_ = type;
    // Cleared first, so a value without a title, such as kNoRuleButton, leaves the bar empty and a
    // repeated call does not keep the old button.
    navigationItem()->setRightBarButtonItems({});
    const char* title = type == kFareRuleButton ? "计费规则" : type == kGoodsRuleButton ? "规则说明" : nullptr;
    if (!title) return;
    ZBNavigationController::setNavigationBarRightItemWithTitle(title, self<UIViewController>(),
                                                              SEL("checkCostRule:", &KLProxyChooseController::checkCostRule));
}

void KLProxyChooseController::checkCostRule() {
    UsageAnalytics::primary()->event("taxi_passenger_fee_scale");
    // The goods button is tested before the type, so it leads to the goods rules whatever the type
    // is.
    const char* page = navigationItemType_ == kGoodsRuleButton ? kGoodsRulePage : type_ == 7 ? kInterCityBillingPage : kBillingPage;
    KLBookingWebPages::open(navigationController(), page);
}

void KLProxyChooseController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView("PassengerSetting_" + std::to_string(type_));
}

void KLProxyChooseController::viewDidDisappear(bool animated) {
    KLBaseController::viewDidDisappear(animated);
    // Must build the same name as viewWillAppear for the page view to be closed, so the type
    // should not change while the screen is shown.
    UsageAnalytics::primary()->endLogPageView("PassengerSetting_" + std::to_string(type_));
}
