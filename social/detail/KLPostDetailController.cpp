/*
 * Shows one post with its replies, and at times recommended posts, in a refreshable table. The
 * controller holds the shared state (postEntity_, postList_, recommendList_ and the flags), and
 * helper objects for the bar, sections, counts, reply editor and menu work on the controller
 * passed to them. A refresh runs getPost, whose answer goes to applyPost: it stores the post, asks
 * for the replies and, the first time, builds the header and bar with setupUI. Later refreshes
 * redraw the like button and the reply count instead.
 */
#include "social/detail/KLPostDetailController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/MapPointEntity.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "shell/session/KLAccountFlow.h"
#include "social/detail/KLPostReplyListAdapter.h"
#include "social/detail/PostDetailBar.h"
#include "social/detail/PostDetailCounts.h"
#include "social/detail/PostDetailFailure.h"
#include "social/detail/PostDetailMenu.h"
#include "social/detail/PostDetailSections.h"
#include "social/detail/PostReplyEditor.h"
#include "social/feed/KLPostListController.h"
#include "social/feed/PostEntity.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/NQSelectableLabel.h"

KELO_CLASS(KLPostDetailController) {
    cls.property("post_id", &Self::post_id, &Self::setPost_id);
}

namespace {

constexpr const char* kGetPostPath = "/Post/getPost";
constexpr const char* kSearchPostsPath = "/Post/searchPosts";

UIColorRef detailGrey() { return KLPalette::rgb(245, 245, 245); }

}  // namespace

// postList_ is passed on while the members are still being set up, so it has to be declared before
// editor_: members are initialised in declaration order, whatever the order written here.
KLPostDetailController::KLPostDetailController()
    : bar_(alloc<PostDetailBar>()),
      sections_(alloc<PostDetailSections>()),
      counts_(alloc<PostDetailCounts>()),
      editor_(alloc<PostReplyEditor>(postList_)),
      menu_(alloc<PostDetailMenu>()) {}

KLPostDetailController::~KLPostDetailController() = default;

// ---- Opening ----

void KLPostDetailController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    // Stays true until applyPost has taken the first post. getPost and applyPost use it to tell
    // the first load, which builds the screen, from a later refresh.
    isFirstRefresh_ = true;
    isShowRecommendCell_ = false;

    auto table = tableView();
    view()->setBackgroundColor(detailGrey());
    table->setBackgroundColor(detailGrey());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->registerNibForCellReuseIdentifier(kRecommendCellName, kRecommendCellName);
    table->registerNibForCellReuseIdentifier(KLShowMoreCell::kNibName, KLShowMoreCell::kNibName);

    postList_.clear();
    // Has to exist before startRefreshing is called below, because getReplyList and startLoading
    // use the adapter without a null check.
    adapter_ = alloc<KLPostReplyListAdapter>();
    adapter_->init();

    setTitle("结伴详情");
    editor_->clearTarget();

    auto menu = alloc<KLBarButtonItem>();
    menu->initWithImage(UIImage::imageNamed("icon_menu_circle"), 0, self(), SEL("showPopMenu", &KLPostDetailController::showPopMenu));
    if (menu->realButton()) menu->realButton()->setAccessibilityLabel("更多");
    setRightItem(menu);
    auto back = alloc<KLBarButtonItem>();
    back->initWithImage(UIImage::imageNamed("f5_icon_arrow_left"), 2, self(), SEL("goBack", &KLPostDetailController::goBack));
    if (back->realButton()) back->realButton()->setAccessibilityLabel("返回");
    setLeftItem(back);

    // With no user startRefreshing would send nothing and only end the refresh again, so it is not
    // called.
    if (KLAuth::userCid()) startRefreshing();
    registerObserver();
}

void KLPostDetailController::viewDidAppear(bool animated) {
    KLRefreshTableController::viewDidAppear(animated);
    // Covers a bar that was built before the screen appeared. If there is no bar yet this call
    // does nothing, and applyPost asks again once setupUI has run.
    if (isPopKeyboard_) popKeyboard();
}

void KLPostDetailController::registerObserver() {
    auto center = NSNotificationCenter::defaultCenter();
    // Removing first keeps a single registration when this runs again; otherwise one keyboard
    // notification would be handled twice. It drops all of this object's observations, so one that
    // should last must be added after this line.
    center->removeObserver(this);
    center->addObserver(self(), SEL("handleWillShowKeyboard:", &KLPostDetailController::handleWillShowKeyboard),
                        UIKeyboardWillShowNotification, nullptr);
    center->addObserver(self(), SEL("handleWillHideKeyboard:", &KLPostDetailController::handleWillHideKeyboard),
                        UIKeyboardWillHideNotification, nullptr);
}

