#pragma once
// The chat row of a text message: the sender's round avatar, the bubble with the text, an
// optional time tag above, the send state of an own message, tappable numbers and links, and
// the copy menu on a long press (0.4 s). The layout is built once per direction (0 received,
// left; 1 own, right) and time-tag presence; reuse a cell only for rows of the same two.
//
// A queued message is sent by the cell that first shows it (ChatCellSending: once per
// queueing, whichever cell shows it again). A reply that comes after the cell was reused for
// another message changes that message and the store, never what the cell now shows.
//
// Taps on the text act on the number or link whose range holds the touched character, and
// on nothing elsewhere; a failed message's text asks to resend first. A number goes to the
// call sheet (never dialled at once) in its dialable form (ChatUtils::dialableNumber); a link
// goes to the delegate as text, which opens it through KLLinkOpener. A received message never
// shows the failed icon. The avatar of the system sender ("999-999-9999") is not tappable.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/store/MessageInfoEntity.h"
#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/uikit/controls/UIMenuController.h"
#include "platform/uikit/extras/TouchableCharacterLabel.h"
#include "platform/uikit/table/UITableViewCell.h"

class ChatContentView;
class KLChatSession;
class MessageCellProtocol;
class UIActivityIndicatorView;
class UIButton;
class UIGestureRecognizer;
class UIImageView;
class UILabel;

inline constexpr const char* kSystemSenderId = "999-999-9999";

class ChatMessageTextCell : public UITableViewCell,
                            public TouchableCharacterLabelDelegate,
                            public UIResponderStandardEditActions {
public:
    void initWithMessageTypeHasTimestampReuseIdentifier(std::int64_t type, bool hasTimestamp,
                                                       const std::string& reuseIdentifier);

    const MessageInfoEntityRef& msgInfo() const { return msgInfo_; }
    void setMsgInfo(MessageInfoEntityRef message) { msgInfo_ = std::move(message); }
    std::shared_ptr<MessageCellProtocol> chatMessageDelegate() const { return delegate_.lock(); }
    void setChatMessageDelegate(const std::shared_ptr<MessageCellProtocol>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<KLChatSession>& chatSession() const { return chatSession_; }
    void setChatSession(std::shared_ptr<KLChatSession> session) { chatSession_ = std::move(session); }
    std::int64_t type() const { return type_; }
    const std::string& otherName() const { return otherName_; }
    void setOtherName(std::string name) { otherName_ = std::move(name); }
    const std::string& otherAvatar() const { return otherAvatar_; }
    void setOtherAvatar(std::string avatar) { otherAvatar_ = std::move(avatar); }

    const std::shared_ptr<UIImageView>& avatarImageView() const { return avatarImageView_; }
    const std::shared_ptr<UIButton>& viewButton() const { return viewButton_; }
    const std::shared_ptr<UILabel>& timestampLabel() const { return timestampLabel_; }
    const std::shared_ptr<ChatContentView>& chatContentView() const { return chatContentView_; }
    const std::shared_ptr<TouchableCharacterLabel>& chatContentLabel() const { return chatContentLabel_; }
    const std::shared_ptr<UIActivityIndicatorView>& sendingView() const { return sendingView_; }
    const std::shared_ptr<UIImageView>& faileImageView() const { return faileImageView_; }
    const std::vector<NSTextCheckingResult>& matches() const { return matches_; }
    const std::vector<NSTextCheckingResult>& matchesLink() const { return matchesLink_; }

    // One call per display, after msgInfo, the tag, the delegate and the session are set.
    void setAvatarImageWithGenderMessageTimestamp(const std::string& avatarUrl, std::int64_t gender,
                                                  const std::string& message, const std::optional<std::string>& timestamp);
    void setMessage(const std::string& text);
    void setTimestamp(const std::optional<std::string>& text);
    // 30 with a time tag, plus the bubble's height + 19, or 44 for a bubble lower than 40.
    static CGFloat neededHeightForTextTimestamp(const std::string& text, bool hasTimestamp);
    // The same without laying the text out (ChatContentView::estimatedCellHeightForText).
    static CGFloat estimatedHeightForTextTimestamp(const std::string& text, bool hasTimestamp);
    void sendTextMessage(const std::string& text);

    // Edit menu.
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const override;
    void copy(const std::shared_ptr<NSObject>& sender) override;
    void addCustomQuickChat(const std::shared_ptr<NSObject>& sender);
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;

    // The label's touches.
    void touchableLabelTouchBeganOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;
    void touchableLabelTouchMovedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;
    void touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;
    void touchableLabelTouchCancelled(const std::shared_ptr<TouchableCharacterLabel>& label) override;

private:
    void highlightLinksWithIndex(NSUInteger index);
    void showSendState();
    void longPress(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void tapFailed();
    void tapAvatar();

    std::int64_t type_ = 0;
    bool hasTimestamp_ = false;
    MessageInfoEntityRef msgInfo_;
    std::weak_ptr<MessageCellProtocol> delegate_;
    std::shared_ptr<KLChatSession> chatSession_;
    std::string otherName_;
    std::string otherAvatar_;
    std::shared_ptr<UIImageView> avatarImageView_;
    std::shared_ptr<UIButton> viewButton_;
    std::shared_ptr<UILabel> timestampLabel_;
    std::shared_ptr<ChatContentView> chatContentView_;
    std::shared_ptr<TouchableCharacterLabel> chatContentLabel_;
    std::shared_ptr<UIActivityIndicatorView> sendingView_;
    std::shared_ptr<UIImageView> faileImageView_;
    std::vector<NSTextCheckingResult> matches_;
    std::vector<NSTextCheckingResult> matchesLink_;
};
using ChatMessageTextCellRef = std::shared_ptr<ChatMessageTextCell>;
