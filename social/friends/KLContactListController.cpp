/*
 * Shows the address book as section 0, with people who can be added followed by those already
 * added, and then one section per letter. Each server page is written to the local store through
 * KLFriendManger; after the last page, assemblyLocalData reads added friends and remaining
 * contacts back from it. Contacts permission decides the start: with it a sync and the first page
 * are requested, without it a footer offers to ask. Search swaps the sections for one flat list
 * through searching_. Asynchronous replies hold the controller weakly and do nothing once it is
 * gone.
 */
#include "social/friends/KLContactListController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "core/api/KLPhpClient.h"
#include "core/model/ChatUserEntity.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/SimpleUserEntity.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/contacts/ABAddressBook.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/friends/KLContactOperation.h"
#include "social/friends/KLFriendInfoViewCell.h"
#include "ui/KLAlertView.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/NSString+Chinese.h"
#include "ui/UIView+Loading.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLContactListController) {}

namespace {

constexpr const char* kContactListTitle = "通讯录";
// Takes index 0 in sectionKeys_, so that section numbers, letter keys and index titles share one
// numbering.
constexpr const char* kSectionZeroKey = " ";

std::string upperAscii(std::string text) {
    // The cast to unsigned char is required: toupper is undefined for negative values, which the
    // bytes of Chinese text would be where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The UTF-8 characters of a text, in order.
std::vector<std::string> utf8Characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: "好" starts with 0xE5 and takes 3 bytes. A stray
        // continuation byte counts as a character of its own, so the loop still moves on.
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off at the end of the text is clipped to the bytes that are left.
        length = std::min(length, text.size() - i);
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string entryText(const ValueDictionary& entry, const char* key) {
    return entry[key].stringValue().value_or("");
}

}  // namespace

// ---- Building ------------------------------------------------------------------------------

KLContactListController::~KLContactListController() {
    if (syncObserver_) NSNotificationCenter::defaultCenter()->removeObserver(syncObserver_.get());
}

void KLContactListController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    std::weak_ptr<KLContactListController> weak = weakSelf<KLContactListController>();
    // The block must hold the controller weakly. A strong reference would keep it alive through
    // the notification centre, and the destructor that removes the observer would never run.
    syncObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kLocalContactsSyncedNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            if (auto me = weak.lock()) me->localContactsSynced();
        });
    setTitle(kContactListTitle);
    auto table = tableView();
    table->setBackgroundColor(KLPalette::pageBackground());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setShowsVerticalScrollIndicator(false);
    table->registerNibForCellReuseIdentifier(KLFriendInfoViewCell::kNibName, KLFriendInfoViewCell::kNibName);
    table->registerNibForCellReuseIdentifier(KLFriendContactViewCell::kNibName, KLFriendContactViewCell::kNibName);

    auto back = alloc<KLBarButtonItem>();
    back->initWithImage(UIImage::imageNamed("f5_icon_arrow_left"), 2, self(), SEL("goBack", &KLContactListController::goBack));
    if (back->realButton()) back->realButton()->setAccessibilityLabel("返回");
    setLeftItem(back);
    searchButton_ = ZBNavigationController::setNavigationBarRightItemWithNormalImage(
        "icon_address_search", "icon_address_search", CGRectMake(0, 0, 22, 22), self<UIViewController>(),
        SEL("clickSearchBtn", &KLContactListController::clickSearchBtn));
    if (searchButton_) searchButton_->setAccessibilityLabel("搜索");
    // Comes last because it needs the finished screen: startRefreshing requests a page only when
    // searchButton_ exists and is visible.
    checkAuthStatus();
}

void KLContactListController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView("ContactList");
    // Rereads the store on the way back to this screen. On the first appearance there are no added
    // friends yet, and the first page does the work instead.
    if (!addSuccessFriends_.empty()) assemblyLocalData();
}

void KLContactListController::viewWillDisappear(bool animated) {
    KLRefreshTableController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView("ContactList");
}

void KLContactListController::goBack() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Access ----------------------------------------------------------------------------------

void KLContactListController::startSync() {
    // The block captures nothing, so the sync goes ahead even if this controller is closed first.
    dispatch_async(dispatch_get_main_queue(), [] { KLFriendManger::synchroLocalAddServerContactInfo(); });
}

