/*
 * Shows posts from an adapter in a table, one section per post, so a section number is also an
 * index into the adapter's post array. The screen calls the adapter to reload or load more, and
 * its callbacks redraw the table and end the loading indicators. Detail screens report likes,
 * replies and deletions back by post id. The publish button lives in a small window of its own,
 * built when the screen appears and dropped when it leaves. The topic, own-posts and single-user
 * lists reuse all this with their own adapters, and set their flags before the shared loading code
 * runs.
 */
#include "social/feed/KLPostListController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/model/SysAdEventEntity.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/app/KLAppNotifications.h"
#include "shell/routing/KLAdView.h"
#include "social/detail/KLPostDetailController.h"
#include "social/feed/CategoryEntity.h"
#include "social/publish/KLPostPublishController.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLPostListController) {}
KELO_CLASS(KLTopicListController) {}
KELO_CLASS(KLMyPostListController) {}
// Registered by name, so both can be set from a text key.
KELO_CLASS(KLUsePostListController) {
    cls.property("post_user_cid", &Self::post_user_cid, &Self::setPost_user_cid);
    cls.property("isFromMyDynamic", &Self::isFromMyDynamic, &Self::setIsFromMyDynamic);
}

namespace {

// The scroll handler's limit of 10 equals this gap; change them together.
constexpr CGFloat kPostListSectionGap = 10;
constexpr CGFloat kPostListFooterHeight = 60;
// How far above the floating publish button the end of the list can be brought.
constexpr CGFloat kPublishButtonClearance = 10;
// The gap between the cards' reply buttons and the floating publish button's column.
constexpr CGFloat kPublishColumnGap = 5;

UIColorRef postListGrey() { return KLPalette::rgb(245, 245, 245); }

CGFloat postListScreenHeight() { return UIScreen::mainScreen()->bounds().size.height; }
CGFloat postListScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// Gives the id as text whether the JSON holds "42" or 42, so both forms compare equal. A null
// post, a non-object, a missing id or another JSON type gives an empty string, which callers take
// as no usable id.
std::string postCidOf(const PostDictionary& post) {
    if (!post || !post->is_object()) return {};
    auto it = post->find("post_cid");
    if (it == post->end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return {};
}

}  // namespace

// Creates the adapter on the first call and keeps it, so type_ has to be set before then; a later
// change does not swap the adapter. Type 0 gets the plain adapter, any other value the nearby one.
std::shared_ptr<KLPostListAdapter> KLPostListController::dataAdapter() {
    if (adapter_) return adapter_;
    adapter_ = type_ != 0 ? std::shared_ptr<KLPostListAdapter>(alloc<KLNearbyPostListAdapter>()) : alloc<KLPostListAdapter>();
    // Must follow the assignment above, since requestAd works on adapter_ directly. Types 0 and 1
    // ask for an ad, type 2 does not.
    if (type_ < 2) requestAd();
    return adapter_;
}

void KLPostListController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    // Called for its side effect: the adapter exists from here on and, for types 0 and 1, the ad
    // request is under way.
    dataAdapter();
    view()->setBackgroundColor(postListGrey());
    auto table = tableView();
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setBackgroundColor(postListGrey());
    // The ad callback makes this view too if it finds none, so whichever runs first creates it and
    // the other reuses it.
    if (!adView_) {
        adView_ = alloc<KLAdView>();
        adView_->initWithFrame(CGRectZero);
    }
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, postListScreenWidth(), kPostListFooterHeight));
    footer->setBackgroundColor(postListGrey());
    table->setTableFooterView(footer);
    // Pushed lists leave by the standard back arrow.
    if (pushedList_) {
        ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
    }
    // Without a login no posts are requested here and no spinner is shown.
    if (KLAuth::isLoggedIn()) {
        UIView_Loading::showLoading(contentView());
        startRefreshing();
    }
}

