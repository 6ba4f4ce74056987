/*
 * Shows and edits the order reminder settings. viewDidLoad builds the page and fills cachedData_
 * from defaults, profile and a local preference; the table draws its rows from that dictionary,
 * and switches and choosers write back to it, so a setting has to be written before the rows are
 * reloaded. An edit enables the submit button, whose state is the only record of unsent changes.
 * Submitting sends the settings to the server and, on success, copies them into the user's profile
 * and closes the page. Switching the route reminder off needs a confirmation first.
 */
#include "shell/push/KLNotificationSetController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/api/KLServerConfig.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISwitch.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLNormalSwitchCell.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLNotificationNormalCell) {}
KELO_CLASS(KLNotificationSetController) {}

namespace {

constexpr const char* kNotificationSetTextCell = "KLNotificationNormalCell";
constexpr CGFloat kNotificationSetRowHeight = 45;

// Runs during static initialisation, so the scene can be found by name before any controller
// exists. The cell identifier given here is the one tableViewCellForRowAtIndexPath dequeues for
// the text rows.
[[maybe_unused]] const bool kKLNotificationSetRegistered = [] {
    platform::registerStoryboard(kKLNotificationSetStoryboard)
        .scene(KLNotificationSetController::kSceneIdentifier, [] { return alloc<KLNotificationSetController>(); })
        .prototypeCell(KLNotificationSetController::kSceneIdentifier, kNotificationSetTextCell, "KLNotificationNormalCell");
    return true;
}();

// Takes a grey level from 0 to 255 and scales it to the 0 to 1 range of UIColor: 51 becomes 0.2,
// 102 becomes 0.4.
UIColorRef notificationSetGrey(double value) { return UIColor::colorWithRed(value / 255, value / 255, value / 255, 1); }

}  // namespace

void KLNotificationNormalCell::initWithStyleReuseIdentifier(UITableViewCellStyle style,
                                                           const std::string& reuseIdentifier) {
    // The base class goes first, because the labels are placed in contentView() and measured from
    // its width.
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    auto left = alloc<UILabel>();
    left->initWithFrame(CGRectMake(15, 12, 150, 21));
    left->setFont(UIFont::systemFontOfSize(15));
    left->setTextColor(notificationSetGrey(51));
    left->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin);
    auto right = alloc<UILabel>();
    // Anchored to the content view's right edge, which the disclosure arrow moves in, and clear
    // of the arrow by a gap.
    right->initWithFrame(CGRectMake(contentView()->bounds().size.width - 180 - kValueGap, 12, 180, 21));
    right->setFont(UIFont::systemFontOfSize(14));
    right->setTextAlignment(NSTextAlignmentRight);
    // The flexible left margin keeps the distance to the right edge when the cell gets wider; the
    // left label's flexible right margin holds it at the left edge instead.
    right->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    contentView()->addSubview(left);
    contentView()->addSubview(right);
    setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    leftLabel_ = left;
    rightLabel_ = right;
}

// The values used for whatever the profile lacks. Here 1 for message_push_state reads as "更多顺路订单"
// and 0 for push_time_preference as "所有时间". push_on is no profile field: loadSettings works it out
// and overwrites the 1 set here.
ValueDictionary KLNotificationSetController::defaultSettings() {
    ValueDictionary settings;
    settings.set("push_watched", Value(std::int64_t{1}));
    settings.set("push_on", Value(std::int64_t{1}));
    settings.set("message_push_state", Value(std::int64_t{1}));
    settings.set("push_time_preference", Value(std::int64_t{0}));
    settings.set("push_days", Value(std::int64_t{254}));
    settings.set("push_voice", Value(std::int64_t{1}));
    return settings;
}

// The two preferences count from different bases: type 0 expects 1 or 2, any other type expects 0
// or 1. A value outside the range falls to the second text, so a route preference of 0 would read
// "仅非常顺路的订单".
std::string KLNotificationSetController::interestWayOrTimeStringFromInt(std::int64_t value, int type) {
    if (type == 0) return value == 1 ? "更多顺路订单" : "仅非常顺路的订单";
    return value == 0 ? "所有时间" : "仅上下班时间";
}

