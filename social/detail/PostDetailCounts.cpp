/*
 * Keeps the held post, the header's two buttons and the opener's reply count in step. The draw
 * methods go from post to button, while countLike goes the other way and takes the button's
 * selection as the truth. A like therefore changes nothing until the server has answered: the
 * request's success selects the button and hands it to the screen. Replies are counted in the post
 * first, then drawn, then reported.
 */
#include "social/detail/PostDetailCounts.h"

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controls/UIButton.h"
#include "social/detail/KLPostDetailController.h"
#include "social/feed/PostEntity.h"

namespace {

constexpr const char* kTouchPostsPath = "/Post/touchPosts";

}  // namespace

void PostDetailCounts::drawLikeButton(const KLPostDetailController& screen) {
    const auto& view = screen.postView();
    const auto& post = screen.postEntity();
    if (!view || !post) return;
    auto button = view->zanBtn;
    const std::int32_t count = post->likes_num;
    // Just the value 1 counts as liked. Titles and images are stored by button state, so each
    // branch fills the state it selects; a liked post with a count of 0 shows "0", not "赞".
    if (post->liked == 1) {
        button->setSelected(true);
        button->setImage(UIImage::imageNamed("icon_companion_praise_red"), UIControlStateSelected);
        button->setTitle(std::to_string(count), UIControlStateSelected);
    } else {
        button->setSelected(false);
        button->setImage(UIImage::imageNamed("icon_companion_praise"), UIControlStateNormal);
        button->setTitle(count < 1 ? std::string("赞") : std::to_string(count), UIControlStateNormal);
    }
}

void PostDetailCounts::drawReplyCount(const KLPostDetailController& screen) {
    const auto& view = screen.postView();
    const auto& post = screen.postEntity();
    if (!view || !post) return;
    const std::int32_t count = post->replies_num;
    view->commentBtn->setTitle(count < 1 ? std::string("留言") : std::to_string(count), UIControlStateNormal);
}

// The event is sent before the checks, so a tap that is then ignored is still recorded.
void PostDetailCounts::like(const Screen& screen, const std::shared_ptr<UIButton>& button) {
    UsageAnalytics::primary()->event("together_news_detail_like");
    const auto& post = screen->postEntity();
    if (!KLAuth::userCid() || !post || post->post_cid.empty() || requestingLike_ || !button) return;
    // Set before the request goes out, so a second tap is dropped until one of the two callbacks
    // clears it.
    requestingLike_ = true;
    // The wanted state is the opposite of the shown one, and is captured so that the answer
    // applies what was sent.
    const bool like = !button->isSelected();
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"post_id_list", post->post_cid},
                           {"action", like ? "like" : "undolike"}};
    std::weak_ptr<KLPostDetailController> weakScreen = screen;
    auto weak = weakSelf<PostDetailCounts>();
    std::weak_ptr<UIButton> weakButton = button;
    KLPhpClient::request(
        kTouchPostsPath, params,
        [weakScreen, weak, weakButton, like](const NSErrorPtr&, const std::optional<Json>&) {
            auto screen = weakScreen.lock();
            auto me = weak.lock();
            if (!screen || !me) return;
            // Cleared before the button is looked up, so a button that has gone away does not
            // block later likes.
            me->requestingLike_ = false;
            auto shown = weakButton.lock();
            if (!shown) return;
            // Selected before the screen is told, because countLike reads the selection to decide
            // between adding and taking away.
            shown->setSelected(like);
            screen->updateLikeState(shown);
        },
        [weakScreen, weak](const NSErrorPtr&, const std::optional<Json>&) {
            // Likes fail silently.
            if (auto screen = weakScreen.lock())
                if (auto me = weak.lock()) me->requestingLike_ = false;
        });
}

void PostDetailCounts::countLike(const KLPostDetailController& screen, const std::shared_ptr<UIButton>& button) {
    const auto& post = screen.postEntity();
    if (!button || !post) return;
    if (button->isSelected()) {
        // The count is raised to 0 before adding, so −3 becomes 1. The screen is const, but the
        // post is changed through its pointer.
        post->likes_num = std::max(post->likes_num, 0) + 1;
        post->liked = 1;
        button->setTitle(std::to_string(post->likes_num), UIControlStateSelected);
        button->setImage(UIImage::imageNamed("icon_companion_praise_red"), UIControlStateSelected);
    } else {
        // Held at 0 from below: 1 becomes 0 and shows "赞", and 0 stays 0.
        post->likes_num = std::max(post->likes_num - 1, 0);
        post->liked = 0;
        button->setImage(UIImage::imageNamed("icon_companion_praise"), UIControlStateNormal);
        button->setTitle(post->likes_num == 0 ? std::string("赞") : std::to_string(post->likes_num), UIControlStateNormal);
    }
}

void PostDetailCounts::replyAdded(const KLPostDetailController& screen) {
    if (const auto& post = screen.postEntity()) post->replies_num += 1;
    drawReplyCount(screen);
    reportReplyCount(screen);
}

void PostDetailCounts::replyRemoved(const KLPostDetailController& screen) {
    // A count of 0 or less is left alone, but it is still drawn and reported.
    if (const auto& post = screen.postEntity(); post && post->replies_num > 0) post->replies_num -= 1;
    drawReplyCount(screen);
    reportReplyCount(screen);
}

void PostDetailCounts::reportReplyCount(const KLPostDetailController& screen) {
    // Runs after the change, so the opener gets the new number; without a callback or a post
    // nothing is reported.
    if (screen.updateReplyInfo && screen.postEntity()) screen.updateReplyInfo(screen.postEntity()->replies_num);
}
