/*
 * Shows the reviews written about one user, as two paged lists: role 1 holds what drivers wrote
 * about him as a passenger, role 2 what passengers wrote about him as a driver. A segmented header
 * or a left or right swipe changes the role, and each role keeps its own data, so switching back
 * needs no new request. Page replies go into the data of the role they were asked for, and the
 * table then draws a score row followed by one row per review. Taps on a review's buttons are
 * turned into an index path and handled in one switch, which shares, replies, opens the order or
 * offers an appeal. Reply and appeal share one remembered index path, which must be set before
 * either flow opens.
 */
#include "ratings/KLAllJudgementsViewController.h"

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/events/UISwipeGestureRecognizer.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/KLJudgeShareController.h"
#include "ratings/KLJudgementScoreCell.h"
#include "ratings/KLReviewAnswer.h"
#include "ratings/KLReviewItem.h"
#include "ratings/KLSendJudgeWrapController.h"
#include "shell/links/KLLinks.h"
#include "shell/session/KLReddotInfo.h"
#include "ui/KLPalette.h"
#include "ui/KLSegementControl.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

// The quoted names are the keys under which these values are reached by name, so a key has to stay
// as it is even when its accessor is renamed.
KELO_CLASS(KLAllJudgementsViewController) {
    cls.property("userCid", &Self::userCid, &Self::setUserCid);
    cls.property("currentRole", &Self::currentRole, &Self::setCurrentRole);
    cls.property("isJudgingMe", &Self::isJudgingMe, &Self::setIsJudgingMe);
}

namespace {

constexpr CGFloat kJudgeRowEstimate = 150;
constexpr CGFloat kJudgeRowMinimumMine = 150;
constexpr CGFloat kJudgeRowMinimumOthers = 100;

// The value is never read; initialising it runs the lambda, which registers the scene during
// static initialisation, so no explicit setup call is needed.
[[maybe_unused]] const bool kKLAllJudgementsViewControllerStoryboardRegistered = [] {
    platform::registerStoryboard("AllJudge").scene("allJudgementsViewController",
                                                   [] { return alloc<KLAllJudgementsViewController>(); });
    return true;
}();

// Reads one share from the statistics and gives 0 when the object, the key or a numeric value is
// absent, so a partial reply still fills the score row.
double statShare(const Json& stat, const char* key) {
    auto it = stat.is_object() ? stat.find(key) : stat.end();
    return stat.is_object() && it != stat.end() && it->is_number() ? it->get<double>() : 0;
}

// A statistic of "userStat" as the score row reads it: single precision.
float statFigure(const Json& stat, const char* key) {
    auto it = stat.is_object() ? stat.find(key) : stat.end();
    if (!stat.is_object() || it == stat.end() || !it->is_number()) return 0;
    return static_cast<float>(it->get<double>());
}

}  // namespace

// Merges one page into a role's list. Page 1 replaces the list, and later pages are appended in
// the order their replies are applied. The total and the statistics are taken from every page, so
// the score row follows the latest reply.
void KLAllJudgementsTableViewDataSource::applyPage(const Json& reply, std::int64_t askedPage) {
    const auto list = KLReviewItem::pageList(reply);
    if (askedPage == 1) {
        dataSource = list;
        // Heights are keyed by position in the list, so a replaced list makes them all stale.
        // Appending moves no earlier review, which is why the other branch keeps them.
        heights.clear();
    } else {
        for (const auto& item : list) dataSource.push_back(item);
    }
    judgeTimes = static_cast<std::int32_t>(KLReviewItem::pageTotal(reply));
    auto stat = reply.find("userStat");
    userStat = stat != reply.end() && stat->is_object() ? *stat : Json::object();
    // With 20 reviews held and a total of 45 there is more to load; once 45 are held the
    // comparison fails and loading ends.
    canLoadMore = static_cast<std::int64_t>(dataSource.size()) < judgeTimes;
    // From now on a switch to this role redraws the held list instead of asking for page 1 again.
    isFirstIn = false;
}

