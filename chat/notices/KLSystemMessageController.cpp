/*
 * Fetches system notices from the server page by page and shows them as table rows. Appearing,
 * pulling down and pulling up all end in loadPage, which sends the request when a user is logged
 * in and otherwise empties the list. A good reply changes messages_ and currentPage_ and then
 * reloads the table, whose row methods read messages_ by index. The log-in prompt and the "暂无广播"
 * view share one slot, emptyView_, so code that fills it first checks which of the two it holds.
 */
#include "chat/notices/KLSystemMessageController.h"

#include <nlohmann/json.hpp>

#include "chat/notices/PrivateSysMessageCell.h"
#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/session/KLLoginView.h"
#include "shell/session/KLReddotInfo.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLLinkOpener.h"

KELO_CLASS(KLSystemMessageController) {
}

namespace {

// The lambda runs during static initialisation, which registers the scene without any explicit
// call. The bool exists only to trigger it.
[[maybe_unused]] const bool kKLSystemMessageControllerStoryboardRegistered = [] {
    platform::registerStoryboard("SystemMessage").scene("KLSystemMessage", [] { return alloc<KLSystemMessageController>(); });
    return true;
}();

}  // namespace

void KLSystemMessageController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    setTitle("广播");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
    tableView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    tableView()->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    tableView()->setSeparatorInset(UIEdgeInsetsMake(0, 50, 0, 0));
    tableView()->setSeparatorColor(KLPalette::rgb(236, 236, 236));
    currentPage_ = 1;
}

void KLSystemMessageController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    // Must precede loadMessages, which asks for whatever page currentPage_ holds.
    currentPage_ = 1;
    loadMessages();
    clearSystemReddotMessage();
}

void KLSystemMessageController::viewDidLayoutSubviews() {
    KLRefreshTableController::viewDidLayoutSubviews();
    // The view in the slot got its frame when it was made, so it has to follow later changes of
    // the content bounds.
    if (emptyView_) emptyView_->setFrame(contentView()->bounds());
}

void KLSystemMessageController::clearSystemReddotMessage() {
    auto reddot = KLReddotInfo::shareInfo();
    if (!reddot->systemMessage().empty()) reddot->cleanSystemMessage();
}

void KLSystemMessageController::startRefreshing() {
    currentPage_ = 1;
    loadMessages();
}

// currentPage_ is not advanced here. With pages 1 and 2 loaded this asks for 3, and after a
// failure currentPage_ is still 2, so the next pull asks for 3 again.
void KLSystemMessageController::startLoading() { loadPage(currentPage_ + 1); }

void KLSystemMessageController::loadMessages() { loadPage(currentPage_); }

void KLSystemMessageController::showLoginPrompt() {
    // The cast fails for an empty slot as well as for the "暂无广播" view; only the latter has to be
    // taken off the screen first.
    if (!std::dynamic_pointer_cast<KLLoginView>(emptyView_)) {
        if (emptyView_) emptyView_->removeFromSuperview();
        auto prompt = KLLoginView::loadFromNib(contentView()->bounds());
        if (prompt) {
            prompt->setBackgroundColor(UIColor::clearColor());
            contentView()->addSubview(prompt);
        }
        emptyView_ = prompt;
    }
    // The prompt's background is clear, so rows left in the table would show through it.
    messages_.clear();
    tableView()->reloadData();
}

