/*
 * Fetches an order by its id and then swaps itself for the screen that shows it. viewWillAppear
 * sends the request, and both completions end in handleDetailReply, which either prepares a screen
 * and writes it over the entry's slot in the navigation stack or passes to showFailure. The ride
 * id has to be set before the entry appears; the remaining context is read from the members when
 * the reply arrives. An entry left on the stack by a failure asks again at its next appearance.
 */
#include "trip/KLOrderInfoGKController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

constexpr const char* kEntryNoRideText = "缺少订单ID，请检查参数传递";
constexpr const char* kEntryFailureText = "无法加载订单详情，请稍后再试";

// The viewer's line from a ride record's "from_poi" and "to_poi".
std::shared_ptr<MapLineEntity> lineOfRide(const Json& ride) {
    auto line = std::make_shared<MapLineEntity>();
    // Either end may be missing or not an object. That end is then left as a new MapLineEntity has
    // it, and the line itself is still returned.
    if (const Json* from = platform::jsonMember(ride, "from_poi"); from && from->is_object()) {
        line->from_poi = MapPointEntity::fromDictionary(*from);
    }
    if (const Json* to = platform::jsonMember(ride, "to_poi"); to && to->is_object()) {
        line->to_poi = MapPointEntity::fromDictionary(*to);
    }
    return line;
}

}  // namespace

KELO_CLASS(KLOrderInfoGKController) {
    cls.property("rid", &Self::rid, &Self::setRid);
    cls.property("role", &Self::role, &Self::setRole);
    cls.property("fromType", &Self::fromType, &Self::setFromType);
    cls.property("insert", &Self::insert, &Self::setInsert);
    cls.readonly("loadCount", &Self::loadCount);
}

// Holds a JSON null until the opener gives a ride, so fromRide() can dereference it and
// is_object() tells later whether one was given.
KLOrderInfoGKController::KLOrderInfoGKController() : fromRide_(std::make_shared<Json>()) {}

void KLOrderInfoGKController::setFromRide(const Json& ride) {
    fromRide_ = std::make_shared<Json>(ride);
}

void KLOrderInfoGKController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("订单详情");
}

void KLOrderInfoGKController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    if (rid_.empty()) {
        KLNotifyView::showMessage(kEntryNoRideText);
        return;
    }
    UIView_Loading::showLoading(contentView());
    ValueDictionary params;
    params.set("ride_id", Value(rid_));
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    if (!insert_.empty()) params.set("insert_ride_id", Value(insert_));
    ++loadCount_;
    std::weak_ptr<KLOrderInfoGKController> weak = weakSelf<KLOrderInfoGKController>();
    // An earlier appearance's load may still be on its way: only the newest decides the screen.
    const NewestReply::Ticket ticket = detailReplies_.next();
    // Both completions carry the same ticket, so an overtaken load can neither swap in a screen
    // nor write its failure over the newer load's result.
    KLPhpClient::request(
        kOrderDetailPath, params,
        detailReplies_.ifNewest(ticket, [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            if (auto me = weak.lock()) me->handleDetailReply(reply, true);
        }),
        detailReplies_.ifNewest(ticket, [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            if (auto me = weak.lock()) me->handleDetailReply(reply, false);
        }));
}

void KLOrderInfoGKController::handleDetailReply(const std::optional<Json>& reply, bool success) {
    if (!success) {
        // A failure may still come with a body, whose "message" is preferred. Without one,
        // showFailure uses its own text.
        showFailure(reply ? platform::stringValue(*reply, "message") : std::nullopt);
        return;
    }
    const Json* ride = reply ? platform::jsonMember(*reply, "ride") : nullptr;
    // An order without its passenger fits none of the order screens.
    if (!ride || !ride->is_object() || !platform::hasKey(*ride, "passenger_user_info")) {
        showFailure(std::nullopt);
        return;
    }
    const std::optional<std::string> user = KLAuth::userCid();
    const std::string name = KLOrderRoles::orderScreenName(*ride, role_, user);
    Class cls = NSClassFromString(name);
    // An unknown name, a class that cannot be created and a class that is no order screen all end
    // as a null pointer here, and so in the failure label.
    auto screen = cls && cls->canCreate() ? std::dynamic_pointer_cast<KLOrderInfoBaseController>(cls->create()) : nullptr;
    if (!screen) {
        showFailure(std::nullopt);
        return;
    }
    screen->init();
    // The document must be in before the screen reaches the stack: the base's viewDidLoad builds
    // its areas only when the document is not null.
    screen->setOrderInfos(*reply);
    // Only these two screens are given context; a screen of another name gets the document alone.
    if (name == KLOrderRoles::kToPassengerOrderScreen) {
        screen->setFromRide(*fromRide_);
        auto line = accessoryLine_;
        // The opener's own line wins. Otherwise one is built from the viewer's ride, and with
        // neither the screen gets a null line.
        if (!line && fromRide_->is_object()) line = lineOfRide(*fromRide_);
        screen->setAccessoryLine(line);
    } else if (name == KLOrderRoles::kDriverOrderScreen) {
        screen->setInsert(insert_);
        screen->setAccessoryLine(accessoryLine_);
        screen->setFromType(fromType_);
    }
    auto navigation = navigationController();
    if (!navigation) return;
    std::vector<UIViewControllerRef> stack = navigation->viewControllers();
    // The entry looks for its own slot instead of taking the last one, because something may have
    // been pushed over it during the load: [list, entry, chat] becomes [list, screen, chat].
    auto me = std::find(stack.begin(), stack.end(), self<UIViewController>());
    // The entry has already left the stack, so the prepared screen is simply dropped.
    if (me == stack.end()) return;
    *me = screen;
    navigation->setViewControllers(stack, false);
}

void KLOrderInfoGKController::showFailure(const std::optional<std::string>& message) {
    auto content = contentView();
    UIView_Loading::hideLoading(content);
    // The label is made at the first failure; later ones only change its text.
    if (!failureLabel_) {
        failureLabel_ = alloc<UILabel>();
        failureLabel_->init();
        failureLabel_->setFont(UIFont::systemFontOfSize(15));
        failureLabel_->setTextColor(UIColor::colorWithRed(0.4, 0.4, 0.4, 1));
        content->addSubview(failureLabel_);
        cb::make(failureLabel_, [&](cb::Maker& m) {
            m.centerX().equalTo(content);
            // The label's bottom sits on the content's middle line, so the text stands just above
            // the centre.
            m.bottom().equalTo(cb::attr(content).centerY());
        });
    }
    failureLabel_->setText(message && !message->empty() ? *message : std::string(kEntryFailureText));
}