void KLContactListController::checkAuthStatus() {
    if (ABAddressBookGetAuthorizationStatus() == kABAuthorizationStatusAuthorized) {
        setTitle(kContactListTitle);
        // Must come before startRefreshing, which takes a hidden search button as a reason not to
        // request anything.
        setSearchButtonShown(true);
        // The first page leaves before the sync runs.
        startSync();
        startRefreshing();
        return;
    }
    // A footer already in place means the screen has been set up for this state.
    if (footer_) return;
    showFooter(true);
    setTitle("邀请通讯录好友");
    setSearchButtonShown(false);
}

void KLContactListController::waterBtnClick() {
    // Access may have been granted since the footer was shown. The page is requested directly,
    // because the search button is still hidden and startRefreshing would stop at once.
    if (ABAddressBookGetAuthorizationStatus() == kABAuthorizationStatusAuthorized) {
        startSync();
        setCanLoadMore(true);
        getContactList(true);
        return;
    }
    auto book = ABAddressBookCreateWithOptions({}, nullptr);
    if (!book) return;
    std::weak_ptr<KLContactListController> weak = weakSelf<KLContactListController>();
    ABAddressBookRequestAccessWithCompletion(book, [weak](bool, const NSErrorPtr&) {
        // The system may call the completion on any queue, so everything that touches views moves
        // to the main one. There the status is read afresh and the granted flag is ignored.
        dispatch_async(dispatch_get_main_queue(), [weak] {
            auto me = weak.lock();
            if (!me) return;
            if (ABAddressBookGetAuthorizationStatus() == kABAuthorizationStatusAuthorized) {
                // Already on the main queue, so the sync is called directly and runs before the
                // page request, the reverse of the order in checkAuthStatus.
                KLFriendManger::synchroLocalAddServerContactInfo();
                me->setCanLoadMore(true);
                me->getContactList(true);
                return;
            }
            auto alert = alloc<KLAlertView>();
            alert->initWithFrame(CGRectZero);
            alert->setContent("开启通讯录失败，请检查手机“设置”——“隐私”——“通讯录”中可洛拼车是否已启用");
            alert->setCancelText("确认");
            alert->setHideConfirm(true);
            alert->show();
        });
    });
}

// One view serves two cases: with access true it invites the user to grant permission and carries
// a button, with false it only says that the list is empty. Nothing is recorded if the view can't
// be loaded, so a later call tries again.
void KLContactListController::showFooter(bool access) {
    auto footer = KLBookOrderWatermarkView::loadFromNib();
    if (!footer) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // As tall as the table itself, so the footer fills the visible area when there are no rows.
    footer->setFrame(CGRectMake(0, 0, width, tableView()->bounds().size.height));
    if (auto image = footer->blankImageView()) {
        image->setImage(UIImage::imageNamed(access ? "icon_add_telephone" : "icon_friend_telephone_blank"));
    }
    if (auto tip = footer->tipLabel()) tip->setText(access ? "通讯录仅用于添加好友，不会泄漏隐私" : "暂时还没有通讯录好友哦");
    if (auto link = footer->linkBtn()) {
        link->setHidden(!access);
        if (access) {
            link->setTitle("添加手机联系人", UIControlStateNormal);
            link->addTarget(self(), SEL("waterBtnClick", &KLContactListController::waterBtnClick), UIControlEventTouchUpInside);
        }
    }
    footer_ = footer;
    tableView()->setTableFooterView(footer);
}

void KLContactListController::removeFooter() {
    if (!footer_) return;
    footer_->removeFromSuperview();
    // footer_ doubles as the "footer is shown" flag for checkAuthStatus and assemblyLocalData, so
    // it has to be cleared together with the view.
    footer_.reset();
    tableView()->setTableFooterView(nullptr);
}

void KLContactListController::setSearchButtonShown(bool shown) {
    // The hidden state also steers behaviour, since startRefreshing reads it before it requests a
    // page.
    if (searchButton_) searchButton_->setHidden(!shown);
}

// ---- Pages -----------------------------------------------------------------------------------

void KLContactListController::startRefreshing() {
    KLRefreshTableController::startRefreshing();
    if (!searching_ && searchButton_ && !searchButton_->isHidden()) {
        // An earlier short page or a failure may have switched further loading off, so a fresh
        // start switches it on again.
        setCanLoadMore(true);
        getContactList(true);
        return;
    }
    // During a search or before access there is nothing to fetch, so the refresh indicator started
    // above is ended at once.
    stopRefreshing();
}