// The callback holds the screen weakly: the adapter belongs to the screen, and a strong reference
// stored in it could keep both alive. If the screen is gone when the ad arrives, nothing happens.
void KLPostListController::requestAd() {
    std::weak_ptr<KLPostListController> weak = weakSelf<KLPostListController>();
    adapter_->reloadAd([weak](const std::shared_ptr<SysAdEventEntity>& ad) {
        auto me = weak.lock();
        if (!me) return;
        if (!me->adView_) {
            me->adView_ = alloc<KLAdView>();
            me->adView_->initWithFrame(CGRectZero);
        }
        const CGFloat width = postListScreenWidth();
        // The height is two thirds of the width, so a 375 point screen gives 250. The frame is set
        // before the view becomes the table header, because the table takes the header's height
        // from it.
        me->adView_->setFrame(CGRectMake(0, 0, width, width * 2 / 3));
        me->adView_->setAdEntity(ad);
        std::weak_ptr<KLPostListController> again = me;
        me->adView_->setBlockAdTouched([again](const std::shared_ptr<UIViewController>& page) {
            auto screen = again.lock();
            if (screen && page && screen->navigationController()) screen->navigationController()->pushViewController(page, true);
        });
        if (me->isViewLoaded()) {
            me->tableView()->setTableHeaderView(me->adView_);
            // Also decides whether the ad is visible: while there are no posts it stays hidden,
            // and the reload that brings posts shows it.
            me->reloadData();
            UIView_Loading::hideLoading(me->contentView());
        }
    });
}

// Runs after a refresh whether it succeeded or failed, so no indicator is left turning. It ends
// the load-more state as well as the refresh.
void KLPostListController::endRefresh() {
    setCanLoadMore(dataAdapter()->hasNext());
    stopRefreshing();
    stopLoading();
    UIView_Loading::hideLoading(contentView());
}

// A message from the adapter means failure: it is shown and the table is not redrawn. Without a
// message the table is reloaded.
void KLPostListController::startRefreshing() {
    std::weak_ptr<KLPostListController> weak = weakSelf<KLPostListController>();
    dataAdapter()->reload([weak](const std::optional<std::string>& message) {
        auto me = weak.lock();
        if (!me) return;
        if (message) KLNotifyView::showMessage(*message);
        else me->reloadData();
        me->endRefresh();
    });
}

// Works like a refresh but ends only the load-more state, leaving a running refresh indicator and
// the page spinner alone.
void KLPostListController::startLoading() {
    std::weak_ptr<KLPostListController> weak = weakSelf<KLPostListController>();
    dataAdapter()->loadNext([weak](const std::optional<std::string>& message) {
        auto me = weak.lock();
        if (!me) return;
        if (message) KLNotifyView::showMessage(*message);
        else me->reloadData();
        me->setCanLoadMore(me->dataAdapter()->hasNext());
        me->stopLoading();
    });
}

// Redraws the table and switches between ad and empty notice, which are never both shown. The
// notice is created at the first empty result and afterwards only hidden or shown, so its text
// stays the one the adapter gave then.
void KLPostListController::reloadData() {
    auto table = tableView();
    table->reloadData();
    if (dataAdapter()->postCount() > 0) {
        if (adView_) adView_->setHidden(false);
        if (emptyView_) emptyView_->setHidden(true);
        return;
    }
    if (adView_) adView_->setHidden(true);
    if (!emptyView_) emptyView_ = ApplicationUtils::addWaterMarkInitWithSuper(contentView(), dataAdapter()->emptyListTip(), "icon_message_blank_bell");
    if (emptyView_) emptyView_->setHidden(false);
}

// Each post gets a section with a single row, which lets the section header serve as the grey gap
// above the card.
std::optional<NSInteger> KLPostListController::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(dataAdapter()->postCount());
}

NSInteger KLPostListController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

UITableViewCellRef KLPostListController::tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) {
    auto cell = KLPostListCell::dynamicCellWithTable(table);
    cell->setSuperVC(self<UIViewController>());
    // The cards' buttons end clear of the floating publish button's column (the card is as
    // wide as the screen).
    const CGFloat barInset = showsPublishButton()
                                 ? postListScreenWidth() - CGRectGetMinX(publishButtonFrame()) + kPublishColumnGap
                                 : KLPostListView::kRightMargin;
    // With the button shown the screen width cancels out: at 375 points it is 375 - 316 + 5 = 64,
    // and 64 on other widths too.
    cell->postListView()->setBarRightInset(barInset);
    cell->configCellWithPost(dataAdapter()->postAtIndex(indexPath.section()));
    return cell;
}

std::optional<CGFloat> KLPostListController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    return KLPostListCell::heightForPost(dataAdapter()->postAtIndex(indexPath.section()));
}

std::optional<CGFloat> KLPostListController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return kPostListSectionGap;
}

std::optional<UIViewRef> KLPostListController::tableViewViewForHeaderInSection(const UITableViewRef&, NSInteger) {
    auto gap = alloc<UIView>();
    gap->initWithFrame(CGRectMake(0, 0, postListScreenWidth(), kPostListSectionGap));
    gap->setBackgroundColor(postListGrey());
    return UIViewRef(gap);
}

