#pragma once
// The frame of every chat card (trip, place): the time tag, the sender's avatar, the bubble
// around the content area, the send state and the sending of a queued card (ChatCellSending,
// the text cell's rules). The content view (RichMsgContentProtocol) sits in richContentView.
//
// Measures (W the screen's width): the time tag 36 high with a tag, 0 without; the avatar 40
// × 40, 10 points from its screen edge, 5 below the tag; the card 240 wide, its content area
// the content view's contentHeight high, 5 points beside the avatar on its inner side (the
// centre-X constant W/2 − 120 − 40 − 15, negated for an own card). The sending indicator and
// the failed icon sit outside the card, away from the avatar; a received card shows neither.
//
// Taps: the card hands the message to the delegate (messageCellResponse), or, when failed,
// asks to resend (messageCellTouchFaileResponse with the cell's row), as the failed icon
// does; the avatar gives the sender's id (messageCellDidTapAvatar).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "chat/store/MessageInfoEntity.h"
#include "platform/uikit/view/UIView.h"

class KLChatSession;
class MessageCellProtocol;
class UIActivityIndicatorView;
class UIButton;
class UIImageView;
class UILabel;

class RichMsgContentProtocol {
public:
    virtual ~RichMsgContentProtocol() = default;
    virtual void updateViewWithMsgChatSessionDirection(const MessageInfoEntityRef& message,
                                                       const std::shared_ptr<KLChatSession>& session,
                                                       std::int64_t direction) = 0;
};

class RichMsgBaseView : public UIView {
public:
    static constexpr CGFloat kCardWidth = 240;
    static constexpr CGFloat kAvatarSide = 40;

    void initWithFrame(const CGRect& frame) override;

    const std::shared_ptr<UILabel>& timestampLabel() const { return timestampLabel_; }
    const std::shared_ptr<UIImageView>& avatarImageView() const { return avatarImageView_; }
    const UIViewRef& richContentView() const { return richContentView_; }
    const std::shared_ptr<UIImageView>& bg_chatImageView() const { return bgChatImageView_; }
    const std::shared_ptr<UIImageView>& faileImageView() const { return faileImageView_; }
    const std::shared_ptr<UIActivityIndicatorView>& sendingView() const { return sendingView_; }
    CGFloat timestampLabelHeightContraint() const { return timestampHeight_; }
    CGFloat avatarImageViewConsLeading() const { return avatarLeading_; }
    CGFloat richContentViewCenterXLayoutContraint() const { return centerXConstant_; }
    CGFloat richContentViewHeightConstraint() const { return contentHeight_; }

    const UIViewRef& richMsgView() const { return richMsgView_; }
    // The content view, put into richContentView; its height is the content area's.
    void setRichMsgView(const UIViewRef& view, CGFloat contentHeight);
    const std::shared_ptr<KLChatSession>& chatSession() const { return chatSession_; }
    void setChatSession(std::shared_ptr<KLChatSession> session) { chatSession_ = std::move(session); }
    const MessageInfoEntityRef& msgInfo() const { return msgInfo_; }
    const std::string& otherName() const { return otherName_; }
    void setOtherName(std::string name) { otherName_ = std::move(name); }
    const std::string& otherAvatar() const { return otherAvatar_; }
    void setOtherAvatar(std::string avatar) { otherAvatar_ = std::move(avatar); }
    std::shared_ptr<MessageCellProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MessageCellProtocol>& delegate) { delegate_ = delegate; }
    // The content view's left inset inside the content area.
    void setContentLeadingInset(CGFloat inset) { contentInset_ = inset; setNeedsLayout(); }
    // The row of the card's cell (its tag), for the delegate's calls.
    void setRow(NSInteger row) { row_ = row; }

    void setCellDataTimestampTransferDirection(const MessageInfoEntityRef& message, const std::optional<std::string>& timestamp,
                                               std::int64_t direction);
    // Sends the message when it is queued.
    void sendRichMsg();
    void sendTextMessage(const std::string& text);
    void richMsgViewDidClick(const std::shared_ptr<NSObject>& sender);
    void viewInfoAction(const std::shared_ptr<NSObject>& sender);

    void layoutSubviews() override;

private:
    void showSendState();
    void tapFailed();

    std::shared_ptr<UILabel> timestampLabel_;
    std::shared_ptr<UIImageView> avatarImageView_;
    std::shared_ptr<UIButton> avatarButton_;
    UIViewRef richContentView_;
    std::shared_ptr<UIButton> cardButton_;
    std::shared_ptr<UIImageView> bgChatImageView_;
    std::shared_ptr<UIImageView> faileImageView_;
    std::shared_ptr<UIActivityIndicatorView> sendingView_;
    UIViewRef richMsgView_;
    CGFloat timestampHeight_ = 0;
    CGFloat avatarLeading_ = 10;
    CGFloat centerXConstant_ = 0;
    CGFloat contentHeight_ = 0;
    CGFloat contentInset_ = 0;
    std::int64_t direction_ = 0;
    NSInteger row_ = 0;
    std::shared_ptr<KLChatSession> chatSession_;
    MessageInfoEntityRef msgInfo_;
    std::string otherName_;
    std::string otherAvatar_;
    std::weak_ptr<MessageCellProtocol> delegate_;
};
using RichMsgBaseViewRef = std::shared_ptr<RichMsgBaseView>;