void KLContactListController::startLoading() {
    KLRefreshTableController::startLoading();
    getContactList(false);
}

void KLContactListController::endStates(bool firstPage) {
    if (firstPage) stopRefreshing();
    else stopLoading();
}

void KLContactListController::getContactList(bool firstPage) {
    UIView_Loading::showLoading(view());
    ValueDictionary params;
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    // Paging continues from the phone of the last record received. The first page leaves the
    // cursor out, even if one is left from an earlier run.
    if (!firstPage && lastPhone_) params.set("last", *lastPhone_);
    params.set("count", kPageSize);
    std::weak_ptr<KLContactListController> weak = weakSelf<KLContactListController>();
    KLPhpClient::request(
        "/User/getContactList", params,
        [weak, firstPage](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->view());
            // The old people and marks are dropped only when the new first page is here, so they
            // stay on screen during the request and survive a failure.
            if (firstPage) {
                me->requestMarks_.clear();
                me->canAddFriends_.clear();
            }
            const Json* list = reply ? platform::jsonMember(*reply, "list") : nullptr;
            // A missing list, or one that is not an array, counts as an empty page. That is a
            // short page, so setCanAddFriendsList goes on to assemble the local data.
            const Json page = list && list->is_array() ? *list : Json::array();
            // Cleared before it is read again, so a page without a usable last phone can't leave
            // the cursor of an older page behind.
            me->lastPhone_.reset();
            if (!page.empty() && page.back().is_object()) {
                if (const Json* phone = platform::jsonMember(page.back(), "phone"); phone && phone->is_string()) {
                    me->lastPhone_ = phone->get<std::string>();
                }
            }
            me->setCanAddFriendsList(page);
            me->endStates(firstPage);
            if (reply) {
                if (auto message = ServerReply::message(*reply); message && !message->empty()) KLNotifyView::showMessage(*message);
            }
        },
        [weak, firstPage](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            KLPhpClient::showFailure(error, reply);
            // Keeps scrolling from repeating a failing request. The next refresh allows loading
            // again.
            me->setCanLoadMore(false);
            UIView_Loading::hideLoading(me->view());
            me->endStates(firstPage);
        });
}

void KLContactListController::setCanAddFriendsList(const Json& page) {
    for (const Json& record : page) {
        auto written = KLFriendManger::addorUpdateLocalFriend(ChatUserEntity::fromJson(record));
        // Every record goes to the store, but only those with a phone and an isExistPhone of 1
        // become rows that offer to add a friend.
        if (written && !written->phone().empty() && written->isExistPhone() == 1) canAddFriends_.push_back(written);
    }
    // A full page is the only hint that more may follow. If the records fill exactly two pages, a
    // third request returns an empty one, and that one ends the paging.
    const bool full = static_cast<std::int64_t>(page.size()) == kPageSize;
    setCanLoadMore(full);
    // While more pages may come, only the new people are shown. Added friends and letter groups
    // are read from the store once the last page has been written to it.
    if (full) tableView()->reloadData();
    else assemblyLocalData();
    stopRefreshing();
    stopLoading();
}

void KLContactListController::localContactsSynced() {
    // Before the list was first put together, the last page does it.
    if (sectionKeys_.empty() || ABAddressBookGetAuthorizationStatus() != kABAuthorizationStatusAuthorized) return;
    assemblyLocalData();
}

void KLContactListController::assemblyLocalData() {
    // Replaces the added friends and the contacts as a whole. canAddFriends_ is left alone,
    // because it comes from the server pages and not from this read.
    addSuccessFriends_ = KLFriendManger::getLocalmyAddSuccessFriendsList();
    groupData(KLFriendManger::getLocalNotKeloUserList());
    if (!canAddFriends_.empty() || !addSuccessFriends_.empty() || !otherContacts_.empty()) {
        removeFooter();
        // Brings back the button that checkAuthStatus hid while there was no access, and with it
        // pull to refresh.
        setSearchButtonShown(true);
    } else if (!footer_) {
        showFooter(false);
    }
    tableView()->reloadData();
}

