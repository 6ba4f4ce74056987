/*
 * Runs the appeal details screen in two modes, chosen by whether driver_complaint() is set: a form
 * of two sections, or a read-only view of one section with three rows. Submit and agree each raise
 * an alert first, and the alert's tag tells alertDissmissedBy which request to post. An accepted
 * reply goes through takeReply, which swaps the record, updates the agree button and reloads the
 * table, so a submitted form turns into the details view in place. statusOf maps the record's
 * state to the texts and icon of the status row, and submitted_ changes how the screen is left.
 */
#include "ratings/KLAppearInfoViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/api/HttpManager.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIGestureRecognizer.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLDaseCellTableViewCell.h"
#include "ui/KLPalette.h"
#include "ui/KLTextViewTableViewCell.h"
#include "ui/controls/KLTitleTextViewTableViewCell.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLAppealStatusTableViewCell) {}
KELO_CLASS(KLAppearInfoViewController) {}

namespace {

constexpr const char* kBaseCell = "baseCell";
constexpr const char* kTextCell = "textVewCell";
constexpr const char* kTitleTextCell = "titlTextViewCell";
// Counted in UTF-16 units by textViewDidChange. The section header spells out the same number in
// its text, so the two have to change together.
constexpr NSUInteger kExplanationMin = 7;

UIColorRef appealGrey(int v) { return KLPalette::rgb(v, v, v); }

std::string yuanText(double value) {
    char buffer[64];
    // Two decimals whatever the amount, so 35.5 becomes "35.50". snprintf cuts an overlong number
    // to the buffer instead of writing past it.
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Replaces the first occurrence only and returns the text unchanged when the placeholder is
// absent. Calls are nested to fill several placeholders, so a value put in earlier is searched
// again by the later calls and must not contain their placeholders.
std::string appealReplaced(std::string text, const std::string& placeholder, const std::string& value) {
    const auto at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

std::shared_ptr<UILabel> appealLabel(const CGRect& frame, CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    // Zero means no limit on lines, so long status texts wrap inside their frame.
    label->setNumberOfLines(0);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// y is the top of the half-point line, so callers pass the row height less 0.5, such as 44.5 for a
// row of 45.
void addBottomLine(const UIViewRef& view, CGFloat y, CGFloat width) {
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, y, width, 0.5));
    line->setBackgroundColor(appealGrey(236));
    line->setTag(0x5A1);
    // A reused cell still carries the line from its last use. Removing lines by their tag before
    // adding the new one keeps them from piling up, so no other direct subview of these views may
    // use this tag.
    for (const auto& sub : view->subviews()) {
        if (sub->tag() == 0x5A1) sub->removeFromSuperview();
    }
    view->addSubview(line);
}

}  // namespace

// ---- Status row ----

void KLAppealStatusTableViewCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    auto box = alloc<UIView>();
    // The 15-point gap above and the 205-point box add up to the 220 that
    // tableViewHeightForRowAtIndexPath returns for this row. The lowest label ends at 195 inside
    // the box.
    box->initWithFrame(CGRectMake(0, 15, width, 205));
    box->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    box->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(box);
    statusView = box;
    auto icon = alloc<UIImageView>();
    icon->initWithFrame(kIconFrame);
    // The image a row keeps when the status names no icon, as in state 1.
    icon->setImage(UIImage::imageNamed(kLaidOutIcon));
    box->addSubview(icon);
    statusImageView = icon;
    auto title = appealLabel(CGRectMake(43, 15, width - 58, 20), 16, KLPalette::textMain());
    box->addSubview(title);
    statusTitle = title;
    auto one = appealLabel(CGRectMake(15, 45, width - 30, 40), 13, KLPalette::textSecondary());
    box->addSubview(one);
    label1 = one;
    auto two = appealLabel(CGRectMake(15, 90, width - 30, 60), 13, KLPalette::textMain());
    box->addSubview(two);
    label2 = two;
    auto three = appealLabel(CGRectMake(15, 155, width - 30, 40), 13, KLPalette::textSecondary());
    box->addSubview(three);
    label3 = three;
}