// ---- Loading ----

void KLPostDetailController::startRefreshing() {
    // Every request names the user: with nobody logged in there is nothing to ask.
    if (!KLAuth::userCid()) {
        // No reply will come to end a refresh that the user has already pulled, so it is ended
        // here.
        stopRefreshing();
        return;
    }
    getPost();
}

void KLPostDetailController::getPost() {
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"post_id", post_id_}};
    auto weak = weakSelf<KLPostDetailController>();
    KLPhpClient::request(
        kGetPostPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            // On the first load the refresh is left running while applyPost asks for the replies;
            // repliesArrived ends it.
            if (!me->isFirstRefresh_) me->stopRefreshing();
            if (!reply || !reply->is_object() || !reply->contains("data")) return;
            me->applyPost((*reply)["data"]);
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            me->stopRefreshing();
            // Without a post isMyPost gives false and goBack reports nothing to its callbacks. The
            // menu item goes too, because its actions need a post.
            me->postEntity_.reset();
            me->setRightItem(nullptr);
            PostDetailFailure::show(error, reply);
        });
}

void KLPostDetailController::applyPost(const Json& data) {
    auto post = PostEntity::postWithDictionary(data);
    // Data that yields no entity changes nothing: the post and the replies already held stay.
    if (!post) return;
    postEntity_ = post;
    // The table is reloaded as soon as the list is emptied, so that it does not go on asking for
    // rows that are gone while the new replies are under way.
    postList_.clear();
    if (isViewLoaded()) tableView()->reloadData();
    getReplyList();
    if (isFirstRefresh_) {
        // Cleared so that setupUI runs once. A second run would build another header and another
        // bar, and add another tap recogniser to the table.
        isFirstRefresh_ = false;
        if (postEntity_->dest_location) getRecommendList();
        setupUI();
        // Asked for the keyboard: the bar exists only now.
        if (isPopKeyboard_) popKeyboard();
    } else {
        updateUI();
    }
}

// Asks for one page of two posts around the destination. An empty or malformed list leaves
// isShowRecommendCell_ as it was, so on the first load no recommendation section is announced.
void KLPostDetailController::getRecommendList() {
    if (!postEntity_ || !postEntity_->dest_location) return;
    const auto& dest = postEntity_->dest_location;
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")},
                           {"filter_by", "nearDest"},
                           {"page", 1},
                           {"page_size", 2},
                           {"center_lat", dest->latitude},
                           {"center_lon", dest->longitude},
                           {"from_post_id", postEntity_->post_cid}};
    auto weak = weakSelf<KLPostDetailController>();
    KLPhpClient::request(
        kSearchPostsPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me || !reply || !reply->is_object()) return;
            auto list = reply->find("list");
            if (list == reply->end() || !list->is_array()) return;
            me->recommendList_.assign(list->begin(), list->end());
            if (me->recommendList_.empty()) return;
            // Set after the list is filled and before the reload, so that the table finds the flag
            // and the posts in step.
            me->isShowRecommendCell_ = true;
            me->reloadData();
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) { PostDetailFailure::show(error, reply); });
}

void KLPostDetailController::getReplyList() {
    // Handed over for each load, because post_id_ has a setter and can change after viewDidLoad
    // has made the adapter.
    adapter_->setPost_id(post_id_);
    auto weak = weakSelf<KLPostDetailController>();
    adapter_->reload([weak](const std::optional<std::string>& message) {
        if (auto me = weak.lock()) me->repliesArrived(message, false);
    });
}

void KLPostDetailController::startLoading() {
    auto weak = weakSelf<KLPostDetailController>();
    // Goes on from the adapter's present position. The true passed on makes repliesArrived end the
    // loading of a further page and not a refresh.
    adapter_->loadNext([weak](const std::optional<std::string>& message) {
        if (auto me = weak.lock()) me->repliesArrived(message, true);
    });
}

// Both kinds of reply load end here. No message means success, and the adapter's page is appended
// to postList_: with 10 replies held and 10 in the page, the table shows 20. For a first page
// applyPost has emptied the list beforehand. A message means failure: the rows stay, and an empty
// message shows no toast.
void KLPostDetailController::repliesArrived(const std::optional<std::string>& message, bool nextPage) {
    if (message) {
        if (!message->empty()) KLNotifyView::showMessage(*message);
    } else {
        const auto& page = adapter_->currentPosts();
        postList_.insert(postList_.end(), page.begin(), page.end());
        reloadData();
    }
    // Runs after a failure as well, so that loading more follows the adapter's own record of
    // whether pages remain.
    setCanLoadMore(adapter_->hasNext());
    if (nextPage) {
        stopLoading();
    } else {
        stopRefreshing();
    }
    UIView_Loading::hideLoading(contentView());
}

