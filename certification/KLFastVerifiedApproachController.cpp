/*
 * Keeps a form as groups of row objects in aryM_, which feed the table, the format checks, the
 * saved draft and the request alike. The rows are built in viewDidLoad and must exist before
 * viewWillAppear fills them from the draft. Text rows are edited in their own cells, while date
 * and term rows raise a picker as the input view of a hidden text field, and the picker callbacks
 * write to the row remembered in selectedFM_. Submitting first raises an alert, and
 * alertDissmissedBy starts the request from its tag and index. checkInfoFormat empties and refills
 * params_, which both the draft and the request are taken from.
 */
#include "certification/KLFastVerifiedApproachController.h"

#include <algorithm>
#include <cmath>

#include "certification/KLAuthenticationPhotoViewController.h"
#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/StringUtil.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/UITextField+Extention.h"

// Makes the two settings reachable by name, for an opener that creates the screen from its class
// name. Both have to be set before the view loads, since viewDidLoad reads the mode.
KELO_CLASS(KLFastVerifiedApproachController) {
    cls.property("toValidatePhoto", &Self::toValidatePhoto, &Self::setToValidatePhoto);
    cls.property("style", &Self::styleNumber, &Self::setStyleNumber);
}

namespace {

// The kind decides how a row is edited, how a draft value is put back and which field is sent.
enum class FastRowKind { Text, Date, Term };

// Each key does three jobs: it identifies the row, names the value in the draft and names the
// request parameter. Changing one changes the request and makes values in existing drafts
// unfindable.
constexpr const char* kFastNameKey = "real_name";
constexpr const char* kFastLicenceKey = "driver_license_id_no";
constexpr const char* kFastFirstDateKey = "driver_license_cdate";
constexpr const char* kFastBeginDateKey = "driver_license_valid_begin_date";
constexpr const char* kFastTermKey = "driver_license_valid_years";
constexpr const char* kFastEngineKey = "car_license_engine_num";
constexpr const char* kFastRegisterKey = "car_license_cdate";

// These strings are shown, stored and sent exactly as they stand, and a stored term is matched
// against them to preselect the picker. A reworded entry would no longer match older drafts.
const std::vector<std::string>& fastTerms() {
    static const std::vector<std::string> terms = {"6年", "10年", "长期"};
    return terms;
}

// Any key not listed as a term or a date counts as text, so a new picker row has to be added here
// as well.
FastRowKind fastKindOf(const KLSelfInfoCellFMRef& fm) {
    if (fm->key == kFastTermKey) return FastRowKind::Term;
    if (fm->key == kFastFirstDateKey || fm->key == kFastBeginDateKey || fm->key == kFastRegisterKey) return FastRowKind::Date;
    return FastRowKind::Text;
}

// The value a row sends: a text without "-", a date as "yyyyMMdd", the term as shown.
std::string fastValueOf(const KLSelfInfoCellFMRef& fm) {
    const auto& model = fm->baseModel();
    switch (fastKindOf(fm)) {
        // A date row holds two forms: onlyForDate such as "20150312" for sending, and detailText
        // such as "2015年03月12日" for display.
        case FastRowKind::Date: return fm->onlyForDate;
        case FastRowKind::Term: return model->detailText;
        case FastRowKind::Text: {
            std::string text = model->detailText;
            // Works on a copy, so the dashes stay visible in the row and are dropped only from the
            // value sent or stored.
            std::erase(text, '-');
            return text;
        }
    }
    return {};
}

// The row's format message, or empty when it passes.
std::string fastCheck(const KLSelfInfoCellFMRef& fm) {
    const auto& model = fm->baseModel();
    const std::string& text = model->detailText;
    // The text rows have rules of their own and must be handled before the general test at the
    // end.
    if (fm->key == kFastNameKey) return StringUtil::isOnlyChineseAndEnglish(text) ? "" : "姓名只能输入10个中文或20个英文";
    if (fm->key == kFastLicenceKey)
        return StringUtil::isOnlyNumberAndEnglish(text, 15, 18) ? "" : model->title + " 只能输入15-18个英文/数字";
    if (fm->key == kFastEngineKey)
        return StringUtil::isOnlyNumberAndEnglish(text, 0, 30) ? "" : model->title + " 最多只能输入30个英文/数字";
    // Dates and the term come from pickers, so only their presence is tested. The test looks at
    // the shown text, so a date merely suggested in onlyForDate does not count as filled in.
    return text.empty() ? "(" + model->title + ") 好像忘填了" : "";
}

// Makes a row with no value yet. isEmpty starts as true and is cleared once a picker value or a
// stored one arrives; the date suggestion depends on it.
KLSelfInfoCellFMRef fastRow(const std::string& title, const std::string& key, const std::string& placeHolder = {},
                            int maxNum = 0, int inputType = 0, int caseType = 0) {
    auto model = KLSelfInfoCellModel::modelWithTitleAndStyle(title, 1);
    model->isEmpty = true;
    model->placeHolder = placeHolder;
    model->maxNum = maxNum;
    model->inputType = inputType;
    model->caseStringType = caseType;
    auto fm = alloc<KLSelfInfoCellFM>();
    fm->setBaseModel(model);
    fm->key = key;
    return fm;
}

// Empty when no user is set, in which case the defaults keys consist of their prefix alone.
std::string fastCid() {
    auto user = GlobalObj::userInfoEntity();
    return user ? user->cid : std::string();
}

UIColorRef fastGrey102() { return KLPalette::textSecondary(); }

}  // namespace

