#include "social/detail/KLPostDetailController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/api/NSString+Encoding.h"
#include "core/api/ServerReply.h"
#include "core/model/MapPointEntity.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UILongPressGestureRecognizer.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/pages/KLPersonalHomePageController.h"
#include "core/session/KLAuth.h"
#include "social/detail/KLComplainResonController.h"
#include "social/detail/KLPostReplyListAdapter.h"
#include "social/feed/KLCompanionMapController.h"
#include "social/feed/KLPostListController.h"
#include "social/feed/KLRecommendCell.h"
#include "social/feed/PostEntity.h"
#include "shell/session/KLFriendManger.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/KLLinkOpener.h"
#include "ui/text/NQSelectableLabel.h"

KELO_CLASS(KLPostDetailController) {
    cls.property("post_id", &Self::post_id, &Self::setPost_id);
}

namespace {

constexpr const char* kGetPostPath = "/Post/getPost";
constexpr const char* kSearchPostsPath = "/Post/searchPosts";
constexpr const char* kTouchPostsPath = "/Post/touchPosts";
constexpr const char* kReplyPostPath = "/Post/replyPost";
constexpr const char* kDeletePostPath = "/Post/deletePost";
constexpr const char* kDeleteReplyPath = "/Post/deleteReply";
constexpr const char* kBaseStringListPath = "/Common/getBaseStringList";
constexpr CGFloat kDetailInCallStatusBar = 40;

UIColorRef detailGrey() { return KLPalette::rgb(245, 245, 245); }

// The reply's "message" when it holds text, else the error's description, else nothing.
void showDetailFailure(const NSErrorPtr& error, const std::optional<Json>& reply) {
    const auto message = reply ? ServerReply::message(*reply) : std::nullopt;
    if (message && !message->empty()) {
        KLNotifyView::showMessage(*message);
    } else if (error && !error->localizedDescription().empty()) {
        KLNotifyView::showMessage(error->localizedDescription());
    }
}

std::string detailText(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    auto it = record.find(key);
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return {};
}

bool sameReply(const Json& a, const Json& b) {
    const std::string idA = detailText(a, "reply_id");
    if (!idA.empty()) return idA == detailText(b, "reply_id");
    return a == b;
}

}  // namespace

// ---- Opening ----

void KLPostDetailController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    isFirstRefresh_ = true;
    isRequestingZan_ = false;
    isShowRecommendCell_ = false;

    auto table = tableView();
    view()->setBackgroundColor(detailGrey());
    table->setBackgroundColor(detailGrey());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->registerNibForCellReuseIdentifier(kRecommendCellName, kRecommendCellName);
    table->registerNibForCellReuseIdentifier(KLShowMoreCell::kNibName, KLShowMoreCell::kNibName);

    postList_.clear();
    adapter_ = alloc<KLPostReplyListAdapter>();
    adapter_->init();

    setTitle("结伴详情");
    selectedReply_.reset();

    auto menu = alloc<KLBarButtonItem>();
    menu->initWithImage(UIImage::imageNamed("icon_menu_circle"), 0, self(), SEL("showPopMenu", &KLPostDetailController::showPopMenu));
    if (menu->realButton()) menu->realButton()->setAccessibilityLabel("更多");
    setRightItem(menu);
    auto back = alloc<KLBarButtonItem>();
    back->initWithImage(UIImage::imageNamed("f5_icon_arrow_left"), 2, self(), SEL("goBack", &KLPostDetailController::goBack));
    if (back->realButton()) back->realButton()->setAccessibilityLabel("返回");
    setLeftItem(back);

    if (KLAuth::userCid()) startRefreshing();
    registerObserver();
}

void KLPostDetailController::viewDidAppear(bool animated) {
    KLRefreshTableController::viewDidAppear(animated);
    if (isPopKeyboard_) popKeyboard();
}