void KLContactListController::groupData(const KLFriendManger::Records& records) {
    otherContacts_.clear();
    groups_.clear();
    for (const auto& record : records) {
        if (!record) continue;
        Entry entry{{"contactName", record->contactName()}, {"phone", record->phone()}};
        // Each contact is kept twice: in one flat list for the search and under its letter for the
        // sections.
        otherContacts_.push_back(entry);
        groups_[record->firstLetter()].push_back(entry);
    }
    // Section 0 gets its key even when there are no contacts, so a filled sectionKeys_ tells
    // localContactsSynced that the list has been put together once.
    sectionKeys_.assign(1, kSectionZeroKey);
    for (const auto& [letter, entries] : groups_) {
        // "#" is held back here and added at the end, whatever its place in groups_. Groups "#"
        // and "A" give the keys " ", "A", "#".
        if (letter != "#") sectionKeys_.push_back(letter);
    }
    if (groups_.count("#")) sectionKeys_.push_back("#");
}

// ---- Search ----------------------------------------------------------------------------------

void KLContactListController::clickSearchBtn() {
    // The bar is built on first use and from then on only hidden and shown, so its delegate is set
    // once.
    if (!searchBar_) {
        searchBar_ = alloc<UISearchBar>();
        searchBar_->initWithFrame(CGRectMake(30, 20, view()->bounds().size.width - 30, 45));
        searchBar_->setSearchBarStyle(UISearchBarStyleMinimal);
        searchBar_->setBackgroundColor(UIColor::clearColor());
        searchBar_->setTintColor(KLPalette::accent());
        searchBar_->setCancelButtonTitle("取消");
        searchBar_->setDelegate(std::dynamic_pointer_cast<UISearchBarDelegate>(self()));
        view()->addSubview(searchBar_);
    }
    searchBar_->setHidden(false);
    // The delegate must be in place by now, because the start of editing is what sets searching_
    // and turns the table into the flat list.
    searchBar_->becomeFirstResponder();
    // Without this, a second search would open with the results of the one before.
    searchResults_.clear();
    tableView()->reloadData();
}

void KLContactListController::searchBarTextDidBeginEditing(const UISearchBarRef& searchBar) {
    searching_ = true;
    setSearchButtonShown(false);
    if (searchBar) searchBar->setHidden(false);
    setTitle("");
    if (searchBar) searchBar->setShowsCancelButton(true, true);
    tableView()->reloadData();
}

void KLContactListController::searchBarTextDidEndEditing(const UISearchBarRef& searchBar) {
    // searching_ stays set, so the results remain on screen when the keyboard goes. Cancelling is
    // what leaves the search.
    if (searchBar) searchBar->setShowsCancelButton(false, true);
}

void KLContactListController::searchBarCancelButtonClicked(const UISearchBarRef& searchBar) {
    searching_ = false;
    // Makes any search that is queued or at work stale, so its answer can't reload the table after
    // the user has left.
    ++searchGeneration_;
    setSearchButtonShown(true);
    if (searchBar) {
        searchBar->setHidden(true);
        searchBar->resignFirstResponder();
        searchBar->setText("");
        searchBar->setShowsCancelButton(false, false);
    }
    setTitle(kContactListTitle);
    tableView()->reloadData();
}

void KLContactListController::searchBarTextDidChange(const UISearchBarRef&, const std::string& searchText) {
    // A search not yet run is dropped; so is the answer of one still at work.
    const std::uint64_t generation = ++searchGeneration_;
    // No filter is needed for an empty text. The number has already gone up, so a late answer
    // can't fill the list again.
    if (searchText.empty()) {
        searchResults_.clear();
        tableView()->reloadData();
        return;
    }
    std::weak_ptr<KLContactListController> weak = weakSelf<KLContactListController>();
    // Queued and not run at once, so that quick typing collapses into one search. If "a" gets
    // number 1 and "ab" number 2 before the queue runs, the first block finds 2 and returns.
    dispatch_async(dispatch_get_main_queue(), [weak, generation] {
        if (auto me = weak.lock()) me->runSearch(generation);
    });
}

void KLContactListController::runSearch(std::uint64_t generation) {
    if (generation != searchGeneration_ || !searchBar_) return;
    const std::string text = searchBar_->text();
    std::weak_ptr<KLContactListController> weak = weakSelf<KLContactListController>();
    // The text and the contacts are copied into the block, so the background filter reads no
    // members while the main queue may be replacing them.
    dispatch_async(dispatch_get_global_queue(0, 0), [weak, generation, text, entries = otherContacts_] {
        Entries found = filterWithSearchContent(text, entries);
        dispatch_async(dispatch_get_main_queue(), [weak, generation, found = std::move(found)]() mutable {
            auto me = weak.lock();
            // Checked a second time because the user may have typed or cancelled while the filter
            // ran.
            if (!me || generation != me->searchGeneration_) return;
            me->searchResults_ = std::move(found);
            me->tableView()->reloadData();
        });
    });
}

