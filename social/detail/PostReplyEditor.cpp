/*
 * Turns taps, typing, the send button and long presses on the post detail into edits of the
 * screen's reply list and requests to the server. Tapping a row stores a copy of its record as the
 * target, and sending looks that record up again to name the user being answered. A long press
 * stores the record asked about, which the delete step then takes. Both are found by record and
 * not by row, because a sent reply goes in at the front and moves the others down.
 */
#include "social/detail/PostReplyEditor.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/api/NSString+Encoding.h"
#include "core/session/KLAuth.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/events/UIGestureRecognizer.h"
#include "platform/uikit/extras/GrowingTextView.h"
#include "platform/uikit/table/UITableView.h"
#include "social/detail/KLPostDetailController.h"
#include "social/detail/KLSendMessageView.h"
#include "social/detail/PostDetailCounts.h"
#include "social/detail/PostDetailFailure.h"
#include "social/feed/PostEntity.h"
#include "ui/KLAlertView.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

constexpr const char* kReplyPostPath = "/Post/replyPost";
constexpr const char* kDeleteReplyPath = "/Post/deleteReply";

// Reads a field as text, so an id sent as the number 42 and one sent as "42" compare equal. A
// missing key, a null, a fraction or a record that is no object gives an empty string.
std::string replyField(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    auto it = record.find(key);
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return {};
}

// The id decides when the first record has one, so two copies of a reply match even if their other
// fields differ. Without an id the whole records must be equal.
bool sameReply(const Json& a, const Json& b) {
    const std::string idA = replyField(a, "reply_id");
    if (!idA.empty()) return idA == replyField(b, "reply_id");
    return a == b;
}

bool isMyReply(const Json& reply) {
    const auto me = KLAuth::userCid();
    return me && replyField(reply, "user_cid") == *me;
}

std::shared_ptr<GrowingTextView> replyFieldView(const KLPostDetailController& screen) {
    return screen.messageView() ? screen.messageView()->textField.lock() : nullptr;
}

}  // namespace

// Searches from the front and gives the first match; the index holds only until the list next
// changes. A null record gives -1, which selectedIndex reports as answering the post.
NSInteger PostReplyEditor::indexOf(const std::shared_ptr<const Json>& record) const {
    if (!record) return -1;
    for (std::size_t i = 0; i < replies_.size(); ++i) {
        if (sameReply(replies_[i], *record)) return static_cast<NSInteger>(i);
    }
    return -1;
}

void PostReplyEditor::tapReply(const Screen& screen, std::size_t row) {
    auto field = replyFieldView(*screen);
    if (!field) return;
    if (field->isInputFirstResponder()) {
        field->resignFirstResponder();
        return;
    }
    if (row >= replies_.size()) return;
    const Json& reply = replies_[row];
    // My own reply is never answered: the next send goes to the post.
    if (isMyReply(reply)) return;
    // A copy is kept because a reference into the list would dangle once an insert or erase moves
    // its elements.
    target_ = std::make_shared<const Json>(reply);
    std::string name;
    if (reply.contains("reply_user_info") && reply["reply_user_info"].is_object()) name = replyField(reply["reply_user_info"], "name");
    field->setPlaceholder("回复 " + name);
    field->becomeFirstResponder();
}

void PostReplyEditor::textDidChange(const Screen& screen, const std::shared_ptr<GrowingTextView>& view) {
    const auto& bar = screen->messageView();
    if (!view || !bar) return;
    // Marked text is input still being composed, such as pinyin not yet turned into characters.
    // Its length is neither checked nor accepted, since replacing the text now would disturb the
    // composition; the button below is still updated.
    if (!view->hasMarkedText()) {
        const std::string text = view->text();
        const std::size_t length = NSString_Encoding::encodingLength(text);
        constexpr std::size_t limit = KLPostDetailController::kReplyLimit;
        if (length <= limit) {
            acceptedText_ = text;
        } else if (length == limit + 1) {
            // One byte over: the last character typed goes.
            acceptedText_ = text;
            acceptedText_.pop_back();
            while (!acceptedText_.empty() && (static_cast<unsigned char>(acceptedText_.back()) & 0xC0) == 0x80) acceptedText_.pop_back();
            if (!acceptedText_.empty() && (static_cast<unsigned char>(acceptedText_.back()) & 0xC0) == 0xC0) acceptedText_.pop_back();
            view->setText(acceptedText_);
        } else {
            // Two or more bytes over, as after a paste: the field goes back to the last accepted
            // text. With 495 bytes accepted, pasting 20 makes 515 and all 20 are undone.
            view->setText(acceptedText_);
        }
    }
    bar->readyToSendMessage();
    if (auto send = bar->sendBtn()) {
        send->setTitleColor(view->hasText() ? KLPalette::rgb(255, 139, 15) : KLPalette::rgb(132, 132, 132), UIControlStateNormal);
    }
}

