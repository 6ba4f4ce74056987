/*
 * Presents a driver's routes in two ways: a cell filled from a published route entity, and a
 * screen of two commute cards filled from the logged-in user's profile. For the published route, a
 * builder registered at program start creates the labels, awakeFromNib styles the badge, and
 * configWithRouteEntity then fills in the texts. On the commute screen the section number alone
 * carries the direction, through the header title and the card's addresses and time: 0 is to work,
 * anything else is back home. The cards hold no data of their own, so the table is reloaded each
 * time the screen appears.
 */
#include "home/KLMyRouteCell.h"

#include "core/api/KLServerConfig.h"
#include "core/location/KLCityManagner.h"
#include "core/model/BasicRouteEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/links/KLLinks.h"
#include "shell/push/KLDriverPushInfo.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/UILabel+Extention.h"
#include "ui/UIView+Reddot.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLMyRouteCell) {}
KELO_CLASS(KLRouteCell) {}
KELO_CLASS(KLMyRountTabLeController) {}

namespace {

constexpr const char* kRouteCardIdentifier = "KLRouteCell";

// Turns a level of 0 to 255 into the 0 to 1 range that UIColor takes: 51 becomes 0.2. The
// parameter is a double, so the division keeps its fraction.
UIColorRef routeGrey(double level) { return UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }
UIColorRef routeOrange() { return UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1); }

std::shared_ptr<UILabel> routeLabel(const CGRect& frame, CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    return label;
}

// The initialiser runs while the program's globals are set up, so the nib name is known before a
// table asks for it. The value itself is read nowhere, hence the attribute.
[[maybe_unused]] const bool kMyRouteCellNibRegistered = [] {
    // Badge and departure on the first line, start and end under it, the state at the right.
    platform::registerNib("KLMyRouteCell", [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLMyRouteCell>();
        // The label frames below are laid out against this width of 375. Labels without an
        // autoresizing mask stay at these left positions when the cell gets wider.
        cell->initFromNib(CGRectMake(0, 0, 375, 85));
        cell->rideTypeLabel = routeLabel(CGRectMake(15, 12, 40, 18), 11, routeGrey(102));
        cell->startTimeLabel = routeLabel(CGRectMake(62, 12, 180, 18), 14, routeGrey(51));
        cell->startAddressLabel = routeLabel(CGRectMake(15, 38, 250, 16), 13, routeGrey(102));
        cell->endAddressLabel = routeLabel(CGRectMake(15, 60, 250, 16), 13, routeGrey(102));
        // Right-aligned, with room to its left for "持续寻找中···".
        cell->searchingLabel = routeLabel(CGRectMake(245, 12, 105, 18), 12, routeOrange());
        cell->searchingLabel->setTextAlignment(NSTextAlignmentRight);
        // Keeps the label's distance from the right edge when the content view widens: 39 points
        // more move it from x 245 to x 284, its width unchanged.
        cell->searchingLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        for (const auto& label : {cell->rideTypeLabel, cell->startTimeLabel, cell->startAddressLabel, cell->endAddressLabel,
                                  cell->searchingLabel}) {
            cell->contentView()->addSubview(label);
        }
        return std::vector<id>{cell};
    });
    return true;
}();

// A missing point gives an empty name, so a profile with just one address set can still fill a
// card.
std::string routePointName(const std::shared_ptr<MapPointEntity>& point) { return point ? point->short_address : std::string(); }

}  // namespace

// ---- KLMyRouteCell

void KLMyRouteCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    // Needs rideTypeLabel to be set already, which the nib builder does. The insets give the grey
    // badge room around its text, and clipping is what cuts the background to the rounded corners.
    UILabel_Extention::setTextEdgeInsets(*rideTypeLabel, UIEdgeInsetsMake(2, 6, 2, 6));
    rideTypeLabel->layer()->setCornerRadius(4);
    rideTypeLabel->setClipsToBounds(true);
}