void KLPostListController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    openPostDetail(dataAdapter()->postAtIndex(indexPath.section()), false);
}

// Pulls the top inset along with the offset, down to -10: at y = 4 it is -4, at y = 300 it is -10.
// In a plain-style table this lets the 10 point section header slide out of sight instead of
// sticking to the top. Negative offsets, as when pulling down, leave the inset untouched.
void KLPostListController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    KLRefreshTableController::scrollViewDidScroll(scrollView);
    if (scrollView != tableView()) return;
    const CGFloat y = scrollView->contentOffset().y;
    if (y < 0) return;
    UIEdgeInsets inset = scrollView->contentInset();
    inset.top = y <= 10 ? -y : -10;
    scrollView->setContentInset(inset);
}

// Searches the posts in order and returns -1 when none matches. The check for an empty id matters,
// since posts without a readable id also yield an empty string and would otherwise match.
NSInteger KLPostListController::sectionOfPost(const std::string& postCid) {
    if (postCid.empty()) return -1;
    const auto& posts = dataAdapter()->getPostsArray();
    for (std::size_t i = 0; i < posts.size(); ++i) {
        if (postCidOf(posts[i]) == postCid) return static_cast<NSInteger>(i);
    }
    return -1;
}

// Null when the post has left the list, the view is not loaded, or the table has no cell for that
// row, as for a row scrolled out of view. Callers must handle null.
std::shared_ptr<KLPostListCell> KLPostListController::cellForPost(const std::string& postCid) {
    const NSInteger section = sectionOfPost(postCid);
    if (section < 0 || !isViewLoaded()) return nullptr;
    return std::dynamic_pointer_cast<KLPostListCell>(tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section)));
}

void KLPostListController::updatePostAfterDelete(const std::string& postCid) {
    const NSInteger section = sectionOfPost(postCid);
    if (section >= 0) {
        auto& posts = dataAdapter()->getPostsArray();
        // The post leaves the array before the section leaves the table, because the table asks
        // for the section count again during the deletion and it must be exactly one lower.
        posts.erase(posts.begin() + section);
        tableView()->deleteSections({section}, UITableViewRowAnimationFade);
    }
    UIView_Loading::hideLoading(contentView());
}

// A post without a usable id opens nothing. The callbacks are all set before the push, and hold
// the list weakly so that an open detail screen does not keep it alive.
void KLPostListController::openPostDetail(const PostDictionary& post, bool popKeyboard) {
    const std::string postCid = postCidOf(post);
    if (postCid.empty()) return;
    auto detail = alloc<KLPostDetailController>();
    detail->init();
    detail->setPost_id(postCid);
    detail->setIsPopKeyboard(popKeyboard);
    // Each report finds its post by id when it comes: the list may have been refreshed since.
    std::weak_ptr<KLPostListController> weak = self<KLPostListController>();
    // Writes the number into the stored post as text, so 5 becomes "5". The table is not redrawn;
    // the new value is there for the next time the post is read.
    auto rewrite = [weak, postCid](const char* key, std::int64_t value) {
        auto list = weak.lock();
        if (!list) return;
        const NSInteger section = list->sectionOfPost(postCid);
        if (section < 0) return;
        auto& stored = list->dataAdapter()->getPostsArray()[static_cast<std::size_t>(section)];
        if (stored && stored->is_object()) (*stored)[key] = std::to_string(value);
    };
    // A cell now showing this post is updated directly. Comparing ids guards against a cell that
    // still carries another post, and without a matching cell the stored post is rewritten
    // instead.
    detail->zanBtnBlock = [weak, postCid, rewrite](std::int32_t liked, std::int32_t likeNum) {
        auto list = weak.lock();
        if (!list) return;
        if (auto cell = list->cellForPost(postCid); cell && cell->post() && postCidOf(cell->post()) == postCid) {
            cell->configZanBtnWithLikeWithLikeNum(liked, likeNum);
            return;
        }
        rewrite("liked", liked);
        rewrite("likes_num", likeNum);
    };
    detail->updateReplyInfo = [weak, postCid, rewrite](std::int32_t replyNum) {
        auto list = weak.lock();
        if (!list) return;
        if (auto cell = list->cellForPost(postCid); cell && cell->post() && postCidOf(cell->post()) == postCid) {
            cell->configReplyNum(replyNum);
            return;
        }
        rewrite("replies_num", replyNum);
    };
    detail->deletePostBlock = [weak, postCid] {
        if (auto list = weak.lock()) list->updatePostAfterDelete(postCid);
    };
    if (auto nav = navigationController()) nav->pushViewController(detail, true);
}

