/*
 * Shows a published route while it waits for matching orders: a route header, an optional message
 * section, the orders and a button to wider lists. refreshSucceeded takes the route from the
 * adapter, works out whether it carries a message, then rebuilds header and footer and reloads;
 * most other methods rely on the route_ and hasInitiator_ it sets. With a message the table has
 * two sections, so the table methods ask isInitiatorSection first and leave order rows to the
 * base. Cancelling goes through an alert, and the request is sent only after confirmation.
 */
#include "matching/KLRouteSearchingListController.h"

#include "core/model/BasicRouteEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "home/KLRouteRequestManager.h"
#include "matching/KLBookOrderTableViewCell.h"
#include "matching/KLBookOrderWraperController.h"
#include "matching/KLDriverRoutePublishingHeaderView.h"
#include "matching/KLInitiatorView.h"
#include "matching/KLOrderListAdapters.h"
#include "matching/KLRouteSearchWrapController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLOrderEntry.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLRouteSearchingListController) {
    cls.property("routeId", &Self::routeId, &Self::setRouteId);
    cls.property("type", &Self::type, &Self::setType);
}

namespace {

// The open and the collapsed message row have separate identifiers, so a cell holding the message
// view is not reused for the arrow or the other way round.
constexpr const char* kMessageShownIdentifier = "messageLeaveShow";
constexpr const char* kMessageHiddenIdentifier = "messageLeaveHide";

// A comment text or a voice message with a URL is enough. A voice record with an empty URL and no
// comment gives no message section.
bool routeHasInitiator(const BasicRouteEntity& route) {
    return !route.initiator_comment.empty() || (route.voice_msg && !route.voice_msg->url.empty());
}

}  // namespace

std::shared_ptr<KLOrderListAdapter> KLRouteSearchingListController::dataAdapter() {
    if (!adapter()) {
        // The adapter gets type and route id only here, at its creation. Both must be set before
        // the first dataAdapter() call, since this method does not pass later changes on.
        auto searching = alloc<KLRouteSearchingListAdapter>();
        searching->setType(type());
        searching->setRouteId(routeId_);
        searching->setRouteType(std::to_string(type()));
        setAdapter(searching);
    }
    return adapter();
}

// Used by the footer button and by the empty view's link, so both show the same words. The types
// named here are the ones viewNearby treats separately, so change the two together.
std::string KLRouteSearchingListController::nearbyButtonTitle() const {
    if (type() == 7) return "全部城际订单";
    if (type() == 21) return "全部周边游订单";
    return "查看附近订单";
}

void KLRouteSearchingListController::viewDidLoad() {
    KLOrderListController::viewDidLoad();
    setTitle("行程发布中");
    // The message starts open; toggleMessage flips this flag.
    showingMessage_ = true;
    tableView()->registerClassForCellReuseIdentifier<UITableViewCell>(kMessageShownIdentifier);
    tableView()->registerClassForCellReuseIdentifier<UITableViewCell>(kMessageHiddenIdentifier);
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLRouteSearchingListController::goBack));
    auto cancel = alloc<KLBarButtonItem>();
    cancel->initWithTitle("取消", 0, self<NSObject>(), SEL("cancelRoute", &KLRouteSearchingListController::cancelRoute));
    setRightItem(cancel);
}

void KLRouteSearchingListController::viewDidAppear(bool animated) {
    KLOrderListController::viewDidAppear(animated);
    // Before the first good refresh there is no header yet; headerView() starts the animation
    // itself when it creates one.
    if (header_) header_->startLoadingImageViewAnimation();
}

void KLRouteSearchingListController::refreshSucceeded() {
    auto searching = std::dynamic_pointer_cast<KLRouteSearchingListAdapter>(dataAdapter());
    // route_ and hasInitiator_ must be set before the calls below: the header is configured from
    // the route, and the reload asks for the section count and the message height.
    route_ = searching ? searching->routeEntity() : nullptr;
    hasInitiator_ = route_ && routeHasInitiator(*route_);
    tableView()->setTableHeaderView(headerView());
    tableView()->setTableFooterView(footerView());
    reloadData();
}

