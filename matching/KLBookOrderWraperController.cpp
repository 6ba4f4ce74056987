/*
 * Runs the driver's order hall: three order lists side by side in a pager, two for the commute and
 * one for nearby orders. The selected page ties the parts together: it picks the page's header,
 * the direction of a published commute and, through the scroll position, how far the nearby menu
 * is visible. Publishing goes through login, certification and the date picker to the route
 * request. A choice in the nearby menu goes to the adapter of the nearby list, which reloads once
 * the adapter reports success. The commute pages need a completed address, and without it the hall
 * opens the address screen and falls back to the nearby page.
 */
#include "matching/KLBookOrderWraperController.h"

#include <algorithm>

#include "booking/KLBookingSheets.h"
#include "booking/KLDatePickerModel.h"
#include "core/location/KLLocation.h"
#include "core/model/MapPointEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "home/KLRoutePublishController.h"
#include "home/KLRoutePublishView.h"
#include "home/KLRouteRequestManager.h"
#include "home/RoutePublishParams.h"
#include "matching/KLBookOrderMapController.h"
#include "matching/KLOrderListAdapter.h"
#include "matching/KLOrderListController.h"
#include "matching/MatchingScreens.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/KLSegementControl.h"
#include "ui/media/UIImage+Size.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/ZBNavigationController.h"

// The two properties count differently: type 3 and selectedIndex 2 are the same page.
// selectedIndex is bound to setHallIndex and not to the plain setter, so a value set by property
// name is checked against the number of pages first.
KELO_CLASS(KLBookOrderWraperController) {
    cls.property("type", &Self::type, &Self::setType);
    cls.property("selectedIndex", &Self::selectedIndex, &Self::setHallIndex);
}

namespace {

using MatchingScreens::addressScreen;

// Does nothing when no login screen can be made; the callers return either way and leave the user
// on the hall.
void presentLogin(UIViewController& host) {
    if (auto login = MatchingScreens::loginScreen()) host.presentViewController(login, true, nullptr);
}

// Looks for tag and value together, because the values repeat between the menus: 1 is
// plan_start_time_asc under tag 1 and male under tag 2. The pointer returned is to a string
// literal, so it stays valid after the call.
const char* requestValueOf(std::int32_t tag, std::int64_t value, const char* fallback) {
    for (const auto& option : KLBookOrderWraperController::menuOptions()) {
        if (option.tag == tag && option.value == value) return option.requestValue;
    }
    return fallback;
}

// A profile point as a route end.
std::shared_ptr<KLLocation> profilePlace(const std::shared_ptr<MapPointEntity>& point) {
    // A missing point gives null, which publishRouteWithStartTime tests before it sets that end of
    // the route.
    return point ? point->transform2Location() : nullptr;
}

}  // namespace

// The order of the rows is fixed by other code: index 0 is the way to work, 1 the way home, and
// scrollViewChanged treats 2 as the nearby page. The list type is the index plus one.
const std::vector<KLBookOrderWraperController::Page>& KLBookOrderWraperController::pages() {
    static const std::vector<Page> rows = {{1, "上班"}, {2, "下班"}, {3, "附近"}};
    return rows;
}

// The one table behind the drop-down lists, their titles and the request values. Tag 1 sorts and
// tag 2 filters. The rows stand in display order, so the values under tag 1 run 2, 1, 3 and must
// not be taken for positions.
const std::vector<KLBookOrderWraperController::MenuOption>& KLBookOrderWraperController::menuOptions() {
    static const std::vector<MenuOption> rows = {
        {1, "离我最近", 2, "order_by", "distance_asc"},
        {1, "最快出发", 1, "order_by", "plan_start_time_asc"},
        {1, "感谢费优先", 3, "order_by", "tip_desc"},
        {2, "查看全部", 0, "filter_by", "all"},
        {2, "仅看男生", 1, "filter_by", "male"},
        {2, "仅看女生", 2, "filter_by", "female"},
    };
    return rows;
}

// A value that is not in the table sorts by tip_desc, so orderByValue(9) still gives a usable
// request value.
std::string KLBookOrderWraperController::orderByValue(std::int64_t value) { return requestValueOf(1, value, "tip_desc"); }

// An unknown value filters nothing out, as it falls back to "all".
std::string KLBookOrderWraperController::filterByValue(std::int64_t value) { return requestValueOf(2, value, "all"); }