// The cid in both keys keeps the drafts and flags of several accounts on one device apart.
std::string KLFastVerifiedApproachController::draftKey() { return "fastVerifiedInfo_" + fastCid(); }
std::string KLFastVerifiedApproachController::flagKey() { return "fastVerified_" + fastCid(); }

// This runs the table initialiser rather than storing a number, so it belongs to the creation of
// the screen, not to later changes.
void KLFastVerifiedApproachController::setStyleNumber(std::int64_t style) {
    initWithStyle(static_cast<UITableViewStyle>(style));
}

// The layout here is a contract with the table methods. The first row of each group must be its
// text row, because the cell method picks the input cell by row 0, and the group positions 0, 1
// and 2 select the header texts and the tall footer.
void KLFastVerifiedApproachController::buildRows() {
    aryM_ = {
        {fastRow("真实姓名", kFastNameKey, "真实姓名与驾照不符将无法提现", 20, 2)},
        {fastRow("驾驶证号", kFastLicenceKey, "请输入", 18, 1, 1), fastRow("初次领证日期", kFastFirstDateKey),
         fastRow("有效起始日期", kFastBeginDateKey), fastRow("有效期限", kFastTermKey)},
        {fastRow("发动机号", kFastEngineKey, "请输入", 30, 1, 1), fastRow("注册日期", kFastRegisterKey)},
    };
    // The lookups below are dereferenced without a check, which holds only because aryM_ has just
    // been filled with these keys.
    auto first = rowWithKey(kFastFirstDateKey);
    first->secendTips = "须满1年以上";
    first->needMinusOneYear = true;
    rowWithKey(kFastRegisterKey)->secendTips = "不能超过10年";
}

// Returns null for an unknown key, or before the rows are built. The callers here pass keys that
// buildRows creates and use the result directly.
KLSelfInfoCellFMRef KLFastVerifiedApproachController::rowWithKey(const std::string& key) const {
    for (const auto& group : aryM_) {
        for (const auto& fm : group) {
            if (fm->key == key) return fm;
        }
    }
    return nullptr;
}