// The id and type are set before the push, because the topic adapter copies the id when it is
// first needed.
void KLPostListController::openTopicList(const std::string& title, std::int32_t categoryId) {
    auto topic = alloc<KLTopicListController>();
    topic->init();
    topic->setTopicString(title);
    topic->setCategory_id(categoryId);
    topic->setType(2);
    if (auto nav = navigationController()) nav->pushViewController(topic, true);
}

void KLPostListController::addPost() {
    auto publish = alloc<KLPostPublishController>();
    publish->init();
    if (auto nav = navigationController()) nav->pushViewController(publish, true);
}

// The resting offset is minus the top inset: with the inset at -10 the target is y = 10, which
// keeps the first gap hidden.
void KLPostListController::scrollToTop() {
    auto table = tableView();
    table->setContentOffset(CGPointMake(table->contentOffset().x, -table->contentInset().top), true);
}

// Clears a leftover selection, then, for a logged-in user, builds a new window just large enough
// for the publish button, so touches beside it still reach the list.
void KLPostListController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    if (auto selected = tableView()->indexPathForSelectedRow()) tableView()->deselectRowAtIndexPath(*selected, true);
    if (!KLAuth::isLoggedIn()) return;
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, 0, kPublishButtonSide, kPublishButtonSide));
    button->setImage(UIImage::imageNamed("icon_companion_release"), UIControlStateNormal);
    button->setAccessibilityIdentifier("postPublish");
    button->addTarget(self<NSObject>(), SEL("addPost", &KLPostListController::addPost), UIControlEventTouchUpInside);
    // If the screen appears again without having disappeared, the old window is hidden first, so
    // two buttons never overlap.
    if (window_) window_->setHidden(true);
    // Read before the button's window becomes key, as afterwards it would return that window.
    const auto previousKey = UIWindow::keyWindow();
    window_ = alloc<UIWindow>();
    window_->initWithFrame(publishButtonFrame());
    window_->setWindowLevel(UIWindowLevelNormal);
    window_->addSubview(button);
    window_->makeKeyAndVisible();
    // The main window keeps the keyboard focus.
    std::shared_ptr<UIWindow> main;
    if (auto app = UIApplication::sharedApplication(); app && app->delegate()) main = app->delegate()->window();
    if (!main) main = previousKey;
    if (main && main != window_) main->makeKeyWindow();
}

// The button's window is not part of this screen's view tree, so it would stay above the next
// screen unless hidden here. Calling this without a window does nothing.
void KLPostListController::resignKeyWindow() {
    if (!window_) return;
    window_->resignKeyWindow();
    window_->setHidden(true);
    window_.reset();
}

void KLPostListController::viewWillDisappear(bool animated) {
    KLRefreshTableController::viewWillDisappear(animated);
    resignKeyWindow();
}

void KLPostListController::viewDidAppear(bool animated) {
    KLRefreshTableController::viewDidAppear(animated);
    // The flag prevents a second registration, which would call scrollToTop twice for one touch.
    // Observing lasts only from appearing to disappearing, so a covered list does not scroll.
    if (!observingStatusBar_) {
        NSNotificationCenter::defaultCenter()->addObserver(self<NSObject>(), SEL("scrollToTop", &KLPostListController::scrollToTop),
                                                          kStatusBarTouchBeginNotification, nullptr);
        observingStatusBar_ = true;
    }
}

void KLPostListController::viewDidDisappear(bool animated) {
    KLRefreshTableController::viewDidDisappear(animated);
    NSNotificationCenter::defaultCenter()->removeObserver(this, kStatusBarTouchBeginNotification, nullptr);
    observingStatusBar_ = false;
}

// Keeps the content height at the screen height less 65 for pushed lists or 160 for others: on an
// 812 point screen, 747 or 652. The frame is written only when the height differs, which avoids
// needless further layout passes.
void KLPostListController::viewWillLayoutSubviews() {
    KLRefreshTableController::viewWillLayoutSubviews();
    auto content = contentView();
    CGRect frame = content->frame();
    const CGFloat height = postListScreenHeight() - (pushedList_ ? 65 : 160);
    if (pushedList_ && type_ != 2) return;  // set once when the view loaded
    if (frame.size.height != height) {
        frame.size.height = height;
        content->setFrame(frame);
    }
}