void KLPostDetailController::registerObserver() {
    auto center = NSNotificationCenter::defaultCenter();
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
            if (!me->isFirstRefresh_) me->stopRefreshing();
            if (!reply || !reply->is_object() || !reply->contains("data")) return;
            me->applyPost((*reply)["data"]);
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            me->stopRefreshing();
            me->postEntity_.reset();
            me->removeMenuButton();
            showDetailFailure(error, reply);
        });
}

void KLPostDetailController::applyPost(const Json& data) {
    auto post = PostEntity::postWithDictionary(data);
    if (!post) return;
    postEntity_ = post;
    postList_.clear();
    if (isViewLoaded()) tableView()->reloadData();
    getReplyList();
    if (isFirstRefresh_) {
        isFirstRefresh_ = false;
        if (postEntity_->dest_location) getRecommendList();
        setupUI();
        // Asked for the keyboard: the bar exists only now.
        if (isPopKeyboard_) popKeyboard();
    } else {
        updateUI();
    }
}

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
            me->isShowRecommendCell_ = true;
            me->reloadData();
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) { showDetailFailure(error, reply); });
}

void KLPostDetailController::getReplyList() {
    adapter_->setPost_id(post_id_);
    auto weak = weakSelf<KLPostDetailController>();
    adapter_->reload([weak](const std::optional<std::string>& message) {
        if (auto me = weak.lock()) me->repliesArrived(message, false);
    });
}

void KLPostDetailController::startLoading() {
    auto weak = weakSelf<KLPostDetailController>();
    adapter_->loadNext([weak](const std::optional<std::string>& message) {
        if (auto me = weak.lock()) me->repliesArrived(message, true);
    });
}

void KLPostDetailController::repliesArrived(const std::optional<std::string>& message, bool nextPage) {
    if (message) {
        if (!message->empty()) KLNotifyView::showMessage(*message);
    } else {
        const auto& page = adapter_->currentPosts();
        postList_.insert(postList_.end(), page.begin(), page.end());
        reloadData();
    }
    setCanLoadMore(adapter_->hasNext());
    if (nextPage) {
        stopLoading();
    } else {
        stopRefreshing();
    }
    UIView_Loading::hideLoading(contentView());
}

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
        [](const NSErrorPtr& error, const std::optional<Json>& reply) { showDetailFailure(error, reply); });
}

void KLPostDetailController::reloadData() {
    if (isViewLoaded()) tableView()->reloadData();
}

// ---- Building ----