// Makes one list for each row of pages(), in the same order. listAt and the page indexes depend on
// that match.
void KLBookOrderWraperController::init() {
    KLSegementController::init();
    std::vector<UIViewControllerRef> lists;
    for (const Page& page : pages()) {
        auto list = alloc<KLOrderListController>();
        list->init();
        list->setType(page.listType);
        list->setTitle(page.title);
        lists.push_back(list);
    }
    setControllers(lists);
}

// Takes the list type, counted from 1, so 3 selects index 2. A type outside the range, such as 0
// or 4, is ignored and the selected page stays, unlike setHallIndex, which goes to the first page.
void KLBookOrderWraperController::setType(long type) {
    if (type >= 1 && type <= static_cast<long>(pages().size())) setSelectedIndex(type - 1);
}

// Counts from 0. An index outside the pages, such as -1 or 3, selects page 0 instead of being
// ignored.
void KLBookOrderWraperController::setHallIndex(long index) {
    setSelectedIndex(index >= 0 && index < static_cast<long>(pages().size()) ? index : 0);
}

// Gives null for an index out of range and also for a controller that is not an order list, so a
// caller has to test the result.
std::shared_ptr<KLOrderListController> KLBookOrderWraperController::listAt(long page) const {
    if (page < 0 || page >= static_cast<long>(controllers().size())) return nullptr;
    return std::dynamic_pointer_cast<KLOrderListController>(controllers()[static_cast<std::size_t>(page)]);
}


// ---- Building

void KLBookOrderWraperController::viewDidLoad() {
    KLSegementController::viewDidLoad();
    auto bar = navigationBar();
    bar->setBackgroundImage(UIImage_Size::imageWithColorSize(UIColor::whiteColor(), bar->bounds().size), UIBarMetricsDefault);
    // Clipping cuts off what the bar draws outside its bounds, including the thin shadow line
    // under it.
    bar->setClipsToBounds(true);
    ZBNavigationController::setNavigationBarLeftItem(
        0, self<UIViewController>(), SEL("clickBackBtn", &KLBookOrderWraperController::clickBackBtn));
    setTitle("订单列表");
    controllerCollection()->setAllowsSelection(false);
    buildNearbyMenu();
    // The menu follows the page shown from the start (a hall opened on "附近").
    contentView()->layoutIfNeeded();
    // The layout pass before this gives the pager its width. At 375 points wide an offset of 750
    // gives 2, the nearby page. With a width of 0 the division has no meaning, so the selected
    // index stands in.
    const double width = controllerCollection()->bounds().size.width;
    scrollViewChanged(width > 0 ? controllerCollection()->contentOffset().x / width : selectedIndex());
}

// Moves the segment control out of the content and into the navigation bar as its title view,
// leaving 160 points of the screen's width for the rest of the bar: 215 on a 375-point screen.
// With the control gone from the content, the pager can fill all of it.
void KLBookOrderWraperController::setAutoLayouts() {
    auto control = segementControl();
    control->removeFromSuperview();
    control->setBackgroundColor(UIColor::clearColor());
    control->setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width - 160, kSegmentBarHeight));
    navigationItem()->setTitleView(control);
    topLine()->setHidden(true);
    auto content = contentView();
    cb::make(controllerCollection(), [&](cb::Maker& m) { m.top().left().right().bottom().equalTo(content); });
}