// In screen coordinates; on a 375 by 812 screen the origin is (316, 707). The button's window, the
// cards' inset and the footer height all derive from it.
CGRect KLPostListController::publishButtonFrame() {
    return CGRectMake(postListScreenWidth() - 59, postListScreenHeight() - 105, kPublishButtonSide, kPublishButtonSide);
}

// Grows the footer so the last card can scroll clear of the publish button. With the button's top
// at 707, a list ending at 812 needs 812 - 707 + 10 = 115, while one ending at 700 gives 3 and
// keeps the minimum of 60. Until the table is in a window its position there is unknown, so
// nothing is done.
void KLPostListController::viewDidLayoutSubviews() {
    KLRefreshTableController::viewDidLayoutSubviews();
    auto table = tableView();
    auto footer = table ? table->tableFooterView() : nullptr;
    auto holder = table ? table->superview() : nullptr;
    if (!footer || !holder || !table->window()) return;
    CGFloat height = kPostListFooterHeight;
    if (showsPublishButton()) {
        const CGFloat listBottom = CGRectGetMaxY(holder->convertRectToView(table->frame(), nullptr));
        height = std::max(height, listBottom - CGRectGetMinY(publishButtonFrame()) + kPublishButtonClearance);
    }
    // Stops the cycle: assigning the footer can trigger another layout, which then finds the
    // height already right.
    if (footer->frame().size.height == height) return;
    CGRect frame = footer->frame();
    frame.size.height = height;
    footer->setFrame(frame);
    // Assigned again because the table does not pick up a footer's changed frame by itself.
    table->setTableFooterView(footer);
}

// ---- The pushed lists

std::shared_ptr<KLPostListAdapter> KLTopicListController::dataAdapter() {
    if (adapter_) return adapter_;
    auto topic = alloc<KLTopicListAdapter>();
    // The id is copied only here, so one set after the first call has no effect on this adapter.
    // Zero counts as no topic and is not passed on.
    if (category_id_ != 0) topic->setCategory_id(category_id_);
    adapter_ = topic;
    return adapter_;
}

// Type and pushed flag come before the shared loading code, which reads the flag for the back
// arrow. An empty topic string leaves the title alone, so a screen embedding this list can set its
// own.
void KLTopicListController::viewDidLoad() {
    setType(2);
    pushedList_ = true;
    KLPostListController::viewDidLoad();
    if (!topicString_.empty()) setTitle("#" + topicString_ + "#");
}

// Hands the publish screen this list's topic, id and title.
void KLTopicListController::addPost() {
    auto topic = std::make_shared<CategoryEntity>();
    topic->_id = category_id_;
    topic->title = topicString_;
    auto publish = alloc<KLPostPublishController>();
    publish->init();
    publish->setCategoryChangable(topic, true);
    if (auto nav = navigationController()) nav->pushViewController(publish, true);
}

// Ignores type_ and requests no ad.
std::shared_ptr<KLPostListAdapter> KLMyPostListController::dataAdapter() {
    if (!adapter_) adapter_ = alloc<KLMyPostListAdapter>();
    return adapter_;
}

void KLMyPostListController::viewDidLoad() {
    pushedList_ = true;
    KLPostListController::viewDidLoad();
    setTitle("我的动态");
    // Sized here because the layout pass skips pushed lists whose type is not 2.
    CGRect frame = contentView()->frame();
    frame.size.height = postListScreenHeight() - 65;
    contentView()->setFrame(frame);
}

std::shared_ptr<KLPostListAdapter> KLUsePostListController::dataAdapter() {
    if (adapter_) return adapter_;
    auto user = alloc<KLUserPostListAdapter>();
    // An empty user id is not passed on, and one set after the adapter exists does not reach it.
    if (!post_user_cid_.empty()) user->setPost_user_cid(post_user_cid_);
    adapter_ = user;
    return adapter_;
}

void KLUsePostListController::viewDidLoad() {
    // Set first, since the shared loading code adds the back arrow only when it is true.
    pushedList_ = true;
    KLPostListController::viewDidLoad();
    setTitle("个人动态");
    CGRect frame = contentView()->frame();
    frame.size.height = postListScreenHeight() - 65;
    contentView()->setFrame(frame);
}

// Skips the post list's own version, so window_ is not created here and the cleanup on
// disappearing finds nothing to do.
void KLUsePostListController::viewWillAppear(bool animated) {
    // One user's posts show no publish button.
    KLRefreshTableController::viewWillAppear(animated);
}