// Maps an action code of handlerForIndex and a role to an event name. The prefix is not simply the
// role: share and evaluate use "d_" for role 2, while reply and complain use the opposite side, so
// action 1 with role 2 gives "p_comment_reply". An unknown action gives an empty name.
std::string KLAllJudgementsViewController::analyticsEvent(long action, long role) {
    const bool driver = role == 2;
    switch (action) {
        case 0: return driver ? "d_comment_share" : "p_comment_share";
        case 1: return driver ? "p_comment_reply" : "d_comment_reply";
        case 2: return driver ? "d_comment_evaluate" : "p_comment_evaluate";
        case 3: return driver ? "p_comment_complain" : "d_comment_complain";
        default: return {};
    }
}

// Both lists are reset and the cell types registered before the first refresh starts, so a reply
// finds fresh data and a table able to build its rows.
void KLAllJudgementsViewController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    contentView()->setBackgroundColor(KLPalette::pageBackground());
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLAllJudgementsViewController::goBack));
    if (auto bar = navigationBar()) bar->setClipsToBounds(true);
    if (isJudgingMe_) {
        // The form that keeps the frame: the round button is 22 by 22, not stretched to 40 by 22.
        ZBNavigationController::setNavigationBarRightItemWithNormalImage(
            "icon_menu_circle", "icon_menu_circle_press", CGRectMake(0, 0, 22, 22), self<UIViewController>(), self<NSObject>(),
            SEL("viewMore:", &KLAllJudgementsViewController::viewMore));
    }
    setTitle("全部评价");
    passengerData_ = KLAllJudgementsTableViewDataSource{};
    driverData_ = KLAllJudgementsTableViewDataSource{};
    auto table = tableView();
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setBackgroundColor(KLPalette::pageBackground());
    table->registerNibForCellReuseIdentifier(KLUserCommentsCell::kNibName, KLUserCommentsCell::kReuseIdentifier);
    table->registerClassForCellReuseIdentifier<KLJudgementScoreCell>(KLJudgementScoreCell::kReuseIdentifier);
    table->setEstimatedRowHeight(kJudgeRowEstimate);
    startRefreshing();
    // Both directions share one loop, but each needs its own recognizer because each direction has
    // its own selector.
    for (const auto& [direction, selector] : {std::pair{UISwipeGestureRecognizerDirectionLeft, SEL("swipedLeft", &KLAllJudgementsViewController::swipedLeft)},
                                              std::pair{UISwipeGestureRecognizerDirectionRight, SEL("swipedRight", &KLAllJudgementsViewController::swipedRight)}}) {
        auto swipe = alloc<UISwipeGestureRecognizer>();
        swipe->initWithTarget(self(), selector);
        swipe->setDirection(direction);
        contentView()->addGestureRecognizer(swipe);
    }
}

void KLAllJudgementsViewController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    if (auto badges = KLReddotInfo::shareInfo()) {
        // Role 2 lists what passengers wrote, so it is the passenger comments badge that is
        // cleared, and the other way round for role 1.
        if (currentRole_ == 2) badges->setPassengerComments(false);
        else badges->setDriverComments(false);
    }
}

void KLAllJudgementsViewController::viewWillDisappear(bool animated) {
    KLRefreshTableController::viewWillDisappear(animated);
    dismissInput();
}

void KLAllJudgementsViewController::goBack() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLAllJudgementsViewController::dismissInput() {
    // The input controller is created on the first reply, so it is null for as long as nobody has
    // replied.
    if (inputController_) inputController_->dismiss();
}

// ---- Pages ----

void KLAllJudgementsViewController::startRefreshing() {
    KLRefreshTableController::startRefreshing();
    // Going back to 1 makes the next startLoading ask for page 2, however far the old list had
    // been paged.
    currentData().page = 1;
    requestPage(currentRole_, 1);
}

void KLAllJudgementsViewController::startLoading() {
    KLRefreshTableController::startLoading();
    // The page number belongs to the role's data, so paging one list leaves the other's position
    // alone: with page 2 loaded here, the next request asks for page 3.
    auto& data = currentData();
    data.page += 1;
    requestPage(currentRole_, data.page);
}