std::int64_t KLNotificationSetController::setting(const char* key) const { return cachedData_[key].integerValue(); }

void KLNotificationSetController::setSetting(const char* key, std::int64_t value) { cachedData_.set(key, Value(value)); }

// Tells whether anything was edited, not whether the values differ from the loaded ones: flipping
// a switch and flipping it back still counts as an edit.
bool KLNotificationSetController::hasEdits() const { return rightItem() && rightItem()->enable(); }

void KLNotificationSetController::enableCommit() {
    if (rightItem()) rightItem()->setEnable(true);
}

void KLNotificationSetController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("订单推送提醒");
    // Creates the button and the table, so it has to run before the lines below that use
    // noticyBtn() and tableView().
    buildScene();
    if (auto button = noticyBtn()) button->setImageEdgeInsets(UIEdgeInsetsMake(2, 0, 0, 0));
    contentView()->setBackgroundColor(notificationSetGrey(245));

    auto defaults = NSUserDefaults::standardUserDefaults();
    // On the first visit the route preference is stored as 1; loadSettings reads this key further
    // down.
    if (defaults->objectForKey(kLocalMessagePushStateKey).isNothing()) {
        defaults->setObject(Value(std::int64_t{1}), kLocalMessagePushStateKey);
        defaults->synchronize();
    }

    auto cancel = alloc<KLBarButtonItem>();
    cancel->initWithTitle("取消", 0, self<NSObject>(), SEL("back", &KLNotificationSetController::back));
    setLeftItem(cancel);
    auto commit = alloc<KLBarButtonItem>();
    commit->initWithTitle("提交", 2, self<NSObject>(), SEL("comit", &KLNotificationSetController::comit));
    // Starts disabled, which makes hasEdits false until the first change, so "取消" then leaves
    // without asking.
    commit->setEnable(false);
    setRightItem(commit);

    // Comes after buildScene although the table draws from the result; the reload in
    // viewWillAppear shows the loaded values.
    loadSettings();
    setAutomaticallyAdjustsScrollViewInsets(false);
    // Row 0 of every section dequeues this identifier, so it has to be registered before the table
    // asks for cells. The text rows use the prototype cell instead.
    if (auto table = tableView()) table->registerNibForCellReuseIdentifier(kKLNormalSwitchCellNib, kKLNormalSwitchCellNib);
}

// Splits the profile's message_push_state into two settings. In the profile 0 means off and a
// positive value is the route preference, so the preference is lost there while the reminder is
// off; a local copy supplies it. With 0 in the profile and 2 stored locally, the result is push_on
// 0 and message_push_state 2, and switching on again brings back the old choice.
void KLNotificationSetController::loadSettings() {
    const Value profile = KLUser::currentUser()->profileInfo();
    cachedData_ = defaultSettings();
    // What the profile has replaces the defaults; what it lacks keeps them.
    if (const ValueDictionary* stored = profile.dictionary()) {
        for (const char* key : {"push_watched", "message_push_state", "push_time_preference", "push_days", "push_voice"}) {
            const Value& value = (*stored)[key];
            // An empty text counts as missing and keeps the default. Other values are stored as
            // integers, which setting() and the comparisons in the switch handlers work with.
            if (!value.isNothing() && !(value.isString() && value.string()->empty()))
                cachedData_.set(key, Value(value.integerValue()));
        }
    }
    // Must be read before message_push_state is replaced two lines below: the local copy is 1 or
    // 2, so push_on would otherwise come out as 1 every time.
    setSetting("push_on", setting("message_push_state") > 0 ? 1 : 0);
    const std::int64_t local = NSUserDefaults::standardUserDefaults()->objectForKey(kLocalMessagePushStateKey).integerValue();
    // Anything but 2, a missing entry included, becomes 1.
    setSetting("message_push_state", local == 2 ? 2 : 1);
    // Remembers the state at loading and is not changed by edits; isBtnOn_ follows the switch.
    // comit compares the two to see whether the reminder is being turned off.
    notictyBtnOn_ = setting("push_on") != 0;
    isBtnOn_ = notictyBtnOn_;
}

