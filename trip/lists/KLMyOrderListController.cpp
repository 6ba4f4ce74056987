/*
 * Makes the child screens of the order page and gives them to the segmented base, which does the
 * showing and switching. The base's viewDidLoad has to run first, because it creates the segment
 * control that setControllers fills at the end of configControllers. Appearing and disappearing
 * begin and end a page-view log under one page name, so the two calls must keep using the same
 * constant.
 */
#include "trip/lists/KLMyOrderListController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "trip/lists/KLBookMyOrderListViewController.h"
#include "trip/lists/KLPassengerTripListController.h"

KELO_CLASS(KLMyOrderListController) {
    cls.property("role", &Self::role, &Self::setRole);
    cls.property("selectedIndex", &Self::selectedIndex, &Self::setSelectedIndex);
}

namespace {

constexpr const char* kMyOrdersPage = "History_Ride";

}  // namespace

void KLMyOrderListController::init() {
    // No children yet: which lists to make depends on role_, and that is set after init.
    initWithControlles({});
}

void KLMyOrderListController::viewDidLoad() {
    KLMyOrderSegmentController::viewDidLoad();
    setTitle("我的订单");
    if (auto navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        // An image needs both sides above zero, so a bar without a size yet gets a 1 by 1 one.
        const CGSize size = bar->bounds().size;
        bar->setBackgroundImage(platform::imageWithColor(UIColor::whiteColor(), size.width > 0 && size.height > 0 ? size : CGSizeMake(1, 1)),
                                UIBarMetricsDefault);
        // Clipping hides what the bar draws below its bounds, such as its shadow line.
        bar->setClipsToBounds(true);
    }
    // One list is made per title, so titles_ must be filled before configControllers runs.
    titles_ = {"待处理", "已完成"};
    configControllers(role_);
}

void KLMyOrderListController::viewWillAppear(bool animated) {
    KLMyOrderSegmentController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView(kMyOrdersPage);
}

void KLMyOrderListController::viewWillDisappear(bool animated) {
    KLMyOrderSegmentController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(kMyOrdersPage);
}

void KLMyOrderListController::configControllers(long role) {
    std::vector<UIViewControllerRef> children;
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        if (role == 1) {
            auto list = alloc<KLPassengerTripListController>();
            list->init();
            list->setListType(i == 0 ? KLPassengerTripListController::kListTypeTodo : KLPassengerTripListController::kListTypeHistory);
            list->setTitle(titles_[i]);
            children.push_back(list);
        } else {
            auto list = alloc<KLBookMyOrderListViewController>();
            list->init();
            // Set before setControllers, which loads the list's view and so starts its first
            // request.
            list->setListType(i == 0 ? KLBookMyOrderListViewController::kListTypeInProgress : KLBookMyOrderListViewController::kListTypeHistory);
            list->setTitle(titles_[i]);
            children.push_back(list);
        }
    }
    setControllers(children);
}