// Loads the header once, keeping the nib's height and taking the content view's width, then
// configures it again on each call so that a refreshed route shows. Returns null if the nib cannot
// be loaded, which leaves the table without a header.
std::shared_ptr<KLDriverRoutePublishingHeaderView> KLRouteSearchingListController::headerView() {
    if (!header_) {
        header_ = KLDriverRoutePublishingHeaderView::loadFromNib();
        if (!header_) return nullptr;
        CGRect frame = header_->frame();
        frame.size.width = contentView()->bounds().size.width;
        header_->setFrame(frame);
        header_->startLoadingImageViewAnimation();
    }
    header_->configWithRoute(route_);
    return header_;
}

UIViewRef KLRouteSearchingListController::footerView() {
    // With no orders the footer is dropped, because reloadData then offers the same action through
    // the empty view's link.
    if (dataAdapter()->orderCount() == 0) return nullptr;
    const CGFloat width = contentView()->bounds().size.width;
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, width, kFooterHeight));
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    // Centres the 140-point button: with a width of 320 it starts at 320 / 2 - 70 = 90 and ends at
    // 230, leaving 90 on each side.
    button->initWithFrame(CGRectMake(width / 2 - 70, 10, 140, 35));
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    button->setTitle(nearbyButtonTitle(), UIControlStateNormal);
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(KLPalette::accent()->CGColor());
    button->layer()->setCornerRadius(4);
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 13, 0, 13));
    button->addTarget(self<NSObject>(), SEL("viewNearby", &KLRouteSearchingListController::viewNearby), UIControlEventTouchUpInside);
    footer->addSubview(button);
    return footer;
}

// Creates the message view once and returns the same object afterwards, so the cell, the height
// method and the empty view's layout all work with one instance. Null if the nib cannot be loaded.
std::shared_ptr<KLInitiatorView> KLRouteSearchingListController::initiatorView() {
    if (!initiator_) {
        initiator_ = KLInitiatorView::loadFromNib();
        if (!initiator_) return nullptr;
        initiator_->hideAdView();
        initiator_->initiatorCommentBtn()->setHidden(true);
        initiator_->setRoleType(2);
        // The controller owns the view and the view keeps the block, so a strong capture here
        // would form a cycle and neither would be freed.
        std::weak_ptr<KLRouteSearchingListController> weak = self<KLRouteSearchingListController>();
        initiator_->setClickMessageShowViewBlock([weak] {
            if (auto me = weak.lock()) me->toggleMessage();
        });
    }
    return initiator_;
}

void KLRouteSearchingListController::configInitiator() {
    auto view = initiatorView();
    // Without a route the view keeps its earlier content. A route with no voice message passes
    // nullopt and a duration of 0.
    if (!view || !route_) return;
    const auto& voice = route_->voice_msg;
    view->setInitiatorCommentPriceTextDelfultHideVoiceURLVoiceDuration(
        route_->initiator_comment, std::nullopt, false, voice ? std::optional(voice->url) : std::nullopt,
        voice ? voice->duration_seconds : 0);
}

void KLRouteSearchingListController::toggleMessage() {
    showingMessage_ = !showingMessage_;
    // Section 0 is the message only while hasInitiator_ is true; otherwise it holds the orders and
    // must not be reloaded here. The reload asks for the row's cell and height again, which now
    // follow the new flag.
    if (hasInitiator_) tableView()->reloadSections({0}, UITableViewRowAnimationFade);
}