// The scene: the list over the page, and the instructions button under it.
void KLNotificationSetController::buildScene() {
    auto content = contentView();
    const CGRect area = content->bounds();
    auto table = alloc<UITableView>();
    table->initWithFrameStyle(CGRectMake(0, 0, area.size.width, area.size.height - 50), UITableViewStyleGrouped);
    // Sections are 10 points apart: their headers alone, no grouped footer under them.
    table->setSectionFooterHeight(0);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(notificationSetGrey(245));
    // self() gives the controller as a UIViewController, and the dynamic cast crosses over to the
    // table's protocol side of the same object.
    table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
    table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    content->addSubview(table);
    tableView_ = table;
    // The list is made here, after the scene's prototypes were registered on the view's tables.
    platform::registerPrototypeCells(*this);
    auto instructions = UIButton::buttonWithType(UIButtonTypeCustom);
    // The table ends 50 points above the bottom, and the button is 40 high starting 45 above it.
    // On a page 600 high the table ends at 550 and the button covers 555 to 595, with 5 points
    // free on both sides. The flexible top margin keeps it at the bottom when the page grows.
    instructions->setFrame(CGRectMake(0, area.size.height - 45, area.size.width, 40));
    instructions->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    instructions->setTitle("推送提醒说明", UIControlStateNormal);
    instructions->setTitleColor(notificationSetGrey(102), UIControlStateNormal);
    instructions->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    instructions->addTarget(self<NSObject>(),
                            SEL("InstructionsBtnClick:", &KLNotificationSetController::InstructionsBtnClick),
                            UIControlEventTouchUpInside);
    content->addSubview(instructions);
    noticyBtn_ = instructions;
}

void KLNotificationSetController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    if (auto table = tableView()) {
        // Kept so that viewDidDisappear unloads the very object registered here. The event only
        // redraws from cachedData_ and does not load the profile again, so unsent edits survive a
        // user update while the page is shown.
        userUpdateTarget_ = table;
        KLUser::currentUser()->on(kUserUpdateEvent, table, SEL("reloadData", &UITableView::reloadData));
        table->reloadData();
    }
}

void KLNotificationSetController::viewDidDisappear(bool animated) {
    KLBaseController::viewDidDisappear(animated);
    // Pairs with viewWillAppear; without it each return to the page would add one more
    // registration.
    if (userUpdateTarget_) KLUser::currentUser()->unload(kUserUpdateEvent, userUpdateTarget_);
    userUpdateTarget_.reset();
}

std::optional<NSInteger> KLNotificationSetController::numberOfSectionsInTableView(const UITableViewRef&) { return 3; }

NSInteger KLNotificationSetController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    // The three preference rows exist only while the reminder is on. The count comes from
    // cachedData_, so push_on has to be set before section 1 is reloaded.
    if (section == 1) return setting("push_on") != 0 ? 4 : 1;
    return 1;
}

std::optional<CGFloat> KLNotificationSetController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                     const NSIndexPath&) {
    return kNotificationSetRowHeight;
}

std::optional<CGFloat> KLNotificationSetController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return 10;
}

