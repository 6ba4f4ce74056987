/*
 * Lays out and runs the order screen as a driver sees it. Each layout reads the ride, decides
 * whether the order is the driver's own, and installs either the menu icon or the watch button
 * together with a factory for the header and content. Taps end in requests to follow, unfollow or
 * block the passenger, in a notice, or in another screen. Alerts report back through a tag and a
 * button index, and menu choices through an index alone, so these numbers tie the methods
 * together. The ride must be loaded first; without it layout, menu and blocking do nothing.
 */
#include "trip/detail/KLDriverOrderController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/links/KLScreenNames.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/detail/KLOrderRoles.h"
#include "trip/detail/KLOrderScreenActions.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLDriverOrderController) {
    cls.readonly("watched", &Self::watched);
    cls.readonly("fromType", &Self::fromType);
}

namespace {

constexpr const char* kAddWatchedPath = "/BookingDriver/addWatchedPassenger";
constexpr const char* kRemoveWatchedPath = "/BookingDriver/removeWatchedPassenger";
// The driver order test compares this text whole, including the "\n\r" breaks, so any change has
// to be made there as well.
constexpr const char* kCancelNoticeText =
    "车主不能直接取消订单。\n\r非正常抢单然后退单的车主，我们会依据车主公约扣减相应分数。\n\r若您确实有事不能完成订单，请联系乘客，说明情况后，由乘客取消。";

// Shared by the menu's list and its click handler. Both must ask the same question, or item 3
// would do something other than what its title says.
bool driverOrderCancellable(const Json& ride) {
    return KLOrderRoles::hasStatus(ride, "replied") || KLOrderRoles::hasStatus(ride, "paid");
}

}  // namespace

void KLDriverOrderController::initLayout() {
    const Json* r = ride();
    if (!r) return;
    // Derived again from the ride on each layout, so the record just loaded replaces whatever
    // setWatched stored in the meantime.
    watched_ = platform::hasKey(*r, "watch_time");
    std::shared_ptr<KLOrderInfoFactory> factory;
    if (KLOrderRoles::isDriverOwn(*r, KLAuth::userCid())) {
        auto menu = alloc<KLBarButtonItem>();
        menu->initWithImage(UIImage::imageNamed("icon_menu_circle"), 0, self<NSObject>(),
                            SEL("showPopMenu", &KLDriverOrderController::showPopMenu));
        // The icon has no text: a name for screen readers and scripts.
        if (const auto& button = menu->realButton()) button->setAccessibilityLabel("更多");
        setRightItem(menu);
        // Only these two words lead to the finished layout; an own order with any other status,
        // "replied" or "paid" for example, gets the riding one.
        if (KLOrderRoles::hasStatus(*r, "cancelled") || KLOrderRoles::hasStatus(*r, "onride")) {
            factory = alloc<KLDriverFinishedFactory>();
        } else {
            factory = alloc<KLDriverRidingFactory>();
        }
    } else {
        configRightItem();
        factory = alloc<KLDriverRidingFactory>();
    }
    // The factory reads the ride through this controller, so it has to be connected before
    // setFactory hands it on for use.
    factory->initWithOrderController(self<KLOrderInfoBaseController>());
    setFactory(factory);
}

// Builds a new item each time because title and colour both depend on watched_. Setting the flag
// alone doesn't change a button already on the bar; that takes another layout.
void KLDriverOrderController::configRightItem() {
    auto item = alloc<KLBarButtonItem>();
    item->initWithTitle(watched_ ? "已关注" : "关注", 0, self<NSObject>(),
                        SEL("watchPassenger", [](NSObject& target, const Value&) {
                            // The action gets its target as a plain NSObject, so it is cast back
                            // first. The result tells the caller whether the target was of this
                            // class.
                            auto* me = dynamic_cast<KLDriverOrderController*>(&target);
                            if (me) me->watchPassenger(nullptr);
                            return me != nullptr;
                        }));
    if (const auto& button = item->realButton()) {
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        button->setTitleColor(watched_ ? UIColor::colorWithRed(132 / 255.0, 132 / 255.0, 132 / 255.0, 1)
                                       : UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1),
                              UIControlStateNormal);
        // Sized last, since the width depends on the font set above.
        button->sizeToFit();
    }
    setRightItem(item);
}