// Goes past the adapter: it asks for two replies directly and puts the answer in place of
// postList_, leaving the adapter's paging as it was.
void KLPostDetailController::getPostRepliesList() {
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"post_id", post_id_}, {"page", 0}, {"page_size", 2}};
    auto weak = weakSelf<KLPostDetailController>();
    KLPhpClient::request(
        KLPostReplyListAdapter::kRepliesPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me || !reply || !reply->is_object()) return;
            auto list = reply->find("list");
            if (list == reply->end() || !list->is_array()) return;
            me->postList_.assign(list->begin(), list->end());
            me->reloadData();
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) { PostDetailFailure::show(error, reply); });
}

void KLPostDetailController::reloadData() {
    // Replies can arrive at any time, so the table is left alone until the view has loaded; the
    // data is already stored and shows at a later reload.
    if (isViewLoaded()) tableView()->reloadData();
}

// ---- Building ----

void KLPostDetailController::setupUI() {
    // Called by applyPost with the first post in hand, since the header, its height and the like
    // button are all drawn from postEntity_.
    auto me = this->me();
    auto table = tableView();
    auto root = view();
    const CGFloat width = root->bounds().size.width;

    postView_ = KLPostDetailView::initPostView();
    postView_->delegate = me;
    postView_->setPostEntity(postEntity_);
    auto avatarTap = alloc<UITapGestureRecognizer>();
    avatarTap->initWithTarget(me, SEL("userProfile", &KLPostDetailController::userProfile));
    postView_->userIcon->addGestureRecognizer(avatarTap);
    // The handler is kept by a label inside this screen's own view; a strong pointer in it would
    // form a cycle and keep the screen alive.
    std::weak_ptr<KLPostDetailController> weak = me;
    postView_->contentLabel->setSelectionHandler([weak](NSRange, const std::string& text) {
        if (auto screen = weak.lock()) screen->textSelected(text);
    });
    PostDetailCounts::drawLikeButton(*this);
    postView_->zanBtn->addTarget(me, SEL("tapZanBtn:", &KLPostDetailController::tapZanBtn), UIControlEventTouchUpInside);
    postView_->commentBtn->addTarget(me, SEL("tapCommentBtn:", &KLPostDetailController::tapCommentBtn), UIControlEventTouchUpInside);
    postView_->destLocation->addTarget(me, SEL("showLocation", &KLPostDetailController::showLocation), UIControlEventTouchUpInside);
    // Measured after setPostEntity, because the height depends on the post's content. The frame is
    // set before the view becomes the header, as a table takes the header's height from its frame.
    postView_->setFrame(CGRectMake(0, 0, width, postView_->getHeight()));
    table->setTableHeaderView(postView_);
    // Hands over the table's inset before the message bar exists and the keyboard can be raised
    // from it; savedInset() reads it back.
    bar_->keepInset(table->contentInset());

    // The table gets what the bars above and below leave. If they were 64 and 55 high, a view 667
    // high would leave it 548.
    table->setFrame(CGRectMake(0, KLBaseScreens::kOwnBarHeight, width, root->bounds().size.height - KLBaseScreens::kOwnBarHeight - kBarHeight));
    table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self()));
    table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self()));
    table->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    table->setBackgroundColor(detailGrey());
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, width, kFooterHeight));
    table->setTableFooterView(footer);
    table->registerNibForCellReuseIdentifier(KLPostReplyCell::kNibName, KLPostReplyCell::kNibName);

    tableTap_ = alloc<UITapGestureRecognizer>();
    tableTap_->initWithTarget(me, SEL("hideBottomOperationView", &KLPostDetailController::hideBottomOperationView));
    // By default a recognised tap cancels the touch in the view below. With this off, the same
    // touch can still select a row.
    tableTap_->setCancelsTouchesInView(false);
    table->addGestureRecognizer(tableTap_);
    headerTap_ = alloc<UITapGestureRecognizer>();
    headerTap_->initWithTarget(me, SEL("hideBottomOperationView", &KLPostDetailController::hideBottomOperationView));
    // Off here for the same reason: the like, comment and location buttons sit inside this header
    // and must still get their touches.
    headerTap_->setCancelsTouchesInView(false);
    postView_->addGestureRecognizer(headerTap_);

    // Until this line textField() returns null, and popKeyboard, hideKeyboard and
    // hideBottomOperationView do nothing.
    messageView_ = PostDetailBar::build(me);
    reloadData();
}