void KLPostDetailController::setupUI() {
    auto me = self<KLPostDetailController>();
    auto table = tableView();
    auto root = view();
    const CGFloat width = root->bounds().size.width;

    postView_ = KLPostDetailView::initPostView();
    postView_->delegate = me;
    postView_->setPostEntity(postEntity_);
    auto avatarTap = alloc<UITapGestureRecognizer>();
    avatarTap->initWithTarget(me, SEL("userProfile", &KLPostDetailController::userProfile));
    postView_->userIcon->addGestureRecognizer(avatarTap);
    std::weak_ptr<KLPostDetailController> weak = me;
    postView_->contentLabel->setSelectionHandler([weak](NSRange, const std::string& text) {
        if (auto screen = weak.lock()) screen->textSelected(text);
    });
    drawLikeButton();
    postView_->zanBtn->addTarget(me, SEL("tapZanBtn:", &KLPostDetailController::tapZanBtn), UIControlEventTouchUpInside);
    postView_->commentBtn->addTarget(me, SEL("tapCommentBtn:", &KLPostDetailController::tapCommentBtn), UIControlEventTouchUpInside);
    postView_->destLocation->addTarget(me, SEL("showLocation", &KLPostDetailController::showLocation), UIControlEventTouchUpInside);
    postView_->setFrame(CGRectMake(0, 0, width, postView_->getHeight()));
    table->setTableHeaderView(postView_);
    savedInset_ = table->contentInset();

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
    tableTap_->setCancelsTouchesInView(false);
    table->addGestureRecognizer(tableTap_);
    headerTap_ = alloc<UITapGestureRecognizer>();
    headerTap_->initWithTarget(me, SEL("hideBottomOperationView", &KLPostDetailController::hideBottomOperationView));
    headerTap_->setCancelsTouchesInView(false);
    postView_->addGestureRecognizer(headerTap_);

    messageView_ = KLSendMessageView::loadFromNib();
    messageView_->setFrame(CGRectMake(0, root->bounds().size.height - kBarHeight, table->frame().size.width, kBarHeight));
    messageView_->delegate = me;
    if (auto field = textField()) field->setDelegate(me);
    messageView_->showSendMsgBtn = true;
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 1));
    line->setBackgroundColor(KLPalette::rgb(216, 216, 216));
    messageView_->addSubview(line);
    if (isMyPost()) {
        messageView_->showContactBtn = false;
    } else {
        messageView_->showContactBtn = true;
        messageView_->isMyFriend = isMyFriend();
    }
    messageView_->contactBtnTouched = [weak] {
        if (auto screen = weak.lock()) screen->contactFriend();
    };
    messageView_->sendBtnTouched = [weak] {
        if (auto screen = weak.lock()) screen->replyPostRequest();
    };
    messageView_->popBtnTouched = [weak] {
        if (auto screen = weak.lock()) screen->popKeyboard();
    };
    messageView_->setNeedsLayout();
    root->addSubview(messageView_);
    reloadData();
}

void KLPostDetailController::updateUI() {
    drawLikeButton();
    drawCommentCount();
}

void KLPostDetailController::drawLikeButton() {
    if (!postView_ || !postEntity_) return;
    auto button = postView_->zanBtn;
    const std::int32_t count = postEntity_->likes_num;
    if (postEntity_->liked == 1) {
        button->setSelected(true);
        button->setImage(UIImage::imageNamed("icon_companion_praise_red"), UIControlStateSelected);
        button->setTitle(std::to_string(count), UIControlStateSelected);
    } else {
        button->setSelected(false);
        button->setImage(UIImage::imageNamed("icon_companion_praise"), UIControlStateNormal);
        button->setTitle(count < 1 ? std::string("赞") : std::to_string(count), UIControlStateNormal);
    }
}

void KLPostDetailController::drawCommentCount() {
    if (!postView_ || !postEntity_) return;
    const std::int32_t count = postEntity_->replies_num;
    postView_->commentBtn->setTitle(count < 1 ? std::string("留言") : std::to_string(count), UIControlStateNormal);
}

bool KLPostDetailController::getLikeState() const { return postView_ && postView_->zanBtn->isSelected(); }

bool KLPostDetailController::isMyPost() const {
    const auto me = KLAuth::userCid();
    return postEntity_ && me && !me->empty() && postEntity_->user_cid == *me;
}

NSInteger KLPostDetailController::selectedIndex() const { return indexOfReply(selectedReply_); }

NSInteger KLPostDetailController::indexOfReply(const std::shared_ptr<const Json>& record) const {
    if (!record) return -1;
    for (std::size_t i = 0; i < postList_.size(); ++i) {
        if (sameReply(postList_[i], *record)) return static_cast<NSInteger>(i);
    }
    return -1;
}

void KLPostDetailController::removeMenuButton() { setRightItem(nullptr); }

// ---- Leaving ----

void KLPostDetailController::goBack() {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (messageView_) messageView_->resignInputFirstResponder();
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
    return messageView_ ? messageView_->textField.lock() : nullptr;
}

CGFloat KLPostDetailController::statusBarExtra() const {
    return UIApplication::sharedApplication()->statusBarFrame().size.height == kDetailInCallStatusBar ? 20 : 0;
}

