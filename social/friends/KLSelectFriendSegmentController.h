#pragma once
// The friend picker ("选择拼友"), presented in a navigation controller by the booking form and
// the waiting order: two tabs, "我的好友" and "最近拼友" (KLSelectFriendController), where
// tapping a person leads to the message screen. Its "确认" closes the picker and hands the
// delegate {"selectFriendInfo": the person (a KLRealmUserInfo), "message": the text}. The
// caller hands an earlier choice back as selectFriendInfoDic: a bar at the bottom then says
// "您已选择了<name>" over its message (the tabs are 60 points shorter), and the bar's cancel
// closes the picker and tells the delegate nil. "取消" of the navigation bar closes it and
// says nothing. The picker itself sends nothing.

#include <memory>
#include <optional>

#include "platform/foundation/values/Value.h"
#include "shell/links/KLLinks.h"
#include "social/friends/KLSelectFriendController.h"
#include "ui/screens/KLSegementController.h"

class KLSelectedFriendView;

class KLSelectFriendSegmentController : public KLSegementController, public KLSelectFriendControllerDelegate {
public:
    static constexpr CGFloat kSelectedBarHeight = 60;

    std::shared_ptr<KLSelectFriendSegmentControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSelectFriendSegmentControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::optional<ValueDictionary>& selectFriendInfoDic() const { return selectFriendInfoDic_; }
    void setSelectFriendInfoDic(const std::optional<ValueDictionary>& dic) { selectFriendInfoDic_ = dic; }

    void viewDidLoad() override;
    // The navigation bar's "取消": closes, the caller keeps its choice.
    void cancel();
    // The bottom bar's cancel: closes and tells the delegate nil.
    void cancelSelected();
    void selectedFriend(const std::optional<ValueDictionary>& dic) override;

    std::shared_ptr<KLSelectFriendController> tab(unsigned long type) const;
    const std::shared_ptr<KLSelectedFriendView>& selectedView() const { return selectedView_; }

private:
    bool hasChoice() const;

    std::weak_ptr<KLSelectFriendSegmentControllerDelegate> delegate_;
    std::optional<ValueDictionary> selectFriendInfoDic_;
    std::shared_ptr<KLSelectedFriendView> selectedView_;
};