// Finds names that hold the text as typed, or whose pinyin holds the characters of the key in
// order with gaps allowed. With the key "ZS", a pinyin of "ZHANG SAN" matches: Z at 0, then S at
// 6. "SZ" fails, as no Z follows the S.
KLContactListController::Entries KLContactListController::filterWithSearchContent(const std::string& text, const Entries& entries) {
    std::string key = upperAscii(NSString_Chinese::convertToPinYin(text));
    // Spaces between syllables are dropped from the key only, so a typed space never has to be
    // matched. A key left with no characters matches every named contact.
    std::erase(key, ' ');
    const std::vector<std::string> letters = utf8Characters(key);
    Entries front;  // names holding the text, the latest first
    Entries back;   // pinyin matches, in list order
    for (const Entry& entry : entries) {
        const std::string name = entryText(entry, "contactName");
        if (name.empty()) continue;
        const std::string pinyin = upperAscii(NSString_Chinese::convertToPinYin(name));
        std::size_t from = 0;
        bool all = true;
        for (const std::string& letter : letters) {
            const std::size_t at = pinyin.find(letter, from);
            if (at == std::string::npos) {
                all = false;
                break;
            }
            // The next character is looked for after this one, so a doubled letter in the key
            // needs two places in the name.
            from = at + letter.size();
        }
        // Compares the raw text, so case counts here, unlike in the pinyin match. It is tested
        // first, which keeps an entry that meets both rules from being listed twice.
        const bool holdsText = name.find(text) != std::string::npos;
        if (holdsText) front.insert(front.begin(), entry);
        else if (all) back.push_back(entry);
    }
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// ---- Friends and invitations -------------------------------------------------------------------

std::shared_ptr<KLRealmUserInfo> KLContactListController::sectionZeroPerson(NSInteger row) const {
    // A negative row would turn into a huge index in the cast below.
    if (row < 0) return nullptr;
    const auto index = static_cast<std::size_t>(row);
    if (index < canAddFriends_.size()) return canAddFriends_[index];
    if (index - canAddFriends_.size() < addSuccessFriends_.size()) return addSuccessFriends_[index - canAddFriends_.size()];
    return nullptr;
}

std::optional<NSInteger> KLContactListController::sectionZeroRowOf(const std::string& cid) const {
    // Only the first list is searched. It opens section 0, so its index is also the row number.
    for (std::size_t i = 0; i < canAddFriends_.size(); ++i) {
        if (canAddFriends_[i] && canAddFriends_[i]->cid() == cid) return static_cast<NSInteger>(i);
    }
    return std::nullopt;
}

std::optional<long> KLContactListController::requestMarkOf(const std::string& cid) const {
    // Marks are keyed by cid and not by row, because rows shift when a person is removed.
    auto it = requestMarks_.find(cid);
    if (it == requestMarks_.end()) return std::nullopt;
    return it->second;
}

void KLContactListController::clickRequestFriendBtn(const id& sender) {
    auto button = std::dynamic_pointer_cast<UIView>(sender);
    // The tag is the row stored when the cell was filled. The list may have become shorter since,
    // so it is checked before use.
    if (!button || button->tag() < 0 || static_cast<std::size_t>(button->tag()) >= canAddFriends_.size()) return;
    auto record = canAddFriends_[static_cast<std::size_t>(button->tag())];
    if (!record || record->cid().empty()) return;
    // The answer carries only a result code, so addFriendResult needs this to know whom it
    // concerns.
    openCid_ = record->cid();
    auto person = alloc<SimpleUserEntity>();
    person->cid = record->cid();
    person->name = record->name();
    person->logourl = record->logourl();
    person->gender = static_cast<std::int32_t>(record->gender());
    person->driver_state = static_cast<std::int32_t>(record->driver_state());
    // Kept in a member and reused, so the manager outlives this call and can still report the
    // result.
    if (!friendManger_) friendManger_ = alloc<KLFriendManger>();
    friendManger_->setAddFriendOperationDelegate(std::dynamic_pointer_cast<KLAddFriendOperationDelegate>(self()));
    friendManger_->addFriendOperation(person, record->last_ride_time(), std::nullopt);
}

void KLContactListController::addFriendResult(long result) {
    // A result of 0 leaves no mark, so the button stays active and the request can be repeated.
    if (result == 0 || !openCid_) return;
    const std::string cid = *openCid_;
    auto row = sectionZeroRowOf(cid);
    // The person may have left the list before the answer came, and then there is no row to mark.
    if (!row) return;
    requestMarks_[cid] = result;
    // During a search, section 0 holds search results, and this row number would point at someone
    // else. The mark is kept and shows when cancelling reloads the table.
    if (!searching_) tableView()->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(*row, 0)}, UITableViewRowAnimationNone);
}

