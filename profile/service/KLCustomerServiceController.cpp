/*
 * Shows the user's feedback history as a list that grows upwards, with a hotline strip above it.
 * Loading starts in viewWillAppear, in the reload notification or in the list's own request for
 * data, and all three end in getFeedbackMsg. An accepted reply goes through
 * reloadTableViewWithAry, which turns the page into frame models and puts them at the front of
 * message_, from which the table methods answer. page_ holds the page to ask for next and moves on
 * only after a full page, so the request, the length checks and the reset to 1 depend on each
 * other.
 */
#include "profile/service/KLCustomerServiceController.h"

#include <algorithm>

#include "core/api/HttpManager.h"
#include "core/api/KLBundleSettings.h"
#include "core/model/BookRedNoticeEntity.h"
#include "core/model/FeedBackV3Entity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/service/FeedBackFrameModel.h"
#include "profile/service/KLCustomServicerCell.h"
#include "profile/service/KLFeedBackShowListEntity.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLPalette.h"
#include "ui/KLPhoneCall.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLCustomerServiceController) {}

// Pairs with the addObserver call in viewDidLoad, so the centre keeps no registration for a
// destroyed screen.
KLCustomerServiceController::~KLCustomerServiceController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// Only a text of exactly ten characters is grouped: "0123456789" becomes "012-345-6789". Other
// lengths come back unchanged, which also keeps the substr calls within range.
std::string KLCustomerServiceController::hotlineText(const std::string& digits) {
    if (digits.size() != 10) return digits;
    return digits.substr(0, 3) + "-" + digits.substr(3, 3) + "-" + digits.substr(6);
}

void KLCustomerServiceController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("我的问题");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseController::goBack));
    contentView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    page_ = 1;
    BookRedNoticeEntity::sharedInstance()->setServerCenter(false);
    setupSubViews();
    // Has to follow setupSubViews, since it measures the title and button label with their text
    // and font already set.
    setupSubViewsFrame();
    NSNotificationCenter::defaultCenter()->addObserver(
        self<NSObject>(), SEL("serverCenterGet:", &KLCustomerServiceController::serverCenterGet), kReloadNotification, nullptr);
}

void KLCustomerServiceController::setupSubViews() {
    auto content = contentView();
    topView_ = alloc<UIView>();
    topView_->initWithFrame(CGRectZero);
    topView_->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(topView_);
    topTitle_ = alloc<UILabel>();
    topTitle_->initWithFrame(CGRectZero);
    topTitle_->setFont(UIFont::systemFontOfSize(14));
    topTitle_->setTextColor(KLPalette::rgb(61, 61, 61));
    topTitle_->setText("您的每次反馈，都是我们前进的动力！");
    topView_->addSubview(topTitle_);
    phoneNumBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    phoneNumBtn_->setTitle("客服电话 : " + hotlineText(KLBundleSettings::serviceHotline()), UIControlStateNormal);
    phoneNumBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    phoneNumBtn_->setTitleColor(KLPalette::rgb(153, 153, 153), UIControlStateNormal);
    phoneNumBtn_->addTarget(self(), SEL("callHotline", &KLCustomerServiceController::callHotline), UIControlEventTouchUpInside);
    topView_->addSubview(phoneNumBtn_);
    line_ = alloc<UIView>();
    line_->initWithFrame(CGRectZero);
    line_->setBackgroundColor(KLPalette::rgb(236, 236, 236));
    topView_->addSubview(line_);

    customTableVC_ = alloc<CustomTableViewController>();
    customTableVC_->initWithNibName(CustomTableViewController::kNibName, nullptr);
    customTableVC_->setNeedRefresh(true);
    customTableVC_->setCustomTableViewDelegate(std::dynamic_pointer_cast<CustomTableViewControllerDelegate>(self()));
    // Asking for the view first makes the controller load it, so that table() below has something
    // to return.
    customTableVC_->view();
    if (auto table = customTableVC_->table()) {
        table->setBackgroundColor(KLPalette::rgb(245, 245, 245));
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    }
    content->addSubview(customTableVC_->view());
}