// Asks for one page of one role's list. Role and page are captured with the request, so the reply
// is filed under the role it was asked for even if the user has switched since.
void KLAllJudgementsViewController::requestPage(long role, std::int64_t page) {
    ValueDictionary params;
    params.set("page", std::to_string(page));
    params.set("page_size", std::to_string(KLAllJudgementsTableViewDataSource::kPageSize));
    params.set("user_cid", KLAuth::userCid().value_or(""));
    // The role decides both the parameter name and the endpoint, and the two must change together.
    // userCid_ is the user being reviewed, while "user_cid" above is the signed-in one.
    params.set(role == 2 ? "driver_cid" : "passenger_cid", userCid_);
    const char* path = role == 2 ? "/BookingPassenger/getDriverAllReviewList" : "/BookingDriver/getPassengerAllReviewList";
    // A weak reference keeps a pending request from holding the screen in memory; if the screen
    // has gone, the reply is dropped.
    std::weak_ptr<KLAllJudgementsViewController> weak = weakSelf<KLAllJudgementsViewController>();
    // Each role numbers its requests separately, so refreshing one list does not make the other's
    // pending pages stale.
    const PagedReplies::Ticket ticket = (role == 2 ? driverPages_ : passengerPages_).next(page);
    KLPhpClient::request(path, params, [weak, role, page, ticket](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        auto& data = role == 2 ? me->driverData_ : me->passengerData_;
        const bool shown = role == me->currentRole_;
        // A page asked before the role's latest refresh: the refresh's reply decides its list.
        if (!(role == 2 ? me->driverPages_ : me->passengerPages_).isNewestGeneration(ticket)) {
            // An outdated later page still has to end the loading state it began. An outdated page
            // 1 leaves that to the reply of the newer refresh.
            if (shown && page != 1) me->stopLoading();
            return;
        }
        // A reply with another code leaves the held list as it was, though its message is still
        // shown below.
        if (reply && KLPhpClient::replyHasCode(*reply, 0)) {
            data.applyPage(*reply, page);
            // The table and its load-more state serve whichever role is on screen, so a reply for
            // the hidden role is stored without touching them.
            if (shown) {
                me->setCanLoadMore(data.canLoadMore);
                me->tableView()->reloadData();
            }
        }
        // A non-empty server message is shown on success as well as on failure. The error's
        // description is used when the reply is absent or is not an object.
        if (reply && reply->is_object()) {
            auto message = reply->find("message");
            if (message != reply->end() && message->is_string() && !message->get<std::string>().empty()) {
                KLNotifyView::showMessage(message->get<std::string>());
            }
        } else {
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        }
        if (page == 1) me->stopRefreshing();
        else me->stopLoading();
    });
}

// ---- The switch ----

void KLAllJudgementsViewController::segementChanged(const id&) {
    // The control is built when the table first asks for its section header, so until then there
    // is nothing to switch.
    if (!segmentControl_) return;
    const long index = segmentControl_->selectedIndex();
    // Segment 0 is role 1 and segment 1 is role 2. The role has to change before currentData() is
    // read below, or the old list would be used.
    currentRole_ = index != 0 ? 2 : 1;
    segmentControl_->setSelectedIndexAnimated(index, true);
    dismissInput();
    auto& data = currentData();
    // A role with no page applied yet is fetched now, which puts off its first request until the
    // user opens it.
    if (data.isFirstIn) {
        startRefreshing();
        return;
    }
    // The load-more state is one setting for two lists, so the newly shown list has to put its own
    // value back.
    setCanLoadMore(data.canLoadMore);
    auto table = tableView();
    UIView::transitionWithView(table, 0.4, UIViewAnimationOptionTransitionCrossDissolve, [table] { table->reloadData(); }, nullptr);
}

void KLAllJudgementsViewController::swipedLeft() {
    if (!segmentControl_) return;
    // The index is set first because segementChanged reads the role from the control, not from an
    // argument.
    segmentControl_->setSelectedIndexAnimated(1, true);
    segementChanged(segmentControl_);
}

void KLAllJudgementsViewController::swipedRight() {
    if (!segmentControl_) return;
    segmentControl_->setSelectedIndexAnimated(0, true);
    segementChanged(segmentControl_);
}

// ---- Rows ----