KLAppealStatus KLAppearInfoViewController::statusOf(const DriverComplaintEntity& record) {
    KLAppealStatus s;
    // The confirmed orders, not the ones the driver submitted, decide whether states 2, 3 and 5
    // speak of money.
    const std::size_t confirmed = DriverComplaintEntity::orderCount(record.con_ride_ids);
    switch (record.state) {
        case 1:
            s.title = "申诉提交成功";
            s.label1 = "处理时间一般为10个工作日，请您耐心等待。";
            break;
        case 2:
            s.title = "小可洛反馈";
            s.icon = "";
            if (confirmed > 0) {
                // Compares the two id texts as they stand, so "11;12" and "12;11" count as
                // different and select the wording about a deviation.
                s.label1 = record.ride_ids == record.con_ride_ids
                               ? "您提交的违规订单无误，本次申诉已经审核通过。点击下方同意按钮后将进行扣款和解封操作"
                               : "您提交的违规订单有偏差，系统建议按照以下数量进行扣款：";
                // With 2 confirmed orders and con_money of 35.5 the label reads "违规订单数：2", then
                // "订单总收入：35.50元" on the next line.
                s.label2 = appealReplaced(appealReplaced("违规订单数：xxx \n订单总收入：yyy元", "xxx", std::to_string(confirmed)), "yyy",
                                    yuanText(record.con_money));
                s.label3 = "如果您同意，扣除相应金额后，申诉成功，账户恢复正常。";
            } else {
                // No order was confirmed, so the text offers the unblocking without any deduction.
                s.label1 = "小可洛已核实情况，期间给您带来的不便敬请谅解，请点击下方按钮完成解封！";
                s.label2 = "";
                s.label3 = "";
            }
            break;
        case 3:
        case 5:
            s.title = "申诉成功";
            s.icon = "icon_state_success_circle";
            s.label1 = "您的账户已经恢复正常。";
            if (confirmed > 0) {
                // Begins with its own line break, so that with no open debt the "zzz" placeholder
                // vanishes and leaves no blank line behind.
                const std::string owed = record.hasOpenDebt() ? "\n未扣除：" + yuanText(record.debt_money) + "元" : std::string();
                // With con_money 100, pay_money 60 and an open debt_money of 40 the lines read
                // 应扣除：100.00元(订单总收入), 已经扣除：60.00元 and 未扣除：40.00元.
                s.label2 = appealReplaced(appealReplaced(appealReplaced("应扣除：xxx元(订单总收入)\n已经扣除：yyy元zzz", "xxx", yuanText(record.con_money)),
                                             "yyy", yuanText(record.pay_money)),
                                    "zzz", owed);
                s.label3 = "后续拼车收入会优先冲抵未扣除部分金额。";
            } else {
                s.label2 = "";
                s.label3 = "";
            }
            break;
        case 6:
            s.title = "申诉失败";
            s.icon = "icon_state_failure_circle";
            s.label1 = "您的申诉被驳回。驳回原因：" + record.reject_reson;
            break;
        // Any state without a case, such as 0 or 4, leaves each field unset, and the row then
        // shows empty labels beside the laid-out icon.
        default:
            break;
    }
    return s;
}

std::string KLAppearInfoViewController::rideIdsOf(const KLAppealSelection& selection) {
    std::string ids;
    // The map yields its entries in text order of the keys, so "10" comes before "9". Entries "11"
    // and "12" give "11;12;" here and "11;12" after the last separator is dropped.
    for (const auto& [key, id] : selection) ids += id + ";";
    // The check matters for an empty selection, because pop_back on an empty string is undefined.
    if (!ids.empty()) ids.pop_back();
    return ids;
}

// ---- Screen ----

void KLAppearInfoViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("申诉详情");
    auto content = contentView();
    content->setBackgroundColor(appealGrey(245));
    const CGRect bounds = content->bounds();

    auto agree = UIButton::buttonWithType(UIButtonTypeCustom);
    // Covers the strip from 60 to 16 points above the bottom edge. The table below is made 75
    // points shorter than the content, which leaves 15 points between the two.
    agree->setFrame(CGRectMake(15, bounds.size.height - 60, bounds.size.width - 30, 44));
    agree->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    agree->setBackgroundColor(KLPalette::accent());
    agree->setTitle("同意", UIControlStateNormal);
    agree->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    agree->layer()->setCornerRadius(3);
    agree->setClipsToBounds(true);
    agree->addTarget(self(), SEL("agreeAction", &KLAppearInfoViewController::agreeAction), UIControlEventTouchUpInside);
    content->addSubview(agree);
    agreeBtn = agree;

    auto table = alloc<UITableView>();
    table->initWithFrameStyle(CGRectMake(0, 0, bounds.size.width, bounds.size.height - 75), UITableViewStylePlain);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(UIColor::clearColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // Each identifier must be registered before the first reload, since the cells are dequeued by
    // index path. The first three come from nibs, while the status cell is built in code through
    // initWithStyleReuseIdentifier.
    table->registerNibForCellReuseIdentifier(KLDaseCellTableViewCell::kNibName, kBaseCell);
    table->registerNibForCellReuseIdentifier(KLTextViewTableViewCell::kNibName, kTextCell);
    table->registerNibForCellReuseIdentifier(KLTitleTextViewTableViewCell::kNibName, kTitleTextCell);
    table->registerClassForCellReuseIdentifier<KLAppealStatusTableViewCell>(KLAppealStatusTableViewCell::kReuseIdentifier);
    table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self()));
    table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self()));
    content->addSubview(table);
    tableView = table;

    // Needs agreeBtn to be assigned already, because it works through that weak reference.
    hideAgreeUnlessAwaited();
    // Only the form gets a submit item, so submitButton_ stays null when the screen opens with a
    // record. It starts disabled because the explanation is still empty, and textViewDidChange
    // enables it.
    if (!driver_complaint()) {
        submitButton_ = ZBNavigationController::setNavigationBarRightItemWithTitle(
            "提交", self<UIViewController>(), SEL("submitAction", &KLAppearInfoViewController::submitAction));
        if (submitButton_) submitButton_->setEnabled(false);
    }
}

void KLAppearInfoViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    // After a submit, postSubmit has turned off the swipe-back gesture. The recogniser belongs to
    // the navigation controller and outlives this screen, so leaving without turning it on again
    // would disable the swipe on other screens too.
    if (!submitted_) return;
    if (auto navigation = navigationController()) {
        if (auto swipe = navigation->interactivePopGestureRecognizer()) swipe->setEnabled(true);
    }
}

// Every way back (the arrow, the system's) after a submit returns to the driver home: the
// order pick behind would offer a second appeal.
void KLAppearInfoViewController::willGoBack() {
    KLAppealScreen::willGoBack();
    auto navigation = navigationController();
    if (submitted_ && navigation) navigation->popToRootViewControllerAnimated(true);
}

void KLAppearInfoViewController::hideAgreeUnlessAwaited() {
    auto agree = agreeBtn.lock();
    if (!agree) return;
    // The check for a record comes first because the state can only be read from one; the form
    // therefore never shows the button.
    const bool awaited = driver_complaint() && DriverComplaintEntity::showsAgreeButton(driver_complaint()->state);
    agree->setHidden(!awaited);
    if (!awaited) agree->setFrame(CGRectZero);
}

std::string KLAppearInfoViewController::explanation() const {
    // Reads the text straight from the view in the retained form cell. The result is empty if that
    // cell has not been created, as when the screen opens with a record.
    auto text = textCell_ ? textCell_->textView() : nullptr;
    return text ? text->text() : std::string();
}

void KLAppearInfoViewController::endEditing() {
    if (auto text = textCell_ ? textCell_->textView() : nullptr) text->resignFirstResponder();
}