// route_ is stored before anything else because the address step reads it and not an argument. A
// null route is stored too, but the method then returns before touching a label.
void KLMyRouteCell::configWithRouteEntity(const std::shared_ptr<BasicRouteEntity>& route) {
    route_ = route;
    if (!route) return;
    configRideTypeLabelByRouteType(route->route_type);
    startTimeLabel->setText(ApplicationUtils::staticDateFormatWithTimeString(route->plan_start_time));
    configAddressLabelByRouteType(route->route_type);
    // Exactly 0 already counts as expired; the route is shown as searching just while the timeout
    // is positive.
    searchingLabel->setText(route->timeout > 0 ? "持续寻找中···" : "已超时过期");
    UIView_Reddot::setPosition(searchingLabel, 2);
    // The pushed orders are looked up by the route id as text. The dot is set either way, on or
    // off, so a reused cell does not keep the dot of the route it showed before.
    UIView_Reddot::setShowReddot(searchingLabel, KLDriverPushInfo::sharedInfo()->hasOrdersUnderRouteId(std::to_string(route->_id)));
}

void KLMyRouteCell::configRideTypeLabelByRouteType(std::int64_t routeType) {
    rideTypeLabel->setText(routeType == 7 ? "城际" : routeType == 21 ? "周边游" : "市内");
    rideTypeLabel->setBackgroundColor(routeGrey(216));
    // Sizing comes after the text, since the badge must follow it: "周边游" needs more width than
    // "市内". The departure label starts at a fixed x of 62, so the badge has to end before that.
    rideTypeLabel->sizeToFit();
}

// The type is not used here; the formatter gets the whole route. route_ must not be null when this
// is called, as it is dereferenced without a check.
void KLMyRouteCell::configAddressLabelByRouteType(std::int64_t) {
    startAddressLabel->setText(KLCityManagner_Formatter::startAddressOfBasicRouteEntity(*route_));
    endAddressLabel->setText(KLCityManagner_Formatter::endAddressOfBasicRouteEntity(*route_));
}

// ---- KLRouteCell

void KLRouteCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setBackgroundColor(UIColor::clearColor());
    mainView = alloc<UIView>();
    // This is the card's size in a cell 375 wide and 100 high. layoutSubviews replaces it with one
    // taken from the real content view.
    mainView->initWithFrame(CGRectMake(15, 5, 345, 90));
    mainView->setBackgroundColor(UIColor::whiteColor());
    contentView()->addSubview(mainView);
    timeLab = routeLabel(CGRectMake(15, 12, 300, 20), 15, routeGrey(51));
    startLab = routeLabel(CGRectMake(15, 38, 300, 18), 13, routeGrey(102));
    endLab = routeLabel(CGRectMake(15, 62, 300, 18), 13, routeGrey(102));
    // The labels belong to the card and not to the content view, so their positions count from the
    // card's corner and they move with it.
    for (const auto& label : {timeLab, startLab, endLab}) mainView->addSubview(label);
}

void KLRouteCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // Leaves 15 points at each side and 5 above and below, so neighbouring cards are 10 apart
    // within a section. A row of 375 by 100 gives a card of 345 by 90.
    mainView->setFrame(CGRectMake(15, 5, contentView()->bounds().size.width - 30, contentView()->bounds().size.height - 10));
    // The card's look.
    auto layer = mainView->layer();
    layer->setCornerRadius(4);
    layer->setShadowColor(routeGrey(179)->CGColor());
    layer->setShadowOpacity(0.5);
    layer->setShadowOffset(CGSizeMake(1, 1));
    layer->setShadowRadius(1);
    // The shadow is drawn outside the card's bounds, so clipping to them would remove it. The
    // rounded corners need no clipping here, as they apply to the view's own background.
    mainView->setClipsToBounds(false);
}

// Without a user or a profile the time and both addresses become empty strings, and the card still
// shows its "出发时间:" prefix. All three labels are set on each call, so nothing of a reused card's
// former direction remains.
void KLRouteCell::setAddress(NSInteger section) {
    auto user = GlobalObj::userInfoEntity();
    auto profile = user ? user->user_profile_info : nullptr;
    const bool onWork = section == 0;
    const std::string time = profile ? (onWork ? profile->onwork_time : profile->offwork_time) : std::string();
    timeLab->setText("出发时间:" + time);
    const std::string home = profile ? routePointName(profile->living_point) : std::string();
    const std::string work = profile ? routePointName(profile->working_point) : std::string();
    // With home "A" and work "B", section 0 shows A then B, and section 1 shows B then A.
    startLab->setText(onWork ? home : work);
    endLab->setText(onWork ? work : home);
}

// ---- KLMyRountTabLeController

