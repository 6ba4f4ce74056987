/*
 * Edits a user's home and work addresses and the two times of the working day, starting from the
 * logged-in profile. Choices from the location search and the time wheel land in members, and
 * changed() then redraws the table and enables the save item. That item's enabled state doubles as
 * the unsaved-changes flag which back() consults. Index 0 stands for home or start of work and 1
 * for work or end of work, across the key arrays, the time fields and the table rows.
 */
#include "profile/KLAddressController.h"

#include <cstdio>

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
#include "shell/session/KLAuth.h"
#include "shell/session/KLUser.h"
#include "ui/KLBarButtonItem.h"
#include "ui/UINavigationBar+InputAccessory.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/UITextField+Extention.h"

KELO_CLASS(KLAddressController) {
    cls.readonly("homeAddress", &Self::homeAddress);
    cls.readonly("workAddress", &Self::workAddress);
    cls.readonly("onworkTime", &Self::onworkTime);
    cls.readonly("offworkTime", &Self::offworkTime);
}

namespace {

// Runs during static initialisation, so the storyboard can build this screen by identifier without
// other code naming the class.
[[maybe_unused]] const bool kAddressSceneRegistered = [] {
    platform::registerStoryboard("Account").scene(kAddressSceneIdentifier, [] { return alloc<KLAddressController>(); });
    return true;
}();

constexpr long kAbandonAlertTag = 1;
// Both arrays are indexed by type, 0 for home and 1 for work: the first reads the profile, the
// second builds the request's keys.
constexpr const char* kPointKeys[2] = {"living_point", "working_point"};
constexpr const char* kParamPrefixes[2] = {"living_", "working_"};

// A value with no string form reads as empty text, so callers need only test for empty.
std::string addressText(const ValueDictionary& record, const char* key) { return record[key].stringValue().value_or(""); }

// Pads to two digits, 8 becoming "08", which keeps times in the five-character form pickTime()
// expects.
std::string addressTimeDigits(NSInteger n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02ld", static_cast<long>(n));
    return text;
}

}  // namespace

void KLAddressController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    if (title().empty()) setTitle("地址设置");
    // Logged out, profileDic_ stays empty and every text below comes out empty.
    if (KLAuth::isLoggedIn()) {
        // Held: a pointer into the returned value would outlive it.
        const Value profile = KLUser::currentUser()->profileInfo();
        if (const auto* dictionary = profile.dictionary()) profileDic_ = *dictionary;
    }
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
    // Disabled means nothing has changed yet; changed() is what enables it.
    saveItem_->setEnable(false);
    setRightItem(saveItem_);

    auto content = contentView();
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStyleGrouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    content->addSubview(tableView_);

    // Not added to the content view: it appears as the input view of the hidden time fields, which
    // share it.
    timePicker_ = alloc<UIPickerView>();
    timePicker_->initWithFrame(CGRectMake(0, 0, content->bounds().size.width, 216));
    timePicker_->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(me));
    timePicker_->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(me));
}

// The point to send: a choice made on this screen wins over the profile's. If only home was
// changed, work still comes from the profile, so a save carries both places.
std::optional<ValueDictionary> KLAddressController::pointOf(int type) const {
    const auto& picked = type == 0 ? livingAddress_ : workingAddress_;
    if (picked) return picked;
    if (const auto* stored = profileDic_[kPointKeys[type]].dictionary()) return *stored;
    return std::nullopt;
}

void KLAddressController::pickAddress(int type) {
    // Remembered because the search's callback does not say which address it was opened for.
    searchType_ = type;
    KLLocationRef at;
    const auto* stored = profileDic_[kPointKeys[type]].dictionary();
    std::optional<ValueDictionary> point = stored ? std::optional<ValueDictionary>(*stored) : (type == 0 ? livingAddress_ : workingAddress_);
    // With no point known, the picker is given a null default location.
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

void KLAddressController::searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) {
    // No location means no choice: the texts and the save item stay as they were.
    if (!location) return;
    auto& picked = searchType_ == 0 ? livingAddress_ : workingAddress_;
    // Created at the first choice; a later one overwrites all four keys, so values of two places
    // never mix.
    if (!picked) picked = ValueDictionary();
    char number[64];
    // Coordinates are kept as text with six decimals, 39.99 becoming "39.990000", because
    // saveNow() reads them back as strings.
    std::snprintf(number, sizeof number, "%f", location->coordinate().latitude);
    picked->set("latitude", std::string(number));
    std::snprintf(number, sizeof number, "%f", location->coordinate().longitude);
    picked->set("longitude", std::string(number));
    picked->set("long_address", location->address());
    picked->set("short_address", location->short_address());
    (searchType_ == 0 ? homeAddress_ : workAddress_) = location->short_address();
    (searchType_ == 0 ? longHomeAddress_ : longWorkAddress_) = location->address();
    changed();
}

