#pragma once
// Writing and deleting replies on the post detail. It owns the reply target (the record of the
// reply answered; none answers the post), the reply asked about for deletion, the accepted
// text and whether a reply is on its way, and it edits the screen's reply list it is given.
// - A tap on another user's reply row makes it the target ("回复 " and the replier's name as
//   placeholder); a tap while the field has the keyboard only takes it away; my own replies
//   never become targets.
// - The text is held to 500 GB18030 bytes (501 loses its last character, more is undone;
//   marked text waits); the send button turns orange with text, grey without.
// - "/Post/replyPost" sends the text as typed, with "re_user_cid" when answering a reply, one
//   at a time; the new reply goes first in the list, the field empties, the target goes.
//   Without a post nothing is sent and the text stays.
// - A long press on my reply, or on any reply of my post, asks to delete it; the record asked
//   about is deleted wherever it stands by then ("留言已删除").
//
// Of the screen it asks: the held post, whether it is mine, its bar and table, the section of
// the replies, to reload, and to answer the delete question (KLAlertDelegate).

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/foundation/values/Json.h"

class GrowingTextView;
class KLPostDetailController;
class UIGestureRecognizer;

class PostReplyEditor : public NSObject {
public:
    using Screen = std::shared_ptr<KLPostDetailController>;

    explicit PostReplyEditor(std::vector<Json>& replies) : replies_(replies) {}

    // The target's index in the replies, -1 for the post.
    NSInteger selectedIndex() const { return indexOf(target_); }
    void clearTarget() { target_.reset(); }
    const std::string& acceptedText() const { return acceptedText_; }

    // A tap on the reply row.
    void tapReply(const Screen& screen, std::size_t row);
    void textDidChange(const Screen& screen, const std::shared_ptr<GrowingTextView>& view);
    void send(const Screen& screen);
    void askDelete(const Screen& screen, const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void deleteReply(const Screen& screen, NSInteger index);

private:
    // The index of a held reply record in the replies, or -1.
    NSInteger indexOf(const std::shared_ptr<const Json>& record) const;

    std::vector<Json>& replies_;
    std::shared_ptr<const Json> target_;
    std::shared_ptr<const Json> toDelete_;
    std::string acceptedText_;
    bool sending_ = false;
};
