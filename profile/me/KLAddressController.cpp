/*
 * Lets the user edit a home and a work address and two commute times, and sends them as one
 * update. viewDidLoad copies the profile into the strings the rows show; the pickers overwrite
 * those strings and end in changed(), which redraws the table and enables the save item. That
 * item's enabled state doubles as the mark of unsaved edits, which back() reads. A save passes
 * through save(), perhaps an alert, then saveNow(), and leave() closes the screen. Throughout,
 * index 0 means home or on-work and index 1 work or off-work.
 */
#include "profile/me/KLAddressController.h"

#include <cstdio>

#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "profile/me/KLSetAddressCell.h"
#include "profile/pages/KLWorkTimeCell.h"
#include "ui/KLBarButtonItem.h"
#include "ui/UINavigationBar+InputAccessory.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/UITextField+Extention.h"

// Code that looks these values up by name depends on the strings here, so renaming a getter must
// leave its string as it is.
KELO_CLASS(KLAddressController) {
    cls.readonly("homeAddress", &Self::homeAddress);
    cls.readonly("workAddress", &Self::workAddress);
    cls.readonly("onworkTime", &Self::onworkTime);
    cls.readonly("offworkTime", &Self::offworkTime);
}

namespace {

// The initialiser registers the scene as a side effect; the constant itself is not read, hence
// maybe_unused.
[[maybe_unused]] const bool kAddressSceneRegistered = [] {
    platform::registerStoryboard("Account").scene(kAddressSceneIdentifier, [] { return alloc<KLAddressController>(); });
    return true;
}();

// Both alerts report to alertDissmissedBy, which tells them apart by these tags, so the two values
// must differ.
constexpr long kAbandonAlertTag = 1;
constexpr long kConfirmSaveAlertTag = 2;
// Indexed by type. The prefixes below must keep the same order, since one index selects both the
// profile's point and the keys it is sent under: type 1 reads "working_point" and sends
// "working_lon".
constexpr const char* kPointKeys[2] = {"living_point", "working_point"};
constexpr const char* kParamPrefixes[2] = {"living_", "working_"};

// A value that yields no text becomes "", which the rest of the class treats as not set.
std::string addressText(const ValueDictionary& record, const char* key) { return record[key].stringValue().value_or(""); }

}  // namespace

// Fills the strings before the table exists, so its first request for rows finds them ready. When
// logged out, profileDic_ stays empty and the four rows start blank.
void KLAddressController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    if (title().empty()) setTitle("地址设置");
    if (KLAuth::isLoggedIn()) {
        // Held: a pointer into the returned value would outlive it.
        const Value profile = KLUser::currentUser()->profileInfo();
        // Copied into the member, so asksBeforeSaving compares with the profile as it was when the
        // screen opened.
        if (const auto* dictionary = profile.dictionary()) profileDic_ = *dictionary;
    }
    // The short text is shown and also compared before a save; the long one is only shown. Without
    // a stored point both become "", and saveNow refuses to send while a short text is empty.
    for (int type = 0; type < 2; ++type) {
        const auto* point = profileDic_[kPointKeys[type]].dictionary();
        (type == 0 ? homeAddress_ : workAddress_) = point ? addressText(*point, "short_address") : "";
        (type == 0 ? longHomeAddress_ : longWorkAddress_) = point ? addressText(*point, "long_address") : "";
    }
    onworkTime_ = addressText(profileDic_, "onwork_time");
    offworkTime_ = addressText(profileDic_, "offwork_time");

    auto me = self<KLAddressController>();
    auto cancelItem = alloc<KLBarButtonItem>();
    cancelItem->initWithTitle("取消", 0, me, SEL("back", &KLAddressController::back));
    setLeftItem(cancelItem);
    saveItem_ = alloc<KLBarButtonItem>();
    saveItem_->initWithTitle("提交", KLBarButtonItem::kFilledStyle, me, SEL("save", &KLAddressController::save));
    // Left enabled here, it would make back() ask about edits on an untouched screen.
    saveItem_->setEnable(false);
    setRightItem(saveItem_);

    auto content = contentView();
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStyleGrouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    content->addSubview(tableView_);

    // One wheel serves both times: each hidden field uses its view as input view, and pickTime
    // sets it anew before it comes up.
    timePicker_ = alloc<KLTimePicker>();
    timePicker_->init();
}

