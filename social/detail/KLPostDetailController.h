#pragma once
// One companion post in full ("结伴详情"): the post header as the table header, the block
// "大家也想去" (a title row and a row of two posts) when the server knows posts near the same
// destination, then the replies, ten a page, newest first; a bottom bar to write a reply and,
// on another user's post, to greet the author. Opened by a feed row (post id), a card's reply
// button (the keyboard asked for) and the route "post" ("post_id" set by key).
//
// Loading: nothing while nobody is logged in (a pull-down then ends at once). Every pull-down
// asks "/Post/getPost" again (overlapping answers each apply); the first answer builds header
// and bar and asks for the recommendations once, later ones only refresh the counts; each drops
// the replies and reloads them from the first page. A failed load forgets the post and the menu
// button; leaving then tells the opener nothing.
//
// Actions: like and undo (one request at a time, failures silent), reply to the post or to
// another user's reply (the target is held as that reply's record; my own replies never become
// targets), the reply limit of 500 GB18030 bytes (501 cut by one character, more undone, marked
// text waits), deleting the post (the author) and replies (mine anywhere, any on my post) by the
// record asked about, and the anonymous report. With no post held a send sends nothing and
// keeps the text, the like does nothing.
//
// The opener hears the like state and the reply count when the screen is left by its back
// button, the reply count after every reply added or deleted, and the deletion after the
// screen was popped.
//
// The screen loads, builds and answers its delegates; its helpers carry the rest:
// PostDetailBar (the bottom bar and the keyboard), PostDetailSections (the table's sections),
// PostDetailCounts (likes and reply counts), PostReplyEditor (writing and deleting replies) and
// PostDetailMenu (deleting and reporting the post). Its ways out are in KLPostDetailLinks.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Json.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/extras/GrowingTextView.h"
#include "shell/session/KLFriendManger.h"
#include "social/detail/KLPostDetailView.h"
#include "social/detail/KLPostReplyCell.h"
#include "social/detail/KLSendMessageView.h"
#include "ui/KLAlertView.h"
#include "ui/KLPopDownMenuView.h"
#include "ui/screens/KLRefreshTableController.h"

class KLPostReplyListAdapter;
class NSNotification;
class PostDetailBar;
class PostDetailCounts;
class PostDetailMenu;
class PostDetailSections;
class PostEntity;
class PostReplyEditor;
class UIButton;
class UITapGestureRecognizer;
class UserSimpleEntity;