void KLAppearInfoViewController::textViewDidChange(const UITextViewRef& textView) {
    // Six Chinese characters leave the item disabled and the seventh enables it; deleting one
    // disables it again. Spaces count, and a character outside the basic plane, such as most
    // emoji, counts as two.
    if (submitButton_) submitButton_->setEnabled(platform::utf16Length(textView ? textView->text() : std::string()) >= kExplanationMin);
}

// ---- Submit and agree ----

void KLAppearInfoViewController::submitAction() {
    // Puts the keyboard away before the alert appears. Nothing is sent here; the request goes out
    // from alertDissmissedBy once the driver confirms.
    endEditing();
    auto alert = alloc<KLAlertView>();
    alert->setTag(kSubmitAlert);
    alert->setTitle("确定提交吗？");
    alert->setContent("您只有一次申诉的机会。请谨慎提交。");
    alert->setCancelText("再想想");
    alert->setConfirmText("确定");
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self()));
    alert->show();
}

void KLAppearInfoViewController::agreeAction() {
    endEditing();
    const auto& record = driver_complaint();
    if (!record) return;
    auto alert = alloc<KLAlertView>();
    alert->setTag(kAgreeAlert);
    alert->setTitle("提示");
    // The wording depends on whether orders were confirmed. With none it promises only the
    // unblocking; otherwise it names the sum to be deducted, for example 35.50元 for a con_money of
    // 35.5.
    alert->setContent(record->con_ride_ids.empty()
                          ? std::string("同意本次操作后，您的账户将恢复正常！")
                          : appealReplaced("同意本次操作后，小可洛将：\n1.扣除违规订单总收入：xxx元。\n2.账号恢复正常", "xxx",
                                     yuanText(record->con_money)));
    alert->setCancelText(NSLocalizedString("cancel"));
    alert->setConfirmText(NSLocalizedString("ok"));
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self()));
    alert->show();
}

void KLAppearInfoViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // Only index 1 goes on to a request; any other way of closing the alert changes nothing.
    if (index != 1 || !alert) return;
    // Both alerts share this delegate and are told apart by tag alone, so a further alert on this
    // screen needs a tag other than 0 and 1.
    if (alert->tag() == kSubmitAlert) postSubmit();
    else if (alert->tag() == kAgreeAlert) postAgree();
}

void KLAppearInfoViewController::postSubmit() {
    // Without a user or a selection the matching parameter is sent as empty text; the request is
    // still made.
    auto user = GlobalObj::userInfoEntity();
    ValueDictionary params;
    params.set("user_cid", user ? user->cid : std::string());
    params.set("ride_ids", selectedItems_ ? rideIdsOf(*selectedItems_) : std::string());
    params.set("explanation", explanation());
    // The reply may arrive after the screen is gone. The weak reference lets the screen be freed
    // meanwhile, and the callback then ends without touching anything.
    std::weak_ptr<KLAppearInfoViewController> weak = weakSelf<KLAppearInfoViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/BookingDriver/submitDriverComplaint", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // A missing status counts as success, like code 0. Any other code shows its message
            // and returns before submitted_ is set, so the form stays usable for another try.
            if (status && status->code() != 0) return KLNotifyView::showMessage(status->message().value_or(""));
            me->submitted_ = true;
            if (auto navigation = me->navigationController()) {
                // The swipe would lead back to the previous screen, whereas willGoBack sends a
                // submitted appeal to the root. viewWillDisappear turns the gesture on again.
                if (auto swipe = navigation->interactivePopGestureRecognizer()) swipe->setEnabled(false);
            }
            if (me->submitButton_) me->submitButton_->setHidden(true);
            me->takeReply(model);
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            // A failed request only shows its error; the form, its text and the submit item remain
            // as they were.
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        },
        HttpModelClass::of<DriverComplaintInfoEntity>());
}