std::optional<NSInteger> KLAllJudgementsViewController::numberOfSectionsInTableView(const UITableViewRef&) { return 1; }

NSInteger KLAllJudgementsViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    // The extra row is the score row at the top, present even when the list is empty.
    return static_cast<NSInteger>(currentData().dataSource.size()) + 1;
}

// Turns a table row into a review: with three reviews, rows 1 to 3 give items 0 to 2, while rows 0
// and 4 give null. The pointer leads into the list itself, so edits through it persist, but it
// must not be kept across a page reply, which can replace or grow the list.
Json* KLAllJudgementsViewController::itemAt(const NSIndexPath& indexPath) {
    auto& list = currentData().dataSource;
    if (indexPath.row() < 1 || static_cast<std::size_t>(indexPath.row()) > list.size()) return nullptr;
    return &list[static_cast<std::size_t>(indexPath.row() - 1)];
}

UITableViewCellRef KLAllJudgementsViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                               const NSIndexPath& indexPath) {
    if (indexPath.row() == 0) {
        auto cell = std::dynamic_pointer_cast<KLJudgementScoreCell>(
            tableView->dequeueReusableCellWithIdentifier(KLJudgementScoreCell::kReuseIdentifier, indexPath));
        const auto& data = currentData();
        if (cell && currentRole_ == 1) {
            cell->configCellByPassengerRoleWithJudgeTimesScore(data.judgeTimes, statFigure(data.userStat, "as_passenger_average_score"));
        } else if (cell) {
            cell->configCellByDriverRoleWithOneToOnePercentOnTimePercentCleanPercentJudgeTimesScore(
                // Shares as doubles: single precision would turn 0.29 into 28%.
                statShare(data.userStat, "as_driver_one2one"), statShare(data.userStat, "as_driver_ontime"),
                statShare(data.userStat, "as_driver_clean"), data.judgeTimes, statFigure(data.userStat, "as_driver_average_score"));
        }
        return cell;
    }
    auto cell = tableView->dequeueReusableCellWithIdentifier(KLUserCommentsCell::kReuseIdentifier, indexPath);
    auto comments = std::dynamic_pointer_cast<KLUserCommentsCell>(cell);
    // If the row has no review or the cell is of another type, the cell is returned without being
    // configured.
    if (auto* item = itemAt(indexPath); comments && item) {
        comments->setDelegate(std::dynamic_pointer_cast<KLUserCommentsCellDelegate>(self()));
        comments->configCellWithJudgementRoleTypeIsJudingMe(*item, currentRole_, isJudgingMe_);
    }
    return cell;
}

// Keeps one cell outside the table just for measuring, loaded from the nib on first use. If
// loading gives no such cell the result is null, and the next call tries again.
std::shared_ptr<KLUserCommentsCell> KLAllJudgementsViewController::measuringCell() {
    if (!measuringCell_) {
        auto nib = UINib::nibWithNibName(KLUserCommentsCell::kNibName, nullptr);
        auto objects = nib ? nib->instantiateWithOwner(nullptr, {}) : std::vector<id>{};
        measuringCell_ = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLUserCommentsCell>(objects.front());
    }
    return measuringCell_;
}

// Row 0 has a fixed height per role. Review rows are measured by filling the measuring cell with
// the same arguments as the visible one, and the result is kept by list index. For the user's own
// reviews a fitted 132 becomes 150, while a fitted 210 stays 210.
std::optional<CGFloat> KLAllJudgementsViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                    const NSIndexPath& indexPath) {
    if (indexPath.row() == 0) return currentRole_ == 1 ? KLJudgementScoreCell::kPassengerHeight : KLJudgementScoreCell::kDriverHeight;
    auto& data = currentData();
    const auto index = static_cast<std::size_t>(indexPath.row() - 1);
    if (auto it = data.heights.find(index); it != data.heights.end()) return it->second;
    const CGFloat minimum = isJudgingMe_ ? kJudgeRowMinimumMine : kJudgeRowMinimumOthers;
    auto* item = itemAt(indexPath);
    auto cell = measuringCell();
    // This fallback is not stored, so the row can still be measured properly on a later call.
    if (!item || !cell) return minimum;
    cell->configCellWithJudgementRoleTypeIsJudingMe(*item, currentRole_, isJudgingMe_);
    const CGFloat height = std::max(minimum, cell->fittingHeightForWidth(tableView->bounds().size.width));
    data.heights[index] = height;
    return height;
}

