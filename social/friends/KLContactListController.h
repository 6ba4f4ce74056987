#pragma once
// "通讯录": the phone's address book turned into friends. Without access the screen offers to
// ask for it ("添加手机联系人"); with it, it starts the friend store's weekly contacts sync and
// pages through the registered users among the contacts ("/User/getContactList", 500 a page,
// the next page after "last", the previous page's last phone exactly as received). Section 0
// lists those users with "加好友", then the friends who are in the address book ("已添加");
// then one section per index letter ("#" last) lists the other contacts with "邀请", which asks
// the server for an invitation text and opens the SMS composer with it. A search filters the
// other contacts by name or by pinyin letters, on a copy, off the main thread.
//
// Request marks ("已添加" 1, "待验证" 2) and the form's result belong to the person (cid), not
// to a row: a mark follows its person when rows go, and a result for a person no longer
// listed changes nothing. A first page drops every mark. A removal outside section 0's rows
// does nothing; while searching it changes the lists, not the results shown.
//
// The address book reaches the store through the friend store's weekly sync, which may end
// after the last page came: once the list has been put together, the sync's end
// (kLocalContactsSyncedNotification) puts it together again.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/text/UISearchBar.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "shell/session/KLFriendManger.h"
#include "social/friends/KLFriendContactViewCell.h"
#include "ui/screens/KLRefreshTableController.h"

class KLBookOrderWatermarkView;
class KLRealmUserInfo;
class UIButton;

class KLContactListController : public KLRefreshTableController,
                                public KLAddFriendOperationDelegate,
                                public KLFriendContactViewCellDelegate,
                                public UISearchBarDelegate,
                                public KLUserProfileCheckControllerDelegate {
public:
    static constexpr std::int64_t kPageSize = 500;
    static constexpr CGFloat kRowHeight = 70;
    static constexpr CGFloat kLetterHeaderHeight = 30;
    using Entry = ValueDictionary;  // {"contactName", "phone"}
    using Entries = std::vector<Entry>;

    ~KLContactListController() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void goBack();

    // ---- Pages ----
    void startRefreshing() override;
    void startLoading() override;
    void getContactList(bool firstPage);
    void setCanAddFriendsList(const Json& page);
    void assemblyLocalData();
    void groupData(const KLFriendManger::Records& records);

    // ---- Access ----
    void checkAuthStatus();
    void waterBtnClick();

    // ---- Search ----
    void clickSearchBtn();
    // The entries whose name holds the typed text (first, the later the nearer the front) or
    // the letters of its pinyin in order (after them, in list order).
    static Entries filterWithSearchContent(const std::string& text, const Entries& entries);
    void searchBarTextDidBeginEditing(const UISearchBarRef& searchBar) override;
    void searchBarTextDidEndEditing(const UISearchBarRef& searchBar) override;
    void searchBarTextDidChange(const UISearchBarRef& searchBar, const std::string& searchText) override;
    void searchBarCancelButtonClicked(const UISearchBarRef& searchBar) override;

    // ---- Friends and invitations ----
    void clickRequestFriendBtn(const id& sender);
    void addFriendResult(long result) override;
    void inviteFriend(const Entry& entry) override;
    void removePassangerFromListByIndex(std::int32_t index) override;

    // ---- Table ----
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(const UITableViewRef& tableView) override;

    // ---- State ----
    const std::vector<std::shared_ptr<KLRealmUserInfo>>& canAddFriends() const { return canAddFriends_; }
    const KLFriendManger::Records& addSuccessFriends() const { return addSuccessFriends_; }
    const Entries& otherContacts() const { return otherContacts_; }
    const std::vector<std::string>& sectionKeys() const { return sectionKeys_; }
    // The mark of a person: 1 friends already, 2 request sent; nullopt without one.
    std::optional<long> requestMarkOf(const std::string& cid) const;
    const std::optional<std::string>& lastPhone() const { return lastPhone_; }
    bool isSearching() const { return searching_; }
    const Entries& searchResults() const { return searchResults_; }
    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<UIButton>& searchButton() const { return searchButton_; }
    const std::shared_ptr<KLBookOrderWatermarkView>& footer() const { return footer_; }

private:
    std::shared_ptr<KLRealmUserInfo> sectionZeroPerson(NSInteger row) const;
    std::optional<NSInteger> sectionZeroRowOf(const std::string& cid) const;
    void showFooter(bool access);
    void removeFooter();
    void setSearchButtonShown(bool shown);
    void startSync();
    void scheduleSearch();
    void runSearch(std::uint64_t generation);
    void endStates(bool firstPage);
    void localContactsSynced();

    std::vector<std::shared_ptr<KLRealmUserInfo>> canAddFriends_;
    KLFriendManger::Records addSuccessFriends_;
    Entries otherContacts_;
    std::map<std::string, Entries> groups_;
    std::vector<std::string> sectionKeys_;
    std::map<std::string, long> requestMarks_;
    std::optional<std::string> lastPhone_;
    bool searching_ = false;
    std::shared_ptr<UISearchBar> searchBar_;
    std::shared_ptr<UIButton> searchButton_;
    Entries searchResults_;
    std::uint64_t searchGeneration_ = 0;
    std::shared_ptr<KLFriendManger> friendManger_;
    std::optional<std::string> openCid_;
    std::shared_ptr<KLBookOrderWatermarkView> footer_;
    std::shared_ptr<NSObject> syncObserver_;
};