void KLAppearInfoViewController::postAgree() {
    auto user = GlobalObj::userInfoEntity();
    ValueDictionary params;
    params.set("user_cid", user ? user->cid : std::string());
    params.set("confirm", "1");
    std::weak_ptr<KLAppearInfoViewController> weak = weakSelf<KLAppearInfoViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/BookingDriver/confirmDriverComplaint", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // On a refusal the record is left alone, so the agree button stays and the driver can
            // confirm again. Unlike postSubmit, this request changes neither submitted_ nor the
            // swipe gesture.
            if (status && status->code() != 0) return KLNotifyView::showMessage(status->message().value_or(""));
            me->takeReply(model);
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        },
        HttpModelClass::of<DriverComplaintInfoEntity>());
}

void KLAppearInfoViewController::takeReply(const std::shared_ptr<NSObject>& model) {
    // A null model or one of another type gives null here, and the current record is then kept.
    auto info = std::dynamic_pointer_cast<DriverComplaintInfoEntity>(model);
    // A reply without a record keeps what is shown rather than dropping back to the form.
    if (info && info->driver_complaint) setDriver_complaint(info->driver_complaint);
    // Runs after the record is replaced, because the button and the table both read the new one.
    // After a submit the table goes from two sections of one row to one section of three, hence
    // the full reload.
    hideAgreeUnlessAwaited();
    if (auto table = tableView.lock()) table->reloadData();
}

// ---- Table ----

std::optional<NSInteger> KLAppearInfoViewController::numberOfSectionsInTableView(const UITableViewRef&) {
    // In the form, section 0 holds the order count and section 1 the explanation. With a record,
    // the single section holds the count, the explanation and the status in rows 0 to 2. The row
    // counts, heights and cells below all rely on this layout.
    return driver_complaint() ? 1 : 2;
}

NSInteger KLAppearInfoViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return driver_complaint() ? 3 : 1;
}

std::optional<CGFloat> KLAppearInfoViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    if (driver_complaint()) {
        static const CGFloat heights[] = {45, 83, 220};
        // The clamp keeps the index inside the three heights, so a row beyond the last would get
        // the status height.
        return heights[std::min<NSInteger>(indexPath.row(), 2)];
    }
    return indexPath.section() == 0 ? 45 : 120;
}

std::optional<CGFloat> KLAppearInfoViewController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    // These values are repeated in tableViewViewForHeaderInSection, which draws its line by them,
    // so both have to change together.
    return section == 0 ? 15 : 45;
}

std::optional<UIViewRef> KLAppearInfoViewController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) {
    const CGFloat width = tableView->bounds().size.width;
    const CGFloat height = section == 0 ? 15 : 45;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, width, height));
    header->setBackgroundColor(appealGrey(245));
    if (section == 1) {
        // One line of the 15-point words, ending where the 12-point line ended.
        const CGFloat labelHeight = std::ceil(UIFont::systemFontOfSize(15)->lineHeight());
        // Placed by its bottom edge at 35 of the 45 points. A line height of 17.9 is rounded up to
        // 18, which puts the top at 17.
        auto label = appealLabel(CGRectMake(15, 35 - labelHeight, width - 30, labelHeight), 12, appealGrey(102));
        label->setNumberOfLines(1);
        auto text = NSMutableAttributedString::attributedStringWithString("申诉理由（最少7个字）");
        // The first four characters, "申诉理由", get the larger font and the stronger grey, and the
        // hint in brackets gets the rest of the range. New heading words mean adjusting the 4 in
        // all four calls.
        text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)), NSMakeRange(0, 4));
        text->addAttribute(NSForegroundColorAttributeName, Value(UIColor::colorWithWhite(0.4, 1)), NSMakeRange(0, 4));
        text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(12)), NSMakeRange(4, text->length() - 4));
        text->addAttribute(NSForegroundColorAttributeName, Value(UIColor::colorWithWhite(0.4, 0.5)), NSMakeRange(4, text->length() - 4));
        label->setAttributedText(text);
        header->addSubview(label);
    }
    addBottomLine(header, height - 0.5, width);
    return UIViewRef(header);
}