void KLCustomerServiceController::setupSubViewsFrame() {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    topView_->setFrame(CGRectMake(0, 0, width, kTopHeight));
    // Both texts start at x 15 and may be at most width - 81 wide, which leaves 66 points free on
    // the right. On a 375-point screen the limit is 294.
    const CGSize titleSize = topTitle_->sizeThatFits(CGSizeMake(width - 81, 1000));
    const CGSize buttonSize = phoneNumBtn_->titleLabel()->sizeThatFits(CGSizeMake(width - 81, 1000));
    // Centres two lines with a gap of 5 in the strip. Both lines use the 14-point font, so the
    // title's height stands for both: at 17 points each, top is (66 - 39) / 2 = 13.5.
    const CGFloat top = (kTopHeight - (2 * titleSize.height + 5)) / 2;
    topTitle_->setFrame(CGRectMake(15, top, std::min(titleSize.width, width - 81), titleSize.height));
    phoneNumBtn_->setFrame(CGRectMake(15, top + titleSize.height + 5, std::min(buttonSize.width, width - 81), buttonSize.height));
    line_->setFrame(CGRectMake(0, kTopHeight - 1, width, 1));
    // Under the strip down to the content's bottom, so no row hides under the screen's edge.
    customTableVC_->view()->setFrame(CGRectMake(0, kTopHeight, width, contentView()->bounds().size.height - kTopHeight));
    // The notice is only prepared here. reloadTableViewWithAry adds it to the table when page 1 is
    // empty, and getFeedbackMsg takes it off again, so its frame is in the table's coordinates.
    waterImage_ = ApplicationUtils::addWaterMarkInitWithFrame(CGRectMake(0, 120, width, 80), "暂无反馈记录");
}

// Coming back from another screen starts over at page 1. Setting firstLoad_ to 1 makes the next
// accepted reply scroll to the bottom again; the rows shown so far stay until that reply replaces
// them.
void KLCustomerServiceController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    page_ = 1;
    firstLoad_ = 1;
    getFeedbackMsg();
}

// Reloads from page 1 like an appearance but leaves firstLoad_ alone, so once the opening scroll
// has been scheduled, this reload does not cause another.
void KLCustomerServiceController::serverCenterGet(std::shared_ptr<NSNotification>) {
    BookRedNoticeEntity::sharedInstance()->setServerCenter(false);
    page_ = 1;
    getFeedbackMsg();
}

void KLCustomerServiceController::callHotline() { KLPhoneCall::onlyCall(KLBundleSettings::serviceHotline()); }

// The flag is ignored because page_ already says which page is due.
void KLCustomerServiceController::sendRequset(bool) { getFeedbackMsg(); }

void KLCustomerServiceController::getFeedbackMsg() {
    // Taken off before each request, so the notice does not stay over rows that the reply may
    // bring.
    if (waterImage_) waterImage_->removeFromSuperview();
    ValueDictionary params;
    auto user = GlobalObj::userInfoEntity();
    params.set("user_cid", user ? user->cid : std::string());
    params.set("page", Value(static_cast<std::int64_t>(page_)));
    params.set("page_size", Value(static_cast<std::int64_t>(kPageSize)));
    // The callbacks hold the screen weakly: a request still running does not keep a closed screen
    // alive, and its reply is then ignored.
    std::weak_ptr<KLCustomerServiceController> weak = weakSelf<KLCustomerServiceController>();
    // Each appearance and the service's notice load page 1 again: only the newest load's pages land.
    const PagedReplies::Ticket ticket = pages_.next(page_);
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        kHistoryPath, std::move(params),
        [weak, ticket](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // A reply that a newer load of page 1 has overtaken must not touch message_ or page_,
            // as its rows belong to a list that is being replaced. It only hides the loading view.
            if (!me->pages_.isNewestGeneration(ticket)) {
                me->customTableVC_->hideLoadingView();
                return;
            }
            // A refused reply shows its message and leaves message_ and page_ as they were, so the
            // next request asks for the same page.
            if (auto refusal = PagedReplies::refusal(status, model != nullptr)) {
                KLNotifyView::showMessage(*refusal);
            } else {
                // A model of another type is treated as an empty page.
                auto list = std::dynamic_pointer_cast<FeedBackListEntity>(model);
                me->reloadTableViewWithAry(list ? list->feedbacks : std::vector<std::shared_ptr<FeedBackV3Entity>>{});
            }
            me->customTableVC_->hideLoadingView();
            if (me->firstLoad_ == 1) {
                // The scroll waits 0.03 s (30,000,000 ns) on the main queue, so it runs after this
                // callback has returned and the table has had a chance to lay out the reloaded
                // rows. The step after it raises firstLoad_ to 2, which keeps later pages from
                // pulling the user back to the bottom.
                dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(0.03 * 1e9)), dispatch_get_main_queue(),
                               [weak] {
                                   if (auto screen = weak.lock()) screen->tableViewEndLoading();
                               });
                ++me->firstLoad_;
            }
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr&) {
            // A failed request shows no message here. page_ is unchanged, so the same page can be
            // asked for again.
            if (auto me = weak.lock()) me->customTableVC_->hideLoadingView();
        },
        HttpModelClass::of<FeedBackListEntity>());
}

// Opens the list at its bottom: the first row of the last section, aligned to the bottom.
void KLCustomerServiceController::tableViewEndLoading() {
    auto table = customTableVC_ ? customTableVC_->table() : nullptr;
    // With no messages the section index below would be -1. With 20 messages the target is section
    // 19, row 0.
    if (!table || message_.empty()) return;
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, static_cast<NSInteger>(message_.size()) - 1),
                                  UITableViewScrollPositionBottom, false);
}