// The sender isn't used. The event is logged before the request goes out, so it counts taps on the
// button and not successful follows; menu item 0 skips this method and the event with it.
void KLDriverOrderController::watchPassenger(std::shared_ptr<UIButton>) {
    if (watched_) {
        removePassengerFromWatchedList();
        return;
    }
    UsageAnalytics::primary()->event("d_followorder");
    addWatchedList();
}

// Both follow requests use these parameters. A missing user or ride gives an empty string, so the
// two keys are present in either case.
ValueDictionary KLDriverOrderController::watchParams() const {
    auto user = GlobalObj::userInfoEntity();
    const Json* r = ride();
    ValueDictionary params;
    params.set("user_cid", Value(user ? user->cid : std::string()));
    params.set("passenger_cid", Value(r ? KLOrderScreenActions::partyCid(*r, "passenger_user_info") : std::string()));
    return params;
}

void KLDriverOrderController::addWatchedList() {
    std::weak_ptr<KLDriverOrderController> weak = weakSelf<KLDriverOrderController>();
    KLPhpClient::request(
        kAddWatchedPath, watchParams(),
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            // The callbacks hold a weak pointer, so a pending request doesn't keep a closed screen
            // alive. The event and the message still come when the screen is gone; the reload and
            // the flag are skipped.
            UsageAnalytics::primary()->event("d_personalhome_follow");
            auto me = weak.lock();
            if (me) me->setNeedsUpdate();
            KLNotifyView::showMessage("关注成功");
            if (me) me->setWatched(true);
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // Sorts the failures by what came back. Without a message in the reply, as when the
            // network is down, the error's text is shown, and nothing at all if there is no error
            // either.
            const auto message = reply && reply->is_object() ? platform::stringValue(*reply, "message") : std::nullopt;
            if (!message) {
                if (error) KLNotifyView::showMessage(error->localizedDescription());
                return;
            }
            // A refusal with code 215 stops here with the server's message. Code 1632 goes on to
            // the alert, whose wording is set here and not taken from the reply.
            if (!KLPhpClient::replyHasCode(reply, kWatchListFullCode)) {
                KLNotifyView::showMessage(*message);
                return;
            }
            auto me = weak.lock();
            // The alert needs the screen as its delegate, or its confirm button would lead
            // nowhere, so none is shown once the screen is gone.
            if (!me) return;
            auto alert = alloc<KLAlertView>();
            alert->init();
            alert->setTag(kDriverWatchFullAlertTag);
            alert->setTitle(std::string("您的关注人数已满"));
            alert->setContent(std::string("您的关注列表已经装不下了，快去管理下吧"));
            alert->setCancelText(std::string("取消"));
            alert->setConfirmText(std::string("去关注列表"));
            alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(me->self<UIViewController>()));
            alert->show();
        });
}

void KLDriverOrderController::removePassengerFromWatchedList() {
    std::weak_ptr<KLDriverOrderController> weak = weakSelf<KLDriverOrderController>();
    KLPhpClient::request(
        kRemoveWatchedPath, watchParams(),
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            // Works as in addWatchedList: the screen is updated only if it still exists, while the
            // message is shown regardless.
            if (me) me->setNeedsUpdate();
            KLNotifyView::showMessage("已取消关注");
            if (me) me->setWatched(false);
        },
        nullptr);
}

void KLDriverOrderController::goToWatchedList() {
    auto navigation = navigationController();
    auto list = KLScreenNames::scene(KLScreenNames::kWatchedPassengers);
    if (navigation && list) navigation->pushViewController(list, true);
}

