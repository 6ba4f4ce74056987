/*
 * Lists one type of server notice, one table section per notice, with the activity list as a thin
 * subclass that sets the type, texts and title. An appearance or a pull-down runs refresh, then
 * sendRequset and getSystermMessages; the reply reaches reloadTableViewWithAry, which turns the
 * records into frames in sysMessages_. The table callbacks pick the cell class and row height from
 * those frames. waterImage_ is the single overlay slot, holding the login prompt or the empty-list
 * watermark. Taps from both cell classes come back through the delegate methods and end in
 * clickedUrl.
 */
#include "chat/notices/KLSystemActivitiesController.h"

#include "core/api/HttpManager.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/session/KLLoginView.h"
#include "shell/session/KLReddotInfo.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLLinkOpener.h"

KL_MODEL_DEFINE(SysbMessagesListEntity, KL_FIELD(sysbMessages))

KELO_CLASS(KLSystemMsgBaseController) {}
KELO_CLASS(KLSystemActivitiesController) {}

void KLSystemActivitiesController::viewDidLoad() {
    setEmptyTips("暂无活动");
    // The type has to be in place before viewWillAppear, which sends the first request; left
    // unset, sys_type would go out as 0.
    setSys_type(2);
    KLSystemMsgBaseController::viewDidLoad();
    setTitle("活动");
}

void KLSystemMsgBaseController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
    tableView()->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableView()->setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    currentPage_ = 1;
    // Fallback for a subclass that sets no tips before calling this; the text is read later, when
    // the watermark is built.
    if (emptyTips_.empty()) emptyTips_ = "暂无活动";
}

void KLSystemMsgBaseController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    refresh();
}

void KLSystemMsgBaseController::viewDidLayoutSubviews() {
    KLRefreshTableController::viewDidLayoutSubviews();
    if (waterImage_) waterImage_->setFrame(contentView()->bounds());
}

void KLSystemMsgBaseController::clearActivityCount() {
    auto reddot = KLReddotInfo::shareInfo();
    if (!reddot->activityMessage().empty()) reddot->cleanActivityMessage();
}

void KLSystemMsgBaseController::refresh() {
    sendRequset(true);
    clearActivityCount();
}

void KLSystemMsgBaseController::startRefreshing() { refresh(); }

void KLSystemMsgBaseController::sendRequset(bool fromFirstPage) {
    if (fromFirstPage) currentPage_ = 1;
    getSystermMessages();
}

void KLSystemMsgBaseController::showLoginPrompt() {
    // A prompt already in the slot is kept; anything else there is taken off the screen before its
    // pointer is overwritten, since the content view would otherwise go on showing it.
    if (!std::dynamic_pointer_cast<KLLoginView>(waterImage_)) {
        if (waterImage_) waterImage_->removeFromSuperview();
        auto prompt = KLLoginView::loadFromNib(contentView()->bounds());
        if (prompt) {
            prompt->setBackgroundColor(UIColor::clearColor());
            contentView()->addSubview(prompt);
        }
        waterImage_ = prompt;
    }
    // Notices fetched while logged in would otherwise stay listed under the prompt.
    sysMessages_.clear();
    tableView()->reloadData();
}

void KLSystemMsgBaseController::getSystermMessages() {
    clearActivityCount();
    if (!KLAuth::isLoggedIn()) {
        // No request goes out on this path, so no callback will end the indicators; both are
        // stopped here.
        stopRefreshing();
        stopLoading();
        showLoginPrompt();
        return;
    }
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("page", Value(std::int64_t{1}));
    params.set("page_size", Value(std::int64_t{kPageSize}));
    params.set("sys_type", Value(std::int64_t{sysType_}));
    // The callbacks hold the controller weakly, so a pending request does not keep a closed screen
    // alive, and a late reply finds nothing to lock and returns.
    std::weak_ptr<KLSystemMsgBaseController> weak = self<KLSystemMsgBaseController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getSystemMessages", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // Only code 0 touches the list. Another code shows its message, if it has one, and
            // leaves the list and overlay as they are.
            if (status && status->code() == 0) {
                auto list = std::dynamic_pointer_cast<SysbMessagesListEntity>(model);
                // A model of another type counts as an empty reply, so it leads to the watermark
                // and not to a null access.
                me->reloadTableViewWithAry(list ? list->sysbMessages : std::vector<SysBMsgEntityRef>{});
            } else if (status && status->message() && !status->message()->empty()) {
                KLNotifyView::showMessage(*status->message());
            }
            // Placed after the branches so that a refused request ends the pull-down as well.
            me->stopRefreshing();
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            auto me = weak.lock();
            if (!me) return;
            if (error) KLNotifyView::showMessage(error->localizedDescription());
            me->stopRefreshing();
        },
        HttpModelClass::of<SysbMessagesListEntity>());
}