void KLFastVerifiedApproachController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    tableView()->setBackgroundColor(KLPalette::pageBackground());
    tableView()->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    auto me = self<UIViewController>();
    ZBNavigationController::setNavigationBarLeftItem(0, me, SEL("back", &KLFastVerifiedApproachController::back));
    submitBtn_ = ZBNavigationController::setNavigationBarRightItemWithTitle(
        "提交", me, SEL("submitClicked", &KLFastVerifiedApproachController::submitClicked));
    // In photo mode the bar button stays hidden, since the footer's own buttons take its place.
    if (submitBtn_) submitBtn_->setHidden(toValidatePhoto_);
    setTitle(toValidatePhoto_ ? "认证资料" : "快速审核通道");
    // Must come before the first viewWillAppear, whose readDraft writes into these rows.
    buildRows();
    datePicker_ = alloc<KLLicenseDatePicker>();
    datePicker_->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kPickerHeight));
    datePicker_->setDelegate(self<KLFastVerifiedApproachController>());
    // This field has no size and shows nothing. It exists to become first responder, so that the
    // system slides up whichever picker is set as its input view.
    hiddenField_ = alloc<UITextField>();
    hiddenField_->initWithFrame(CGRectZero);
    UITextField_Extention::setIsHiddenField(hiddenField_, true);
    contentView()->addSubview(hiddenField_);
}

void KLFastVerifiedApproachController::viewWillAppear(bool animated) {
    KLBaseTableController::viewWillAppear(animated);
    // The draft goes into the rows first and the table reloads afterwards, otherwise the cells
    // would show the old values.
    readDraft();
    tableView()->reloadData();
}

void KLFastVerifiedApproachController::viewWillDisappear(bool animated) {
    KLBaseTableController::viewWillDisappear(animated);
    writeDraft();
}

// Copies the stored values into the rows and sets the buttons. Without a stored dictionary params_
// stays as it was, and a row without a value is left untouched, so nothing on screen is cleared.
void KLFastVerifiedApproachController::readDraft() {
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(draftKey());
    if (const ValueDictionary* draft = stored.dictionary()) params_ = *draft;
    bool missing = false;
    for (const auto& group : aryM_) {
        for (const auto& fm : group) {
            const std::string value = params_[fm->key].stringValue().value_or("");
            if (value.empty()) {
                missing = true;
                continue;
            }
            const auto& model = fm->baseModel();
            switch (fastKindOf(fm)) {
                case FastRowKind::Date: {
                    fm->onlyForDate = value;
                    // The stored "20150312" becomes "2015年03月12日" on screen. A value that does not
                    // parse is shown as it was stored.
                    auto date = platform::dateFromString(value, "yyyyMMdd");
                    model->detailText = date ? platform::stringFromDate(*date, "yyyy年MM月dd日") : value;
                    model->isEmpty = false;
                    break;
                }
                case FastRowKind::Term:
                    model->detailText = value;
                    model->isEmpty = false;
                    break;
                case FastRowKind::Text:
                    model->detailText = value;
                    break;
            }
        }
    }
    // One absent value is enough to disable both buttons. Either pointer may be null: nextStepBtn_
    // exists only after the footer has been built in photo mode.
    if (missing) {
        if (submitBtn_) submitBtn_->setEnabled(false);
        if (nextStepBtn_) nextStepBtn_->setEnabled(false);
    } else {
        updateButtons();
    }
}

void KLFastVerifiedApproachController::writeDraft() {
    // Called for its effect on params_; the message is ignored. Passing true keeps values that
    // fail their check, so a half-typed licence number survives in the draft.
    checkInfoFormat(true);
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(params_), draftKey());
    defaults->synchronize();
}

// Tests presence only, not format, so an enabled button can still lead to a message from
// checkInfoFormat.
bool KLFastVerifiedApproachController::isComplete() const {
    for (const auto& group : aryM_) {
        for (const auto& fm : group) {
            if (fm->baseModel()->detailText.empty()) return false;
        }
    }
    // Without rows the loops find nothing missing, so an unbuilt form has to be ruled out here.
    return !aryM_.empty();
}

void KLFastVerifiedApproachController::updateButtons() {
    const bool complete = isComplete();
    if (submitBtn_) submitBtn_->setEnabled(complete);
    if (nextStepBtn_) nextStepBtn_->setEnabled(complete);
}