UITableViewCellRef KLAppearInfoViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                              const NSIndexPath& indexPath) {
    const CGFloat width = tableView->bounds().size.width;
    const auto& record = driver_complaint();
    if (indexPath.section() == 0 && indexPath.row() == 0) {
        auto cell = std::dynamic_pointer_cast<KLDaseCellTableViewCell>(tableView->dequeueReusableCellWithIdentifier(kBaseCell, indexPath));
        if (!cell) return tableView->dequeueReusableCellWithIdentifier(kBaseCell, indexPath);
        // The count comes from the submitted record when there is one, otherwise from the orders
        // ticked on the way here; no selection counts as 0.
        const std::size_t count = record ? DriverComplaintEntity::orderCount(record->ride_ids) : (selectedItems_ ? selectedItems_->size() : 0);
        if (auto title = cell->title()) title->setText(count == 0 ? "无违规订单" : "违规订单数");
        if (auto desc = cell->titleDesc()) desc->setText(count == 0 ? std::string() : std::to_string(count));
        addBottomLine(cell->contentView(), 44.5, width);
        return cell;
    }
    if (!record) {
        auto cell = std::dynamic_pointer_cast<KLTextViewTableViewCell>(tableView->dequeueReusableCellWithIdentifier(kTextCell, indexPath));
        if (!cell) return tableView->dequeueReusableCellWithIdentifier(kTextCell, indexPath);
        // Makes this screen receive textViewDidChange, without which the submit item would stay
        // disabled.
        cell->setTextViewCellDelegate(std::dynamic_pointer_cast<TextViewCellDelegate>(self()));
        if (auto text = cell->textView()) text->setEditable(true);
        // Kept so that explanation() and endEditing() can reach the text view outside the table's
        // callbacks.
        textCell_ = cell;
        addBottomLine(cell->contentView(), 119.5, width);
        return cell;
    }
    // Only a record gets this far, so the remaining rows are 1 for the explanation and 2 for the
    // status.
    if (indexPath.row() == 1) {
        auto cell = std::dynamic_pointer_cast<KLTitleTextViewTableViewCell>(tableView->dequeueReusableCellWithIdentifier(kTitleTextCell, indexPath));
        if (!cell) return tableView->dequeueReusableCellWithIdentifier(kTitleTextCell, indexPath);
        if (auto title = cell->title()) title->setText("申诉理由");
        if (auto desc = cell->titleDesc()) desc->setText(record->explanation.empty() ? std::string("无") : record->explanation);
        addBottomLine(cell->contentView(), 82.5, width);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KLAppealStatusTableViewCell>(
        tableView->dequeueReusableCellWithIdentifier(KLAppealStatusTableViewCell::kReuseIdentifier, indexPath));
    if (!cell) return tableView->dequeueReusableCellWithIdentifier(KLAppealStatusTableViewCell::kReuseIdentifier, indexPath);
    const KLAppealStatus status = statusOf(*record);
    // Writes an empty text for an unset field instead of skipping it, so that a reused row does
    // not keep words from an earlier state.
    auto put = [](const std::weak_ptr<UILabel>& weakLabel, const std::optional<std::string>& text) {
        if (auto label = weakLabel.lock()) label->setText(text.value_or(std::string()));
    };
    put(cell->statusTitle, status.title);
    put(cell->label1, status.label1);
    put(cell->label2, status.label2);
    put(cell->label3, status.label3);
    if (auto icon = cell->statusImageView.lock()) {
        // A reused row may have had its icon collapsed by an earlier state.
        icon->setFrame(status.icon && status.icon->empty() ? CGRectZero : KLAppealStatusTableViewCell::kIconFrame);
        // State 1 sets no icon and gets the laid-out one, state 3 gets the success circle, and the
        // empty name of state 2 falls back to the laid-out image inside a frame of zero size.
        icon->setImage(UIImage::imageNamed(status.icon && !status.icon->empty() ? *status.icon : KLAppealStatusTableViewCell::kLaidOutIcon));
    }
    return cell;
}

void KLAppearInfoViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    // A tap on any row also serves to put the keyboard away.
    endEditing();
    tableView->deselectRowAtIndexPath(indexPath, true);
}