void KLContactListController::removePassangerFromListByIndex(std::int32_t index) {
    // The index counts through both lists, as in sectionZeroPerson. The shared pointer keeps the
    // person readable after the erase below.
    auto person = sectionZeroPerson(index);
    if (!person) return;
    const auto at = static_cast<std::size_t>(index);
    if (at < canAddFriends_.size()) canAddFriends_.erase(canAddFriends_.begin() + static_cast<std::ptrdiff_t>(at));
    else addSuccessFriends_.erase(addSuccessFriends_.begin() + static_cast<std::ptrdiff_t>(at - canAddFriends_.size()));
    // The person's mark goes with the person, unless the same person is still listed.
    if (!sectionZeroRowOf(person->cid())) requestMarks_.erase(person->cid());
    // The lists must already be shorter here, since a table view compares its row count with the
    // data source after a deletion.
    if (!searching_) tableView()->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(index, 0)}, UITableViewRowAnimationNone);
}

void KLContactListController::inviteFriend(const Entry& entry) {
    UIView_Loading::showLoading(view());
    ValueDictionary params;
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    // Copied into the reply block, because the entry passed by reference may be gone when the
    // server answers.
    const std::string phone = entryText(entry, "phone");
    params.set("friend_phone", phone);
    params.set("friend_name", entryText(entry, "contactName"));
    std::weak_ptr<KLContactListController> weak = weakSelf<KLContactListController>();
    KLPhpClient::request(
        "/User/inviteFriend", params,
        [weak, phone](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->view());
            // The server supplies the wording of the message. Without one, the SMS step still
            // opens for this phone with an empty text.
            const Json* text = reply ? platform::jsonMember(*reply, "sms_msg") : nullptr;
            KLContactOperation::sendSMS(text && text->is_string() ? text->get<std::string>() : std::string(), {phone},
                                        me->self<UIViewController>());
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->view());
            KLPhpClient::showFailure(error, reply);
        });
}

// ---- Table -----------------------------------------------------------------------------------

std::optional<NSInteger> KLContactListController::numberOfSectionsInTableView(const UITableViewRef&) {
    if (searching_) return 1;
    // At least one section, even before sectionKeys_ is filled. Full pages reload the table before
    // the list is assembled, and their people need section 0 to appear in.
    return std::max<NSInteger>(1, static_cast<NSInteger>(sectionKeys_.size()));
}

NSInteger KLContactListController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    if (searching_) return static_cast<NSInteger>(searchResults_.size());
    if (section == 0) return static_cast<NSInteger>(canAddFriends_.size() + addSuccessFriends_.size());
    if (section < 0 || static_cast<std::size_t>(section) >= sectionKeys_.size()) return 0;
    // Uses find because indexing could add an empty group for a key that has none.
    auto it = groups_.find(sectionKeys_[static_cast<std::size_t>(section)]);
    return it == groups_.end() ? 0 : static_cast<NSInteger>(it->second.size());
}

