/*
 * Shows a paged list of suggested people and lets the user send each of them a friend request.
 * sendRequset chooses the page, reloadKLRecommendedFriendsList asks the server, and pages_ decides
 * by ticket whether a reply may change list_, from which the rows are drawn. A row's button
 * carries the row number as its tag, which leads a tap back to the entry. The outcome returns
 * through addFriendResult, which finds the person by cid and redraws that row. The embedded table
 * must exist before the first request, because the reply handlers use it unchecked.
 */
#include "social/friends/KLRecommendedFriendsListController.h"

#include "core/api/KLPhpClient.h"
#include "core/model/ChatUserEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/links/KLLinks.h"
#include "social/friends/KLFriendInfoViewCell.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLRecommendedFriendsListController) {}

namespace {

// Accepts the cid as text or as an integer, so 42 and "42" both give "42". A missing user_info or
// any other type gives an empty string, which addFriendResult never matches.
std::string itemCid(const Json& item) {
    const Json* info = platform::jsonMember(item, "user_info");
    const Json* cid = info ? platform::jsonMember(*info, "cid") : nullptr;
    if (!cid) return {};
    if (cid->is_string()) return cid->get<std::string>();
    if (cid->is_number_integer()) return std::to_string(cid->get<long long>());
    return {};
}

}  // namespace

// Returns an empty string both for a missing time and for one that cannot be formatted, so the
// label never shows the prefix without a day.
std::string KLRecommendedFriendsListController::lastRideText(const std::string& lastRideTime) {
    if (lastRideTime.empty()) return {};
    const std::string day = ApplicationUtils::formatBasicTime(lastRideTime, "MM月dd日");
    return day.empty() ? std::string() : "最近拼车:" + day;
}

void KLRecommendedFriendsListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("可能感兴趣的人");
    listTable_ = alloc<CustomTableViewController>();
    listTable_->initWithNibName(CustomTableViewController::kNibName, nullptr);
    listTable_->setNeedRefresh(true);
    listTable_->setCustomTableViewDelegate(std::dynamic_pointer_cast<CustomTableViewControllerDelegate>(self()));
    auto content = contentView();
    listTable_->view()->setFrame(content->bounds());
    listTable_->view()->setBackgroundColor(KLPalette::pageBackground());
    if (auto table = listTable_->table()) {
        table->setBackgroundColor(KLPalette::pageBackground());
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        // Registered under the nib's own name, the same identifier the cell method dequeues with.
        table->registerNibForCellReuseIdentifier(KLFriendInfoViewCell::kNibName, KLFriendInfoViewCell::kNibName);
    }
    addChildViewController(listTable_);
    content->addSubview(listTable_->view());

    auto back = alloc<KLBarButtonItem>();
    back->initWithImage(UIImage::imageNamed("f5_icon_arrow_left"), 2, self(), SEL("goBack", &KLRecommendedFriendsListController::goBack));
    if (back->realButton()) back->realButton()->setAccessibilityLabel("返回");
    setLeftItem(back);
    sendRequset(true);
}

void KLRecommendedFriendsListController::goBack() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// The page number moves before the reply is known. From page 3 it asks for 4, and a failure sets
// it back to 3 so that the next call asks for 4 again.
void KLRecommendedFriendsListController::sendRequset(bool isFirstPage) {
    page_ = isFirstPage ? 1 : page_ + 1;
    reloadKLRecommendedFriendsList();
}

void KLRecommendedFriendsListController::reloadKLRecommendedFriendsList() {
    UIView_Loading::showLoading(view());
    ValueDictionary params;
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    params.set("page", page_);
    params.set("page_size", kPageSize);
    // Copied because page_ may have moved on by the time the reply comes.
    const std::int64_t asked = page_;
    // A pull while a page is on its way: each reply lands as the page it asked for.
    const PagedReplies::Ticket ticket = pages_.next(asked);
    // The handlers hold the screen weakly, so a pending request does not keep a closed screen
    // alive and its reply is dropped.
    std::weak_ptr<KLRecommendedFriendsListController> weak = weakSelf<KLRecommendedFriendsListController>();
    KLPhpClient::request(
        "/User/getRecommendedFriends", params,
        [weak, asked, ticket](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->view());
            const bool landed = me->pages_.land(ticket, [&] {
                const Json* friends = reply ? platform::jsonMember(*reply, "friends") : nullptr;
                // A reply without a "friends" array counts as an empty page: it clears the list on
                // page 1 and adds nothing on later pages.
                const Json page = friends && friends->is_array() ? *friends : Json::array();
                if (asked == 1) me->list_ = page;
                else for (const Json& item : page) me->list_.push_back(item);
                if (auto table = me->listTable_->table()) table->reloadData();
                // Any entry at all means there may be another page; the end is only known once a
                // page comes back empty.
                me->listTable_->doAfterRequestSuccessAndHavaMore(asked == 1, !page.empty());
                me->listTable_->hideLoadingView();
                if (reply) {
                    if (auto message = ServerReply::message(*reply); message && !message->empty()) KLNotifyView::showMessage(*message);
                }
                // Judged by the whole list after the change, so an empty later page does not bring
                // up the footer under existing rows.
                me->showEmptyFooter(me->list_.empty());
            });
            // A reply that was not taken must still stop the table's loading indicator.
            if (!landed) me->listTable_->hideLoadingView();
        },
        [weak, asked, ticket](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->view());
            me->pages_.failed(ticket, [&] {
                // The same page is asked for next time.
                if (me->page_ == asked) me->page_ = asked - 1;
                // Passes on the table's present answer about further pages, so a failure does not
                // end the paging.
                me->listTable_->doAfterRequsetFailureAndHavaMore(asked == 1, me->listTable_->havaNextPage());
                KLPhpClient::showFailure(error, reply);
            });
            me->listTable_->hideLoadingView();
        });
}