void KLRouteSearchingListController::goBack() {
    // Goes back to the root, so the screens pushed before this one are left as well; a confirmed
    // cancel goes back only one level.
    if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

void KLRouteSearchingListController::viewNearby() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto analytics = UsageAnalytics::primary();
    if (type() == 7 || type() == 21) {
        analytics->event(type() == 7 ? "d_blank_intercityorder" : "d_blank_travelorder");
        auto wrapper = alloc<KLRouteSearchWrapController>();
        // Tab 1 is the wrapper's list of all routes or orders; tab 0 would open its publishing
        // side.
        wrapper->initWithCurrentTab(1);
        // Tourism is 21 on this screen but 22 in the wrapper. Passing 21 on would make the wrapper
        // build its same-city form.
        wrapper->setType(type() == 7 ? 7 : 22);
        navigation->pushViewController(wrapper, true);
        return;
    }
    analytics->event("d_blank_nearbyorder");
    auto hall = alloc<KLBookOrderWraperController>();
    hall->init();
    hall->setType(3);
    navigation->pushViewController(hall, true);
}

void KLRouteSearchingListController::reloadData() {
    // The base reload comes first, and the empty view is looked up only afterwards. When there is
    // none, no layout is needed.
    KLOrderListController::reloadData();
    auto empty = emptyView();
    if (!empty) return;
    const CGRect content = contentView()->bounds();
    // The empty view starts below the header and, if there is one, the message. With a header
    // ending at 200, a message 80 high and a content height of 500, it starts at 280 and is 220
    // high.
    CGFloat top = header_ ? CGRectGetMaxY(header_->frame()) : 0;
    if (hasInitiator_) {
        configInitiator();
        if (initiator_) top += initiator_->getViewHeight();
    }
    empty->setFrame(CGRectMake(0, top, content.size.width, content.size.height - top));
    auto link = empty->linkBtn();
    // A hidden link means it has not been set up yet. Showing it at the end makes later reloads
    // skip this block, so the target is not added again each time.
    if (link && link->isHidden()) {
        link->setTitle(nearbyButtonTitle(), UIControlStateNormal);
        link->addTarget(self<NSObject>(), SEL("viewNearby", &KLRouteSearchingListController::viewNearby), UIControlEventTouchUpInside);
        link->setHidden(false);
    }
}

void KLRouteSearchingListController::updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) {
    auto order = std::dynamic_pointer_cast<KLBookOrderTableViewCell>(cell);
    if (!order) return;
    // Hidden first because a reused cell may still show another row's values; with no ride item or
    // no route they stay hidden.
    order->startAddrDistance()->setHidden(true);
    order->endAddrDistance()->setHidden(true);
    order->businessAddrBtn()->setHidden(true);
    auto item = rideItemAtRow(indexPath.row());
    if (!item || !route_) return;
    // Distances here compare the order with the published route, start with start and end with
    // end, and do not use the user's position.
    showDistanceBetween(order->startAddrDistance(), item->from_poi, route_->start_point);
    showDistanceBetween(order->endAddrDistance(), item->to_poi, route_->end_point);
    order->setNeedsLayout();
}

std::shared_ptr<KLOrderEntry> KLRouteSearchingListController::initialOrderDetailController(
    const std::shared_ptr<RideItemInfoEntity>& item) {
    auto entry = KLOrderListController::initialOrderDetailController(item);
    // Gives the detail screen the published route's own start and end as an extra line. Until a
    // refresh has brought a route, the entry stays as the base made it.
    if (entry && route_) {
        auto line = alloc<MapLineEntity>();
        line->from_poi = route_->start_point;
        line->to_poi = route_->end_point;
        entry->setAccessoryLine(line);
    }
    return entry;
}

// ---- Cancelling the search

void KLRouteSearchingListController::cancelRoute() {
    auto alert = alloc<KLAlertView>();
    alert->setTitle("取消搜索");
    alert->setContent("若在搜索状态中，一旦有订单符合您的路线，我们会第一时间推送给你");
    alert->setCancelText("再等等");
    alert->setConfirmText("确认取消");
    // The alert reports back through alertDissmissedBy; nothing is cancelled until then.
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<NSObject>()));
    alert->show();
}