UITableViewCellRef KLContactListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                         const NSIndexPath& indexPath) {
    // Search results and letter sections share the plain contact cell and differ only in the list
    // behind it.
    if (searching_ || indexPath.section() > 0) {
        auto cell = std::dynamic_pointer_cast<KLFriendContactViewCell>(
            tableView->dequeueReusableCellWithIdentifier(KLFriendContactViewCell::kNibName, indexPath));
        if (!cell) return alloc<UITableViewCell>();
        const Entries* list = &searchResults_;
        if (!searching_) {
            auto it = groups_.find(sectionKeys_[static_cast<std::size_t>(indexPath.section())]);
            list = it == groups_.end() ? nullptr : &it->second;
        }
        const auto row = static_cast<std::size_t>(indexPath.row());
        // A row beyond the list gets an empty entry, and so a blank cell, instead of a read past
        // the end.
        Entry entry = list && row < list->size() ? (*list)[row] : Entry{};
        if (auto name = cell->nameLabel()) name->setText(entryText(entry, "contactName"));
        cell->setRealmUserDic(entry);
        if (auto button = cell->operationBtn()) button->setHidden(false);
        cell->setDelegate(std::dynamic_pointer_cast<KLFriendContactViewCellDelegate>(self()));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KLFriendInfoViewCell>(
        tableView->dequeueReusableCellWithIdentifier(KLFriendInfoViewCell::kNibName, indexPath));
    if (!cell) return alloc<UITableViewCell>();
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    if (auto badge = cell->certifiedImageView()) badge->setHidden(true);
    auto button = cell->operationBtn();
    if (button) {
        button->setHidden(false);
        button->setEnabled(true);
        // A reused cell may still carry the target and the disabled state of its last row. Left in
        // place, an old target could fire for a person it no longer belongs to.
        button->removeTarget(nullptr, SEL(), UIControlEventTouchUpInside);
    }
    const NSInteger row = indexPath.row();
    auto person = sectionZeroPerson(row);
    // The record is read from the store again, so the row shows what was last written there.
    // Without a record the cell is returned unfilled.
    auto record = person ? KLFriendManger::friendInfoWithCid(person->cid()) : nullptr;
    if (!record) return cell;
    cell->setRealmUserInfo(record);
    if (auto certified = cell->certifiedImageView()) certified->setHidden(true);
    // These texts come after setRealmUserInfo so that they have the last word: the address book
    // name on top, the person's own name below.
    if (auto name = cell->nameLabel()) name->setText(record->contactName());
    if (auto line = cell->descLabel1()) line->setText(record->name());
    if (auto line = cell->descLabel2()) line->setText("");
    if (!button) return cell;
    const bool registered = static_cast<std::size_t>(row) < canAddFriends_.size();
    // Rows past canAddFriends_ are friends already, so they take mark 1 without a lookup. The
    // others have a mark only if a request was answered during this listing.
    auto mark = registered ? requestMarkOf(record->cid()) : std::optional<long>(1);
    if (mark) {
        button->setEnabled(false);
        // Mark 1 reads as added, and every other mark as waiting for approval. The texts are set
        // for the disabled state because the button was just disabled.
        button->setTitle(*mark == 1 ? "已添加" : "待验证", UIControlStateDisabled);
        button->setImage(UIImage::imageNamed(*mark == 1 ? "icon_vertify_friend" : "icon_not_accept"), UIControlStateDisabled);
        return cell;
    }
    // clickRequestFriendBtn finds the person through this tag.
    button->setTag(row);
    button->setTitle("加好友", UIControlStateNormal);
    button->addTarget(self(), SEL("clickRequestFriendBtn:", &KLContactListController::clickRequestFriendBtn),
                      UIControlEventTouchUpInside);
    return cell;
}

std::optional<CGFloat> KLContactListController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

std::optional<CGFloat> KLContactListController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    // Section 0 and the flat search list have no letter to show, so their header takes no height.
    return searching_ || section == 0 ? 0 : kLetterHeaderHeight;
}

std::optional<UIViewRef> KLContactListController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) {
    if (searching_ || section <= 0 || static_cast<std::size_t>(section) >= sectionKeys_.size()) return std::nullopt;
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(0, 0, tableView->bounds().size.width, kLetterHeaderHeight));
    label->setText("    " + sectionKeys_[static_cast<std::size_t>(section)]);
    label->setBackgroundColor(KLPalette::pageBackground());
    label->setTextColor(KLPalette::rgb(102, 102, 102));
    label->setFont(UIFont::systemFontOfSize(15));
    return label;
}

std::optional<std::vector<std::string>> KLContactListController::sectionIndexTitlesForTableView(const UITableViewRef&) {
    if (searching_) return std::vector<std::string>{""};
    // The titles are the section keys themselves, so title n belongs to section n. The fallback
    // matches the single section reported before the list is assembled.
    return sectionKeys_.empty() ? std::vector<std::string>{kSectionZeroKey} : sectionKeys_;
}
