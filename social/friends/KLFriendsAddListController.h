#pragma once
// "添加好友": the friend requests the user received (accept, or swipe to delete), the requests
// accepted earlier on this device, and a few recommended people with "加好友". Made with init
// and pushed by the friends list's header and by a friend-request push (701); both empty the
// request count first. Two header rows lead to the phone contacts ("添加通讯录好友") and to the
// recommended people ("可能感兴趣的人"); those screens are found by name, and a missing one
// leaves its row doing nothing.
//
// A load asks "/User/getFriendAddedRequest" (20) and "/User/getRecommendedFriends" (page 1,
// 15) and re-reads the accepted requests from the friend store; only the first page is ever
// shown. The marks this screen puts on people ("已添加" after an accept, "已添加" or "待验证"
// after a request form) belong to the person's cid, not to a row: they follow the person when
// rows go or the lists are loaded again, and an answer about a person no longer listed changes
// nothing. Accepting and deleting act on the requester taken at the tap.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/values/Json.h"
#include "shell/session/KLFriendManger.h"
#include "ui/screens/KLRefreshTableController.h"

class KLBookOrderWatermarkView;
class KLFriendsHeaderView;
class UIButton;

// The two entries of the screen as one header view (nib "KLFriendAddHeaderView"): the phone
// contacts and the recommended people, side by side. It has no behaviour of its own.
class KLFriendAddHeaderView : public UIView {
public:
    static constexpr const char* kNibName = "KLFriendAddHeaderView";
    static std::shared_ptr<KLFriendAddHeaderView> loadFromNib();

    std::shared_ptr<UIButton> phoneListBtn() const { return phoneListBtn_.lock(); }
    std::shared_ptr<UIButton> interestingPeopleBtn() const { return interestingPeopleBtn_.lock(); }
    void setPhoneListBtn(const std::shared_ptr<UIButton>& button) { phoneListBtn_ = button; }
    void setInterestingPeopleBtn(const std::shared_ptr<UIButton>& button) { interestingPeopleBtn_ = button; }

private:
    std::weak_ptr<UIButton> phoneListBtn_;
    std::weak_ptr<UIButton> interestingPeopleBtn_;
};

class KLFriendsAddListController : public KLRefreshTableController, public KLAddFriendOperationDelegate {
public:
    static constexpr CGFloat kSectionHeaderHeight = 30;
    static constexpr CGFloat kRequestRowHeight = 94;
    static constexpr CGFloat kTallRequestRowHeight = 114;
    static constexpr CGFloat kRecommendedRowHeight = 70;
    static constexpr int kRequestsPageSize = 20;
    static constexpr int kRecommendedPageSize = 15;
    static constexpr const char* kPageName = "AddFriendList";

    void init() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void startRefreshing() override;
    void addFriendResult(long result) override;

    void clickAcceptBtn(const std::shared_ptr<UIButton>& button);
    void clickRequestFriendBtn(const std::shared_ptr<UIButton>& button);
    void clickHeaderphoneListBtn();
    void clickHeaderInterestingPeopleBtn();
    void waterBtnClick();

    // The lists as shown.
    const std::vector<Json>& requests() const { return requests_; }
    const KLFriendManger::Records& acceptedHere() const { return accepted_; }
    const std::vector<Json>& recommended() const { return recommended_; }
    // The people accepted on this screen, and the result of each request form sent from it.
    const std::set<std::string>& acceptedCids() const { return acceptedCids_; }
    const std::map<std::string, long>& addedMarks() const { return addedMarks_; }
    const std::optional<std::string>& openFormCid() const { return openFormCid_; }
    bool hasRequestsSection() const { return !requests_.empty() || !accepted_.empty(); }
    NSInteger recommendedSection() const { return hasRequestsSection() ? 1 : 0; }
    const std::shared_ptr<KLFriendsHeaderView>& phoneListHeader() const { return phoneListHeader_; }
    const std::shared_ptr<KLFriendsHeaderView>& interestingPeopleHeader() const { return interestingPeopleHeader_; }
    const std::shared_ptr<KLBookOrderWatermarkView>& watermarkView() const { return watermarkView_; }
    const std::shared_ptr<KLFriendManger>& friendManager() const { return friendManager_; }

    // The cid of the person on a row, "" for none.
    std::string cidAtIndexPath(const NSIndexPath& indexPath) const;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<bool> tableViewCanEditRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    bool implementsCommitEditingStyle() const override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& tableView, UITableViewCellEditingStyle editingStyle,
                                                      const NSIndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void load(bool withOverlay);
    void answerArrived(int generation);
    void updateWatermark();
    // "/User/handleFriendAddedRequest" for the person; `done` runs on success, before the
    // reply's message shows.
    void handleRequest(const std::string& cid, int op, std::function<void(KLFriendsAddListController&)> done);
    void pushByName(const char* className);
    void reloadRequestRowOf(const std::string& cid);
    void reloadRecommendedRowOf(const std::string& cid);
    // Where the person is listed now, or nullopt.
    std::optional<std::size_t> requestIndexOf(const std::string& cid) const;
    std::optional<std::size_t> recommendedIndexOf(const std::string& cid) const;
    CGFloat requestRowHeight(const std::string& comment);

    std::vector<Json> requests_;
    KLFriendManger::Records accepted_;
    std::vector<Json> recommended_;
    std::set<std::string> acceptedCids_;
    std::map<std::string, long> addedMarks_;
    std::optional<std::string> openFormCid_;
    std::shared_ptr<KLFriendManger> friendManager_;
    std::shared_ptr<KLFriendsHeaderView> phoneListHeader_;
    std::shared_ptr<KLFriendsHeaderView> interestingPeopleHeader_;
    std::shared_ptr<UIView> headerContainer_;
    std::shared_ptr<KLBookOrderWatermarkView> watermarkView_;
    std::shared_ptr<class KLFriendInfoViewCell> measuringCell_;
    int loadGeneration_ = 0;
    int answersAwaited_ = 0;
    bool overlayShown_ = false;
};