void KLBookOrderWraperController::buildNearbyMenu() {
    auto content = contentView();
    const CGSize size = content->bounds().size;
    nearbyMenu_ = alloc<KLOptionMenu>();
    nearbyMenu_->initWithFrame(CGRectMake(0, size.height - kMenuHeight, size.width, kMenuHeight));
    content->addSubview(nearbyMenu_);
    cb::make(nearbyMenu_, [&](cb::Maker& m) {
        m.left().right().bottom().equalTo(content);
        m.height().equalTo(kMenuHeight);
    });
    nearbyMenu_->setMenuDelegate(std::dynamic_pointer_cast<OptionMenuDelegate>(self<NSObject>()));
    // The menu starts invisible; viewDidLoad then calls scrollViewChanged, which gives it the look
    // that fits the first page.
    nearbyMenu_->setAlpha(0);

    // Builds one drop-down item from the table rows with the given tag. The list gets the same
    // tag, and it comes back in didSelectWithTagType to tell which menu was used.
    auto optionItem = [this](std::int32_t tag, const char* title) {
        std::vector<KLOrderSortOptionRef> options;
        for (const auto& row : menuOptions()) {
            if (row.tag == tag) options.push_back(KLOrderSortOption::optionWithTitleAndValue(row.title, row.value));
        }
        auto list = alloc<KLOrderSortController>();
        list->initWithOptionsWithTagType(options, tag);
        list->setDelgate(std::dynamic_pointer_cast<KLOrderSortControllerDelegate>(self<NSObject>()));
        auto item = alloc<KLOptionMenuItem>();
        item->initWithMenuController(list);
        item->setTitle(title);
        item->setImage(UIImage::imageNamed("icon_triangle_up_normal"));
        item->setSelectedImage(UIImage::imageNamed("icon_triangle_up_highlight"));
        return item;
    };
    distance_ = optionItem(1, "离我最近");
    // This first title is not one of the filter's rows; the first choice replaces it with the
    // title of the chosen row.
    filter_ = optionItem(2, "顺路的人");
    mapItem_ = alloc<KLOptionMenuItem>();
    // The missing menu controller is what marks this item as the map: optionMenuShouldSelect tests
    // for it and opens the map screen instead of a list.
    mapItem_->initWithMenuController(nullptr);
    mapItem_->setImage(UIImage::imageNamed("icon_nearby_map"));
    mapItem_->setHighlightedImage(UIImage::imageNamed("icon_nearby_map_press"));
    nearbyMenu_->setItems({distance_, filter_, mapItem_});
    // The picture-only item is named after the screen it opens.
    if (mapItem_->content()) mapItem_->content()->setAccessibilityLabel("终点地图");
    // The triangle after the title, for every title a choice gives it.
    for (const auto& item : {distance_, filter_}) item->setImageAfterTitle(kMenuTriangleGap);
}

UIViewRef KLBookOrderWraperController::makePageHeader(long page) {
    // The header's blocks hold the hall weakly. The header belongs to one of the hall's own pages,
    // so a strong reference would let the two keep each other alive.
    std::weak_ptr<KLBookOrderWraperController> weak = self<KLBookOrderWraperController>();
    if (page == kNearbyPage) {
        auto tip = KLRoutePublishForTipView::publishView();
        tip->setPublishBlock([weak] {
            auto me = weak.lock();
            if (!me) return;
            UsageAnalytics::primary()->event("d_nearby_search");
            // The hall leaves without animation before the search link is opened, so the search
            // does not open on top of it. The pop may drop the last outside reference; the locked
            // pointer "me" keeps the hall alive until the block ends.
            if (auto navigation = me->navigationController()) navigation->popViewControllerAnimated(false);
            UIApplication::sharedApplication()->openURL(NSURL::URLWithString("kelorusomi://search?type=8"));
        });
        return tip;
    }
    auto header = KLRoutePublishView::publishView();
    // Turns the page index into the order type: page 0 gives 1 and page 1 gives 2, the same
    // numbers publishCommuteRoute uses as ride types.
    header->configViewByOrderType(page + 1);
    header->setEditBlock([weak] {
        if (auto me = weak.lock()) me->editCommuteAddresses();
    });
    header->setPublishBlock([weak] {
        if (auto me = weak.lock()) me->publishCommuteRoute();
    });
    return header;
}

// The menu lies over the bottom of the nearby page, so the list there needs room of the menu's
// height to let its last row scroll clear of it.
CGFloat KLBookOrderWraperController::pageBottomInset(long page) const { return page == kNearbyPage ? kMenuHeight : 0; }

// ---- Pages

void KLBookOrderWraperController::segementChanged(const std::shared_ptr<KLSegementControl>& control) {
    // The base class handles the change first. Afterwards a commute page is left again if the
    // user's address is not complete, and the nearby page is selected and scrolled to explicitly.
    KLSegementController::segementChanged(control);
    if (!control) return;
    const long segment = control->selectedIndex();
    if (segment == kNearbyPage) {
        showNearbyPage();
    } else if (segment == 0 || segment == 1) {
        if (!KLUser::currentUser()->addressInfoCompleted()) pushAddressSettingViewController();
    }
}

void KLBookOrderWraperController::scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) {
    KLSegementController::scrollViewWillBeginDragging(scrollView);
    // Other scroll views can report here too; only a drag of the pager itself can lead to another
    // page. The address is checked as the drag begins, whichever page is showing.
    if (scrollView != controllerCollection()) return;
    if (!KLUser::currentUser()->addressInfoCompleted()) pushAddressSettingViewController();
}

// scrollToSelected takes no page number, so the index has to be set before it is called.
void KLBookOrderWraperController::showNearbyPage() {
    setSelectedIndex(kNearbyPage);
    scrollToSelected(true, true);
}