void KLPostDetailController::setTableBottomInset(CGFloat bottom) {
    UIEdgeInsets inset = savedInset_;
    inset.bottom = bottom;
    tableView()->setContentInset(inset);
}

void KLPostDetailController::handleWillShowKeyboard(std::shared_ptr<NSNotification> notification) {
    if (!messageView_ || !notification) return;
    const ValueDictionary& info = notification->userInfo();
    auto end = info[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    const CGRect keyboard = end ? view()->convertRectFromView(end->CGRectValue(), static_cast<const UIView*>(nullptr)) : CGRectZero;
    const double duration = info[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    const CGFloat height = view()->bounds().size.height;
    const CGFloat barHeight = messageView_->frame().size.height;
    const CGFloat y = height - barHeight - keyboard.size.height - statusBarExtra();
    auto bar = messageView_;
    auto me = self<KLPostDetailController>();
    UIView::animateWithDuration(duration, [bar, me, y, height] {
        CGRect frame = bar->frame();
        frame.origin.y = y;
        bar->setFrame(frame);
        me->setTableBottomInset(height - y - kBarHeight - 210);
        me->scrollToBottom();
    });
    messageView_->popKeyBoard();
}

void KLPostDetailController::handleWillHideKeyboard(std::shared_ptr<NSNotification> notification) {
    if (!messageView_) return;
    // Text not sent is dropped.
    messageView_->clearText();
    if (auto field = textField()) field->setPlaceholder("发布留言");
    const double duration = notification ? notification->userInfo()[UIKeyboardAnimationDurationUserInfoKey].doubleValue() : 0;
    const CGFloat height = view()->bounds().size.height;
    const CGFloat barHeight = messageView_->frame().size.height;
    auto bar = messageView_;
    auto me = self<KLPostDetailController>();
    const CGFloat extra = statusBarExtra();
    UIView::animateWithDuration(duration, [bar, me, height, barHeight, extra] {
        me->scrollToBottom();
        CGRect frame = bar->frame();
        frame.origin.y = height - barHeight - extra;
        bar->setFrame(frame);
        me->setTableBottomInset(barHeight + 155);
    });
    messageView_->hideKeyBoard();
}

void KLPostDetailController::growingTextViewWillChangeHeightFromTo(const std::shared_ptr<GrowingTextView>& view, CGFloat oldHeight,
                                                                   CGFloat newHeight) {
    if (!messageView_) return;
    const CGFloat delta = oldHeight - newHeight;
    CGRect frame = messageView_->frame();
    frame.origin.y += delta;
    frame.size.height -= delta;
    messageView_->setFrame(frame);
    if (view && view->hasText()) {
        UIEdgeInsets inset = tableView()->contentInset();
        inset.bottom -= delta;
        tableView()->setContentInset(inset);
    } else {
        setTableBottomInset(this->view()->bounds().size.height - frame.origin.y - frame.size.height);
    }
    scrollToBottom();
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
    selectedReply_.reset();
    if (field->isInputFirstResponder()) field->resignFirstResponder();
}

void KLPostDetailController::scrollToBottomAnimated(bool) {
    if (postList_.empty()) return;
    auto weak = weakSelf<KLPostDetailController>();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        if (auto me = weak.lock()) me->scrollToBottom();
    });
}

void KLPostDetailController::scrollToBottom() {
    if (postList_.empty() || !isViewLoaded()) return;
    auto table = tableView();
    const NSInteger section = replySection();
    if (table->numberOfSections() <= section || table->numberOfRowsInSection(section) == 0) return;
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(table->numberOfRowsInSection(section) - 1, section),
                                  UITableViewScrollPositionBottom, false);
}

void KLPostDetailController::goLogin() {
    auto storyboard = UIStoryboard::storyboardWithName("Account", nullptr);
    auto login = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
    if (login) presentViewController(login, true);
}

// ---- The post menu, deletion and the report ----