void PostReplyEditor::send(const Screen& screen) {
    const auto& bar = screen->messageView();
    if (!bar || sending_) return;
    // Without a post there is nothing to answer: the text stays.
    const auto& post = screen->postEntity();
    if (!post || post->post_cid.empty()) return;
    auto button = bar->sendBtn();
    if (button) button->setEnabled(false);
    // Set before the request goes out and cleared by whichever callback answers; until then a
    // second send returns at the top.
    sending_ = true;
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")},
                           {"reply_post_id", post->post_cid},
                           {"content", bar->textInput()}};
    // The target is looked up at this moment, so if its record has left the list, re_user_cid is
    // left out and the text goes to the post.
    const NSInteger target = selectedIndex();
    if (target >= 0) params.set("re_user_cid", replyField(replies_[static_cast<std::size_t>(target)], "user_cid"));
    // Weak references keep a slow request from holding a closed screen alive; the callbacks return
    // early once the screen or the editor is gone.
    std::weak_ptr<KLPostDetailController> weakScreen = screen;
    auto weak = weakSelf<PostReplyEditor>();
    KLPhpClient::request(
        kReplyPostPath, params,
        [weakScreen, weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto screen = weakScreen.lock();
            auto me = weak.lock();
            if (!screen || !me) return;
            me->sending_ = false;
            const auto& bar = screen->messageView();
            if (auto button = bar->sendBtn()) button->setEnabled(true);
            if (!reply || !reply->is_object() || !reply->contains("info") || !(*reply)["info"].is_object()) return;
            me->replies_.insert(me->replies_.begin(), (*reply)["info"]);
            screen->reloadData();
            if (auto field = replyFieldView(*screen)) {
                field->resignFirstResponder();
                field->setText("");
                field->setPlaceholder("");
            }
            bar->hideKeyBoard();
            PostDetailCounts::replyAdded(*screen);
            me->target_.reset();
        },
        [weakScreen, weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto screen = weakScreen.lock();
            auto me = weak.lock();
            if (!screen || !me) return;
            // After a failure the text and the target stay, so the same reply can be sent again.
            me->sending_ = false;
            if (auto button = screen->messageView()->sendBtn()) button->setEnabled(true);
            PostDetailFailure::show(error, reply);
        });
}

void PostReplyEditor::askDelete(const Screen& screen, const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    // A long press reports several states while the finger is down; acting on the first alone asks
    // the question once.
    if (!recognizer || recognizer->state() != UIGestureRecognizerStateBegan) return;
    auto table = screen->tableView();
    const auto indexPath = table->indexPathForRowAtPoint(recognizer->locationInView(table));
    if (!indexPath || indexPath->section() != screen->replySection()) return;
    const auto row = static_cast<std::size_t>(indexPath->row());
    if (row >= replies_.size()) return;
    if (auto cell = table->cellForRowAtIndexPath(*indexPath)) cell->becomeFirstResponder();
    const Json& reply = replies_[row];
    std::string question;
    // Ownership of the reply is tested first, so on my own post my own reply still gets this
    // question. Someone else's reply on another user's post ends without an alert.
    if (isMyReply(reply)) {
        question = "确定删除留言吗？";
    } else if (screen->isMyPost()) {
        question = "确认删除此条结伴留言？";
    } else {
        return;
    }
    toDelete_ = std::make_shared<const Json>(reply);
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setContent(question);
    alert->setCancelText("取消");
    alert->setConfirmText("删除");
    // The row is only sure to be right at the time of asking. If a reply is inserted while the
    // alert is up, row 2 becomes row 3, so deleteReply goes by toDelete_ first.
    alert->setTag(static_cast<long>(row));
    alert->setAlertDelegate(screen);
    alert->show();
    target_.reset();
}

void PostReplyEditor::deleteReply(const Screen& screen, NSInteger index) {
    // The reply asked about, wherever it stands by now; the row only when none was asked about.
    std::shared_ptr<const Json> record = toDelete_;
    toDelete_.reset();
    if (!record) {
        if (index < 0 || static_cast<std::size_t>(index) >= replies_.size()) return;
        record = std::make_shared<const Json>(replies_[static_cast<std::size_t>(index)]);
    }
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"reply_id", replyField(*record, "reply_id")}};
    std::weak_ptr<KLPostDetailController> weakScreen = screen;
    auto weak = weakSelf<PostReplyEditor>();
    KLPhpClient::request(
        kDeleteReplyPath, params,
        [weakScreen, weak, record](const NSErrorPtr&, const std::optional<Json>&) {
            auto screen = weakScreen.lock();
            auto me = weak.lock();
            if (!screen || !me) return;
            // Looked up only once the server has answered, as the list may have changed meanwhile.
            // At -1 the erase is skipped, because a position before begin() is not valid.
            const NSInteger at = me->indexOf(record);
            if (at >= 0) me->replies_.erase(me->replies_.begin() + at);
            screen->reloadData();
            KLNotifyView::showMessage("留言已删除");
            me->target_.reset();
            PostDetailCounts::replyRemoved(*screen);
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) { PostDetailFailure::show(error, reply); });
}
