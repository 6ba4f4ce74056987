#pragma once
// The chat's card rows: RichMsgBaseCell hosts a RichMsgBaseView pinned to its content view;
// RichMsgTripCell ("richTripCell") and RichMsgPOICell ("richPOICell") put their content view
// into it. Rows are 167 points high with a time tag and 151 without. The received trip card's
// content is inset 2 points on the left.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "chat/cells/RichMsgBaseView.h"
#include "platform/uikit/table/UITableViewCell.h"

inline constexpr const char* kRichTripCellReuseIdentifier = "richTripCell";
inline constexpr const char* kRichPOICellReuseIdentifier = "richPOICell";

class RichMsgBaseCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    const RichMsgBaseViewRef& baseView() const { return baseView_; }
    const std::shared_ptr<KLChatSession>& chatSession() const { return baseView_->chatSession(); }
    void setChatSession(std::shared_ptr<KLChatSession> session) { baseView_->setChatSession(std::move(session)); }
    const MessageInfoEntityRef& msgInfo() const { return msgInfo_; }
    const std::string& otherName() const { return baseView_->otherName(); }
    void setOtherName(std::string name) { baseView_->setOtherName(std::move(name)); }
    const std::string& otherAvatar() const { return baseView_->otherAvatar(); }
    void setOtherAvatar(std::string avatar) { baseView_->setOtherAvatar(std::move(avatar)); }
    std::shared_ptr<MessageCellProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MessageCellProtocol>& delegate) { delegate_ = delegate; }
    std::int64_t messageType() const { return messageType_; }

    // The chat screen's call per display, after the delegate, the session and the tag.
    virtual void setCellDataTimestampTransferDirection(const MessageInfoEntityRef& message,
                                                       const std::optional<std::string>& timestamp, std::int64_t direction);
    static CGFloat neededHeightForCellWithShowTime(bool showTime) { (void)showTime; return 0; }
    void layoutSubviews() override;

protected:
    // The left inset of the content view inside the content area.
    virtual CGFloat contentLeadingInset() const { return 0; }

    RichMsgBaseViewRef baseView_;
    MessageInfoEntityRef msgInfo_;
    std::weak_ptr<MessageCellProtocol> delegate_;
    std::int64_t messageType_ = 0;
};

class RichMsgTripCell : public RichMsgBaseCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void setCellDataTimestampTransferDirection(const MessageInfoEntityRef& message, const std::optional<std::string>& timestamp,
                                               std::int64_t direction) override;
    static CGFloat neededHeightForCellWithShowTime(bool showTime);

protected:
    CGFloat contentLeadingInset() const override { return messageType_ == 0 ? 2 : 0; }
};

class RichMsgPOICell : public RichMsgBaseCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    static CGFloat neededHeightForCellWithShowTime(bool showTime);
};