std::optional<CGFloat> KLAllJudgementsViewController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return kSwitchHeight;
}

std::optional<UIViewRef> KLAllJudgementsViewController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger) {
    // The header is built once and reused, so table reloads keep the selected segment and the
    // target attached to it.
    if (switchHeader_) return switchHeader_;
    const CGFloat width = tableView->bounds().size.width;
    segmentControl_ = alloc<KLSegementControl>();
    segmentControl_->initWithFrame(CGRectMake(0, 0, width, kSwitchHeight));
    segmentControl_->setBackgroundColor(UIColor::whiteColor());
    segmentControl_->setFont(UIFont::systemFontOfSize(15));
    segmentControl_->setTitles({"来自车主", "来自乘客"});
    // The starting role is selected before the target is added, so this cannot set off
    // segementChanged.
    segmentControl_->setSelectedIndex(currentRole_ == 2 ? 1 : 0);
    segmentControl_->addTarget(self(), SEL("segementChanged:", &KLAllJudgementsViewController::segementChanged),
                               UIControlEventValueChanged);
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, kSwitchHeight - 0.5, width, 0.5));
    line->setBackgroundColor(KLPalette::separator());
    segmentControl_->addSubview(line);
    switchHeader_ = segmentControl_;
    return switchHeader_;
}

void KLAllJudgementsViewController::scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) {
    KLRefreshTableController::scrollViewWillBeginDragging(scrollView);
    dismissInput();
}

// ---- Actions ----

void KLAllJudgementsViewController::shareButtonDidClick(const std::shared_ptr<KLUserCommentsCell>& cell) {
    // The cell is turned into its current index path at tap time, so no row number has to be
    // stored in the cell; without a path the tap is ignored. The three handlers below work the
    // same way and differ in the action code.
    if (auto path = tableView()->indexPathForCell(cell)) handlerForIndex(0, *path);
}

void KLAllJudgementsViewController::feedbackButtonDidClick(const std::shared_ptr<KLUserCommentsCell>& cell) {
    if (auto path = tableView()->indexPathForCell(cell)) handlerForIndex(1, *path);
}

void KLAllJudgementsViewController::goJudgeButtonDidClick(const std::shared_ptr<KLUserCommentsCell>& cell) {
    if (auto path = tableView()->indexPathForCell(cell)) handlerForIndex(2, *path);
}

void KLAllJudgementsViewController::moreButtonDidClick(const std::shared_ptr<KLUserCommentsCell>& cell) {
    if (auto path = tableView()->indexPathForCell(cell)) handlerForIndex(3, *path);
}

void KLAllJudgementsViewController::showReviewClosedAlert() { KLNotifyView::showMessage("超过3天不能回复了，下次早点哦"); }