// Moves the hall to the nearby page underneath the pushed screen, so a user who comes back without
// an address lands on the page that needs none. This happens even if no address screen could be
// opened.
void KLBookOrderWraperController::pushAddressSettingViewController() {
    if (auto screen = addressScreen(); screen && navigationController()) navigationController()->pushViewController(screen, true);
    showNearbyPage();
}

void KLBookOrderWraperController::editCommuteAddresses() {
    auto screen = addressScreen();
    if (!screen) return;
    screen->setTitle("上下班行程设置");
    // The screen is presented and not pushed, so it gets a navigation controller of its own, which
    // supplies the bar for its title.
    auto navigation = alloc<KLBaseNavigationController>();
    navigation->initWithRootViewController(screen);
    presentViewController(navigation, true, nullptr);
}

// The index is fractional while the pager moves. At 1.5 the menu is half visible and shifted down
// by half its height; at 2 it is opaque and in place; at 1 or less it is fully transparent and at
// least its whole height lower. Scrolling may be reported before the menu is built, hence the
// early return.
void KLBookOrderWraperController::scrollViewChanged(double index) {
    if (!nearbyMenu_) return;
    nearbyMenu_->setAlpha(std::clamp(index - 1, 0.0, 1.0));
    nearbyMenu_->setTransform(CGAffineTransformMakeTranslation(0, std::max(0.0, (2 - index) * kMenuHeight)));
}

void KLBookOrderWraperController::viewDidLayoutSubviews() {
    KLSegementController::viewDidLayoutSubviews();
    // A layout while the hall goes or lies covered never puts the guide over another screen.
    if (selectedIndex() == kNearbyPage || !KLHoleGuideManager::mayShowOver(*this)) return;
    // Layout can run many times while the hall is showing, so this request may be repeated. It is
    // made for the commute pages only, whose headers carry the route that the guide points out.
    KLHoleGuideManager::defaultManager()->showGuide_OnOffWorkPublishRoute_FocusFrame(
        CGRectMake(0, 65, UIScreen::mainScreen()->bounds().size.width, 110));
}

void KLBookOrderWraperController::viewWillDisappear(bool animated) {
    KLSegementController::viewWillDisappear(animated);
    // The guide is shown by a shared manager and not by the hall's own views, so it has to be
    // taken down here or it could stay over the next screen.
    KLHoleGuideManager::defaultManager()->dismiss();
}

void KLBookOrderWraperController::clickBackBtn() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Commute publication

void KLBookOrderWraperController::publishCommuteRoute() {
    if (!KLAuth::isLoggedIn()) {
        presentLogin(*this);
        return;
    }
    // Only the value 3 counts as certified, the same number that brings the badge in the
    // passenger's cell. Other values lead to the alert, and its second button opens the
    // certification.
    if (KLHomeInfo::sharedInfo()->valueForKey("driver_allVerified").integerValue() == 3) {
        showDatePickerViewByType(selectedIndex() == 0 ? 1 : 2);
    } else {
        showGoDriverValidateAlert();
    }
}

// Shows the picker in the keyboard's place: it is the input view of a hidden text field, and
// making that field first responder slides it up. Without a model or a picker nothing is shown.
void KLBookOrderWraperController::showDatePickerViewByType(std::int64_t rideType) {
    auto model = KLDatePickerModel::modelWithRideType(rideType);
    if (!model) return;
    model->setTitle("确认出发时间");
    model->setConfirmText("发布");
    datePicker_ = KLDatePicker::datePicker();
    if (!datePicker_) return;
    datePicker_->setPickerModel(model);
    datePicker_->setShowTimeTypeChooseView(false);
    datePicker_->showWithDefaultTime(model->calculatePlanStartTimeByRideType(rideType));
    datePicker_->setDelegate(std::dynamic_pointer_cast<KLDatePickerDelegate>(self<NSObject>()));
    if (!hiddenTextField_) hiddenTextField_ = KLBookingSheets::makeHiddenField(contentView(), datePicker_);
    // The field is made once but the picker anew on every call, so the input view must be set each
    // time, or a later call would bring up the old picker.
    hiddenTextField_->setInputView(datePicker_);
    hiddenTextField_->becomeFirstResponder();
}

void KLBookOrderWraperController::KLDatePickerClickedButtonIndex(const std::shared_ptr<KLDatePicker>& picker, long index) {
    // The field gives up the focus for every button, which lowers the picker. Only index 1 goes on
    // to publish.
    if (hiddenTextField_) hiddenTextField_->resignFirstResponder();
    if (index != 1 || !picker) return;
    auto analytics = UsageAnalytics::primary();
    analytics->event("d_orderlist_publish");
    // The segment read here only chooses the analytics event; the direction of the route is worked
    // out in publishRouteWithStartTime.
    const long segment = segementControl() ? segementControl()->selectedIndex() : selectedIndex();
    if (segment == 0) analytics->event("d_release_route_gotowork");
    else if (segment == 1) analytics->event("d_release_route_gohome");
    publishRouteWithStartTime(picker->selectedDateString());
}