// Walks the page backwards, so a reply of A, B, C gives C, B, A and the server's first entry ends
// up lowest on the screen. Null entries are left out, so the result can be shorter than the page.
std::vector<std::shared_ptr<FeedBackFrameModel>> KLCustomerServiceController::transformModel(
    const std::vector<std::shared_ptr<FeedBackV3Entity>>& page) {
    std::vector<std::shared_ptr<FeedBackFrameModel>> models;
    for (auto it = page.rbegin(); it != page.rend(); ++it) {
        if (!*it) continue;
        auto model = alloc<FeedBackFrameModel>();
        model->setFeedBackMsg(*it);
        models.push_back(model);
    }
    return models;
}

void KLCustomerServiceController::reloadTableViewWithAry(const std::vector<std::shared_ptr<FeedBackV3Entity>>& page) {
    // The page this reply belongs to, kept aside because page_ may be raised below. It is still
    // the requested page, since replies from before a newer load of page 1 are dropped earlier.
    const std::int32_t p = page_;
    auto table = customTableVC_->table();
    if (p == 1 && page.empty()) {
        // Added inside the table rather than over it, so the notice moves with the table's
        // content.
        if (table && waterImage_) table->addSubview(waterImage_);
        return;
    }
    // Page 1 replaces the whole list, while later pages add to it.
    if (p == 1) message_.clear();
    // Page p fits only on top of exactly p - 1 full pages. If page 2 brought 7 items, message_
    // holds 27 and page_ stays 2; the next pull asks for page 2 again, 27 is not 20, and the reply
    // is dropped instead of showing the same items twice.
    if (p > 1 && message_.size() != static_cast<std::size_t>(p - 1) * kPageSize) {
        customTableVC_->doAfterRequestSuccessAndHavaMore(page_ == 1, false);
        return;
    }
    auto models = transformModel(page);
    // Inserted at the front, so page 2 appears above page 1. Together with the reversal in
    // transformModel this keeps one continuous order from top to bottom.
    message_.insert(message_.begin(), models.begin(), models.end());
    // Moves on only when the list is exactly full: 20 items after page 1 give page 2, 40 after
    // page 2 give page 3. A shorter total leaves page_ where it is.
    if (message_.size() == static_cast<std::size_t>(p) * kPageSize) ++page_;
    if (table) table->reloadData();
    // The first argument is worked out after page_ may have moved: a full page 1 passes false, a
    // short one passes true.
    customTableVC_->doAfterRequestSuccessAndHavaMore(page_ == 1, false);
}

// ---- The list ----

std::optional<NSInteger> KLCustomerServiceController::numberOfSectionsInTableView(const UITableViewRef&) {
    // Each message is a section with a single row, so the section headers can serve as the gaps
    // between messages.
    return static_cast<NSInteger>(message_.size());
}

NSInteger KLCustomerServiceController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

CGFloat KLCustomerServiceController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto section = static_cast<std::size_t>(indexPath.section());
    // A section outside the list gets height 0. A negative one becomes a huge unsigned number in
    // the cast and fails the same test.
    return section < message_.size() ? static_cast<CGFloat>(message_[section]->cellHeight()) : 0;
}

UITableViewCellRef KLCustomerServiceController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                const NSIndexPath& indexPath) {
    auto cell = KLCustomServicerCell::dequeueReusableCellWithTable(tableView);
    const auto section = static_cast<std::size_t>(indexPath.section());
    if (section < message_.size()) cell->setFeedbackMsgF(message_[section]);
    return cell;
}

std::optional<CGFloat> KLCustomerServiceController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return 15;
}

std::optional<CGFloat> KLCustomerServiceController::tableViewHeightForFooterInSection(const UITableViewRef&, NSInteger section) {
    // Only the last section has a footer, leaving 70 points of room below the lowest message. With
    // three messages that is section 2.
    return section == static_cast<NSInteger>(message_.size()) - 1 ? 70 : 0;
}

// A clear view, so the table's grey background shows through the gap above each message.
std::optional<UIViewRef> KLCustomerServiceController::tableViewViewForHeaderInSection(const UITableViewRef&, NSInteger) {
    auto strip = alloc<UIView>();
    strip->initWithFrame(CGRectZero);
    strip->setBackgroundColor(UIColor::clearColor());
    return strip;
}

std::optional<UIViewRef> KLCustomerServiceController::tableViewViewForFooterInSection(const UITableViewRef&, NSInteger) {
    auto strip = alloc<UIView>();
    strip->initWithFrame(CGRectZero);
    strip->setBackgroundColor(UIColor::clearColor());
    return strip;
}