void KLPostDetailController::showPopMenu() {
    const bool mine = isMyPost();
    menu_ = KLPopDownMenuView::showMeauViewWithtitleArray({mine ? "删除动态" : "匿名举报"}, {mine ? "icon_del" : "icon_dropdown_complain"});
    menu_->setDelegate(self<KLPostDetailController>());
    menu_->showUnderRightNavItem();
}

void KLPostDetailController::popMenuClickedButtonAtIndex(const std::shared_ptr<KLPopDownMenuView>&, long index) {
    if (index != 0) return;
    if (isMyPost()) {
        deletePost();
    } else {
        requestComplainPost();
    }
}

void KLPostDetailController::deletePost() {
    auto weak = weakSelf<KLPostDetailController>();
    auto action = alloc<KLActionSheetAction>();
    std::weak_ptr<KLActionSheetController> weakSheet;
    auto sheet = alloc<KLActionSheetController>();
    weakSheet = sheet;
    action->initWithTitleAndAction("删除动态", [weak, weakSheet](const KLActionSheetActionRef&) {
        auto me = weak.lock();
        if (!me) return;
        UIView_Loading::showLoading(me->contentView());
        if (auto shown = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(shown);
        me->requestDeletePost();
    });
    sheet->initWithTitleActions("", {action});
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), sheet);
}

void KLPostDetailController::requestDeletePost() {
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"post_id", postEntity_ ? postEntity_->post_cid : post_id_}};
    auto weak = weakSelf<KLPostDetailController>();
    KLPhpClient::request(
        kDeletePostPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->contentView());
            NSNotificationCenter::defaultCenter()->removeObserver(me.get());
            auto deleted = me->deletePostBlock;
            if (auto nav = me->navigationController()) nav->popViewControllerAnimated(true);
            if (deleted) deleted();
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            if (auto me = weak.lock()) UIView_Loading::hideLoading(me->contentView());
            showDetailFailure(error, reply);
        });
}

void KLPostDetailController::requestComplainPost() {
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"type", "PostComplainReasons"}};
    auto weak = weakSelf<KLPostDetailController>();
    KLPhpClient::request(
        kBaseStringListPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me || !reply || !reply->is_object()) return;
            auto list = reply->find("list");
            if (list == reply->end() || !list->is_array()) return;
            std::vector<std::string> reasons;
            for (const auto& item : *list) {
                if (item.is_string()) reasons.push_back(item.get<std::string>());
            }
            me->popComplainController(reasons);
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) { showDetailFailure(error, reply); });
}

void KLPostDetailController::popComplainController(const std::vector<std::string>& reasons) {
    if (!postEntity_) {
        removeMenuButton();
        return;
    }
    auto report = alloc<KLComplainResonController>();
    report->init();
    report->setPostEntity(postEntity_);
    report->setReasonList(reasons);
    if (auto nav = navigationController()) nav->pushViewController(report, true);
}

// ---- Like ----

void KLPostDetailController::tapZanBtn(const std::shared_ptr<UIButton>& button) {
    UsageAnalytics::primary()->event("together_news_detail_like");
    if (!KLAuth::userCid() || !postEntity_ || postEntity_->post_cid.empty() || isRequestingZan_ || !button) return;
    isRequestingZan_ = true;
    const bool like = !button->isSelected();
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"post_id_list", postEntity_->post_cid},
                           {"action", like ? "like" : "undolike"}};
    auto weak = weakSelf<KLPostDetailController>();
    std::weak_ptr<UIButton> weakButton = button;
    KLPhpClient::request(
        kTouchPostsPath, params,
        [weak, weakButton, like](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            if (!me) return;
            me->isRequestingZan_ = false;
            auto shown = weakButton.lock();
            if (!shown) return;
            shown->setSelected(like);
            me->updateLikeState(shown);
        },
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            // Likes fail silently.
            if (auto me = weak.lock()) me->isRequestingZan_ = false;
        });
}