void KLSystemMessageController::loadPage(std::int64_t page) {
    clearSystemReddotMessage();
    if (!KLAuth::isLoggedIn()) {
        // No request follows on this path, so no callback would end the pull-down or pull-up that
        // led here.
        stopRefreshing();
        stopLoading();
        showLoginPrompt();
        return;
    }
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("page", Value(page));
    params.set("page_size", Value(kPageSize));
    params.set("sys_type", Value(std::int64_t{1}));
    // The callbacks hold only a weak pointer, so a pending request does not keep a closed screen
    // alive.
    std::weak_ptr<KLSystemMessageController> weak = self<KLSystemMessageController>();
    // Ends both indicators, since loadPage is not told which gesture started it.
    auto done = [weak] {
        if (auto me = weak.lock()) {
            me->stopRefreshing();
            me->stopLoading();
        }
    };
    KLPhpClient::request(
        "/User/getSystemMessages", params,
        [weak, page, done](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            // The order matters: operator[] on a const Json requires the key to exist. A reply of
            // another shape leaves the rows and the page as they are.
            if (!reply || !reply->is_object() || !reply->contains("sysbMessages") || !(*reply)["sysbMessages"].is_array()) {
                done();
                return;
            }
            const Json& list = (*reply)["sysbMessages"];
            // The page came: the list moves to it.
            me->currentPage_ = page;
            // Page 1 replaces the list and later pages append. Clearing here, not when asking,
            // keeps the old rows visible until the reply.
            if (page == 1) me->messages_.clear();
            std::size_t count = 0;
            for (const auto& item : list) {
                // Counts every entry, even one that is not a dictionary and adds no row: 20
                // entries with one malformed give 19 rows but still count as a full page.
                ++count;
                const Value value = Value::fromJson(item);
                if (const ValueDictionary* notice = value.dictionary()) me->messages_.push_back(*notice);
            }
            if (me->messages_.empty()) {
                // A prompt left from before log-in would keep the slot filled, and the "暂无广播" view
                // would then not be created.
                if (std::dynamic_pointer_cast<KLLoginView>(me->emptyView_)) {
                    me->emptyView_->removeFromSuperview();
                    me->emptyView_.reset();
                }
                if (!me->emptyView_)
                    me->emptyView_ = ApplicationUtils::addWaterMarkInitWithSuper(me->contentView(), "暂无广播",
                                                                               std::string("icon_message_blank_broadcast"));
                if (me->emptyView_) me->emptyView_->setHidden(false);
            } else if (me->emptyView_) {
                me->emptyView_->setHidden(true);
            }
            // A full page may have a successor: 20 entries allow another load, 7 do not. If the
            // last page holds exactly 20, one more request returns 0 entries and ends the paging.
            me->setCanLoadMore(static_cast<std::int64_t>(count) >= kPageSize);
            me->tableView()->reloadData();
            done();
        },
        [done](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // The client's toast; the list and its page stay.
            std::optional<std::string> text;
            // The server's own message wins over the error's description. The type is checked
            // first because get throws on a value that is not a string.
            if (reply && reply->is_object() && reply->contains("message") && (*reply)["message"].is_string())
                text = (*reply)["message"].get<std::string>();
            else if (error)
                text = error->localizedDescription();
            if (text && !text->empty()) KLNotifyView::showMessage(*text);
            done();
        });
}

NSInteger KLSystemMessageController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(messages_.size());
}

UITableViewCellRef KLSystemMessageController::tableViewCellForRowAtIndexPath(const UITableViewRef& table,
                                                                             const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PrivateSysMessageCell>(table->dequeueReusableCellWithIdentifier(kPrivateSysMessageCellIdentifier));
    // Null when there is no cell to reuse or it has another type; either way a new one is built.
    if (!cell) {
        cell = alloc<PrivateSysMessageCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kPrivateSysMessageCellIdentifier);
    }
    // A negative row becomes a huge unsigned number, so the single upper-bound check rejects it
    // too.
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < messages_.size()) cell->configWithSysMessage(messages_[row]);
    return cell;
}

std::optional<CGFloat> KLSystemMessageController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                   const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    // Measures the same entry that configures the cell, so height and content agree; a row past
    // the end gets height 0.
    return row < messages_.size() ? PrivateSysMessageCell::heightForSysMessage(messages_[row]) : 0;
}

std::optional<CGFloat> KLSystemMessageController::tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                            const NSIndexPath&) {
    return 100;
}

void KLSystemMessageController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= messages_.size()) return;
    // A notice without a url, or with an empty one, ignores the tap.
    if (const Value* url = messages_[row].find("url")) {
        const std::string link = url->stringValue().value_or("");
        if (!link.empty()) KLLinkOpener::openLinkText(link);
    }
}
