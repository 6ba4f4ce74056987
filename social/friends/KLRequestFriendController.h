#pragma once
// The friend request form (storyboard "Friend", scene "KLRequestFriendController"; route
// "requestFriend", a link of chat messages): one request with a short text (1 to 200
// characters, "我们很顺路，加个好友一起拼车吧！" unless the caller gives one) to one person, posted
// as "/User/requestFriend". It is opened through KLFriendManger::addFriendOperation, which
// presents it and is its delegate; when it has been dismissed it tells the delegate its result:
// 0 cancelled or nothing sent, 1 the two are friends already (the server's 212; the friend
// list is synced), 2 the request went out ("好友申请已发送"; the person is stored as asked). Any
// other failure shows the server's message and keeps the form open with its text.
//
// The text is kept ("FriendRequest_<cid>_Input_Draft" in the user's file cache) while the app
// leaves the foreground and while the request is on its way, since the app may be ended then;
// the next form for the same person opens with it. An answered request (sent, or friends
// already) and "取消" drop it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/text/UITextView.h"
#include "shell/links/KLLinks.h"
#include "ui/screens/KLBaseController.h"

class KLBarButtonItem;
class KLTypedTextKeeper;
class KLTextInputView;
class SimpleUserEntity;

class KLRequestFriendController : public KLBaseController, public UITextViewDelegate {
public:
    static constexpr std::int64_t kMaxRequestLength = 200;
    static std::string draftKey(const std::string& cid);

    const std::shared_ptr<SimpleUserEntity>& userInfo() const { return userInfo_; }
    void setUserInfo(std::shared_ptr<SimpleUserEntity> user) { userInfo_ = std::move(user); }
    const std::string& last_ride_time() const { return lastRideTime_; }
    void setLast_ride_time(std::string time) { lastRideTime_ = std::move(time); }
    const std::optional<std::string>& descriptionStr() const { return descriptionStr_; }
    void setDescriptionStr(std::optional<std::string> text) { descriptionStr_ = std::move(text); }
    std::shared_ptr<KLRequestFriendControllerDelegate> requestFriendDelegate() const { return delegate_.lock(); }
    void setRequestFriendDelegate(const std::shared_ptr<KLRequestFriendControllerDelegate>& delegate) {
        delegate_ = delegate;
    }
    long resultType() const { return resultType_; }

    const std::shared_ptr<KLTextInputView>& textInput() const { return textInput_; }
    const std::shared_ptr<KLBarButtonItem>& sendButton() const { return sendButton_; }

    void viewDidLoad() override;
    void clickSendBtn();
    void clickCancelBtn();
    // A touch outside the input ends editing.
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

    void textViewDidChange(const UITextViewRef& textView) override;
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView, NSRange range,
                                                                       const std::string& text) override;

private:
    void updateSendButton();
    void close();

    std::shared_ptr<SimpleUserEntity> userInfo_;
    std::string lastRideTime_;
    std::optional<std::string> descriptionStr_;
    std::weak_ptr<KLRequestFriendControllerDelegate> delegate_;
    long resultType_ = 0;
    std::shared_ptr<KLTextInputView> textInput_;
    std::shared_ptr<KLBarButtonItem> sendButton_;
    std::shared_ptr<KLTypedTextKeeper> draftKeeper_;
};