// Row 0 of each section is a switch cell, told apart by section; rows 1 to 3 occur only in section
// 1 and show a title with its current value. When the expected cell cannot be dequeued, a plain
// one is returned, so the table still gets a cell.
UITableViewCellRef KLNotificationSetController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                               const NSIndexPath& indexPath) {
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    if (row == 0) {
        auto cell = std::dynamic_pointer_cast<KLNormalSwitchCell>(
            tableView->dequeueReusableCellWithIdentifier(kKLNormalSwitchCellNib, indexPath));
        if (!cell) return alloc<UITableViewCell>();
        auto label = cell->leftLabel();
        auto control = cell->switchBtn();
        if (!label || !control) return cell;
        // A reused cell drops the action of the row it showed before.
        control->removeTarget(this, SEL(), UIControlEventValueChanged);
        if (section == 0) {
            label->setText("关注订单提醒");
            control->setOn(setting("push_watched") != 0);
            control->addTarget(self<NSObject>(), SEL("watchedBtnClick:", &KLNotificationSetController::watchedBtnClick),
                               UIControlEventValueChanged);
        } else if (section == 1) {
            label->setText("顺路订单提醒");
            // Brings the member back in line with the setting whenever the switch is drawn, since
            // comit reads the member.
            isBtnOn_ = setting("push_on") != 0;
            control->setOn(isBtnOn_);
            control->addTarget(self<NSObject>(), SEL("orderNotifyclick:", &KLNotificationSetController::orderNotifyclick),
                               UIControlEventValueChanged);
        } else {
            label->setText("订单提醒铃声");
            control->setOn(setting("push_voice") != 0);
            control->addTarget(self<NSObject>(), SEL("voiceNotifyclick:", &KLNotificationSetController::voiceNotifyclick),
                               UIControlEventValueChanged);
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KLNotificationNormalCell>(
        tableView->dequeueReusableCellWithIdentifier(kNotificationSetTextCell, indexPath));
    if (!cell) return alloc<UITableViewCell>();
    cell->setHasHighlighted(true);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    auto left = cell->leftLabel();
    auto right = cell->rightLabel();
    if (right) right->setTextColor(notificationSetGrey(179));
    std::string title;
    std::string value;
    switch (row) {
        case 1:
            title = "顺路偏好";
            value = interestWayOrTimeStringFromInt(setting("message_push_state"), 0);
            break;
        case 2:
            title = "订单时间偏好";
            value = interestWayOrTimeStringFromInt(setting("push_time_preference"), 1);
            break;
        default:
            title = "重复";
            // The chooser's class turns the number into text, so the row and the chooser read
            // push_days by the same rule.
            value = KLRepeatViewController::genaralStringOfWeekDays(setting("push_days"));
            break;
    }
    if (left) left->setText(title);
    if (right) right->setText(value);
    return cell;
}

void KLNotificationSetController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    // Only the text rows lead anywhere; the switch rows react through their controls.
    if (indexPath.section() != 1 || indexPath.row() < 1 || indexPath.row() > 3) return;
    auto navigation = navigationController();
    if (!navigation) return;
    if (indexPath.row() == 3) {
        auto board = UIStoryboard::storyboardWithName(kKLNotificationSetStoryboard, nullptr);
        auto chooser = std::dynamic_pointer_cast<KLRepeatViewController>(
            board ? board->instantiateViewControllerWithIdentifier("KLRepeat") : nullptr);
        if (!chooser) return;
        // The chooser reports back through repeatValueChanged, which reads the new days from it.
        chooser->setRepeatDelegate(std::dynamic_pointer_cast<RepeatDelegate>(self<UIViewController>()));
        chooser->setRepeatDays(setting("push_days"));
        chooser->setPushState(static_cast<int>(setting("message_push_state")));
        navigation->pushViewController(chooser, true);
        return;
    }
    auto board = UIStoryboard::storyboardWithName(kKLBookDriverHomeStoryboard, nullptr);
    auto chooser = std::dynamic_pointer_cast<KLSelectNotifyItemViewController>(
        board ? board->instantiateViewControllerWithIdentifier("KLSelectNotifyItemViewController") : nullptr);
    if (!chooser) return;
    const bool way = indexPath.row() == 1;
    // The answer comes to onBackSelectedItemWithType, where 0 again means the route preference and
    // the other value the time preference.
    chooser->setType(way ? 0 : 1);
    chooser->setIndex(static_cast<int>(setting(way ? "message_push_state" : "push_time_preference")));
    chooser->setDelegate(std::dynamic_pointer_cast<KLSelectNotifyItemDelegate>(self<UIViewController>()));
    navigation->pushViewController(chooser, true);
}

void KLNotificationSetController::watchedBtnClick(const std::shared_ptr<UISwitch>& control) {
    if (!control) return;
    const std::int64_t on = control->isOn() ? 1 : 0;
    // Setting the switch to the value already held is no edit and must not enable the submit
    // button.
    if (on == setting("push_watched")) return;
    setSetting("push_watched", on);
    enableCommit();
}

void KLNotificationSetController::orderNotifyclick(const std::shared_ptr<UISwitch>& control) {
    if (!control) return;
    const bool on = control->isOn();
    if (on == (setting("push_on") != 0)) return;
    isBtnOn_ = on;
    // Written ahead of the reload: switching off takes section 1 from four rows to one, switching
    // on takes it back to four, and the table asks for the count while reloading.
    setSetting("push_on", on ? 1 : 0);
    if (auto table = tableView()) {
        if (on) {
            table->reloadData();
        } else {
            table->reloadSections({1}, UITableViewRowAnimationAutomatic);
        }
    }
    enableCommit();
}

void KLNotificationSetController::voiceNotifyclick(const std::shared_ptr<UISwitch>& control) {
    if (!control) return;
    const std::int64_t on = control->isOn() ? 1 : 0;
    // Compared before the write, as afterwards the two would be equal.
    const bool changed = on != setting("push_voice");
    setSetting("push_voice", on);
    if (changed) enableCommit();
}

void KLNotificationSetController::onBackSelectedItemWithType(int type, int index) {
    auto table = tableView();
    if (type == 0) {
        // The chooser counts from 0 and this setting from 1, so index 0 is stored as 1 and index 1
        // as 2. The time preference below starts at 0 and takes the index unchanged.
        setSetting("message_push_state", index + 1);
        // The arguments are row, then section: this is row 1 of section 1.
        if (table) table->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(1, 1)}, UITableViewRowAnimationNone);
        auto defaults = NSUserDefaults::standardUserDefaults();
        // Saved locally at once, without waiting for a submit. The server gets 0 while the
        // reminder is off, so this copy is what loadSettings can restore the choice from.
        defaults->setObject(Value(std::int64_t{index + 1}), kLocalMessagePushStateKey);
        defaults->synchronize();
    } else {
        setSetting("push_time_preference", index);
        if (table) table->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(2, 1)}, UITableViewRowAnimationNone);
    }
    if (table) table->reloadData();
    enableCommit();
}