// With keepGoing false a failing row ends its own group, but the later groups are still examined
// and their message replaces the earlier one. If the licence number has 10 characters and the
// registration date is empty, the result is "(注册日期) 好像忘填了", not the licence message.
std::string KLFastVerifiedApproachController::checkInfoFormat(bool keepGoing) {
    params_ = ValueDictionary{};
    std::string message;
    for (const auto& group : aryM_) {
        std::string groupMessage;
        for (const auto& fm : group) {
            const std::string failed = fastCheck(fm);
            // Within a group the first failure wins, also when keepGoing lets the loop run on.
            if (!failed.empty() && groupMessage.empty()) groupMessage = failed;
            if (!failed.empty() && !keepGoing) break;
            const std::string value = fastValueOf(fm);
            // Empty values are left out altogether; readDraft treats an absent key as a missing
            // row.
            if (!value.empty()) params_.set(fm->key, value);
        }
        if (!groupMessage.empty()) message = groupMessage;
    }
    return message;
}

// Checks the rows, sends them, and on success updates the local user and the flag before leaving.
// A failed check or request leaves the form open with a message.
void KLFastVerifiedApproachController::perfectDriverAuthInfo() {
    const std::string message = checkInfoFormat(false);
    if (!message.empty()) {
        KLNotifyView::showMessage(message);
        return;
    }
    // Has to follow checkInfoFormat, which starts params_ afresh. For the same reason the cid does
    // not reach the draft, because writeDraft collects the rows anew.
    params_.set("user_cid", fastCid());
    // The request may outlive the screen, so the reply holds it weakly. If the screen is gone, the
    // handler returns before touching the user, the flag or the navigation.
    std::weak_ptr<KLFastVerifiedApproachController> weak = weakSelf<KLFastVerifiedApproachController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/BookingDriver/perfectDriverAuthInfo", params_,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>&, const ErrorEntityPtr& status) {
            auto self = weak.lock();
            if (!self) return;
            // A missing status counts as success, as does code 0; any other code shows the
            // server's message.
            if (status && status->code() != 0) {
                KLNotifyView::showMessage(status->message().value_or(""));
                return;
            }
            if (auto user = GlobalObj::userInfoEntity()) {
                // A user may have no driver record yet, so one is created before its state is set.
                if (!user->driverInfo) user->driverInfo = alloc<DriverEntity>();
                user->driverInfo->driver_info_state = 1;
                GlobalObj::setUserInfoEntity(user);
            }
            KLNotifyView::showMessage("提交成功");
            auto defaults = NSUserDefaults::standardUserDefaults();
            defaults->setObject(Value("1"), flagKey());
            defaults->synchronize();
            // Here the photo screen is pushed on top of the form, and the delegate is not called.
            if (self->toValidatePhoto_) {
                self->pushPhotoScreen();
                return;
            }
            // The delegate hears of the success before the pop begins, while this screen is still
            // on the navigation stack.
            if (auto d = self->delegate()) d->didFinishVerified();
            if (auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        });
}

void KLFastVerifiedApproachController::pushPhotoScreen() {
    auto photos = alloc<KLAuthenticationPhotoViewController>();
    photos->init();
    photos->setBackBeforeTwo(true);
    if (auto nav = navigationController()) nav->pushViewController(photos, true);
}

// Returns early when the flag is already set, which spares another write. The flag is stored as
// the text "1" and read back through intValue.
void KLFastVerifiedApproachController::markFastVerified() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (defaults->objectForKey(flagKey()).intValue() == 1) return;
    defaults->setObject(Value("1"), flagKey());
    defaults->synchronize();
}

void KLFastVerifiedApproachController::showConfirm() {
    // Closes the keyboard or picker before the alert appears.
    view()->endEditing(true);
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string(kConfirmTitle));
    alert->setContent(std::string(kConfirmText));
    alert->setCancelText(std::string("取消"));
    alert->setConfirmText(std::string("确定"));
    // The two alerts share one delegate method, and the tag is what tells them apart there.
    alert->setTag(kConfirmAlertTag);
    alert->setAlertDelegate(self<KLFastVerifiedApproachController>());
    alert->show();
}

void KLFastVerifiedApproachController::submitClicked() { showConfirm(); }