// Builds the field on first use and keeps it. The field is never seen; it exists so that making it
// first responder brings up the wheel with its confirm and cancel bar.
UITextFieldRef KLAddressController::timeField(int which) {
    if (!timeFields_[which]) {
        auto field = alloc<UITextField>();
        field->initWithFrame(CGRectZero);
        field->setHidden(true);
        UITextField_Extention::setIsHiddenField(field, true);
        // Both fields use the same wheel, so its position carries over from one to the other
        // unless pickTime() sets it.
        field->setInputView(timePicker_);
        auto bar = UINavigationBar_InputAccessory::accessoryBar();
        auto item = bar->topItem();
        auto me = self<KLAddressController>();
        if (item) {
            item->setTitle(which == 0 ? "上班时间" : "下班时间");
            auto sure = alloc<UIBarButtonItem>();
            sure->initWithTitle("确认", UIBarButtonItemStyleDone, me, SEL("sure", &KLAddressController::KLpickerViewSureBtnClick));
            auto cancel = alloc<UIBarButtonItem>();
            cancel->initWithTitle("取消", UIBarButtonItemStyleDone, me, SEL("cancel", &KLAddressController::KLpickerViewCancelBtnClick));
            item->setRightBarButtonItem(sure);
            item->setLeftBarButtonItem(cancel);
        }
        field->setInputAccessoryView(bar);
        // The field has to sit in the view tree, since UIKit gives first responder status only to
        // views in a window.
        contentView()->addSubview(field);
        timeFields_[which] = field;
    }
    return timeFields_[which];
}

void KLAddressController::pickTime(int which) {
    auto field = timeField(which);
    std::string shown = which == 0 ? onworkTime_ : offworkTime_;
    // "HH:mm": the wheel on that hour and the five-minute step at or below the minutes.
    if (shown.size() == 5 && shown[2] == ':') {
        // "18:47" gives hour row 18 and minute row 47 / 5 = 9, shown as 45. Text that is malformed
        // or out of range leaves the wheel where it was.
        const int hour = std::atoi(shown.substr(0, 2).c_str());
        const int minute = std::atoi(shown.substr(3, 2).c_str());
        if (hour >= 0 && hour < 24 && minute >= 0 && minute < 60) {
            timePicker_->selectRow(hour, 0, false);
            timePicker_->selectRow(minute / 5, 1, false);
        }
    }
    field->becomeFirstResponder();
}

void KLAddressController::KLpickerViewSureBtnClick() {
    // Rows become clock values: hour row 8 and minute row 6 give "08:30".
    const std::string time = addressTimeDigits(timePicker_->selectedRowInComponent(0)) + ":" +
                             addressTimeDigits(timePicker_->selectedRowInComponent(1) * 5);
    for (int which = 0; which < 2; ++which) {
        // The wheel does not know whose time it shows; the field holding first responder status
        // tells. It must be asked before resigning.
        if (timeFields_[which] && timeFields_[which]->isFirstResponder()) {
            (which == 0 ? onworkTime_ : offworkTime_) = time;
            timeFields_[which]->resignFirstResponder();
        }
    }
    changed();
}

// Closes the wheel without reading it, so the times and the save item keep their state.
void KLAddressController::KLpickerViewCancelBtnClick() {
    for (auto& field : timeFields_) {
        if (field) field->resignFirstResponder();
    }
}

void KLAddressController::changed() {
    // Both checks cover calls made before viewDidLoad() has built the views.
    if (tableView_) tableView_->reloadData();
    if (saveItem_) saveItem_->setEnable(true);
}