// Prefers the address picked on this screen. When only home was changed, work is therefore sent
// again with its stored values. nullopt means that neither a picked nor a stored one exists.
std::optional<ValueDictionary> KLAddressController::pointOf(int type) const {
    const auto& picked = type == 0 ? livingAddress_ : workingAddress_;
    if (picked) return picked;
    if (const auto* stored = profileDic_[kPointKeys[type]].dictionary()) return *stored;
    return std::nullopt;
}

void KLAddressController::pickAddress(int type) {
    // The picker's callback brings a location but not the row it was opened for, so the type is
    // remembered here for searchDidFinished.
    searchType_ = type;
    KLLocationRef at;
    const auto* stored = profileDic_[kPointKeys[type]].dictionary();
    std::optional<ValueDictionary> point = stored ? std::optional<ValueDictionary>(*stored) : (type == 0 ? livingAddress_ : workingAddress_);
    if (point) {
        at = KLLocation::initWithCoordinate(
            CLLocationCoordinate2DMake((*point)["latitude"].doubleValue(), (*point)["longitude"].doubleValue()));
        at->setAddress(addressText(*point, "long_address"));
        at->setShort_address(addressText(*point, "short_address"));
    }
    auto picker = alloc<KLLocateSearchController>();
    picker->init();
    picker->setDefaultLocation(at);
    picker->setSearchDelegate(self<KLAddressController>());
    if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

// Writes the location into the record of the type that pickAddress remembered, which saveNow later
// reads through pointOf, and mirrors both texts into the strings the rows show. A null location
// changes nothing, so the save item stays as it was.
void KLAddressController::searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) {
    if (!location) return;
    auto& picked = searchType_ == 0 ? livingAddress_ : workingAddress_;
    if (!picked) picked = ValueDictionary();
    char number[64];
    // "%f" writes six decimals, so a latitude of 39.9 is kept as "39.900000". Coordinates are
    // stored as text because saveNow reads them with addressText.
    std::snprintf(number, sizeof number, "%f", location->coordinate().latitude);
    picked->set("latitude", std::string(number));
    std::snprintf(number, sizeof number, "%f", location->coordinate().longitude);
    picked->set("longitude", std::string(number));
    picked->set("long_address", location->address());
    picked->set("short_address", location->short_address());
    (searchType_ == 0 ? homeAddress_ : workAddress_) = location->short_address();
    (searchType_ == 0 ? longHomeAddress_ : longWorkAddress_) = location->address();
    // Has to follow the assignments above, since the reloaded rows read those strings.
    changed();
}

// Made on first use and then kept, one per time. The field itself is not seen: making it first
// responder is what brings up the wheel with the bar above it. The index must be 0 or 1, the size
// of timeFields_.
UITextFieldRef KLAddressController::timeField(int which) {
    if (!timeFields_[which]) {
        auto field = alloc<UITextField>();
        field->initWithFrame(CGRectZero);
        field->setHidden(true);
        UITextField_Extention::setIsHiddenField(field, true);
        field->setInputView(timePicker_->view());
        auto bar = UINavigationBar_InputAccessory::accessoryBar();
        auto item = bar->topItem();
        auto me = self<KLAddressController>();
        if (item) {
            item->setTitle(which == 0 ? "上班时间" : "下班时间");
            auto sure = alloc<UIBarButtonItem>();
            // Both fields' buttons call the same two methods, which carry no index; the handler
            // finds the field in use by its first-responder state.
            sure->initWithTitle("确认", UIBarButtonItemStyleDone, me, SEL("sure", &KLAddressController::KLpickerViewSureBtnClick));
            auto cancel = alloc<UIBarButtonItem>();
            cancel->initWithTitle("取消", UIBarButtonItemStyleDone, me, SEL("cancel", &KLAddressController::KLpickerViewCancelBtnClick));
            item->setRightBarButtonItem(sure);
            item->setLeftBarButtonItem(cancel);
        }
        field->setInputAccessoryView(bar);
        // A field must be in a window's view tree to become first responder, so it is added
        // although hidden.
        contentView()->addSubview(field);
        timeFields_[which] = field;
    }
    return timeFields_[which];
}

