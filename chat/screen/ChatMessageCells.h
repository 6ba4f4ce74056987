#pragma once
// The private chat's rows: which cell shows a message of each style and how high its row is.
// Tip and link tips (2, 9) take the weak text cell, places (4) and trips (8) their cards, text
// (1) the text cell reused per side, tag and sender role; any other style (video, image, none,
// unknown) is not shown: an empty hidden cell that takes no touch, in a row of height 0. Before a cell is made the message takes its sender's avatar (the user's
// own, or the partner's).
//
// Of the screen it asks: the session, the partner's avatar and name, and to be the cells'
// delegate (MessageCellProtocol).

#include <memory>
#include <optional>
#include <string>

#include "chat/store/MessageInfoEntity.h"
#include "platform/graphics/CGGeometry.h"

class NSIndexPath;
class SPrivateChatViewController;
class UITableView;
class UITableViewCell;

namespace ChatMessageCells {

// The cell of the message at the index path, with its time tag (none: no tag).
std::shared_ptr<UITableViewCell> cellForMessage(const std::shared_ptr<SPrivateChatViewController>& screen,
                                                const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath,
                                                const MessageInfoEntityRef& message, const std::optional<std::string>& tag);
// The height of the message's row with or without its time tag.
CGFloat measure(const MessageInfoEntity& message, bool tagged);
// About that height without the text engine, for a row not on screen: a text's; nullopt for
// the other styles, whose rows are short and measured at once.
std::optional<CGFloat> estimate(const MessageInfoEntity& message, bool tagged);

}  // namespace ChatMessageCells
