/*
 * Chooses, fills and sizes the private chat's rows by message style. cellForMessage takes a
 * reusable cell and hands it the session, the screen as delegate and the message's data, while
 * measure and estimate work out heights from the message alone, without making a cell. The
 * switches in cellForMessage and measure have to agree: a style added to only one of them would
 * get a visible row without content, or content in a row of height 0. The time tag must agree too,
 * since it changes both the cell and its height.
 */
#include "chat/screen/ChatMessageCells.h"

#include "chat/cells/ChatMessageTextCell.h"
#include "chat/cells/RichMsgBaseCell.h"
#include "chat/cells/XWeakTextMessageCell.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/KLChatFriendSession.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/table/UITableView.h"

namespace ChatMessageCells {

namespace {
constexpr const char* kHiddenCellReuseIdentifier = "ChatHiddenMessageCell";
}  // namespace

std::shared_ptr<UITableViewCell> cellForMessage(const std::shared_ptr<SPrivateChatViewController>& screen,
                                                const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath,
                                                const MessageInfoEntityRef& message, const std::optional<std::string>& tag) {
    auto user = GlobalObj::userInfoEntity();
    // With no user signed in, no message counts as the user's own and each row is built as the
    // partner's.
    const bool own = user && message->senderId == user->cid;
    // Written into the shared message itself, so other holders of it see the avatar too. The text
    // cell below reads it from there.
    message->senderLogo = own ? (user ? user->logoUrl : std::string()) : screen->otherAvatar();
    const auto& session = screen->chatSession();

    switch (message->messageStyle) {
        case KLChatMessageStyleTip:
        case KLChatMessageStyleLink: {
            // A missing cell or one of another class makes the cast null; a plain empty cell is
            // returned then, so the table still gets a cell.
            auto cell = std::dynamic_pointer_cast<XWeakTextMessageCell>(
                table->dequeueReusableCellWithIdentifier(kWeakTextCellReuseIdentifier, indexPath));
            if (!cell) return alloc<UITableViewCell>();
            cell->setChatSession(session);
            cell->setMsgInfo(message);
            cell->setIndexPath(indexPath);
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
            cell->setWeakTextMessageCellDelegate(screen);
            // Comes last: it receives only the tag, so the message has to be set on the cell
            // before it.
            cell->setCellDataWithTimestamp(tag);
            return cell;
        }
        case KLChatMessageStylePlace:
        case KLChatMessageStyleTripCard: {
            // Places and trips differ only in the reuse identifier here; from then on both are
            // handled through their common base class.
            auto cell = std::dynamic_pointer_cast<RichMsgBaseCell>(table->dequeueReusableCellWithIdentifier(
                message->messageStyle == KLChatMessageStylePlace ? kRichPOICellReuseIdentifier : kRichTripCellReuseIdentifier,
                indexPath));
            if (!cell) return alloc<UITableViewCell>();
            if (own) {
                cell->setOtherAvatar(screen->otherAvatar());
                cell->setOtherName(screen->otherName());
            }
            cell->setDelegate(screen);
            cell->setChatSession(session);
            cell->setTag(indexPath.row());
            // The direction is 1 for the user's own message and 0 for the partner's.
            cell->setCellDataTimestampTransferDirection(message, tag, own ? 1 : 0);
            return cell;
        }
        case KLChatMessageStyleText: {
            // The side and the tag are fixed when a text cell is created, so a cell may be reused
            // only for a message that matches in both. An own message with a tag and sender role 0
            // gives "ChatMessageTextCell_1_1_0".
            const std::string identifier = NSString::stringWithFormat("ChatMessageTextCell_%@_%d_%d", own ? "1" : "0",
                                                                      tag ? 1 : 0, message->senderRole > 0 ? 1 : 0);
            auto cell = std::dynamic_pointer_cast<ChatMessageTextCell>(table->dequeueReusableCellWithIdentifier(identifier));
            // This dequeue, without an index path, returns null while no cell of the kind is free,
            // so the cell is created here under the same identifier.
            if (!cell) {
                cell = alloc<ChatMessageTextCell>();
                cell->initWithMessageTypeHasTimestampReuseIdentifier(own ? 1 : 0, tag.has_value(), identifier);
            }
            cell->setChatSession(session);
            cell->setTag(indexPath.row());
            cell->setChatMessageDelegate(screen);
            cell->setMsgInfo(message);
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
            // The partner's gender comes from the session, or is 0 without one. For an own message
            // it is replaced by the user's, stored as text and read as a number, where text that
            // is not a number gives 0.
            std::int64_t gender = session ? session->receiverGender() : 0;
            if (own) {
                cell->setOtherAvatar(screen->otherAvatar());
                cell->setOtherName(screen->otherName());
                gender = user ? NSString::integerValue(user->gender) : 0;
            }
            cell->setAvatarImageWithGenderMessageTimestamp(message->senderLogo, gender, message->content, tag);
            return cell;
        }
        default: {
            // A row of height 0 still lays out what its cell holds over the rows below: this
            // cell holds nothing and is neither drawn nor touched.
            auto cell = table->dequeueReusableCellWithIdentifier(kHiddenCellReuseIdentifier);
            if (!cell) {
                cell = alloc<UITableViewCell>();
                cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kHiddenCellReuseIdentifier);
            }
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
            cell->setHidden(true);
            cell->setUserInteractionEnabled(false);
            return cell;
        }
    }
}

// The flag has to say whether cellForMessage will get a tag for the same message, or the row will
// not fit its cell. Cards depend on the flag alone, while tips and texts also depend on the
// message.
CGFloat measure(const MessageInfoEntity& message, bool tagged) {
    switch (message.messageStyle) {
        case KLChatMessageStyleTip:
        case KLChatMessageStyleLink: return XWeakTextMessageCell::neededHeightForCellTimestamp(message, tagged);
        case KLChatMessageStylePlace: return RichMsgPOICell::neededHeightForCellWithShowTime(tagged);
        case KLChatMessageStyleTripCard: return RichMsgTripCell::neededHeightForCellWithShowTime(tagged);
        case KLChatMessageStyleText: return ChatMessageTextCell::neededHeightForTextTimestamp(message.content, tagged);
        default: return 0;
    }
}

std::optional<CGFloat> estimate(const MessageInfoEntity& message, bool tagged) {
    // Hidden styles get nullopt as well, and measure then answers 0 for them at no cost.
    if (message.messageStyle != KLChatMessageStyleText) return std::nullopt;
    return ChatMessageTextCell::estimatedHeightForTextTimestamp(message.content, tagged);
}

}  // namespace ChatMessageCells
