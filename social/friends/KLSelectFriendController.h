#pragma once
// One tab of the friend picker. Type 0 ("我的好友"): the friends of the local store, highest ID
// first, re-read whenever the store reports a new friend list ("localFriendListChange",
// heard only while the tab shows). Type 1 ("最近拼友"): recent carpool partners, asked of
// "/User/getRecommendedFriends" (page 1, 15 a page) each time the tab shows; the list is
// empty until the answer (the latest showing's: an earlier one landing late is dropped), and a
// failure leaves it empty without a word. Either tab asks the store to sync the friend list
// whenever it shows. An empty list shows the blank picture with
// "暂时还没有好友哦" or "暂时还没有拼友哦" as the table's footer. Tapping a person pushes the
// message screen; its choice goes on to the delegate.

#include <memory>
#include <optional>
#include <vector>

#include "core/api/NewestReply.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableView.h"
#include "social/friends/KLFriendsNotifyMessageController.h"
#include "ui/screens/KLBaseController.h"

class ChatUserEntity;
class KLBookOrderWatermarkView;
class KLRealmUserInfo;

class KLSelectFriendControllerDelegate {
public:
    virtual ~KLSelectFriendControllerDelegate() = default;
    virtual void selectedFriend(const std::optional<ValueDictionary>& dic) { (void)dic; }
};

class KLSelectFriendController : public KLBaseController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public KLFriendsNotifyMessageControllerDelegate {
public:
    enum : unsigned long { kMyFriends = 0, kRecentPartners = 1 };
    static constexpr const char* kEmptyFriendsTip = "暂时还没有好友哦";
    static constexpr const char* kEmptyPartnersTip = "暂时还没有拼友哦";
    static constexpr long kPartnerPageSize = 15;

    KLSelectFriendController();
    ~KLSelectFriendController() override;

    unsigned long type() const { return type_; }
    void setType(unsigned long type) { type_ = type; }
    // The content's height; 0 keeps the page's own.
    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }
    std::shared_ptr<KLSelectFriendControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSelectFriendControllerDelegate>& delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void atFriend(const ValueDictionary& dic) override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    const UITableViewRef& tableView() const { return tableView_; }
    const std::vector<std::shared_ptr<KLRealmUserInfo>>& friends() const { return friends_; }
    const std::vector<std::shared_ptr<ChatUserEntity>>& partners() const { return partners_; }
    // The blank view while it is the table's footer, else nullptr.
    std::shared_ptr<KLBookOrderWatermarkView> shownEmptyView() const;

private:
    void reloadFriends();
    void requestPartners();
    void applyPartners(const Json& reply);
    void showEmptyView(bool show);
    std::size_t rowCount() const;

    unsigned long type_ = kMyFriends;
    double height_ = 0;
    std::weak_ptr<KLSelectFriendControllerDelegate> delegate_;
    std::vector<std::shared_ptr<KLRealmUserInfo>> friends_;
    std::vector<std::shared_ptr<ChatUserEntity>> partners_;
    NewestReply partnerReplies_;
    UITableViewRef tableView_;
    std::shared_ptr<KLBookOrderWatermarkView> emptyView_;
    UIViewRef emptyFooter_;
    std::shared_ptr<NSObject> friendsObserver_;
};