void KLPostDetailController::updateLikeState(const std::shared_ptr<UIButton>& button) {
    if (!button || !postEntity_) return;
    if (button->isSelected()) {
        postEntity_->likes_num = std::max(postEntity_->likes_num, 0) + 1;
        postEntity_->liked = 1;
        button->setTitle(std::to_string(postEntity_->likes_num), UIControlStateSelected);
        button->setImage(UIImage::imageNamed("icon_companion_praise_red"), UIControlStateSelected);
    } else {
        postEntity_->likes_num = std::max(postEntity_->likes_num - 1, 0);
        postEntity_->liked = 0;
        button->setImage(UIImage::imageNamed("icon_companion_praise"), UIControlStateNormal);
        button->setTitle(postEntity_->likes_num == 0 ? std::string("赞") : std::to_string(postEntity_->likes_num), UIControlStateNormal);
    }
}

// ---- Replies ----

void KLPostDetailController::tapCommentBtn(const std::shared_ptr<UIButton>&) {
    UsageAnalytics::primary()->event("together_news_detail_comment");
    auto field = textField();
    if (!field) return;
    field->setPlaceholder("发布留言");
    field->becomeFirstResponder();
}

void KLPostDetailController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (isShowRecommendCell_ && indexPath.section() == 0) return openRecommendations();
    if (indexPath.section() != replySection()) return;
    auto field = textField();
    if (!field) return;
    if (field->isInputFirstResponder()) {
        field->resignFirstResponder();
        return;
    }
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= postList_.size()) return;
    const Json& reply = postList_[row];
    // My own reply is never answered: the next send goes to the post.
    const auto me = KLAuth::userCid();
    if (me && detailText(reply, "user_cid") == *me) return;
    selectedReply_ = std::make_shared<const Json>(reply);
    std::string name;
    if (reply.contains("reply_user_info") && reply["reply_user_info"].is_object()) name = detailText(reply["reply_user_info"], "name");
    field->setPlaceholder("回复 " + name);
    field->becomeFirstResponder();
}

void KLPostDetailController::growingTextViewDidChange(const std::shared_ptr<GrowingTextView>& view) {
    if (!view || !messageView_) return;
    if (!view->hasMarkedText()) {
        const std::string text = view->text();
        const std::size_t length = NSString_Encoding::encodingLength(text);
        if (length <= kReplyLimit) {
            acceptedText_ = text;
        } else if (length == kReplyLimit + 1) {
            // One byte over: the last character typed goes.
            acceptedText_ = text;
            acceptedText_.pop_back();
            while (!acceptedText_.empty() && (static_cast<unsigned char>(acceptedText_.back()) & 0xC0) == 0x80) acceptedText_.pop_back();
            if (!acceptedText_.empty() && (static_cast<unsigned char>(acceptedText_.back()) & 0xC0) == 0xC0) acceptedText_.pop_back();
            view->setText(acceptedText_);
        } else {
            view->setText(acceptedText_);
        }
    }
    messageView_->readyToSendMessage();
    if (auto send = messageView_->sendBtn()) {
        send->setTitleColor(view->hasText() ? KLPalette::rgb(255, 139, 15) : KLPalette::rgb(132, 132, 132), UIControlStateNormal);
    }
}

void KLPostDetailController::messageViewDidPressSendButton(const std::shared_ptr<UIView>&, const id&) { sendMessageHandler(); }

void KLPostDetailController::sendMessageHandler() {}

