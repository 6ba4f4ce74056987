#pragma once
// The row of a message that is a notice inside the conversation (a tip, style 2, or a link
// message, style 9): its text on a translucent grey box, with an optional time tag above. A
// link message shows its body's "content", never the JSON; a response name is appended and
// becomes a link. The cell never sends.
//
// Layout (the cell's own): the time tag 30 high at y 5; the box from y 40 (10 without a tag),
// 220 wide and centred, the text 200 wide inside it at (10, 10) in the 13-point system font;
// the link button over the box. The row is (40 or 10) + text height + 35, at least 90 with a
// tag and 70 without.
//
// Taps: the link button hands a link message to the delegate (messageCellResponse), which
// opens its "url"; other styles do nothing. A link the label finds never opens by itself: a
// phone number goes to the call sheet in its dialable form, anything else to the delegate as
// text (messageCellTouchLinkResponse), which opens it through KLLinkOpener.

#include <memory>
#include <optional>
#include <string>

#include "chat/store/MessageInfoEntity.h"
#include "platform/foundation/base/NSIndexPath.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ui/text/QVAttributedLabel.h"

class KLChatSession;
class MessageCellProtocol;
class UIButton;
class UIImageView;
class UILabel;

inline constexpr const char* kWeakTextCellReuseIdentifier = "weakCell";

class XWeakTextMessageCell : public UITableViewCell, public QVAttributedLabelDelegate {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    const MessageInfoEntityRef& msgInfo() const { return msgInfo_; }
    void setMsgInfo(MessageInfoEntityRef message) { msgInfo_ = std::move(message); }
    const NSIndexPath& indexPath() const { return indexPath_; }
    void setIndexPath(NSIndexPath path) { indexPath_ = path; }
    std::shared_ptr<MessageCellProtocol> weakTextMessageCellDelegate() const { return delegate_.lock(); }
    void setWeakTextMessageCellDelegate(const std::shared_ptr<MessageCellProtocol>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<KLChatSession>& chatSession() const { return chatSession_; }
    void setChatSession(std::shared_ptr<KLChatSession> session) { chatSession_ = std::move(session); }

    const std::shared_ptr<UILabel>& timestampLabel() const { return timestampLabel_; }
    CGFloat timesTampLabelConsHeight() const { return timestampHeight_; }
    const std::shared_ptr<QVAttributedLabel>& contentLabel() const { return contentLabel_; }
    const UIViewRef& cellContentView() const { return cellContentView_; }
    const std::shared_ptr<UIImageView>& cellContentBGView() const { return cellContentBGView_; }
    const std::shared_ptr<UIButton>& linkBtn() const { return linkBtn_; }

    void setCellDataWithTimestamp(const std::optional<std::string>& timestamp);
    static CGFloat neededHeightForCellTimestamp(const MessageInfoEntity& message, bool hasTimestamp);
    void checkMsgLink(const std::shared_ptr<NSObject>& sender);
    std::optional<bool> attributedLabelShouldFollowLink(const std::shared_ptr<QVAttributedLabel>& label,
                                                        const NSTextCheckingResult& link) override;
    void layoutSubviews() override;

    // The shown text of a message: a link message's body "content", else the content; one
    // trailing line break removed.
    static std::string shownText(const MessageInfoEntity& message);

private:
    MessageInfoEntityRef msgInfo_;
    NSIndexPath indexPath_;
    std::weak_ptr<MessageCellProtocol> delegate_;
    std::shared_ptr<KLChatSession> chatSession_;
    std::shared_ptr<UILabel> timestampLabel_;
    CGFloat timestampHeight_ = 0;
    CGFloat textHeight_ = 0;
    std::shared_ptr<QVAttributedLabel> contentLabel_;
    UIViewRef cellContentView_;
    std::shared_ptr<UIImageView> cellContentBGView_;
    std::shared_ptr<UIButton> linkBtn_;
};
using XWeakTextMessageCellRef = std::shared_ptr<XWeakTextMessageCell>;