// Carries out a tap on a review: 0 shares it, 1 replies to it, 2 opens its order and 3 offers an
// appeal. A path with no review behind it, such as the score row, does nothing.
void KLAllJudgementsViewController::handlerForIndex(long action, const NSIndexPath& indexPath) {
    auto* item = itemAt(indexPath);
    if (!item) return;
    auto analytics = UsageAnalytics::primary();
    switch (action) {
        case 0: {
            analytics->event(analyticsEvent(0, currentRole_));
            // The scene comes from this screen's own storyboard if it has one, otherwise from the
            // same storyboard loaded by name.
            auto board = storyboard() ? storyboard() : UIStoryboard::storyboardWithName("AllJudge", nullptr);
            auto share = board ? board->instantiateViewControllerWithIdentifier("KLJudgeShare") : nullptr;
            if (!share) return;
            share->setValueForKey(Value::fromJson(*item), "judement");
            // The list knows whose reviews it shows: without the role a review carrying both
            // sides would name the user himself as its reviewer.
            if (auto card = std::dynamic_pointer_cast<KLJudgeShareController>(share)) card->setRole(currentRole_);
            if (auto navigation = navigationController()) navigation->pushViewController(share, true);
            return;
        }
        case 1: {
            // The answered check comes first, so a review that is both answered and closed gets
            // the message about the existing reply.
            if (KLReviewItem::isAnswered(*item)) {
                KLNotifyView::showMessage("您已经回评过了");
                return;
            }
            if (KLReviewItem::isClosed(*item)) {
                showReviewClosedAlert();
                return;
            }
            auto table = tableView();
            table->scrollToRowAtIndexPath(indexPath, UITableViewScrollPositionTop, true);
            // One input controller serves every reply, so its delegate and length limit are set
            // once, while the placeholder is set again on each opening.
            if (!inputController_) {
                inputController_ = alloc<KLInputViewController>();
                inputController_->init();
                inputController_->setInputDelegate(std::dynamic_pointer_cast<InputViewDelegate>(self()));
                inputController_->setMaxLength(static_cast<std::int64_t>(KLReviewAnswer::kMaxLength));
            }
            // A missing or non-string nickname becomes an empty string, because reading it as a
            // string directly would throw.
            const auto nickname = item->value("reviewee_user_nickname", Json()).is_string()
                                      ? (*item)["reviewee_user_nickname"].get<std::string>()
                                      : std::string();
            inputController_->setPlaceHolder(NSString::stringWithFormat("对%s说点什么", nickname.c_str()));
            // InputViewFinished receives just the text, so this is how it learns which review is
            // being answered.
            inputIndex_ = indexPath;
            table->scrollToRowAtIndexPath(indexPath, UITableViewScrollPositionTop, true);
            inputController_->presentInController(self<UIViewController>());
            analytics->event(analyticsEvent(1, currentRole_));
            return;
        }
        case 2: {
            analytics->event(analyticsEvent(2, currentRole_));
            auto order = KLLinks::orderScreen({.rideId = KLReviewItem::rideId(*item), .role = currentRole_});
            if (auto navigation = navigationController(); navigation && order) navigation->pushViewController(order, true);
            return;
        }
        case 3: {
            // Read when the appeal action is tapped and again in complieDidFinished, so it must be
            // set before the sheet appears.
            inputIndex_ = indexPath;
            std::weak_ptr<KLAllJudgementsViewController> weak = weakSelf<KLAllJudgementsViewController>();
            auto sheet = alloc<KLActionSheetController>();
            auto appeal = alloc<KLActionSheetAction>();
            // The sheet holds the action and the action holds this closure, so a strong reference
            // to the sheet here would form a cycle.
            appeal->initWithTitleAndAction("评价申诉", [weak, sheet = std::weak_ptr<KLActionSheetController>(sheet)](const KLActionSheetActionRef&) {
                if (auto shown = sheet.lock()) UIViewController_ModalPresent::dismissModalController(shown);
                auto me = weak.lock();
                if (!me || !me->inputIndex_) return;
                // The review is looked up again instead of capturing the earlier pointer, which a
                // page reply arriving while the sheet is open could leave dangling.
                auto* chosen = me->itemAt(*me->inputIndex_);
                if (!chosen) return;
                auto board = UIStoryboard::storyboardWithName("JudgeComplie", nullptr);
                auto screen = board ? board->instantiateInitialViewController() : nullptr;
                if (!screen) return;
                // Passed on just when the review already carries such a record; testing first also
                // keeps operator[] from adding an empty entry to the review.
                if (chosen->contains("compaint_info")) screen->setValueForKey(Value::fromJson((*chosen)["compaint_info"]), "complie");
                screen->setValueForKey(Value(KLReviewItem::rideId(*chosen)), "rideId");
                screen->setValueForKey(Value(KLReviewItem::reviewId(*chosen)), "judgeId");
                screen->setValueForKey(Value(std::static_pointer_cast<NSObject>(me)), "complieDelegate");
                if (auto navigation = me->navigationController()) navigation->pushViewController(screen, true);
                UsageAnalytics::primary()->event(analyticsEvent(3, me->currentRole_));
            });
            sheet->initWithTitleActions("", {appeal});
            UIViewController_ModalPresent::presentModalController(self<UIViewController>(), sheet);
            dismissInput();
            return;
        }
        default: return;
    }
}

