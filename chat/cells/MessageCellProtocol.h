#pragma once
// How every chat cell (text, card, tip) reports to the chat screen. Every operation is
// optional: the default bodies do nothing, so a cell may call any of them on any delegate.
// Rows are the message's row in the chat screen's list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "chat/store/MessageInfoEntity.h"
#include "platform/foundation/base/NSRange.h"

class MessageCellProtocol {
public:
    virtual ~MessageCellProtocol() = default;

    // A card or a link message was tapped.
    virtual void messageCellResponse(const MessageInfoEntityRef& message) { (void)message; }
    // After every reply to a send, code 0 included.
    virtual void messageSendFaildedHandleInCodeMessage(std::int32_t code, const std::string& message) {
        (void)code, (void)message;
    }
    // The failed icon, or a failed message's text or card, was tapped.
    virtual void messageCellTouchFaileResponseIndex(const MessageInfoEntityRef& message, NSInteger index) {
        (void)message, (void)index;
    }
    virtual void messageCellTouchLinkResponse(const std::string& link) { (void)link; }
    virtual void messageCellDidTapAvatar(const std::string& senderId) { (void)senderId; }
    // The server answered a send with 1726: the conversation is over for this message.
    virtual void messageCellChatOverIndex(const MessageInfoEntityRef& message, NSInteger index) {
        (void)message, (void)index;
    }
    virtual void addCustomQuickChat(const std::string& text) { (void)text; }

    // The message's row in the list now (a reply may come after its cell showed another row);
    // nullopt: not in the list, or the delegate does not say (the cell's tag is used).
    virtual std::optional<NSInteger> rowOfMessage(const MessageInfoEntityRef& message) {
        (void)message;
        return std::nullopt;
    }
};
