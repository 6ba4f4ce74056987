/*
 * Lists people to pick for a ride message, either the locally stored friends or the first page of
 * server recommendations, as type_ decides. Friends are read from the local store on load and
 * again at each change notification while the screen is showing; partners are requested anew at
 * each appearance. Each source fills its own vector, and the table methods choose between them by
 * type_, with rowCount() as the shared bound. A tapped person goes to a pushed message screen,
 * whose atFriend call is passed on to this screen's delegate.
 */
#include "social/friends/KLSelectFriendController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/ChatUserEntity.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/session/KLFriendManger.h"
#include "social/friends/KLConnectedCell.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLBookOrderWatermarkView.h"

KELO_CLASS(KLSelectFriendController) {}

KLSelectFriendController::KLSelectFriendController() = default;

// Covers a screen destroyed without a viewWillDisappear; the notification centre would otherwise
// keep the observer and its block.
KLSelectFriendController::~KLSelectFriendController() {
    if (friendsObserver_) NSNotificationCenter::defaultCenter()->removeObserver(friendsObserver_.get());
}

void KLSelectFriendController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // The segment bar keeps the titles the tabs were made with.
    setTitle("选择拼友");
    auto content = contentView();
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    tableView_->setRowHeight(KLConnectedCell::kRowHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    tableView_->setSeparatorColor(KLPalette::rgb(236, 236, 236));
    tableView_->setSeparatorInset(UIEdgeInsetsMake(0, 75, 0, 0));
    // A plain table without a footer draws separators for the unused space below its rows; a
    // zero-sized footer stops that. It is kept as a member so that showEmptyView(false) can put it
    // back.
    emptyFooter_ = alloc<UIView>();
    emptyFooter_->initWithFrame(CGRectZero);
    tableView_->setTableFooterView(emptyFooter_);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->registerNibForCellReuseIdentifier(KLConnectedCell::kNibName, KLConnectedCell::kNibName);
    auto me = self<KLSelectFriendController>();
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    content->addSubview(tableView_);
    // Friends are local and can be shown at once, while partners wait for the request in
    // viewWillAppear. type_ therefore has to be set before the view loads.
    if (type_ == kMyFriends) reloadFriends();
}

void KLSelectFriendController::viewWillLayoutSubviews() {
    KLBaseController::viewWillLayoutSubviews();
    // A height of 0 means that none was given, and the content view keeps its own. Any other value
    // is applied again in each layout pass, after the base class has done its part.
    if (height_ == 0) return;
    auto content = contentView();
    CGRect frame = content->frame();
    frame.size.height = height_;
    content->setFrame(frame);
}

void KLSelectFriendController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // A second appearance without a disappearance in between must not register twice, or each
    // change would reload the list twice.
    if (!friendsObserver_) {
        // The notification centre holds the block, so a strong capture would keep the screen alive
        // and its destructor would never run.
        std::weak_ptr<KLSelectFriendController> weak = self<KLSelectFriendController>();
        friendsObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            kLocalFriendListChangeNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
                auto me = weak.lock();
                if (me && me->type_ == kMyFriends) me->reloadFriends();
            });
    }
    // The observer is registered above before the sync starts, so a change announced during the
    // sync is not missed.
    KLFriendManger::getServerMyFriendsListToLocal();
    if (type_ == kRecentPartners) requestPartners();
}

void KLSelectFriendController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    if (friendsObserver_) NSNotificationCenter::defaultCenter()->removeObserver(friendsObserver_.get());
    // The next viewWillAppear registers again only when this is null.
    friendsObserver_.reset();
}

void KLSelectFriendController::reloadFriends() {
    friends_ = KLFriendManger::getLocalMyFriendsList();
    showEmptyView(friends_.empty());
    if (tableView_) tableView_->reloadData();
}