void KLSystemMsgBaseController::reloadTableViewWithAry(const std::vector<SysBMsgEntityRef>& records) {
    if (records.empty()) {
        // What is listed stays under the overlay.
        if (std::dynamic_pointer_cast<KLLoginView>(waterImage_)) {
            // The slot may still hold the prompt from before a login; it is cleared so that the
            // watermark can take its place. A watermark already there is reused.
            waterImage_->removeFromSuperview();
            waterImage_.reset();
        }
        if (!waterImage_)
            waterImage_ = ApplicationUtils::addWaterMarkInitWithSuper(contentView(), emptyTips_, std::string("icon_message_blank_event"));
        return;
    }
    if (waterImage_) {
        // Notices have arrived, so whichever overlay is up is removed; it would otherwise cover
        // the list.
        waterImage_->removeFromSuperview();
        waterImage_.reset();
    }
    // The new frames replace the old ones and must be stored before reloadData, because the table
    // callbacks read sysMessages_.
    sysMessages_ = transformModel(records);
    setCanLoadMore(false);
    tableView()->reloadData();
}

std::vector<SysBMsgFrameRef> KLSystemMsgBaseController::transformModel(const std::vector<SysBMsgEntityRef>& records) {
    std::vector<SysBMsgFrameRef> frames;
    for (const auto& record : records) {
        // Null records are dropped, which lets the table callbacks use each frame without a null
        // check. Three records with a null in the middle give two sections, 0 and 1.
        if (!record) continue;
        auto frame = alloc<SysBMsgFrame>();
        frame->setSysBMsg(record);
        frames.push_back(frame);
    }
    return frames;
}

void KLSystemMsgBaseController::clickedUrl(const std::string& url) {
    // The image cell hands over its url even when it is empty, so this check is what makes such a
    // tap do nothing.
    if (!url.empty()) KLLinkOpener::openLinkText(url);
}

void KLSystemMsgBaseController::clickedDetailBtnWithUrl(const std::string& url) { clickedUrl(url); }

void KLSystemMsgBaseController::systemImgMsgCellDidClickWithUrlstr(const std::string& url) { clickedUrl(url); }

std::optional<NSInteger> KLSystemMsgBaseController::numberOfSectionsInTableView(const UITableViewRef&) {
    // With one row in each section, it is the section index and not the row that selects the
    // notice in the callbacks below.
    return static_cast<NSInteger>(sysMessages_.size());
}

NSInteger KLSystemMsgBaseController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

UITableViewCellRef KLSystemMsgBaseController::tableViewCellForRowAtIndexPath(const UITableViewRef& table,
                                                                             const NSIndexPath& indexPath) {
    const auto section = static_cast<std::size_t>(indexPath.section());
    if (section >= sysMessages_.size()) return alloc<UITableViewCell>();
    const auto& frame = sysMessages_[section];
    if (frame->sysBMsg() && frame->sysBMsg()->isImageNotice()) {
        auto cell = KLSystemImageMessageCell::dequeueReusableCellWithTable(table);
        cell->setMsgFrame(frame);
        // Set on every use, because a newly built cell has no delegate and a cell holds it only
        // weakly.
        cell->setDelegate(self<KLSystemMsgBaseController>());
        return cell;
    }
    auto cell = KLSystemTextMessageCell::dequeueReusableCellWithTable(table);
    cell->setMsgFrame(frame);
    cell->setDelegate(self<KLSystemMsgBaseController>());
    return cell;
}

std::optional<CGFloat> KLSystemMsgBaseController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                   const NSIndexPath& indexPath) {
    const auto section = static_cast<std::size_t>(indexPath.section());
    // A section past the end gets height 0, matching the blank cell returned for it above.
    return section < sysMessages_.size() ? sysMessages_[section]->cellFrame().size.height : 0;
}