void KLAddressController::pickTime(int which) {
    auto field = timeField(which);
    const std::string& shown = which == 0 ? onworkTime_ : offworkTime_;
    // The wheel is shared, so without this it would still stand at whatever was last set for the
    // other time. An empty time falls back to the profile's text, which may be empty as well.
    timePicker_->setTime(shown.empty() ? addressText(profileDic_, which == 0 ? "onwork_time" : "offwork_time") : shown);
    field->becomeFirstResponder();
}

// Gives the wheel's time to the field that is first responder and closes it. changed() runs even
// when the wheel was not moved, so confirming the time already shown also enables the save item.
void KLAddressController::KLpickerViewSureBtnClick() {
    const std::string time = timePicker_->time();
    for (int which = 1; which >= 0; --which) {
        // Tested before resigning, because resigning clears the only mark of which time is being
        // set. A slot is null until its row has been tapped once.
        if (timeFields_[which] && timeFields_[which]->isFirstResponder()) {
            (which == 0 ? onworkTime_ : offworkTime_) = time;
            timeFields_[which]->resignFirstResponder();
        }
    }
    changed();
}

// Closes the wheel without reading it, so the times and the save item's state stay as they were.
void KLAddressController::KLpickerViewCancelBtnClick() {
    for (auto& field : timeFields_) {
        if (field) field->resignFirstResponder();
    }
}

// The one place that enables the save item. Nothing disables it again, so picking the old value
// once more still counts as a change.
void KLAddressController::changed() {
    if (tableView_) tableView_->reloadData();
    if (saveItem_) saveItem_->setEnable(true);
}

// True only for a driver whose allVerified is 3 and whose home or work short text differs from the
// stored one, or has no stored one to compare with. Times are not looked at: with both addresses
// unchanged, moving the on-work time from 08:00 to 08:30 saves without a question.
bool KLAddressController::asksBeforeSaving() const {
    auto user = GlobalObj::userInfoEntity();
    if (!user || !user->driverInfo || user->driverInfo->allVerified != 3) return false;
    for (int type = 0; type < 2; ++type) {
        const auto* stored = profileDic_[kPointKeys[type]].dictionary();
        const auto storedShort = stored ? (*stored)["short_address"].stringValue() : std::nullopt;
        if (!storedShort || storedShort->empty() || *storedShort != (type == 0 ? homeAddress_ : workAddress_)) return true;
    }
    return false;
}

// Nothing is sent while the alert is up; alertDissmissedBy continues with saveNow.
void KLAddressController::save() {
    if (!asksBeforeSaving()) return saveNow();
    auto alert = alloc<KLAlertView>();
    alert->initWithFrame(CGRectZero);
    alert->setContent("已经修改信息，确认保存吗？");
    alert->setCancelText("取消");
    alert->setConfirmText("确定");
    alert->setTag(kConfirmSaveAlertTag);
    alert->setAlertDelegate(self<KLAddressController>());
    alert->show();
}

// Addresses are checked before times. A missing address therefore keeps the screen open even when
// a time is missing too, while two addresses with one time missing close it with nothing sent.
void KLAddressController::saveNow() {
    if (homeAddress_.empty() || workAddress_.empty()) {
        KLNotifyView::showMessage("地址没填全哦");
        return;
    }
    if (onworkTime_.empty() || offworkTime_.empty()) {
        leave();
        return;
    }
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    // Keeps the industry as it is.
    params.set("industry_id", "-1");
    for (int type = 0; type < 2; ++type) {
        const auto point = pointOf(type).value_or(ValueDictionary());
        const std::string prefix = kParamPrefixes[type];
        params.set(prefix + "lon", addressText(point, "longitude"));
        params.set(prefix + "lat", addressText(point, "latitude"));
        params.set(prefix + "long_address", addressText(point, "long_address"));
        params.set(prefix + "short_address", addressText(point, "short_address"));
    }
    params.set("onwork_time", onworkTime_);
    params.set("offwork_time", offworkTime_);
    // Held weakly, so a request under way does not keep a closed screen alive.
    std::weak_ptr<KLAddressController> weak = self<KLAddressController>();
    KLUser::currentUser()->setValueForProperty(Value(params), "address", [weak](const std::optional<std::string>& message) {
        auto screen = weak.lock();
        // A message means the update failed. The screen and its edits stay, so the user can submit
        // again.
        if (message) {
            KLNotifyView::showMessage(*message);
            return;
        }
        // Written before the check on the screen, because the update has succeeded and the role
        // holds even if the user has left meanwhile.
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setInteger(2, "role_type");
        defaults->synchronize();
        if (!screen) return;
        if (auto delegate = screen->delegate()) delegate->addressAndTimeSetSuccess();
        screen->leave();
    });
}