void KLPostDetailController::updateUI() {
    PostDetailCounts::drawLikeButton(*this);
    PostDetailCounts::drawReplyCount(*this);
}

// ---- State ----

bool KLPostDetailController::getLikeState() const { return postView_ && postView_->zanBtn->isSelected(); }

// Gives false whenever ownership cannot be told: no post, no login or an empty login id. Without
// the test for an empty id, a post that lacks its user_cid would match it and count as the user's
// own.
bool KLPostDetailController::isMyPost() const {
    const auto me = KLAuth::userCid();
    return postEntity_ && me && !me->empty() && postEntity_->user_cid == *me;
}

NSInteger KLPostDetailController::selectedIndex() const { return editor_->selectedIndex(); }
bool KLPostDetailController::isRequestingZan() const { return counts_->isRequestingLike(); }
const std::string& KLPostDetailController::acceptedText() const { return editor_->acceptedText(); }
UIEdgeInsets KLPostDetailController::savedInset() const { return bar_->savedInset(); }

// ---- Leaving ----

void KLPostDetailController::goBack() {
    // Observation ends before the field gives up focus, so that the keyboard's hiding no longer
    // sets the bar and the table in motion.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (messageView_) messageView_->resignInputFirstResponder();
    // The post and the callbacks are copied to locals because leaving can release the last
    // reference to this screen, and they are used after that.
    auto post = postEntity_;
    auto liked = zanBtnBlock;
    auto replies = updateReplyInfo;
    if (auto nav = navigationController()) {
        nav->popViewControllerAnimated(true);
    } else {
        dismissViewControllerAnimated(true);
    }
    // With no post held there is nothing true to tell.
    if (!post) return;
    if (liked) liked(post->liked, post->likes_num);
    if (replies) replies(post->replies_num);
}

// ---- Keyboard and bar ----

std::shared_ptr<GrowingTextView> KLPostDetailController::textField() const {
    // Null before setupUI has built the bar, and also when the bar no longer holds its field, so
    // callers have to test the result.
    return messageView_ ? messageView_->textField.lock() : nullptr;
}

void KLPostDetailController::handleWillShowKeyboard(std::shared_ptr<NSNotification> notification) {
    bar_->keyboardWillShow(me(), notification);
}

void KLPostDetailController::handleWillHideKeyboard(std::shared_ptr<NSNotification> notification) {
    bar_->keyboardWillHide(me(), notification);
}

void KLPostDetailController::growingTextViewWillChangeHeightFromTo(const std::shared_ptr<GrowingTextView>& view, CGFloat oldHeight,
                                                                   CGFloat newHeight) {
    bar_->textWillChangeHeight(me(), view, oldHeight, newHeight);
}

void KLPostDetailController::popKeyboard() {
    if (auto field = textField()) field->becomeFirstResponder();
}

void KLPostDetailController::hideKeyboard() {
    if (auto field = textField()) field->resignFirstResponder();
}

void KLPostDetailController::hideBottomOperationView() {
    auto field = textField();
    if (!field) return;
    field->setPlaceholder("");
    // The target is cleared even when the keyboard is already down, so that a reply picked earlier
    // does not stay selected for the next message.
    editor_->clearTarget();
    if (field->isInputFirstResponder()) field->resignFirstResponder();
}

void KLPostDetailController::scrollToBottomAnimated(bool) {
    if (postList_.empty()) return;
    // Waits for a later turn of the main queue, so that a reload asked for just before can take
    // effect first. The argument is ignored: scrollToBottom moves without animation.
    auto weak = weakSelf<KLPostDetailController>();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        if (auto me = weak.lock()) me->scrollToBottom();
    });
}

void KLPostDetailController::scrollToBottom() {
    // Checked again, because the list can be emptied between the request to scroll and this call.
    if (postList_.empty() || !isViewLoaded()) return;
    auto table = tableView();
    const NSInteger section = replySection();
    // postList_ can be ahead of the table until a reload, so the counts come from the table
    // itself; a row it does not have must not be scrolled to. With 5 rows the target is row 4.
    if (table->numberOfSections() <= section || table->numberOfRowsInSection(section) == 0) return;
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(table->numberOfRowsInSection(section) - 1, section),
                                  UITableViewScrollPositionBottom, false);
}

