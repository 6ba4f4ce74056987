#pragma once
// The carpool-friend chooser, presented in a navigation controller: the user's friends (the
// local list, synchronised with "/User/getFriends" when the screen opens) one to a row, a line
// for the text that goes with the notice and "确定". "确定" hands the delegate
// {"selectFriendInfo": the friend (a KLRealmUserInfo), "message": the typed text} and closes;
// "取消" closes without a word. The friend chosen before is marked when the screen opens.
// For now one list; the recent partners' tab comes with the friends screens.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextField.h"
#include "shell/screens/KLBaseController.h"

class KLBarButtonItem;
class NSNotification;

class KLSelectFriendSegmentControllerDelegate {
public:
    virtual ~KLSelectFriendSegmentControllerDelegate() = default;
    virtual void selectedFriend(const std::optional<ValueDictionary>& dic) { (void)dic; }
};

class KLSelectFriendSegmentController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 50;

    ~KLSelectFriendSegmentController() override;

    std::shared_ptr<KLSelectFriendSegmentControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSelectFriendSegmentControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::optional<ValueDictionary>& selectFriendInfoDic() const { return selectFriendInfoDic_; }
    void setSelectFriendInfoDic(const std::optional<ValueDictionary>& dic) { selectFriendInfoDic_ = dic; }

    void viewDidLoad() override;
    void confirm();
    void cancel();
    void reloadFriends();

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    const UITableViewRef& tableView() const { return tableView_; }
    const UITextFieldRef& messageField() const { return messageField_; }
    const std::shared_ptr<KLBarButtonItem>& confirmItem() const { return confirmItem_; }
    const ValueArray& friends() const { return friends_; }
    long selectedIndex() const { return selected_; }

private:
    std::weak_ptr<KLSelectFriendSegmentControllerDelegate> delegate_;
    std::optional<ValueDictionary> selectFriendInfoDic_;
    ValueArray friends_;
    long selected_ = -1;
    UITableViewRef tableView_;
    UITextFieldRef messageField_;
    std::shared_ptr<KLBarButtonItem> confirmItem_;
    std::shared_ptr<NSObject> friendsObserver_;
};