void KLAllJudgementsViewController::viewMore(const id&) {
    std::weak_ptr<KLAllJudgementsViewController> weak = weakSelf<KLAllJudgementsViewController>();
    auto sheet = alloc<KLActionSheetController>();
    auto sent = alloc<KLActionSheetAction>();
    sent->initWithTitleAndAction("发出的评价", [weak, sheet = std::weak_ptr<KLActionSheetController>(sheet)](const KLActionSheetActionRef&) {
        if (auto shown = sheet.lock()) UIViewController_ModalPresent::dismissModalController(shown);
        auto me = weak.lock();
        if (!me) return;
        // Opens the sent reviews on the same side as this screen, falling back to the role while
        // the header has not been built: role 2 gives index 1.
        const long index = me->segmentControl_ ? me->segmentControl_->selectedIndex() : (me->currentRole_ == 2 ? 1 : 0);
        auto written = alloc<KLSendJudgeWrapController>();
        written->init();
        written->setSelectedIndex(index);
        UsageAnalytics::primary()->event(index != 0 ? "d_comment_sendcomment" : "p_comment_sendcomment");
        if (auto navigation = me->navigationController()) navigation->pushViewController(written, true);
    });
    sheet->initWithTitleActions("", {sent});
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), sheet);
    dismissInput();
}

// Checks the text, closes the input and sends the answer, then writes it into the held review once
// it is accepted. A refused answer leaves the list as it was.
void KLAllJudgementsViewController::InputViewFinished(const std::shared_ptr<KLInputViewController>& inputView,
                                                     const std::string& text) {
    const auto checked = KLReviewAnswer::check(text);
    if (checked.check == KLReviewAnswer::Check::TooLong) {
        KLNotifyView::showMessage(KLReviewAnswer::kTooLongText);
        // Returning before the dismissal keeps the input open, so the user can shorten the text
        // instead of typing it again.
        return;
    }
    if (inputView) inputView->dismiss();
    // Blank text closes the input and sends nothing.
    if (checked.check == KLReviewAnswer::Check::Blank || !inputIndex_) return;
    auto* item = itemAt(*inputIndex_);
    if (!item) return;
    // These values are copied because the callback runs after the user may have changed role or
    // begun another reply, which would overwrite currentRole_ and inputIndex_.
    const long role = currentRole_;
    const NSInteger section = inputIndex_->section();
    const std::string reviewId = KLReviewItem::reviewId(*item);
    const std::string answer = checked.text;
    std::weak_ptr<KLAllJudgementsViewController> weak = weakSelf<KLAllJudgementsViewController>();
    KLReviewAnswer::send(*item, answer, [weak, role, section, reviewId, answer](bool accepted) {
        auto me = weak.lock();
        if (!me || !accepted) return;
        // The review answered, wherever a reload moved it meanwhile.
        auto& data = role == 2 ? me->driverData_ : me->passengerData_;
        for (std::size_t i = 0; i < data.dataSource.size(); ++i) {
            if (KLReviewItem::reviewId(data.dataSource[i]) != reviewId) continue;
            KLReviewItem::setAnswer(data.dataSource[i], answer);
            // The answer can change how tall the row is, so its stored height is dropped and
            // measured again.
            data.heights.erase(i);
            // Row numbers belong to the list on screen, so a hidden role has its data updated
            // without a table reload. The score row shifts the numbers by one: item 4 is row 5.
            if (role == me->currentRole_) {
                me->tableView()->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i) + 1, section)},
                                                        UITableViewRowAnimationNone);
            }
            break;
        }
    });
}

// Stores the finished appeal in the review that inputIndex_ points to, so opening that review
// later finds it in the held data. A null record changes nothing.
void KLAllJudgementsViewController::complieDidFinished(const std::shared_ptr<UIViewController>&, const Json& record) {
    if (record.is_null() || !inputIndex_) return;
    if (auto* item = itemAt(*inputIndex_)) KLReviewItem::setAppeal(*item, record);
}
