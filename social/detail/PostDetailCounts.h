#pragma once
// The post header's like and reply counts. The like button shows the held post: selected with
// "icon_companion_praise_red" and the count when liked, else "icon_companion_praise" with the
// count or "赞" below 1; the comment button the reply count or "留言" below 1. A tap on the
// like button (the event "together_news_detail_like" first) sends "like" or "undolike", one
// request at a time, only with a user and a post; success selects the button as sent and
// counts the like into the held post (a negative count is raised to 0 first), failure is
// silent. A reply added or deleted changes the held count, which the opener then hears
// (updateReplyInfo).
//
// Of the screen it asks: the held post, its header and the opener's reply-count callback.

#include <memory>

#include "platform/foundation/base/NSObject.h"

class KLPostDetailController;
class UIButton;

class PostDetailCounts : public NSObject {
public:
    using Screen = std::shared_ptr<KLPostDetailController>;

    bool isRequestingLike() const { return requestingLike_; }

    static void drawLikeButton(const KLPostDetailController& screen);
    static void drawReplyCount(const KLPostDetailController& screen);

    void like(const Screen& screen, const std::shared_ptr<UIButton>& button);
    // The held post follows the button's new state.
    static void countLike(const KLPostDetailController& screen, const std::shared_ptr<UIButton>& button);

    static void replyAdded(const KLPostDetailController& screen);
    static void replyRemoved(const KLPostDetailController& screen);

private:
    static void reportReplyCount(const KLPostDetailController& screen);

    bool requestingLike_ = false;
};