void KLAddressController::save() {
    // The short texts stand for the whole address here; if either is empty, the user is told and
    // the screen stays open with nothing sent.
    if (homeAddress_.empty() || workAddress_.empty()) {
        KLNotifyView::showMessage("地址没填全哦");
        return;
    }
    if (onworkTime_.empty() || offworkTime_.empty()) {
        leave();
        return;
    }
    saveNow();
}

void KLAddressController::saveNow() {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    for (int type = 0; type < 2; ++type) {
        // A type without a point still sends its four keys, with empty values.
        const auto point = pointOf(type).value_or(ValueDictionary());
        const std::string prefix = kParamPrefixes[type];
        // The prefix makes keys such as "living_lon" and "working_lat".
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
        // A message means the save failed. It is shown even if the screen has gone; an open screen
        // keeps its edits and its enabled save item for another try.
        if (message) {
            KLNotifyView::showMessage(*message);
            return;
        }
        auto defaults = NSUserDefaults::standardUserDefaults();
        // Stored before the screen is checked, so a successful save is recorded even when the user
        // has already left.
        defaults->setInteger(2, "role_type");
        defaults->synchronize();
        if (!screen) return;
        // The delegate hears of the success before the screen starts to close.
        if (auto delegate = screen->delegate()) delegate->addressAndTimeSetSuccess();
        screen->leave();
    });
}

void KLAddressController::back() {
    // An enabled save item means unsaved edits, including those of a failed save, so the user is
    // asked first and the alert's callback decides.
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

void KLAddressController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // Only index 1 from the alert with this tag leaves; any other answer keeps the edits.
    if (index == 1 && alert && alert->tag() == kAbandonAlertTag) leave();
}

void KLAddressController::leave() {
    auto navigation = navigationController();
    // Popping needs a controller underneath. As the navigation's root, or outside a navigation,
    // the screen is dismissed instead.
    if (navigation && navigation->viewControllers().size() > 1) navigation->popViewControllerAnimated(true);
    else dismissViewControllerAnimated(true);
}

// Section 0 holds the addresses and section 1 the times.
std::optional<NSInteger> KLAddressController::numberOfSectionsInTableView(const UITableViewRef&) { return 2; }
NSInteger KLAddressController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 2; }

UITableViewCellRef KLAddressController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                       const NSIndexPath& indexPath) {
    const bool address = indexPath.section() == 0;
    // Each section has its own identifier because the cell styles differ, and a dequeued cell
    // keeps the style it was made with.
    const char* identifier = address ? "address" : "time";
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(address ? UITableViewCellStyleSubtitle : UITableViewCellStyleValue1, identifier);
    }
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    const bool first = indexPath.row() == 0;
    if (address) {
        const std::string& shortText = first ? homeAddress_ : workAddress_;
        const std::string& longText = first ? longHomeAddress_ : longWorkAddress_;
        cell->textLabel()->setText(std::string(first ? "家庭住址" : "工作地址") + "  " + (shortText.empty() ? "请输入" : shortText));
        if (cell->detailTextLabel()) {
            cell->detailTextLabel()->setText(longText);
            // Set both ways on every call, since a reused cell may come from a row in the other
            // state.
            cell->detailTextLabel()->setHidden(shortText.empty());
        }
    } else {
        cell->textLabel()->setText(first ? "上班时间" : "下班时间");
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(first ? onworkTime_ : offworkTime_);
    }
    return cell;
}

std::optional<CGFloat> KLAddressController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    return indexPath.section() == 0 ? kAddressRowHeight : kTimeRowHeight;
}

std::optional<CGFloat> KLAddressController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) { return 10; }

void KLAddressController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const int row = static_cast<int>(indexPath.row());
    // The row is used as an index into two-element arrays, so anything else stops here.
    if (row < 0 || row > 1) return;
    if (indexPath.section() == 0) pickAddress(row);
    else pickTime(row);
}

NSInteger KLAddressController::numberOfComponentsInPickerView(const UIPickerViewRef&) { return 2; }

NSInteger KLAddressController::pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) {
    // 24 hours and 12 five-minute steps; the last minute row, 11, stands for 55.
    return component == 0 ? 24 : 12;
}

std::optional<std::string> KLAddressController::pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row,
                                                                                  NSInteger component) {
    // Uses the same row-to-minutes factor as the confirm button, so the title shown is the time
    // stored.
    return addressTimeDigits(component == 0 ? row : row * 5);
}
