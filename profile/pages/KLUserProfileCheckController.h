#pragma once
// Another user's page ("用户详情", "乘客详情" or "车主详情"): the header, the latest post pictures,
// the car (shown as a driver), five detail rows, signature and style, the impression tags and
// the entrance to the reviews with the latest one. A bar along the bottom asks for friendship
// or opens the chat with a friend; the circular menu deletes the friend and blocks or unblocks.
// Made with init, told whose (setCheckid) and in which role (setCheckrole: 1 passenger, 2
// driver; or setIgnoreCheckRole, or the router's text flag setIgnoreRole "1"), then pushed.
// The data is loaded once, when the view loads; nothing is asked for an empty checkid but the
// industry list, and the list stays empty until the record and the industry list are both in.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certification/KLUserDriverInfoCell.h"
#include "profile/pages/KLUserProfileHeaderV2Cell.h"
#include "ratings/tags/KLMyTagsCell.h"
#include "shell/session/KLFriendManger.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseTableController.h"

class KLFriendManger;
class KLUserHomePageBottomView;
class KLUserInfoDetailCell;
class UIButton;
class UserSimpleEntity;

class KLUserProfileCheckControllerDelegate {
public:
    virtual ~KLUserProfileCheckControllerDelegate() = default;
    // The shown friend was deleted; the index the page was given.
    virtual void removePassangerFromListByIndex(std::int32_t index) = 0;
};

class KLUserProfileCheckController : public KLBaseTableController,
                                     public KLUserProfileHeaderV2CellDelegate,
                                     public KLUserDriverInfoCellDelegate,
                                     public KLMyTagsCellDelegate,
                                     public KLAddFriendOperationDelegate,
                                     public KLAlertDelegate {
public:
    enum class Section { Header, Posts, Car, Details, Signature, Tags, Reviews };
    static constexpr CGFloat kHeaderRowHeight = 270;
    static constexpr CGFloat kPostsRowHeight = 80;
    static constexpr CGFloat kBottomBarHeight = 50;
    static constexpr CGFloat kMinimumReviewRowHeight = 100;
    static constexpr long kBlockAlertTag = 7;
    static constexpr long kDeleteFriendAlertTag = 8;
    static constexpr const char* kPageName = "UserProfile";

    // ---- Inputs ----
    const std::string& checkid() const { return checkid_; }
    void setCheckid(std::string id) { checkid_ = std::move(id); }
    // The effective role: 2 when shown as a driver, else 1.
    std::int64_t checkrole() const { return isCheckingDriver() ? 2 : 1; }
    void setCheckrole(std::int64_t role) { checkrole_ = role; }
    // The role as the caller set it (0 becomes 1 when the view loads).
    std::int64_t storedCheckrole() const { return checkrole_; }
    bool ignoreCheckRole() const { return ignoreCheckRole_; }
    void setIgnoreCheckRole(bool ignore) { ignoreCheckRole_ = ignore; }
    // The router's text form of ignoreCheckRole: "1" sets it when the view loads.
    const std::string& ignoreRole() const { return ignoreRole_; }
    void setIgnoreRole(std::string flag) { ignoreRole_ = std::move(flag); }
    bool isProfileCheckFromChat() const { return isProfileCheckFromChat_; }
    void setIsProfileCheckFromChat(bool fromChat) { isProfileCheckFromChat_ = fromChat; }
    std::shared_ptr<KLUserProfileCheckControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLUserProfileCheckControllerDelegate>& delegate) { delegate_ = delegate; }
    std::int32_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(std::int32_t index) { selectedIndex_ = index; }
    std::int32_t type() const { return type_; }
    void setType(std::int32_t type) { type_ = type; }

    // ---- State ----
    bool isCheckingDriver() const;
    bool isCheckingPassenger() const;
    const std::shared_ptr<UserSimpleEntity>& userInfo() const { return userInfo_; }
    const std::optional<KLUserProfileHeaderV2Cell::Industries>& industryCacheArr() const { return industryCacheArr_; }
    const KLImpressionTagModelList& tagModels() const { return tagModels_; }
    const std::vector<std::string>& postThumbsList() const { return postThumbsList_; }
    double tagsCellHeight() const { return tagsCellHeight_; }
    bool tagsCellIsOpenUp() const { return tagsCellIsOpenUp_; }
    // The sections shown now, in order.
    std::vector<Section> sections() const;
    const UIViewRef& bottomView() const { return bottomView_; }
    const std::shared_ptr<KLUserHomePageBottomView>& userHomePageBottomView() const { return userHomePageBottomView_; }
    const std::shared_ptr<UIButton>& moreBtn() const { return moreBtn_; }
    const std::shared_ptr<UIButton>& customMoreBtn() const { return customMoreBtn_; }
    const std::shared_ptr<KLFriendManger>& friendManger() const { return friendManger_; }

    // ---- Actions ----
    void addFriend();
    void menuListShow();
    void openReviewsList();
    void goBack() override;

    // ---- The subviews' delegates ----
    void foldingTags(CGFloat height) override;
    void unfoldingTags(CGFloat height) override;
    void addFriendResult(long result) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void requestUserInfo();
    void requestPostThumbs();
    void requestTags();
    void requestIndustries();
    void userInfoArrived();
    void showBarButtons(bool shown);
    void updateBottomButton();
    void fold(CGFloat height, bool open);
    void reloadWhenReady();
    void deleteFriendConfirmed();
    void blockConfirmed();
    void unblock();
    std::optional<Section> sectionAt(NSInteger section) const;
    void configDetailCell(const std::shared_ptr<KLUserInfoDetailCell>& cell, const NSIndexPath& indexPath, Section kind);

    std::string checkid_;
    std::int64_t checkrole_ = 0;
    bool ignoreCheckRole_ = false;
    std::string ignoreRole_;
    bool isProfileCheckFromChat_ = false;
    std::weak_ptr<KLUserProfileCheckControllerDelegate> delegate_;
    std::int32_t selectedIndex_ = 0;
    std::int32_t type_ = 0;

    std::shared_ptr<UserSimpleEntity> userInfo_;
    std::optional<KLUserProfileHeaderV2Cell::Industries> industryCacheArr_;
    KLImpressionTagModelList tagModels_;
    double tagsCellHeight_ = -1;
    bool tagsCellIsOpenUp_ = false;
    std::vector<std::string> postThumbsList_;
    bool tableShortened_ = false;
    UIViewRef bottomView_;
    std::shared_ptr<KLUserHomePageBottomView> userHomePageBottomView_;
    std::shared_ptr<UIButton> moreBtn_;
    std::shared_ptr<UIButton> customMoreBtn_;
    std::shared_ptr<KLUserDriverInfoCell> driverCell_;
    std::shared_ptr<KLFriendManger> friendManger_;
    std::shared_ptr<KLUserInfoDetailCell> measuringDetailCell_;
    std::shared_ptr<KLMyTagsCell> measuringTagsCell_;
};