// The flag is set on the tap itself, without waiting for the answer to the dialog, so cancelling
// the dialog does not take it back.
void KLFastVerifiedApproachController::nextClicked() {
    showConfirm();
    markFastVerified();
    UsageAnalytics::primary()->event("d_quickcheck_next");
}

void KLFastVerifiedApproachController::skipClicked() {
    pushPhotoScreen();
    markFastVerified();
    UsageAnalytics::primary()->event("d_quickcheck_skip");
}

// An incomplete form closes at once without a question. Either way writeDraft runs when the screen
// disappears.
void KLFastVerifiedApproachController::back() {
    if (!isComplete()) {
        if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
        return;
    }
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string("提示"));
    alert->setContent(std::string(kSaveText));
    alert->setCancelText(std::string("不保存"));
    alert->setConfirmText(std::string("保存"));
    alert->setTag(kBackAlertTag);
    alert->setAlertDelegate(self<KLFastVerifiedApproachController>());
    alert->show();
}

// Index 1 starts the submit in both dialogs. Any other index leaves the form open after the
// confirm dialog, but closes the screen after the back dialog.
void KLFastVerifiedApproachController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (alert->tag() == kConfirmAlertTag) {
        if (index == 1) perfectDriverAuthInfo();
        return;
    }
    if (alert->tag() == kBackAlertTag) {
        if (index == 1) perfectDriverAuthInfo();
        else if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    }
}

// ---- Table ------------------------------------------------------------------------------------

std::optional<NSInteger> KLFastVerifiedApproachController::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(aryM_.size());
}

NSInteger KLFastVerifiedApproachController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    if (section < 0 || static_cast<std::size_t>(section) >= aryM_.size()) return 0;
    return static_cast<NSInteger>(aryM_[static_cast<std::size_t>(section)].size());
}

UITableViewCellRef KLFastVerifiedApproachController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                   const NSIndexPath& indexPath) {
    // Indexed without a range check; it relies on the counts reported by the two methods above.
    const auto& fm = aryM_[static_cast<std::size_t>(indexPath.section())][static_cast<std::size_t>(indexPath.row())];
    // Depends on the row order set in buildRows: row 0 is typed into, the others open a picker.
    if (indexPath.row() == 0) {
        auto cell = KLEditInputCell::dequeueReusableCellWithTable(tableView);
        cell->setDelegage(self<KLFastVerifiedApproachController>());
        cell->setModelFM(fm);
        // The name row gets type 0, the two number rows get type 1.
        cell->setInputType(indexPath.section() == 0 ? 0 : 1);
        return cell;
    }
    auto cell = KLSelectedCell::dequeueReusableCellWithTable(tableView);
    cell->setModelFM(fm);
    return cell;
}

std::string KLFastVerifiedApproachController::headerText(NSInteger section) {
    switch (section) {
        case 0: return "请填写以下信息，我们将优先审核。可洛拼车坚决捍卫您的隐私，不会向任何组织或个人透露您的信息，请放心填写。";
        case 1: return "驾驶证(黑本)";
        default: return "行驶证(蓝本)";
    }
}

namespace {

// Measures with the same font and width as the label in the header view, 15 points in from each
// side. The height limit of 1e6 leaves the text free to wrap, and rounding up keeps a fractional
// height from cutting the last line.
CGFloat fastHeaderTextHeight(const std::string& text) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 30;
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(14)));
    return std::ceil(
        NSStringDrawing::boundingRectWithSize(text, CGSizeMake(width, 1e6), NSStringDrawingUsesLineFragmentOrigin, attributes)
            .size.height);
}

}  // namespace

std::optional<CGFloat> KLFastVerifiedApproachController::tableViewHeightForHeaderInSection(const UITableViewRef&,
                                                                                           NSInteger section) {
    // The extra 20 is 10 above and 10 below the text. These heights must agree with those computed
    // in the header view method.
    if (section == 0) return fastHeaderTextHeight(headerText(0)) + 20;
    return 45;
}

