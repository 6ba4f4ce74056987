#pragma once
// The table cell of the post lists: one card (KLPostListView) made once per cell, the list's
// post dictionary it shows (compared by identity) and every tap on the card. A like posts
// "/Post/touchPosts" once at a time per cell and, on success, writes "likes_num" and "liked"
// back into the list's dictionary as decimal texts; a failed like changes nothing and shows
// nothing. The detail screen's reports (configZanBtnWithLike, configReplyNum) write their counts
// back the same way, so a reused cell shows them too. The author's avatar opens the own home
// page, goes back to the profile the list came from, or opens "kelorusomi://user?...". A
// selected "#topic#" opens the topic's list through the owner; any other selected text (a link)
// leaves only through KLLinkOpener. The destination opens its map.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "social/feed/KLPostListAdapter.h"
#include "social/feed/KLPostListView.h"

class PostEntity;
class UITableView;
class UIViewController;

// What a cell asks of the list screen that shows it.
class KLPostListOwner {
public:
    virtual ~KLPostListOwner() = default;
    // Drops the floating publish button (before an author's page opens).
    virtual void resignKeyWindow() = 0;
    // The list was opened from a user's profile page.
    virtual bool isFromMyDynamic() const = 0;
    // Pushes the topic's post list.
    virtual void openTopicList(const std::string& title, std::int32_t categoryId) = 0;
    // Pushes the post's detail (the keyboard raised at once when asked), which reports its
    // changes back to the post's cell.
    virtual void openPostDetail(const PostDictionary& post, bool popKeyboard) = 0;
};

class KLPhotoPreviewController;

class KLPostListCell : public UITableViewCell, public KLPostListViewDelegate {
public:
    static std::shared_ptr<KLPostListCell> dynamicCellWithTable(const std::shared_ptr<UITableView>& table);

    void configCellWithPost(const PostDictionary& post);
    void configZanBtnWithLikeWithLikeNum(std::int32_t liked, std::int32_t likeNum);
    void configReplyNum(std::int32_t replyNum);
    CGFloat getHeight() const;
    // The card height of a post, measured once per post dictionary and kept until that
    // dictionary is rewritten (a like or reply count written back) or released.
    static CGFloat heightForPost(const PostDictionary& post);
    // Drops the kept height of a post whose dictionary changed.
    static void forgetHeight(const Json* post);
    // How many cards were measured since the start (benchmarks and tests).
    static std::size_t measurementCount();

    void userProfile();
    void tapZanBtn();
    void tapCommentBtn();
    void showLocation();
    void imageViewTouchedSender(const std::shared_ptr<UIImageView>& imageView, const std::shared_ptr<KLPostListView>& sender) override;
    // The browser's "保存": the photo on screen to the album, under a loading box on the browser;
    // then "已保存" or "保存失败" (a photo not loaded yet cannot be saved).
    void savePhoto(const std::shared_ptr<KLPhotoPreviewController>& browser, long index);
    void imageDidFinishSavingWithErrorContextInfo(const UIImageRef& image, const NSErrorPtr& error, void* contextInfo);
    // After a like reply: the count and flag follow the button's state.
    void updateLikeState(const std::shared_ptr<UIButton>& button);
    // The text selected in the card.
    void textSelected(const std::string& text);

    const PostDictionary& post() const { return post_; }
    const std::shared_ptr<PostEntity>& entity() const { return entity_; }
    const std::shared_ptr<KLPostListView>& postListView() const { return postListView_; }
    bool isRequestingZan() const { return isRequestingZan_; }
    // The list screen (a UIViewController that is a KLPostListOwner).
    void setSuperVC(const std::shared_ptr<UIViewController>& screen) { superVC_ = screen; }
    std::shared_ptr<UIViewController> superVC() const { return superVC_.lock(); }

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

private:
    void drawLikeButton();
    // Writes a count or flag back into the list's dictionary as a decimal text.
    void writeBack(const char* key, std::int64_t value);

    PostDictionary post_;
    std::shared_ptr<PostEntity> entity_;
    std::shared_ptr<KLPostListView> postListView_;
    std::weak_ptr<UIViewController> superVC_;
    bool isRequestingZan_ = false;
    std::weak_ptr<KLPhotoPreviewController> savingBrowser_;
};
