/*
 * Shows stored private notices as a paged table and keeps it in step with the badge model.
 * Appearing, pulling down and loading more all go through loadData, which appends one page to
 * messages_ and moves maxID_ to the last notice held; the caller then reloads the table. To start
 * from the newest, a caller must first clear messages_ and set maxID_ to 0 together. emptyView_
 * holds either the login prompt or the blank-list watermark, and the table callbacks read
 * messages_ by row.
 */
#include "chat/notices/KLPrivateSysMessageController.h"

#include "chat/notices/PrivateSysMessageCell.h"
#include "core/model/KLRealmMessage.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/session/KLLoginView.h"
#include "shell/session/KLReddotInfo.h"
#include "ui/KLPalette.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLLinkOpener.h"

KELO_CLASS(KLPrivateSysMessageController) {}

namespace {

// Initialising this constant registers the scene's factory during static initialisation, so no
// function here has to be called for it; the value itself is not read.
[[maybe_unused]] const bool kKLPrivateSysMessageControllerStoryboardRegistered = [] {
    platform::registerStoryboard("SystemMessage").scene("KLPrivateSysMessag", [] { return alloc<KLPrivateSysMessageController>(); });
    return true;
}();

constexpr long kPrivateNoticeSeparatorTag = 926;

}  // namespace

void KLPrivateSysMessageController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    setTitle("通知");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
    tableView()->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
}

void KLPrivateSysMessageController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    messages_.clear();
    maxID_ = 0;
    loadData();
    tableView()->reloadData();
    // UIKit can call viewWillAppear again with no viewDidDisappear between, as when a swipe back
    // is cancelled; the flag keeps the handler from being added twice.
    if (!observing_) {
        KLReddotInfo::shareInfo()->on(kReddotUpdateEvent, self<NSObject>(), SEL("newMessage", &KLPrivateSysMessageController::newMessage));
        observing_ = true;
    }
}

void KLPrivateSysMessageController::viewDidDisappear(bool animated) {
    KLRefreshTableController::viewDidDisappear(animated);
    // Updates are not followed off screen; the next appearance loads from the newest anyway.
    KLReddotInfo::shareInfo()->unload(kReddotUpdateEvent, this);
    observing_ = false;
}

void KLPrivateSysMessageController::viewDidLayoutSubviews() {
    KLRefreshTableController::viewDidLayoutSubviews();
    if (emptyView_) emptyView_->setFrame(contentView()->bounds());
}

void KLPrivateSysMessageController::clearPrivateReddotMessage() {
    auto reddot = KLReddotInfo::shareInfo();
    if (!reddot->privateMessage().empty()) reddot->cleanPrivateMessage();
}

void KLPrivateSysMessageController::newMessage() {
    // An update with no private notices pending is ignored, which includes one that comes after
    // loadData has emptied them.
    if (!KLReddotInfo::shareInfo()->privateMessage().empty()) startRefreshing();
}

void KLPrivateSysMessageController::loadData() {
    clearPrivateReddotMessage();
    if (!KLAuth::isLoggedIn()) {
        stopRefreshing();
        if (!std::dynamic_pointer_cast<KLLoginView>(emptyView_)) {
            if (emptyView_) emptyView_->removeFromSuperview();
            auto prompt = KLLoginView::loadFromNib(contentView()->bounds());
            if (prompt) {
                prompt->setBackgroundColor(UIColor::clearColor());
                contentView()->addSubview(prompt);
            }
            // This is null when the nib gives no view; the cast above then fails on the next
            // logged-out load and the prompt is tried again.
            emptyView_ = prompt;
        }
        messages_.clear();
        tableView()->reloadData();
        return;
    }
    // maxID_ is the paging cursor: 0 starts at the newest, otherwise it is the ID of the last
    // notice already held.
    const auto page = KLRealmObject::obejcts<KLRealmMessage>(kPageSize, maxID_);
    messages_.insert(messages_.end(), page.begin(), page.end());
    if (!messages_.empty()) {
        maxID_ = messages_.back()->ID();
        if (emptyView_) emptyView_->setHidden(true);
    } else {
        // A prompt left from a logged-out load must go first, or the check below would take it for
        // the watermark and never build one.
        if (std::dynamic_pointer_cast<KLLoginView>(emptyView_)) {
            emptyView_->removeFromSuperview();
            emptyView_.reset();
        }
        if (!emptyView_) emptyView_ = ApplicationUtils::addWaterMarkInitWithSuper(contentView(), "暂无通知", std::string("icon_message_blank_bell"));
        if (emptyView_) emptyView_->setHidden(false);
    }
    // A full page is the only sign that more may follow. With 40 stored notices the second page
    // still brings 20 and keeps load-more on; the third brings none, leaves messages_ and maxID_
    // as they were and turns it off.
    setCanLoadMore(static_cast<std::int64_t>(page.size()) > kPageSize - 1);
}

void KLPrivateSysMessageController::startRefreshing() {
    maxID_ = 0;
    messages_.clear();
    loadData();
    tableView()->reloadData();
    stopRefreshing();
}

void KLPrivateSysMessageController::startLoading() {
    loadData();
    tableView()->reloadData();
    stopLoading();
}

NSInteger KLPrivateSysMessageController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(messages_.size());
}

UITableViewCellRef KLPrivateSysMessageController::tableViewCellForRowAtIndexPath(const UITableViewRef& table,
                                                                                 const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PrivateSysMessageCell>(table->dequeueReusableCellWithIdentifier(kPrivateSysMessageCellIdentifier));
    if (!cell) {
        cell = alloc<PrivateSysMessageCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kPrivateSysMessageCellIdentifier);
    }
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= messages_.size()) return cell;
    cell->configWithMessage(*messages_[row]);
    auto content = cell->contentView();
    // A reused cell still carries the separator of its last row, placed for that row's height;
    // without the removal the lines would pile up.
    if (auto old = content->viewWithTag(kPrivateNoticeSeparatorTag)) old->removeFromSuperview();
    // This is the same height the table gets for the row, so the line fills its last point: a
    // height of 80 puts it at y 79, and a table 375 wide makes it 325 long.
    const CGFloat height = PrivateSysMessageCell::heightForMessage(*messages_[row]);
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(50, height - 1, table->bounds().size.width - 50, 1));
    line->setTag(kPrivateNoticeSeparatorTag);
    line->setBackgroundColor(KLPalette::rgb(236, 236, 236));
    content->addSubview(line);
    return cell;
}

std::optional<CGFloat> KLPrivateSysMessageController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                       const NSIndexPath& indexPath) {
    // A negative row turns into a huge unsigned value, so the one comparison below rejects both
    // ends.
    const auto row = static_cast<std::size_t>(indexPath.row());
    return row < messages_.size() ? PrivateSysMessageCell::heightForMessage(*messages_[row]) : 0;
}

std::optional<CGFloat> KLPrivateSysMessageController::tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                                const NSIndexPath&) {
    return 100;
}

void KLPrivateSysMessageController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= messages_.size()) return;
    const std::string link = messages_[row]->link();
    if (!link.empty()) KLLinkOpener::openLinkText(link);
}