void KLMyRountTabLeController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    tableView()->setBackgroundColor(routeGrey(245));
    tableView()->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // The identifier must be the one the cell method dequeues with, and it has to be registered
    // before the table asks for its first row.
    tableView()->registerClassForCellReuseIdentifier<KLRouteCell>(kRouteCardIdentifier);
    auto me = std::static_pointer_cast<UIViewController>(self<NSObject>());
    ZBNavigationController::setNavigationBarLeftItem(0, me, SEL("back", &KLMyRountTabLeController::back));
    setTitle("我的路线");
    ZBNavigationController::setNavigationBarRightItemWithTitle("编辑", me, SEL("edit", &KLMyRountTabLeController::edit));
    initOtherRouteButton();
}

void KLMyRountTabLeController::viewWillAppear(bool animated) {
    KLBaseTableController::viewWillAppear(animated);
    // The address editor is pushed on top of this screen, so coming back passes through here and
    // the cards read the profile again.
    tableView()->reloadData();
}

void KLMyRountTabLeController::edit() {
    // Nothing happens when no editor is available or the screen is not in a navigation controller.
    auto address = KLLinks::commuteAddressEditor(nullptr);
    if (address && navigationController()) navigationController()->pushViewController(address, true);
}

void KLMyRountTabLeController::back() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLMyRountTabLeController::initOtherRouteButton() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    otherRouteButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // The button is 45 high but starts 40 above the screen height, so its last 5 points lie below
    // it. That is why the content is aligned to the top, with a small inset, and not centred.
    otherRouteButton_->setFrame(CGRectMake(0, screen.size.height - 40, screen.size.width, 45));
    otherRouteButton_->setImage(UIImage::imageNamed("B1_icon_rule"), UIControlStateNormal);
    otherRouteButton_->setImageEdgeInsets(UIEdgeInsetsMake(2, 0, 0, 0));
    otherRouteButton_->setContentVerticalAlignment(UIControlContentVerticalAlignmentTop);
    // The leading space separates the title from the icon set above.
    otherRouteButton_->setTitle(" 临时走其他路线，怎么办？", UIControlStateNormal);
    otherRouteButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    otherRouteButton_->setTitleColor(routeOrange(), UIControlStateNormal);
    otherRouteButton_->setBackgroundColor(routeGrey(245));
    otherRouteButton_->addTarget(self<NSObject>(), SEL("OtherRouteBtnClick", &KLMyRountTabLeController::OtherRouteBtnClick),
                                 UIControlEventTouchUpInside);
    view()->addSubview(otherRouteButton_);
}

void KLMyRountTabLeController::OtherRouteBtnClick() {
    // Trailing slashes are taken off the host, however many there are, because the path added next
    // begins with one. An empty host ends the loop at once.
    std::string host = KLServerConfig::WebHost();
    while (!host.empty() && host.back() == '/') host.pop_back();
    auto page = KLServerLinks::webPageFor(host + "/static" + "/h5/zhuanche/vidadu/html/tmproute.html");
    if (page && navigationController()) navigationController()->pushViewController(page, true);
}

std::optional<NSInteger> KLMyRountTabLeController::numberOfSectionsInTableView(const UITableViewRef&) { return 2; }

// There is one card per section, so the direction is found from the section and the row number
// carries no meaning.
NSInteger KLMyRountTabLeController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

UITableViewCellRef KLMyRountTabLeController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                            const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kRouteCardIdentifier, indexPath);
    // The card's data is set on every dequeue, since cells are reused. A cell of another type is
    // returned as it is.
    if (auto card = std::dynamic_pointer_cast<KLRouteCell>(cell)) {
        card->setAddress(indexPath.section());
        card->setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
    return cell;
}

std::optional<CGFloat> KLMyRountTabLeController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    // Together with the 5-point margins in the card's layout this gives a card 90 high, which
    // holds the last label's end at 80.
    return 100;
}

std::optional<CGFloat> KLMyRountTabLeController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) { return 40; }

// The height of 40 matches the one reported for the header. The title ends at 35, which leaves 5
// points before the row, and its section test is the same as the card's, so title and addresses
// agree.
std::optional<UIViewRef> KLMyRountTabLeController::tableViewViewForHeaderInSection(const UITableViewRef&, NSInteger section) {
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 40));
    header->setBackgroundColor(UIColor::clearColor());
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(25, 15, 200, 20));
    label->setFont(UIFont::boldSystemFontOfSize(15));
    label->setTextColor(routeGrey(102));
    label->setText(section == 0 ? "上班接单" : "下班接单");
    header->addSubview(label);
    return header;
}