// Checks the login a second time after publishCommuteRoute, as the session may have ended while
// the picker was open.
void KLBookOrderWraperController::publishRouteWithStartTime(const std::string& startTime) {
    // Nobody to publish for: the server takes the user from the token, so ask for a login.
    if (!KLAuth::isLoggedIn()) {
        presentLogin(*this);
        return;
    }
    auto params = alloc<RoutePublishParams>();
    params->user_cid = KLAuth::userCid().value_or("");
    params->route_type = 3;
    params->plan_start_time = startTime;
    auto user = GlobalObj::userInfoEntity();
    // User, profile and point may each be missing; every step passes the null on, so the route
    // then simply has no place for that end.
    auto profile = user ? user->user_profile_info : nullptr;
    // Page 0 runs from home to work, the other commute page from work to home; the same two points
    // are swapped below.
    const bool toWork = selectedIndex() == 0;
    auto home = profilePlace(profile ? profile->living_point : nullptr);
    auto work = profilePlace(profile ? profile->working_point : nullptr);
    if (auto start = toWork ? home : work) params->setStartLocation(*start);
    if (auto end = toWork ? work : home) params->setEndLocation(*end);
    KLRouteRequestManager::addRouteWithPublishParamObject(
        *params, [](const Value&) { KLNotifyView::showMessage("发布成功，您可以返回首页查看已发布的行程"); }, [] {});
}

void KLBookOrderWraperController::showGoDriverValidateAlert() {
    // The tag given here is how alertDissmissedBy recognises this alert, so both must use the same
    // constant.
    showNotCertifiedPublishAlert(std::dynamic_pointer_cast<KLAlertDelegate>(self<NSObject>()), kNotCertifiedAlertTag);
}

void KLBookOrderWraperController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (alert && alert->tag() == kNotCertifiedAlertTag && index == 1) goValidate();
}

void KLBookOrderWraperController::goValidate() {
    ApplicationUtils::gotoDriverInfoSettingInCurrentViewController(self<UIViewController>());
}

// ---- The nearby menu

std::optional<bool> KLBookOrderWraperController::optionMenuShouldSelect(const std::shared_ptr<KLOptionMenu>&,
                                                                       const KLOptionMenuItemRef& item) {
    // True lets the menu open the item's list. An item without one opens the map screen, and false
    // keeps the menu from treating it as selected.
    if (item && item->menuController()) return true;
    goMapView();
    return false;
}

void KLBookOrderWraperController::goMapView() {
    UsageAnalytics::primary()->event("d_nearby_map_click");
    auto map = alloc<KLBookOrderMapController>();
    map->init();
    if (auto navigation = navigationController()) navigation->pushViewController(map, true);
}

void KLBookOrderWraperController::didSelectWithTagType(std::int32_t tag, std::int32_t type) {
    // The open list is closed before the tag is looked at, so it goes away even when the tag is
    // unknown and nothing else happens.
    if (nearbyMenu_) nearbyMenu_->dismissPopmenu();
    ValueDictionary choice;
    KLOptionMenuItemRef item;
    if (tag == 1) {
        // The choice carries only the key of the menu that was used: "仅看男生" arrives as tag 2 and
        // type 1 and becomes filter_by=male, with nothing about the sorting.
        choice.set("order_by", orderByValue(type));
        item = distance_;
    } else if (tag == 2) {
        choice.set("filter_by", filterByValue(type));
        item = filter_;
    } else {
        return;
    }
    for (const auto& row : menuOptions()) {
        // A type that matches no row leaves the title as it was, while the request still uses the
        // fallback value.
        if (row.tag == tag && row.value == type && item) item->setTitle(row.title);
    }
    auto nearby = listAt(kNearbyPage);
    if (!nearby) return;
    // The answer may arrive after the hall has been closed, so the block holds the list weakly and
    // does nothing once it is gone.
    std::weak_ptr<KLOrderListController> weakList = nearby;
    nearby->dataAdapter()->setFilter(choice, [weakList](const std::optional<std::string>& message) {
        // A message means that the request failed; the rows are then left as they are.
        if (message) return;
        if (auto list = weakList.lock()) list->reloadData();
    });
}