std::optional<UIViewRef> KLFastVerifiedApproachController::tableViewViewForHeaderInSection(const UITableViewRef&,
                                                                                           NSInteger section) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    const std::string text = headerText(section);
    const CGFloat textHeight = fastHeaderTextHeight(text);
    const CGFloat height = section == 0 ? textHeight + 20 : 45;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, width, height));
    header->setBackgroundColor(KLPalette::pageBackground());
    auto label = alloc<UILabel>();
    // Later headers sit near the bottom of their 45 points: a text 17 high starts at 45 - 10 - 17
    // = 18 and ends 10 above the edge.
    label->initWithFrame(CGRectMake(15, section == 0 ? 10 : height - 10 - textHeight, width - 30, textHeight));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(fastGrey102());
    label->setNumberOfLines(0);
    label->setText(text);
    header->addSubview(label);
    return UIViewRef(header);
}

std::optional<CGFloat> KLFastVerifiedApproachController::tableViewHeightForFooterInSection(const UITableViewRef&,
                                                                                           NSInteger section) {
    // The tall footer after the last group has room for the photo-mode buttons; the view method
    // below repeats these numbers.
    return section == 2 ? 79 : 1;
}

std::optional<UIViewRef> KLFastVerifiedApproachController::tableViewViewForFooterInSection(const UITableViewRef&,
                                                                                           NSInteger section) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, width, section == 2 ? 79 : 1));
    // Outside photo mode, and for the first two groups, the footer is an empty spacer.
    if (section != 2 || !toValidatePhoto_) return UIViewRef(footer);
    footer->setBackgroundColor(KLPalette::pageBackground());
    // Builds a button as wide as its title at x = 0; the caller moves it afterwards, because the
    // right-hand button's position depends on the measured width.
    auto button = [&](const std::string& title, const UIColorRef& colour, const SEL& action) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setTitle(title, UIControlStateNormal);
        b->setTitleColor(colour, UIControlStateNormal);
        b->setTitleColor(fastGrey102(), UIControlStateDisabled);
        b->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        const CGFloat w = NSStringDrawing::sizeWithFont(title, UIFont::systemFontOfSize(16)).width;
        b->setFrame(CGRectMake(0, 38, w, 16));
        b->addTarget(self<NSObject>(), action, UIControlEventTouchUpInside);
        footer->addSubview(b);
        return b;
    };
    skipBtn_ = button("跳过", fastGrey102(), SEL("skipClicked", &KLFastVerifiedApproachController::skipClicked));
    CGRect frame = skipBtn_->frame();
    frame.origin.x = 15;
    skipBtn_->setFrame(frame);
    nextStepBtn_ = button("下一步>>", KLPalette::accent(), SEL("nextClicked", &KLFastVerifiedApproachController::nextClicked));
    frame = nextStepBtn_->frame();
    // Right-aligned with a margin of 15: on a screen 375 wide, a button 70 wide starts at 290.
    frame.origin.x = width - 15 - frame.size.width;
    nextStepBtn_->setFrame(frame);
    // Each call creates new buttons and replaces the stored ones, so the enabled state must be
    // applied again to the new pair.
    updateButtons();
    return UIViewRef(footer);
}

// Created on first use and kept, so later taps on the term row reuse the same picker.
const std::shared_ptr<KLSelfInfoPickerView>& KLFastVerifiedApproachController::licenseValidPicker() {
    if (!licenseValidPicker_) {
        licenseValidPicker_ = KLSelfInfoPickerView::initWithTargetTitleAndComponetAry(
            self<KLFastVerifiedApproachController>(), "有效期限", fastTerms());
        licenseValidPicker_->setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kPickerHeight));
    }
    return licenseValidPicker_;
}