void KLPostDetailController::replyPostRequest() {
    if (!messageView_ || sendingReply_) return;
    // Without a post there is nothing to answer: the text stays.
    if (!postEntity_ || postEntity_->post_cid.empty()) return;
    auto send = messageView_->sendBtn();
    if (send) send->setEnabled(false);
    sendingReply_ = true;
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")},
                           {"reply_post_id", postEntity_->post_cid},
                           {"content", messageView_->textInput()}};
    const NSInteger target = selectedIndex();
    if (target >= 0) params.set("re_user_cid", detailText(postList_[static_cast<std::size_t>(target)], "user_cid"));
    auto weak = weakSelf<KLPostDetailController>();
    KLPhpClient::request(
        kReplyPostPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            me->sendingReply_ = false;
            if (auto button = me->messageView_->sendBtn()) button->setEnabled(true);
            if (!reply || !reply->is_object() || !reply->contains("info") || !(*reply)["info"].is_object()) return;
            me->postList_.insert(me->postList_.begin(), (*reply)["info"]);
            me->reloadData();
            if (auto field = me->textField()) {
                field->resignFirstResponder();
                field->setText("");
                field->setPlaceholder("");
            }
            me->messageView_->hideKeyBoard();
            if (me->postEntity_) me->postEntity_->replies_num += 1;
            me->drawCommentCount();
            me->reportReplyCount();
            me->selectedReply_.reset();
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            me->sendingReply_ = false;
            if (auto button = me->messageView_->sendBtn()) button->setEnabled(true);
            showDetailFailure(error, reply);
        });
}

void KLPostDetailController::reportReplyCount() {
    if (updateReplyInfo && postEntity_) updateReplyInfo(postEntity_->replies_num);
}

void KLPostDetailController::cellLongPress(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer || recognizer->state() != UIGestureRecognizerStateBegan) return;
    auto table = tableView();
    const auto indexPath = table->indexPathForRowAtPoint(recognizer->locationInView(table));
    if (!indexPath || indexPath->section() != replySection()) return;
    const auto row = static_cast<std::size_t>(indexPath->row());
    if (row >= postList_.size()) return;
    if (auto cell = table->cellForRowAtIndexPath(*indexPath)) cell->becomeFirstResponder();
    const Json& reply = postList_[row];
    const auto me = KLAuth::userCid();
    const bool myReply = me && detailText(reply, "user_cid") == *me;
    std::string question;
    if (myReply) {
        question = "确定删除留言吗？";
    } else if (isMyPost()) {
        question = "确认删除此条结伴留言？";
    } else {
        return;
    }
    replyToDelete_ = std::make_shared<const Json>(reply);
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setContent(question);
    alert->setCancelText("取消");
    alert->setConfirmText("删除");
    alert->setTag(static_cast<long>(row));
    alert->setAlertDelegate(self<KLPostDetailController>());
    alert->show();
    selectedReply_.reset();
}

void KLPostDetailController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (index != 1 || !alert) return;
    deleteReply(alert->tag());
}

void KLPostDetailController::deleteReply(NSInteger index) {
    // The reply asked about, wherever it stands by now; the row only when none was asked about.
    std::shared_ptr<const Json> record = replyToDelete_;
    replyToDelete_.reset();
    if (!record) {
        if (index < 0 || static_cast<std::size_t>(index) >= postList_.size()) return;
        record = std::make_shared<const Json>(postList_[static_cast<std::size_t>(index)]);
    }
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"reply_id", detailText(*record, "reply_id")}};
    auto weak = weakSelf<KLPostDetailController>();
    KLPhpClient::request(
        kDeleteReplyPath, params,
        [weak, record](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            if (!me) return;
            const NSInteger at = me->indexOfReply(record);
            if (at >= 0) me->postList_.erase(me->postList_.begin() + at);
            me->reloadData();
            KLNotifyView::showMessage("留言已删除");
            me->selectedReply_.reset();
            if (me->postEntity_ && me->postEntity_->replies_num > 0) me->postEntity_->replies_num -= 1;
            me->drawCommentCount();
            me->reportReplyCount();
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) { showDetailFailure(error, reply); });
}

// ---- Table ----

std::optional<NSInteger> KLPostDetailController::numberOfSectionsInTableView(const UITableViewRef&) {
    if (!postEntity_ && !postView_) return 0;
    return isShowRecommendCell_ && !postList_.empty() ? 2 : 1;
}

