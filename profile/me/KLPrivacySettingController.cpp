/*
 * Shows two switches for the current user's profile and posts each flip to the server. viewDidLoad
 * copies the two profile values into dataSource_, the cells are drawn from that copy, and each
 * switch action turns its new state into parameters for send. On success send writes the value to
 * dataSource_ and to the user's record; on failure it turns the switch back and leaves both alone.
 * The phone row is inverted: its stored value means hidden, while its switch means reachable.
 */
#include "profile/me/KLPrivacySettingController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISwitch.h"
#include "ui/KLNormalSwitchCell.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLPrivacySettingController) {}

namespace {

// The profile's value of the key, or the default when the profile or the key is missing.
std::int64_t privacyProfileValue(const char* key, std::int64_t fallback) {
    // Kept in a local so that the dictionary pointer taken from it on the next line does not come
    // from a temporary.
    const Value profile = KLUser::currentUser()->profileInfo();
    const ValueDictionary* record = profile.dictionary();
    if (!record) return fallback;
    const Value& value = (*record)[key];
    // An empty string counts as missing, so "" under "n_friend_msg_enable" gives the default 1,
    // while a stored 0 is a real value and is returned as 0.
    if (value.isNothing() || value.isNil() || (value.isString() && value.string()->empty())) return fallback;
    return value.integerValue();
}

}  // namespace

void KLPrivacySettingController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    setTitle("隐私设置");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLPrivacySettingController::goBack));
    auto table = tableView();
    table->setBackgroundColor(KLPalette::pageBackground());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // The nib's name doubles as the reuse identifier, and the cell method's dequeue by index path
    // relies on this registration.
    table->registerNibForCellReuseIdentifier(kKLNormalSwitchCellNib, kKLNormalSwitchCellNib);
    // Both defaults leave their switch on: 1 here is compared with 1, and 0 for the phone key is
    // compared with 0.
    dataSource_.set(kStrangersKey, Value(privacyProfileValue("n_friend_msg_enable", 1)));
    dataSource_.set(kPhoneKey, Value(privacyProfileValue("phone_hidden", 0)));
}

void KLPrivacySettingController::goBack() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

std::optional<NSInteger> KLPrivacySettingController::numberOfSectionsInTableView(const UITableViewRef&) { return 1; }

// The count must stay in step with the cell method, which treats every row other than 0 as the
// phone row.
NSInteger KLPrivacySettingController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 2; }

UITableViewCellRef KLPrivacySettingController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                             const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kKLNormalSwitchCellNib, indexPath);
    auto row = std::dynamic_pointer_cast<KLNormalSwitchCell>(cell);
    if (!row) return cell;
    auto control = row->switchBtn();
    // A reused cell may still carry the other row's action. Without this removal one flip could
    // call both handlers, and so change both settings.
    control->removeTarget(nullptr, SEL(), UIControlEventValueChanged);
    if (indexPath.row() == 0) {
        row->leftLabel()->setText("接收陌生人给我发送临时会话消息");
        control->setAccessibilityIdentifier(kStrangersKey);
        control->setOn(dataSource_[kStrangersKey].integerValue() == 1, false);
        control->addTarget(self(), SEL("switchTmpChatAllowRecevingMsg", &KLPrivacySettingController::switchTmpChatAllowRecevingMsg),
                           UIControlEventValueChanged);
    } else {
        row->leftLabel()->setText("抢单前可以通过手机号码联系到我");
        control->setAccessibilityIdentifier(kPhoneKey);
        // Inverted on purpose: "phone_hidden" 0 shows as on and 1 as off. switchHiddenMyPhoneNum
        // applies the same inversion when it sends, so the two must change together.
        control->setOn(dataSource_[kPhoneKey].integerValue() == 0, false);
        control->addTarget(self(), SEL("switchHiddenMyPhoneNum", &KLPrivacySettingController::switchHiddenMyPhoneNum),
                           UIControlEventValueChanged);
    }
    return cell;
}

std::optional<CGFloat> KLPrivacySettingController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return 44;
}

std::optional<CGFloat> KLPrivacySettingController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) { return 20; }

// Runs after the switch has moved, so isOn() is already the state the user wants. A sender that is
// not a switch is ignored.
void KLPrivacySettingController::switchTmpChatAllowRecevingMsg(std::shared_ptr<NSObject> sender) {
    auto control = std::dynamic_pointer_cast<UISwitch>(sender);
    if (!control) return;
    const std::int64_t enable = control->isOn() ? 1 : 0;
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("enable", Value(enable));
    send(control, "/User/enableStrangersMsg", params, kStrangersKey, "n_friend_msg_enable", enable);
}

void KLPrivacySettingController::switchHiddenMyPhoneNum(std::shared_ptr<NSObject> sender) {
    auto control = std::dynamic_pointer_cast<UISwitch>(sender);
    if (!control) return;
    // Turning the switch off gives hidden = 1, which the cell method later reads back as off.
    const std::int64_t hidden = control->isOn() ? 0 : 1;
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("key_name", "phone_hidden");
    params.set("value", Value(hidden));
    send(control, "/User/setPrivicySetting", params, kPhoneKey, "phone_hidden", hidden);
}

// Takes both keys because the screen's copy and the user's record name the same setting
// differently. The callbacks hold the screen and the switch weakly, so a pending request keeps
// neither alive.
void KLPrivacySettingController::send(const std::shared_ptr<UISwitch>& control, const char* path, ValueDictionary params,
                                      const char* key, const char* profileKey, std::int64_t value) {
    std::weak_ptr<KLPrivacySettingController> weak = weakSelf<KLPrivacySettingController>();
    std::weak_ptr<UISwitch> weakControl = control;
    const std::string screenKey = key;
    const std::string storedKey = profileKey;
    KLPhpClient::request(
        path, params,
        [weak, screenKey, storedKey, value](const NSErrorPtr&, const std::optional<Json>&) {
            KLNotifyView::showMessage("设置成功");
            // Keeps a row that is drawn again on the accepted value. Only this step needs the
            // screen; the record below is updated even if the user has already left.
            if (auto me = weak.lock()) me->dataSource_.set(screenKey, Value(value));
            // Carries the changed key alone, nested as {"user_profile_info": {"phone_hidden": 1}}
            // when the phone row is turned off.
            ValueDictionary profile;
            profile.set(storedKey, Value(value));
            ValueDictionary entities;
            entities.set("user_profile_info", Value(profile));
            KLUser::currentUser()->refreshWithEntities(entities);
        },
        [weakControl](const NSErrorPtr&, const std::optional<Json>&) {
            // Undoes the user's flip on the control itself. dataSource_ needs no repair, since it
            // is written only after success.
            if (auto c = weakControl.lock()) c->setOn(!c->isOn(), true);
            KLNotifyView::showMessage("设置失败，请重新设置");
        });
}
