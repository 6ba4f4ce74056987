/*
 * Adapts the shared order list to followed orders: the adapter, the list type and the bar buttons
 * are chosen here, and the rest runs in KLOrderListController. Both viewDidLoad and reloadData
 * call the base version, and what they change on screen comes after that call.
 */
#include "matching/KLAttentionOrderListController.h"

#include "core/util/ScreenOpening.h"
#include "matching/KLOrderListAdapters.h"
#include "matching/MatchingScreens.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/links/KLScreenNames.h"
#include "shell/push/KLDriverPushInfo.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLAttentionOrderListController) {}

std::shared_ptr<KLOrderListAdapter> KLAttentionOrderListController::dataAdapter() {
    // Made on the first request and stored in the base class, so later calls return the same
    // adapter.
    if (!adapter()) setAdapter(alloc<KLAttentionListAdapter>());
    return adapter();
}

void KLAttentionOrderListController::viewDidLoad() {
    KLOrderListController::viewDidLoad();
    setType(5);
    setTitle("关注订单");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
    ZBNavigationController::setNavigationBarRightItemWithTitle(
        "我的关注", self<UIViewController>(), SEL("clickMyAttentionBtn", &KLAttentionOrderListController::clickMyAttentionBtn));
}

void KLAttentionOrderListController::clickMyAttentionBtn() {
    // The followed passengers' screen is the friends'.
    auto screen = KLScreenNames::scene(KLScreenNames::kWatchedPassengers);
    // Without a scene or a navigation controller the tap does nothing.
    if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

void KLAttentionOrderListController::reloadData() {
    KLDriverPushInfo::sharedInfo()->cleanFollows();
    KLOrderListController::reloadData();
    // Read after the base redraw; when there is no empty view, nothing is left to dress.
    auto empty = emptyView();
    if (!empty) return;
    empty->tipLabel()->setText("还没有关注的订单哦");
    // Being hidden doubles as the sign that the link is not wired yet. Showing it at the end makes
    // later reloads skip this block.
    if (empty->linkBtn()->isHidden()) {
        empty->linkBtn()->setTitle("关注规则说明", UIControlStateNormal);
        empty->linkBtn()->addTarget(self<NSObject>(), SEL("waterBtnClick", &KLAttentionOrderListController::waterBtnClick),
                                    UIControlEventTouchUpInside);
        empty->linkBtn()->setHidden(false);
    }
}

void KLAttentionOrderListController::waterBtnClick() {
    auto page = MatchingScreens::webPage(MatchingScreens::operatorPage("/h5/zhuanche/follow/"));
    if (page && navigationController()) navigationController()->pushViewController(page, true);
}