void KLNotificationSetController::repeatValueChanged(const std::shared_ptr<KLRepeatViewController>& chooser) {
    enableCommit();
    if (!chooser) return;
    auto table = tableView();
    if (chooser->repeatDays() <= 0) {
        // No day left: the reminder goes off and the days stay as they were.
        setSetting("push_on", 0);
        // If the reminder was on at loading, this makes comit ask for confirmation, just as if the
        // switch had been turned off by hand. The setting is written first because the reload
        // drops the section to one row.
        isBtnOn_ = false;
        if (table) table->reloadSections({1}, UITableViewRowAnimationAutomatic);
        return;
    }
    setSetting("push_days", chooser->repeatDays());
    if (table) table->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(3, 1)}, UITableViewRowAnimationNone);
}

// The tag is how alertDissmissedBy tells the two questions apart, so a new alert needs a tag of
// its own. Without a confirm text the alert keeps the one it has.
void KLNotificationSetController::showAlert(long tag, const std::optional<std::string>& title, const std::string& content,
                                            const std::optional<std::string>& confirm) {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTag(tag);
    alert->setTitle(title);
    alert->setContent(content);
    if (confirm) alert->setConfirmText(confirm);
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()));
    alert->show();
}

void KLNotificationSetController::back() {
    if (hasEdits()) {
        showAlert(kDiscardAlertTag, std::nullopt, "已有编辑修改，是否放弃提交", std::string("放弃"));
        return;
    }
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLNotificationSetController::comit() {
    // Asks only when the reminder was on at loading and is off now. Off to off, off to on and on
    // to on are sent directly.
    if (isBtnOn_ || !notictyBtnOn_) {
        updateNotification();
        return;
    }
    showAlert(kSwitchOffAlertTag, std::string("关闭顺路订单提醒"), "关闭后，系统将不会实时提醒新订单，您可以打开APP查看所有订单。",
              std::nullopt);
}

void KLNotificationSetController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    const long tag = alert ? alert->tag() : 0;
    if (tag == kDiscardAlertTag) {
        // Index 1 is the confirming button in both alerts. Here another index simply stays on the
        // page with the edits kept.
        if (index == 1) {
            if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
        }
        return;
    }
    if (tag != kSwitchOffAlertTag) return;
    if (index == 1) {
        updateNotification();
        return;
    }
    // Cancelled: the reminder goes back on.
    if (auto table = tableView()) {
        auto cell = std::dynamic_pointer_cast<KLNormalSwitchCell>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 1)));
        // The cell can be missing, for example when it is scrolled out of view. The setting below
        // is restored either way, and the reload brings back the preference rows.
        if (cell && cell->switchBtn()) cell->switchBtn()->setOn(true, true);
    }
    setSetting("push_on", 1);
    isBtnOn_ = true;
    if (auto table = tableView()) table->reloadData();
}