void KLFastVerifiedApproachController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView,
                                                                        const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, false);
    const auto& fm = aryM_[static_cast<std::size_t>(indexPath.section())][static_cast<std::size_t>(indexPath.row())];
    const FastRowKind kind = fastKindOf(fm);
    // Text rows are edited inside their cell and need no picker.
    if (kind == FastRowKind::Text) return;
    // Editing ends before the input view changes, so the hidden field becomes first responder anew
    // and comes up with the picker for this row.
    view()->endEditing(true);
    // The picker callbacks do not say which row they belong to; they write to this one.
    selectedFM_ = fm;
    if (kind == FastRowKind::Term) {
        const auto& picker = licenseValidPicker();
        const auto& terms = fastTerms();
        // A row without a term matches nothing, so the picker is left where it stands.
        if (const auto it = std::find(terms.begin(), terms.end(), fm->baseModel()->detailText); it != terms.end()) {
            picker->selectRowInComponentAnimated(it - terms.begin(), 0, false);
        }
        hiddenField_->setInputView(picker);
        hiddenField_->becomeFirstResponder();
        return;
    }
    // Must be saved before suggestFrom overwrites onlyForDate, as this is the value a cancel puts
    // back.
    dateBeforePicker_ = fm->onlyForDate;
    // The month and day of the two licence dates are offered from each other, in this year.
    auto suggestFrom = [&](const char* key) {
        // A date the row already shows is never replaced by a suggestion.
        if (!fm->baseModel()->isEmpty) return;
        const std::string other = rowWithKey(key)->onlyForDate;
        if (NSString::length(other) >= 5) {
            // With "20150312" in the other row and 2024 as the current year, "2024" and "0312"
            // give "20240312". A shorter value, including an empty one, is copied unchanged
            // instead.
            fm->onlyForDate = platform::stringFromDate(NSDate::date(), "yyyy") + NSString::substringFromIndex(other, 4);
        } else {
            fm->onlyForDate = other;
        }
    };
    if (fm->key == kFastFirstDateKey) suggestFrom(kFastBeginDateKey);
    if (fm->key == kFastBeginDateKey) suggestFrom(kFastFirstDateKey);
    // One date picker serves three rows, so the gap is set on every opening; otherwise the value
    // of the registration row would carry over to the licence dates.
    datePicker_->setMinGapYears(fm->key == kFastRegisterKey ? 11 : 0);
    // The row is handed over after the suggestion is in place, so that the picker receives it with
    // the suggested date.
    datePicker_->setModelFM(fm);
    hiddenField_->setInputView(datePicker_);
    hiddenField_->becomeFirstResponder();
}

// Dragging the table puts away the keyboard or picker.
void KLFastVerifiedApproachController::scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>&) {
    view()->endEditing(true);
}

// Typed text can complete the form or make it incomplete, so the buttons are worked out again
// after each edit.
void KLFastVerifiedApproachController::editInputCellDidFinishEditing(const std::shared_ptr<KLEditInputCell>&) {
    updateButtons();
}

void KLFastVerifiedApproachController::datePickerViewDidSelectedDateStr(const std::shared_ptr<KLLicenseDatePicker>&,
                                                                       const std::optional<std::string>& dateStr) {
    hiddenField_->resignFirstResponder();
    if (!selectedFM_) return;
    // No string means the picker was cancelled. The shown text was not changed, so neither a
    // reload nor a button update is needed.
    if (!dateStr) {
        // A suggestion the driver did not take is no date of the licence.
        selectedFM_->onlyForDate = dateBeforePicker_;
        return;
    }
    // Only the display text is set here; the value for sending is read from the row's onlyForDate.
    selectedFM_->baseModel()->detailText = *dateStr;
    selectedFM_->baseModel()->isEmpty = false;
    tableView()->reloadData();
    updateButtons();
}

// Nothing needs restoring, because the term row is written only on save.
void KLFastVerifiedApproachController::cancelBtnDidClickedInPickerView(const std::shared_ptr<KLSelfInfoPickerView>&) {
    hiddenField_->resignFirstResponder();
}

void KLFastVerifiedApproachController::SaveBtnDidClickedInPickerViewAndSelectedString(
    const std::shared_ptr<KLSelfInfoPickerView>&, const std::string& selected) {
    hiddenField_->resignFirstResponder();
    if (!selectedFM_) return;
    // For the term the shown text is also the value sent, so this one field is enough.
    selectedFM_->baseModel()->detailText = selected;
    selectedFM_->baseModel()->isEmpty = false;
    tableView()->reloadData();
    updateButtons();
}