void KLPostDetailController::goLogin() {
    auto storyboard = UIStoryboard::storyboardWithName(KLAccountFlow::kStoryboardName, nullptr);
    auto login = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
    if (login) presentViewController(login, true);
}

// ---- The post menu, deletion and the report ----

void KLPostDetailController::showPopMenu() { menu_->show(me()); }

void KLPostDetailController::popMenuClickedButtonAtIndex(const std::shared_ptr<KLPopDownMenuView>&, long index) {
    // Entry 0 is the only one acted on. It deletes the user's own post and reports another's; when
    // isMyPost cannot tell, it takes the report branch.
    if (index != 0) return;
    if (isMyPost()) {
        deletePost();
    } else {
        requestComplainPost();
    }
}

void KLPostDetailController::deletePost() { PostDetailMenu::askDeletePost(me()); }

void KLPostDetailController::requestDeletePost() { PostDetailMenu::deletePost(me()); }

void KLPostDetailController::requestComplainPost() { PostDetailMenu::requestReport(me()); }

void KLPostDetailController::popComplainController(const std::vector<std::string>& reasons) { PostDetailMenu::openReport(me(), reasons); }

// ---- Like ----

void KLPostDetailController::tapZanBtn(const std::shared_ptr<UIButton>& button) { counts_->like(me(), button); }

void KLPostDetailController::updateLikeState(const std::shared_ptr<UIButton>& button) { PostDetailCounts::countLike(*this, button); }

// ---- Replies ----

void KLPostDetailController::tapCommentBtn(const std::shared_ptr<UIButton>&) {
    UsageAnalytics::primary()->event("together_news_detail_comment");
    auto field = textField();
    if (!field) return;
    // hideBottomOperationView leaves the placeholder empty, so the text is put back before the
    // field takes focus.
    field->setPlaceholder("发布留言");
    field->becomeFirstResponder();
}

void KLPostDetailController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Tested first, because section 0 holds the recommendations while the flag is set. Past this
    // point only rows of the reply section count, and the row number is passed on as the reply's
    // index.
    if (isShowRecommendCell_ && indexPath.section() == 0) return openRecommendations();
    if (indexPath.section() != replySection()) return;
    editor_->tapReply(me(), static_cast<std::size_t>(indexPath.row()));
}

void KLPostDetailController::growingTextViewDidChange(const std::shared_ptr<GrowingTextView>& view) { editor_->textDidChange(me(), view); }

void KLPostDetailController::messageViewDidPressSendButton(const std::shared_ptr<UIView>&, const id&) { sendMessageHandler(); }

void KLPostDetailController::sendMessageHandler() {}

void KLPostDetailController::replyPostRequest() { editor_->send(me()); }

void KLPostDetailController::cellLongPress(const std::shared_ptr<UIGestureRecognizer>& recognizer) { editor_->askDelete(me(), recognizer); }

void KLPostDetailController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // Only button 1 confirms. The alert's tag is used as the index of the reply to delete, so
    // whoever shows the alert has to store it there.
    if (index != 1 || !alert) return;
    deleteReply(alert->tag());
}

void KLPostDetailController::deleteReply(NSInteger index) { editor_->deleteReply(me(), index); }

// ---- Table ----

std::optional<NSInteger> KLPostDetailController::numberOfSectionsInTableView(const UITableViewRef&) {
    return PostDetailSections::numberOfSections(*this);
}

NSInteger KLPostDetailController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    return PostDetailSections::numberOfRows(*this, section);
}

UITableViewCellRef KLPostDetailController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    return PostDetailSections::cell(me(), tableView, indexPath);
}

std::optional<CGFloat> KLPostDetailController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    // The one table question put to the sections_ object; the others go to static functions that
    // are given this controller or a value.
    return sections_->rowHeight(*this, indexPath);
}

std::optional<CGFloat> KLPostDetailController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return PostDetailSections::headerHeight(*this);
}

std::optional<UIViewRef> KLPostDetailController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) {
    // Takes the height from the method the table also asks, so that the view and the space kept
    // for it agree; no answer counts as 0.
    return PostDetailSections::headerView(tableViewHeightForHeaderInSection(tableView, section).value_or(0));
}

void KLPostDetailController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    // This override hides the base class's handler, so the event is passed up first to keep the
    // base's own scroll handling running.
    KLRefreshTableController::scrollViewDidScroll(scrollView);
    PostDetailSections::followScroll(me(), scrollView);
}