// The order of the entries is a contract with popMenuClickedButtonAtIndex and with the index
// disabled in showPopMenu. A new entry belongs at the end, or both must be renumbered. For "paid"
// the list has indexes 0 to 3, for "onride" 0 to 2.
std::vector<std::pair<std::string, std::string>> KLDriverOrderController::menuEntries(const Json& ride, bool watched) {
    std::vector<std::pair<std::string, std::string>> entries = {
        {watched ? "已关注" : "关注Ta", watched ? "icon_yes_attention" : "icon_add_attention"},
        {"匿名投诉", "icon_dropdown_complain"},
        {platform::boolValue(ride, "black_state") ? "已屏蔽" : "屏蔽对方", "icon_dropdown_blacklist"},
    };
    if (driverOrderCancellable(ride)) entries.emplace_back("取消订单", "icon_dropdown_cancel");
    return entries;
}

void KLDriverOrderController::showPopMenu() {
    UsageAnalytics::primary()->event("p_dealdetail_more");
    const Json* r = ride();
    if (!r) return;
    std::vector<std::shared_ptr<NSObject>> objects;
    for (const auto& [title, image] : menuEntries(*r, watched_)) objects.push_back(MenuBtnObject::menuBtnObjWithTitleImgName(title, image));
    auto menu = KLPopDownMenuView::popMenuWithMenuBtnObjAry(objects);
    if (!menu) return;
    menu->setDelegate(std::dynamic_pointer_cast<KLPopDownMenuDelegate>(self<UIViewController>()));
    // Index 2 is the blocking entry of menuEntries; it is shown but disabled when the passenger is
    // already blocked.
    menu->setBtnAryWithIndexEnabled(2, !platform::boolValue(*r, "black_state"));
    menu->showUnderRightNavItem();
}

void KLDriverOrderController::popMenuClickedButtonAtIndex(const std::shared_ptr<KLPopDownMenuView>&, long index) {
    switch (index) {
    case 0:
        if (watched_) removePassengerFromWatchedList();
        else addWatchedList();
        break;
    case 1: _complaiRide(); break;
    case 2: _blackDirver(); break;
    case 3: {
        // The ride is read again at the click, so the choice follows its present status. "replied"
        // gives the cancel notice, while "onride" falls to the route map although its menu shows
        // three entries.
        const Json* r = ride();
        if (r && driverOrderCancellable(*r)) cancelRiding();
        else _rideRoute();
        break;
    }
    default: break;
    }
}

// Purely a notice: it has no delegate and no tag, so closing it triggers nothing in this class.
void KLDriverOrderController::cancelRiding() {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string("提示"));
    alert->setContent(std::string(kCancelNoticeText));
    alert->setHideConfirm(true);
    alert->setCancelText(std::string("知道了"));
    alert->show();
}

void KLDriverOrderController::_complaiRide() {
    if (const Json* r = ride()) KLOrderScreenActions::openComplaint(*r, 2, navigationController());
}

void KLDriverOrderController::_blackDirver() {
    // Only asks. The request follows from alertDissmissedBy, which knows this alert by its tag.
    KLOrderScreenActions::showBlockAlert(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()), kDriverBlockAlertTag);
}

void KLDriverOrderController::blackRequest() {
    const Json* r = ride();
    if (!r) return;
    KLOrderScreenActions::blockUser(self<KLOrderInfoBaseController>(), KLOrderScreenActions::partyCid(*r, "passenger_user_info"));
}

void KLDriverOrderController::_rideRoute() {
    if (const Json* r = ride()) KLOrderScreenActions::openRouteMap(*r, navigationController());
}

// Index 1 is the confirm button, and anything else ends here. The tag then tells the two alerts
// with this delegate apart: 100 opens the followed passengers, 101 sends the block request.
void KLDriverOrderController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (index != 1 || !alert) return;
    if (alert->tag() == kDriverWatchFullAlertTag) goToWatchedList();
    else if (alert->tag() == kDriverBlockAlertTag) blackRequest();
}