NSInteger KLPostDetailController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    if (!postView_) return 0;
    if (isShowRecommendCell_ && section == 0) return 2;
    return static_cast<NSInteger>(postList_.size());
}

UITableViewCellRef KLPostDetailController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (isShowRecommendCell_ && indexPath.section() == 0) {
        if (indexPath.row() == 0) {
            auto cell = tableView->dequeueReusableCellWithIdentifier(KLShowMoreCell::kNibName, indexPath);
            if (auto more = std::dynamic_pointer_cast<KLShowMoreCell>(cell)) {
                more->configCellWithLeftTitleAndRightContentAndRightClourFlag("大家也想去", "查看更多", 1);
                more->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
            }
            return cell;
        }
        return recommendPairCell(tableView, indexPath);
    }
    auto cell = std::dynamic_pointer_cast<KLPostReplyCell>(tableView->dequeueReusableCellWithIdentifier(KLPostReplyCell::kNibName, indexPath));
    if (!cell) return tableView->dequeueReusableCellWithIdentifier(KLPostReplyCell::kNibName, indexPath);
    cell->delegate = self<KLPostDetailController>();
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < postList_.size()) cell->configCellWithInfo(postList_[row]);
    return cell;
}

UITableViewCellRef KLPostDetailController::recommendPairCell(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kRecommendCellName, indexPath);
    auto pair = std::dynamic_pointer_cast<KLRecommendCell>(cell);
    if (!pair || recommendList_.empty()) return cell;
    auto left = std::make_shared<Json>(recommendList_[0]);
    auto right = recommendList_.size() > 1 ? std::make_shared<Json>(recommendList_[1]) : nullptr;
    pair->configCellWithLeftPostEntityAndRightPostEntity(left, right);
    std::weak_ptr<KLPostDetailController> weak = self<KLPostDetailController>();
    for (bool isRight : {false, true}) {
        if (auto label = (isRight ? pair->rightBottomLabel : pair->leftBottomLabel).lock()) {
            label->setSelectionHandler([weak, isRight](NSRange, const std::string& text) {
                if (auto screen = weak.lock()) screen->recommendTextSelected(isRight, text);
            });
        }
    }
    return pair;
}

std::optional<CGFloat> KLPostDetailController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    if (isShowRecommendCell_ && indexPath.section() == 0) return indexPath.row() == 0 ? kMoreRowHeight : kPairRowHeight;
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= postList_.size()) return KLPostReplyCell::kMinimumHeight;
    if (!measuringCell_) measuringCell_ = loadLastNibObject<KLPostReplyCell>(KLPostReplyCell::kNibName);
    return measuringCell_ ? measuringCell_->heightForCell(postList_[row]) : KLPostReplyCell::kMinimumHeight;
}

std::optional<CGFloat> KLPostDetailController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    if (!postList_.empty()) return kSectionGap;
    return isShowRecommendCell_ ? kSectionGap : 0;
}

std::optional<UIViewRef> KLPostDetailController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) {
    auto strip = alloc<UIView>();
    const CGFloat height = tableViewHeightForHeaderInSection(tableView, section).value_or(0);
    strip->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, height));
    strip->setBackgroundColor(detailGrey());
    return strip;
}

void KLPostDetailController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    KLRefreshTableController::scrollViewDidScroll(scrollView);
    if (!postView_ || scrollView != tableView()) return;
    // Section strips scroll away with the rows instead of sticking to the top.
    const CGFloat offset = scrollView->contentOffset().y;
    if (offset < 0) return;
    UIEdgeInsets inset = scrollView->contentInset();
    inset.top = offset < kSectionGap ? -offset : -kSectionGap;
    inset.left = 0;
    inset.right = 0;
    inset.bottom = 0;
    scrollView->setContentInset(inset);
}