// Leaves at once when nothing was edited; otherwise the alert's answer decides.
void KLAddressController::back() {
    if (saveItem_ && saveItem_->enable()) {
        auto alert = alloc<KLAlertView>();
        alert->initWithFrame(CGRectZero);
        alert->setContent("确定放弃此次编辑？");
        alert->setCancelText("取消");
        alert->setConfirmText("确定");
        alert->setTag(kAbandonAlertTag);
        alert->setAlertDelegate(self<KLAddressController>());
        alert->show();
        return;
    }
    leave();
}

// An index other than 1 leaves the screen and its edits alone. A confirmed save goes to saveNow,
// as save() would ask the same question again.
void KLAddressController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (index != 1 || !alert) return;
    if (alert->tag() == kAbandonAlertTag) leave();
    else if (alert->tag() == kConfirmSaveAlertTag) saveNow();
}

// Pops only when another screen lies beneath this one. As the root of its navigation controller,
// or without one, it has nothing to pop to and is dismissed instead.
void KLAddressController::leave() {
    auto navigation = navigationController();
    if (navigation && navigation->viewControllers().size() > 1) navigation->popViewControllerAnimated(true);
    else dismissViewControllerAnimated(true);
}

std::optional<NSInteger> KLAddressController::numberOfSectionsInTableView(const UITableViewRef&) { return 2; }
NSInteger KLAddressController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 2; }

UITableViewCellRef KLAddressController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                       const NSIndexPath& indexPath) {
    const bool first = indexPath.row() == 0;
    UITableViewCellRef cell;
    if (indexPath.section() == 0) {
        // The cast gives null both when the queue is empty and when the cell is of another class;
        // in either case a new row is made.
        auto row = std::dynamic_pointer_cast<KLSetAddressCell>(tableView->dequeueReusableCellWithIdentifier(KLSetAddressCell::kReuseIdentifier));
        if (!row) {
            row = alloc<KLSetAddressCell>();
            row->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLSetAddressCell::kReuseIdentifier);
        }
        row->setaddressWithLongAndShortAndTitle(first ? longHomeAddress_ : longWorkAddress_, first ? homeAddress_ : workAddress_,
                                                first ? "家庭住址" : "工作地址");
        cell = row;
    } else {
        auto row = std::dynamic_pointer_cast<KLWorkTimeCell>(tableView->dequeueReusableCellWithIdentifier(KLWorkTimeCell::kReuseIdentifier));
        if (!row) {
            row = alloc<KLWorkTimeCell>();
            row->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLWorkTimeCell::kReuseIdentifier);
        }
        row->onWorkTimeWithleftLableAndTime(first ? "上班时间" : "下班时间", first ? onworkTime_ : offworkTime_);
        cell = row;
    }
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

std::optional<CGFloat> KLAddressController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    return indexPath.section() == 0 ? kAddressRowHeight : kTimeRowHeight;
}

std::optional<CGFloat> KLAddressController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) { return 10; }

// The row number is passed on as the type or time index, so the range check keeps it within the
// two-element arrays those methods use.
void KLAddressController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const int row = static_cast<int>(indexPath.row());
    if (row < 0 || row > 1) return;
    if (indexPath.section() == 0) pickAddress(row);
    else pickTime(row);
}
