#pragma once
// The message that goes with telling a friend of an order (storyboard "Friend", scene
// "friendsNotifyMessage"; title "通知拼友"): the person's photo and name and a text of 1 to 200
// characters, "我有个出行订单，要不要一起走！" to start with. "确认" is enabled only for such a
// text; it dismisses the whole picker and, once the dismissal is over, hands the delegate
// {"selectFriendInfo": the person, "message": the text}. A typed line end ends editing.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/text/UITextView.h"
#include "ui/screens/KLBaseController.h"

class KLBarButtonItem;
class KLRealmUserInfo;
class KLTextInputView;
class UIImageView;
class UILabel;

class KLFriendsNotifyMessageControllerDelegate {
public:
    virtual ~KLFriendsNotifyMessageControllerDelegate() = default;
    virtual void atFriend(const ValueDictionary& dic) = 0;
};

class KLFriendsNotifyMessageController : public KLBaseController, public UITextViewDelegate {
public:
    static constexpr const char* kStoryboardName = "Friend";
    static constexpr const char* kIdentifier = "friendsNotifyMessage";
    static constexpr const char* kDefaultMessage = "我有个出行订单，要不要一起走！";
    static constexpr std::int64_t kMaxMessageLength = 200;
    static constexpr const char* kPageName = "NotifyFriend";

    const std::shared_ptr<KLRealmUserInfo>& selectFriendInfo() const { return selectFriendInfo_; }
    void setSelectFriendInfo(const std::shared_ptr<KLRealmUserInfo>& person) { selectFriendInfo_ = person; }
    std::shared_ptr<KLFriendsNotifyMessageControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLFriendsNotifyMessageControllerDelegate>& delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void confirm();

    void textViewDidChange(const UITextViewRef& textView) override;
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView, NSRange range,
                                                                       const std::string& text) override;

    const std::shared_ptr<KLBarButtonItem>& confirmItem() const { return confirmItem_; }
    const std::shared_ptr<KLTextInputView>& textInput() const { return textInput_; }
    const std::shared_ptr<UIImageView>& photoView() const { return photoView_; }

private:
    void updateConfirm();

    std::shared_ptr<KLRealmUserInfo> selectFriendInfo_;
    std::weak_ptr<KLFriendsNotifyMessageControllerDelegate> delegate_;
    std::shared_ptr<KLBarButtonItem> confirmItem_;
    std::shared_ptr<KLTextInputView> textInput_;
    std::shared_ptr<UIImageView> photoView_;
    std::shared_ptr<UILabel> nameLabel_;
    bool focused_ = false;
};