void KLNotificationSetController::updateNotification() {
    auto user = GlobalObj::userInfoEntity();
    const std::string cid = user ? user->cid : std::string();
    // Settings belong to a user: without one nothing is sent.
    if (cid.empty()) return;
    // Joins the two settings into the server's one field, the reverse of loadSettings: preference
    // 2 is sent as 2 while the reminder is on and as 0 while it is off.
    const std::int64_t pushStatus = setting("push_on") != 0 ? setting("message_push_state") : 0;
    ValueDictionary params;
    params.set("user_cid", Value(cid));
    params.set("push_status", Value(pushStatus));
    params.set("push_days", Value(setting("push_days")));
    params.set("time_preference", Value(setting("push_time_preference")));
    params.set("voice", Value(setting("push_voice")));
    params.set("watched", Value(setting("push_watched")));
    // The pending request does not keep the page alive; a reply that comes after the page is gone
    // is dropped.
    std::weak_ptr<KLNotificationSetController> weak =
        std::static_pointer_cast<KLNotificationSetController>(self<UIViewController>());
    KLPhpClient::request("/User/updatePushConfigs", params,
                         [weak, params](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             auto me = weak.lock();
                             if (!me) return;
                             if (reply && KLPhpClient::replyHasCode(*reply, 0)) {
                                 KLNotifyView::showMessage("提交成功");
                                 ValueDictionary profile;
                                 profile.set("cid", params["user_cid"]);
                                 // The request and the profile use different names for the same
                                 // values. push_status goes back as message_push_state, so a 0
                                 // here makes the next loadSettings show the reminder as off.
                                 profile.set("message_push_state", params["push_status"]);
                                 profile.set("push_days", params["push_days"]);
                                 profile.set("push_time_preference", params["time_preference"]);
                                 profile.set("push_voice", params["voice"]);
                                 profile.set("push_watched", params["watched"]);
                                 ValueDictionary entities;
                                 entities.set("user_profile_info", Value(profile));
                                 KLUser::currentUser()->refreshWithEntities(entities);
                                 if (auto table = me->tableView()) table->reloadData();
                                 // Pops directly instead of calling back(): the submit button is
                                 // still enabled, so back() would ask whether to discard the
                                 // edits.
                                 if (auto navigation = me->navigationController()) navigation->popViewControllerAnimated(true);
                                 return;
                             }
                             if (reply) {
                                 // The server's own message comes before the error's text. A
                                 // failed reply with neither shows nothing, and the page stays
                                 // open with its edits.
                                 const Value message = Value::fromJson(*reply)["message"];
                                 if (message.string() && !message.string()->empty()) {
                                     KLNotifyView::showMessage(*message.string());
                                     return;
                                 }
                             }
                             if (error) KLNotifyView::showMessage(error->localizedDescription());
                         });
}

void KLNotificationSetController::InstructionsBtnClick(const std::shared_ptr<UIButton>&) {
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    auto page = std::dynamic_pointer_cast<KLWebViewController>(board ? board->instantiateInitialViewController() : nullptr);
    // When the storyboard or its first screen is not available, or is of another class, the tap
    // does nothing.
    if (!page) return;
    page->setWebUrl(KLServerConfig::WebHost() + "/static" + "/h5/zhuanche/set_remind.html");
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