void KLRouteSearchingListController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // Only index 1 goes on to the cancel request; any other way of closing the alert leaves the
    // search running.
    if (index != 1) return;
    // Before the first good refresh there is no route record: the id the page was opened with.
    const std::string id = route_ ? std::to_string(route_->_id) : routeId_;
    // The answer may arrive after the screen is gone, so the callback holds it weakly and pops
    // only if it still exists and is in a navigation stack.
    std::weak_ptr<KLRouteSearchingListController> weak = self<KLRouteSearchingListController>();
    KLRouteRequestManager::cancelRouteWithRouteId(
        id,
        [weak] {
            auto me = weak.lock();
            if (me && me->navigationController()) me->navigationController()->popViewControllerAnimated(true);
        },
        [] {});
}

// ---- Table

std::optional<NSInteger> KLRouteSearchingListController::numberOfSectionsInTableView(const UITableViewRef&) {
    // With a message, section 0 is the message and the orders move to section 1; without one, the
    // orders are the only section.
    return hasInitiator_ ? 2 : 1;
}

NSInteger KLRouteSearchingListController::tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) {
    if (isInitiatorSection(section)) return 1;
    // The base gets the section number unchanged, so for orders it is 1 while a message is shown.
    return KLOrderListController::tableViewNumberOfRowsInSection(tableView, section);
}

UITableViewCellRef KLRouteSearchingListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                  const NSIndexPath& indexPath) {
    if (!isInitiatorSection(indexPath.section())) return KLOrderListController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    auto cell = tableView->dequeueReusableCellWithIdentifier(showingMessage_ ? kMessageShownIdentifier : kMessageHiddenIdentifier,
                                                             indexPath);
    if (!cell) return cell;
    auto content = cell->contentView();
    // The tag marks a cell that already has its content, so a reused one does not get a second
    // arrow or a second set of constraints. The message view is a single object, and addSubview
    // takes it out of any earlier cell; that cell then fails this test and takes the view back
    // when it is next used.
    if (!content->viewWithTag(kInitiatorTag)) {
        if (showingMessage_) {
            if (auto view = initiatorView()) {
                view->setTag(kInitiatorTag);
                content->addSubview(view);
                cb::make(view, [&](cb::Maker& m) { m.edges().equalTo(content); });
            }
        } else {
            auto arrow = alloc<UIImageView>();
            arrow->initWithImage(UIImage::imageNamed("e17_menu_dropdown"));
            arrow->setTag(kInitiatorTag);
            content->addSubview(arrow);
            // The arrow is 70 points wide, centred, and fills the row's height.
            cb::make(arrow, [&](cb::Maker& m) {
                m.centerX().equalTo(content);
                m.top().bottom().equalTo(content);
                m.width().equalTo(70);
            });
        }
    }
    // Done on each pass and not just when the view is added, since a refresh may have brought a
    // different message.
    if (showingMessage_) configInitiator();
    cell->setBackgroundColor(UIColor::clearColor());
    content->setBackgroundColor(UIColor::clearColor());
    // Removes only the highlight; a tap still reaches the selection method, which toggles the
    // message.
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    return cell;
}

std::optional<CGFloat> KLRouteSearchingListController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                        const NSIndexPath& indexPath) {
    if (!isInitiatorSection(indexPath.section())) return KLOrderListController::tableViewHeightForRowAtIndexPath(tableView, indexPath);
    if (!showingMessage_) return kCollapsedRowHeight;
    // Filled before it is measured, so that the height belongs to the current message and not an
    // earlier one. If the view could not be loaded, the row falls back to the collapsed height.
    configInitiator();
    return initiator_ ? initiator_->getViewHeight() : kCollapsedRowHeight;
}

void KLRouteSearchingListController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    // The message row has no order behind it, so its tap stops here and does not reach the base's
    // handling of order rows.
    if (isInitiatorSection(indexPath.section())) {
        toggleMessage();
        return;
    }
    KLOrderListController::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
}