// The footer is built once when the list is empty and dropped as soon as there are rows. If its
// nib does not load, the table is left as it is.
void KLRecommendedFriendsListController::showEmptyFooter(bool empty) {
    auto table = listTable_->table();
    if (!table) return;
    if (!empty) {
        if (footer_) footer_->removeFromSuperview();
        footer_.reset();
        table->setTableFooterView(nullptr);
        return;
    }
    if (!footer_) {
        footer_ = KLBookOrderWatermarkView::loadFromNib();
        if (!footer_) return;
        if (auto link = footer_->linkBtn()) link->setHidden(true);
        if (auto tip = footer_->tipLabel()) tip->setText("暂时还没有可推荐的小伙伴");
        footer_->setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, listTable_->view()->bounds().size.height));
    }
    table->setTableFooterView(footer_);
}

// ---- Rows ------------------------------------------------------------------------------------

NSInteger KLRecommendedFriendsListController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(list_.size());
}

CGFloat KLRecommendedFriendsListController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

UITableViewCellRef KLRecommendedFriendsListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                    const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLFriendInfoViewCell>(
        tableView->dequeueReusableCellWithIdentifier(KLFriendInfoViewCell::kNibName, indexPath));
    if (!cell) return alloc<UITableViewCell>();
    const auto row = static_cast<std::size_t>(indexPath.row());
    // Guards against a row the list no longer has; a negative row becomes a huge number in the
    // cast and is caught as well.
    if (row >= list_.size()) return cell;
    const Json& item = list_[row];
    auto button = cell->operationBtn();
    if (button) {
        button->setHidden(false);
        button->setEnabled(true);
        // A reused button may still carry the action of its former row. Null target and empty
        // selector together remove every action for this event.
        button->removeTarget(nullptr, SEL(), UIControlEventTouchUpInside);
        button->setTag(indexPath.row());
    }
    auto entry = ChatUserEntity::fromJson(item);
    cell->setChatUser(entry);
    // Written after setChatUser, so these two texts are the ones that stay. An entry that could
    // not be parsed gets an empty line.
    if (auto line = cell->descLabel1()) line->setText(lastRideText(entry ? entry->last_ride_time : std::string()));
    if (auto line = cell->descLabel2()) line->setText("");
    if (!button) return cell;
    // Any value here other than null means the person was already asked: 1 reads "已添加", everything
    // else "待验证". Both leave the button disabled and without an action.
    if (const Json* added = platform::jsonMember(item, "added"); added && !added->is_null()) {
        const bool friends = added->is_number() && added->get<double>() == 1;
        button->setEnabled(false);
        button->setTitle(friends ? "已添加" : "待验证", UIControlStateDisabled);
        button->setImage(UIImage::imageNamed(friends ? "icon_not_accept" : "icon_vertify_friend"), UIControlStateDisabled);
        return cell;
    }
    button->setTitle("加好友", UIControlStateNormal);
    button->setImage(UIImage::imageNamed("icon_add_friend_small"), UIControlStateNormal);
    button->addTarget(self(), SEL("clickRequestFriendBtn:", &KLRecommendedFriendsListController::clickRequestFriendBtn),
                      UIControlEventTouchUpInside);
    return cell;
}

void KLRecommendedFriendsListController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView,
                                                                          const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= list_.size()) return;
    auto profile = KLLinks::profileScreen({.cid = itemCid(list_[row]), .ignoreRole = true});
    if (auto navigation = navigationController()) navigation->pushViewController(profile, true);
}

void KLRecommendedFriendsListController::clickRequestFriendBtn(const id& sender) {
    auto button = std::dynamic_pointer_cast<UIView>(sender);
    // The list may have been replaced by a shorter one since the button was drawn, so its tag is
    // checked before it is used as an index.
    if (!button || button->tag() < 0 || static_cast<std::size_t>(button->tag()) >= list_.size()) return;
    const Json& item = list_[static_cast<std::size_t>(button->tag())];
    auto entry = ChatUserEntity::fromJson(item);
    if (!entry) return;
    // The result arrives as a bare number, so the person is remembered here, by cid because a
    // reload can move the entry to another row.
    openCid_ = itemCid(item);
    if (!friendManger_) friendManger_ = alloc<KLFriendManger>();
    friendManger_->setAddFriendOperationDelegate(std::dynamic_pointer_cast<KLAddFriendOperationDelegate>(self()));
    friendManger_->addFriendOperation(entry->user_info, entry->last_ride_time, std::nullopt);
}

// A result of 0 leaves the row unchanged. Any other is stored as "added", which the cell method
// then reads: 1 turns the button into "已添加", 2 into "待验证".
void KLRecommendedFriendsListController::addFriendResult(long result) {
    if (result == 0 || !openCid_ || openCid_->empty()) return;
    for (std::size_t row = 0; row < list_.size(); ++row) {
        // Entries that are not objects are passed over, since a number or a string cannot take the
        // key written below.
        if (!list_[row].is_object() || itemCid(list_[row]) != *openCid_) continue;
        list_[row]["added"] = result;
        if (auto table = listTable_->table()) {
            table->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(row), 0)},
                                          UITableViewRowAnimationNone);
        }
        return;
    }
}