class KLPostDetailController : public KLRefreshTableController,
                               public KLPopDownMenuDelegate,
                               public KLSendMessageViewDelegate,
                               public KLPostDetailViewDelegate,
                               public KLPostReplyCellDelegate,
                               public KLAlertDelegate,
                               public GrowingTextViewDelegate,
                               public KLAddFriendOperationDelegate {
public:
    static constexpr CGFloat kBarHeight = 55;
    static constexpr CGFloat kSectionGap = 10;
    static constexpr CGFloat kFooterHeight = 40;
    static constexpr CGFloat kMoreRowHeight = 44;
    static constexpr CGFloat kPairRowHeight = 80;
    static constexpr std::size_t kReplyLimit = 500;
    static constexpr const char* kRecommendCellName = "KLRecommendCell";  // the pair row

    KLPostDetailController();
    ~KLPostDetailController() override;

    // Set by the opener.
    const std::string& post_id() const { return post_id_; }
    void setPost_id(std::string id) { post_id_ = std::move(id); }
    bool isPopKeyboard() const { return isPopKeyboard_; }
    void setIsPopKeyboard(bool pop) { isPopKeyboard_ = pop; }
    std::function<void(std::int32_t liked, std::int32_t likeNum)> zanBtnBlock;
    std::function<void(std::int32_t replyNum)> updateReplyInfo;
    std::function<void()> deletePostBlock;

    // State.
    const std::shared_ptr<PostEntity>& postEntity() const { return postEntity_; }
    const std::vector<Json>& postList() const { return postList_; }
    const std::vector<Json>& recommendList() const { return recommendList_; }
    // The reply answered: its index in postList, -1 for the post.
    NSInteger selectedIndex() const;
    bool isMyPost() const;
    bool isShowRecommendCell() const { return isShowRecommendCell_; }
    bool isRequestingZan() const;
    const std::shared_ptr<KLPostReplyListAdapter>& adapter() const { return adapter_; }
    const std::shared_ptr<KLPostDetailView>& postView() const { return postView_; }
    const std::shared_ptr<KLSendMessageView>& messageView() const { return messageView_; }
    const std::string& acceptedText() const;
    UIEdgeInsets savedInset() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void goBack() override;

    // Loading.
    void getPost();
    void getRecommendList();
    void getReplyList();
    void getPostRepliesList();
    void startRefreshing() override;
    void startLoading() override;
    void setupUI();
    void updateUI();
    void reloadData();
    bool getLikeState() const;

    // Keyboard and bar.
    void registerObserver();
    void handleWillShowKeyboard(std::shared_ptr<NSNotification> notification);
    void handleWillHideKeyboard(std::shared_ptr<NSNotification> notification);
    void popKeyboard();
    void hideKeyboard();
    void hideBottomOperationView();
    void scrollToBottomAnimated(bool animated);
    void scrollToBottom();
    void goLogin();

    // Actions on the post.
    void showPopMenu();
    void popMenuClickedButtonAtIndex(const std::shared_ptr<KLPopDownMenuView>& menu, long index) override;
    void deletePost();
    void requestDeletePost();
    void requestComplainPost();
    void popComplainController(const std::vector<std::string>& reasons);
    void tapZanBtn(const std::shared_ptr<UIButton>& button);
    void updateLikeState(const std::shared_ptr<UIButton>& button);
    void tapCommentBtn(const std::shared_ptr<UIButton>& button);
    void replyPostRequest();
    void messageViewDidPressSendButton(const std::shared_ptr<UIView>& view, const id& sender) override;
    void sendMessageHandler();
    void cellLongPress(const std::shared_ptr<UIGestureRecognizer>& recognizer) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void deleteReply(NSInteger index);

    // The people, the destination, a selected text of the header or of the recommended pair.
    void userProfile();
    void handleImageTaped(const std::shared_ptr<UIGestureRecognizer>& recognizer) override;
    void showLocation();
    void textSelected(const std::string& text);
    void recommendTextSelected(bool right, const std::string& text);
    void openRecommendations();

    // Greeting the author: a friend gets the chat, anyone else the friend-request form.
    bool isMyFriend();
    void contactFriend();
    void addFriendResult(long result) override;
    // The author as the last friend check found him: the cid, and for a friend the stored name,
    // avatar, gender and phone.
    const std::shared_ptr<UserSimpleEntity>& friendEntity() const { return friendEntity_; }
    const std::shared_ptr<KLFriendManger>& friendManager() const { return friendManager_; }

    // Photos: the preview, saving its current page.
    void imageViewTouched(const std::shared_ptr<UIImageView>& imageView) override;
    void imageDidFinishSavingWithErrorContextInfo(const UIImageRef& image, const NSErrorPtr& error, void* contextInfo);

    // Growing text field.
    void growingTextViewDidChange(const std::shared_ptr<GrowingTextView>& view) override;
    void growingTextViewWillChangeHeightFromTo(const std::shared_ptr<GrowingTextView>& view, CGFloat oldHeight,
                                               CGFloat newHeight) override;

    // Table.
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;

    // The section holding the replies.
    NSInteger replySection() const { return isShowRecommendCell_ ? 1 : 0; }

private:
    void applyPost(const Json& data);
    void repliesArrived(const std::optional<std::string>& message, bool nextPage);
    std::shared_ptr<GrowingTextView> textField() const;
    void pushOwnHomePage();
    void pushTopic(const std::string& topic, std::int32_t categoryId);
    std::shared_ptr<KLPostDetailController> me() { return self<KLPostDetailController>(); }

    std::string post_id_;
    bool isPopKeyboard_ = false;
    std::shared_ptr<PostEntity> postEntity_;
    std::vector<Json> postList_;
    std::vector<Json> recommendList_;
    std::shared_ptr<KLPostReplyListAdapter> adapter_;
    std::shared_ptr<KLPostDetailView> postView_;
    std::shared_ptr<KLSendMessageView> messageView_;
    std::shared_ptr<UITapGestureRecognizer> tableTap_, headerTap_;
    bool isFirstRefresh_ = true;
    bool isShowRecommendCell_ = false;
    std::shared_ptr<UserSimpleEntity> friendEntity_;
    std::shared_ptr<KLFriendManger> friendManager_;
    // The views whose loading overlay waits for the album.
    std::vector<std::weak_ptr<UIView>> savingViews_;

    // The bar and keyboard, the table's sections, the counts, the replies written (the editor
    // edits postList_, declared above it), the menu.
    std::shared_ptr<PostDetailBar> bar_;
    std::shared_ptr<PostDetailSections> sections_;
    std::shared_ptr<PostDetailCounts> counts_;
    std::shared_ptr<PostReplyEditor> editor_;
    std::shared_ptr<PostDetailMenu> menu_;
};