void KLSelectFriendController::requestPartners() {
    // The vector and the table are emptied together, so the table does not ask for rows that are
    // gone. The footer is left alone here: whether to show the empty tip is known only after the
    // reply.
    partners_.clear();
    if (tableView_) tableView_->reloadData();
    ValueDictionary params;
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    params.set("page", std::int64_t{1});
    params.set("page_size", std::int64_t{kPartnerPageSize});
    std::weak_ptr<KLSelectFriendController> weak = self<KLSelectFriendController>();
    // Leaving and coming back quickly puts two requests on their way; newestOnly keeps a late
    // older reply from replacing the newer list. A failure is silent and leaves the list as
    // cleared above.
    KLPhpClient::request(
        "/User/getRecommendedFriends", params,
        partnerReplies_.newestOnly([weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (me && reply) me->applyPartners(*reply);
        }),
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

void KLSelectFriendController::applyPartners(const Json& reply) {
    partners_.clear();
    const auto found = reply.find("friends");
    // A reply without a "friends" array counts as an empty list and shows the tip.
    if (found != reply.end() && found->is_array()) {
        for (const Json& record : *found) {
            // Records that give no entity are skipped, so partners_ holds no null pointers and can
            // have fewer entries than the reply: 20 records with one unreadable give 19 rows.
            if (auto partner = ChatUserEntity::fromJson(record)) partners_.push_back(std::move(partner));
        }
    }
    showEmptyView(partners_.empty());
    if (tableView_) tableView_->reloadData();
}

void KLSelectFriendController::showEmptyView(bool show) {
    if (!tableView_) return;
    if (!show) {
        tableView_->setTableFooterView(emptyFooter_);
        return;
    }
    // Built on first need and then reused, so the tip text stays the one for the type_ of that
    // moment. If the nib can't be loaded, the current footer remains.
    if (!emptyView_) {
        emptyView_ = KLBookOrderWatermarkView::loadFromNib();
        if (!emptyView_) return;
        emptyView_->linkBtn()->setHidden(true);
        emptyView_->blankImageView()->setImage(UIImage::imageNamed("icon_friends_blank"));
        emptyView_->tipLabel()->setText(type_ == kMyFriends ? kEmptyFriendsTip : kEmptyPartnersTip);
        const CGSize screen = UIScreen::mainScreen()->bounds().size;
        // The size comes from the whole screen, not from the table: a 375 by 667 screen gives a
        // view of 375 by 647.
        emptyView_->setFrame(CGRectMake(0, 0, screen.width, screen.height - 20));
    }
    tableView_->setTableFooterView(emptyView_);
}

std::shared_ptr<KLBookOrderWatermarkView> KLSelectFriendController::shownEmptyView() const {
    // emptyView_ lives on after it has been replaced, so its existence doesn't mean that it is
    // visible; only being the current footer does.
    if (!tableView_ || !emptyView_ || tableView_->tableFooterView() != emptyView_) return nullptr;
    return emptyView_;
}

std::size_t KLSelectFriendController::rowCount() const {
    return type_ == kMyFriends ? friends_.size() : partners_.size();
}

NSInteger KLSelectFriendController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(rowCount());
}

UITableViewCellRef KLSelectFriendController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                           const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(KLConnectedCell::kNibName, indexPath);
    auto row = std::dynamic_pointer_cast<KLConnectedCell>(cell);
    const auto index = static_cast<std::size_t>(indexPath.row());
    // An index past the end gets the dequeued cell back unfilled instead of reading outside the
    // vector. A negative row becomes a huge value in the cast above and is stopped by the same
    // test.
    if (!row || index >= rowCount()) return cell;
    if (type_ == kMyFriends) row->setRealmUserInfo(friends_[index]);
    else row->setChatUser(partners_[index]);
    return cell;
}

std::optional<CGFloat> KLSelectFriendController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return KLConnectedCell::kRowHeight;
}

void KLSelectFriendController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto index = static_cast<std::size_t>(indexPath.row());
    // requestPartners may have emptied the list since the row was drawn, so the tap is checked
    // against the current count.
    if (index >= rowCount()) return;
    std::shared_ptr<KLRealmUserInfo> person;
    if (type_ == kMyFriends) {
        person = friends_[index];
    } else {
        // A partner need not be a friend: a record of its own, never stored.
        person = alloc<KLRealmUserInfo>();
        person->init();
        person->setUserInfo(partners_[index]);
    }
    auto board = UIStoryboard::storyboardWithName(KLFriendsNotifyMessageController::kStoryboardName, nullptr);
    auto message = std::dynamic_pointer_cast<KLFriendsNotifyMessageController>(
        board ? board->instantiateViewControllerWithIdentifier(KLFriendsNotifyMessageController::kIdentifier) : nullptr);
    // A missing storyboard, an unknown scene or another controller type ends the tap here, with
    // nothing pushed.
    if (!message) return;
    // The person and the delegate are set before the push, so they are in place when the message
    // screen's view loads.
    message->setSelectFriendInfo(person);
    message->setDelegate(std::dynamic_pointer_cast<KLFriendsNotifyMessageControllerDelegate>(self<NSObject>()));
    if (auto nav = navigationController()) nav->pushViewController(message, true);
}

void KLSelectFriendController::atFriend(const ValueDictionary& dic) {
    // The dictionary is passed on unchanged, and dropped when the delegate no longer exists. This
    // screen doesn't close itself here.
    if (auto delegate = delegate_.lock()) delegate->selectedFriend(dic);
}
