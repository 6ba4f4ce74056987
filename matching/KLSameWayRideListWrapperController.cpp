/*
 * Builds a two-tab page for one ride, drivers' routes first and passengers' orders second, and
 * puts a strip of recommended drivers under the first tab once a reply brings some. viewDidLoad
 * starts the request, the reply fills moreDrivers_ and reloads page 0, and the cell method then
 * builds the banner from that field and shortens the first list to make room. The cell method can
 * run before the reply as well as after it, so it works out banner and list height afresh on each
 * call. The ride comes in through initWithLastRideEntity, which both tabs, the request and the
 * full driver list depend on.
 */
#include "matching/KLSameWayRideListWrapperController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/RideEntity.h"
#include "core/session/KLAuth.h"
#include "matching/KLMoreSameWayDriversView.h"
#include "matching/KLSameWayListControllers.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/KLSegementControl.h"
#include "ui/media/UIImage+Size.h"

KELO_CLASS(KLSameWayRideListWrapperController) {}

void KLSameWayRideListWrapperController::initWithLastRideEntity(const std::shared_ptr<RideEntity>& ride) {
    init();
    lastRideEntity_ = ride;
    auto routes = alloc<KLSameWayRouteListController>();
    routes->init();
    routes->setLastRideEntity(ride);
    routes->setTitle("顺路车主");
    auto passengers = alloc<KLSameWayPassengerListController>();
    passengers->init();
    passengers->setLastRideEntity(ride);
    passengers->setTitle("顺路乘客");
    setTitle("顺路小伙伴");
    // The order matters: the cell method treats the first controller as the one that shares its
    // page with the banner. Both tabs already hold the ride here, before the base class can show
    // them.
    setControllers({routes, passengers});
}

void KLSameWayRideListWrapperController::viewDidLoad() {
    KLSegementController::viewDidLoad();
    auto bar = navigationBar();
    bar->setBackgroundImage(UIImage_Size::imageWithColorSize(UIColor::whiteColor(), bar->bounds().size), UIBarMetricsDefault);
    // Clipping cuts off what the bar draws outside its bounds, which in UIKit includes the thin
    // shadow line below it, so the white bar meets the white tab strip without an edge.
    bar->setClipsToBounds(true);
    segementControl()->setBackgroundColor(UIColor::whiteColor());
    controllerCollection()->setAllowsSelection(false);
    // Intercity and tourism rides never show the banner.
    if (lastRideEntity_ && lastRideEntity_->type != 7 && lastRideEntity_->type != 21) fetchMoreSameDrivers();
}

// A missing ride or user id only leaves its parameter out; the request still goes. A failed
// request changes nothing, so the first tab keeps the height it had.
void KLSameWayRideListWrapperController::fetchMoreSameDrivers() {
    ValueDictionary params;
    params.set("page", 1);
    params.set("page_size", 4);
    if (lastRideEntity_) params.set("ride_id", lastRideEntity_->_id);
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    std::weak_ptr<KLSameWayRideListWrapperController> weak = self<KLSameWayRideListWrapperController>();
    KLPhpClient::request(
        "/BookingPassenger/getSameWayDriverList", params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            // What decides is the "list" key, not the error argument: without it moreDrivers_
            // keeps its value and no reload happens.
            if (!me || !reply || !reply->contains("list")) return;
            const Json& list = (*reply)["list"];
            // An empty vector means a reply came without drivers, while nullopt means no list has
            // been taken in yet. Both leave the banner out.
            me->moreDrivers_ = list.is_array() ? std::vector<Json>(list.begin(), list.end()) : std::vector<Json>{};
            me->controllerCollection()->reloadItemsAtIndexPaths({NSIndexPath::indexPathForItemInSection(0, 0)});
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

UICollectionViewCellRef KLSameWayRideListWrapperController::collectionViewCellForItemAtIndexPath(
    const UICollectionViewRef& collectionView, const NSIndexPath& indexPath) {
    auto cell = KLSegementController::collectionViewCellForItemAtIndexPath(collectionView, indexPath);
    // The check for no controllers also protects the front() call below, which is undefined on an
    // empty vector.
    if (!cell || indexPath.item() != 0 || controllers().empty()) return cell;
    // A banner built before goes first: a page made again never stacks two.
    if (moreDriversView_) {
        moreDriversView_->removeFromSuperview();
        moreDriversView_.reset();
    }
    // Stays 0 unless a banner was really loaded, so a missing nib or an empty list gives the whole
    // page to the list.
    CGFloat bannerHeight = 0;
    if (moreDrivers_ && !moreDrivers_->empty()) {
        moreDriversView_ = KLMoreSameWayDriversView::loadFromNib();
        if (moreDriversView_) {
            moreDriversView_->configWithDrivers(*moreDrivers_);
            cell->contentView()->addSubview(moreDriversView_);
            cb::make(moreDriversView_, [](cb::Maker& m) {
                m.leading().trailing().bottom().equalToSuperview();
                m.height().equalTo(KLMoreSameWayDriversView::kHeight);
            });
            // The banner keeps this block and the controller keeps the banner; a strong pointer
            // here would close a cycle and neither would be freed.
            std::weak_ptr<KLSameWayRideListWrapperController> weak = self<KLSameWayRideListWrapperController>();
            moreDriversView_->setCheckMoreSameWayDriversBlock([weak] {
                if (auto me = weak.lock()) me->openMoreDrivers();
            });
            bannerHeight = KLMoreSameWayDriversView::kHeight;
            // Once per device: the drivers the banner recommends are new to the passenger. A
            // reply landing after the list was left or covered never puts it over another screen.
            if (KLHoleGuideManager::mayShowOver(*this))
                KLHoleGuideManager::defaultManager()->showGuide_SameWayDrivers_FocusFrame(
                    CGRectMake(0, 65, UIScreen::mainScreen()->bounds().size.width, 45));
        }
    }
    // A page is the collection's size; the cell may get its frame only after this.
    const CGSize size = CGRectIsEmpty(cell->bounds()) ? collectionView->bounds().size : cell->bounds().size;
    // With a page 500 high and a banner of 100, the list gets 400. The lower bound of 0 keeps a
    // page shorter than the banner from giving a negative height.
    controllers().front()->view()->setFrame(CGRectMake(0, 0, size.width, std::max<CGFloat>(0, size.height - bannerHeight)));
    return cell;
}

void KLSameWayRideListWrapperController::viewWillDisappear(bool animated) {
    KLSegementController::viewWillDisappear(animated);
    // The guide belongs to the shared manager and not to this view, so it must be taken down by
    // hand. This also covers the push in openMoreDrivers.
    KLHoleGuideManager::defaultManager()->dismiss();
}

void KLSameWayRideListWrapperController::openMoreDrivers() {
    auto drivers = alloc<KLSameWayDriverListController>();
    drivers->init();
    drivers->setLastRideEntity(lastRideEntity_);
    if (navigationController()) navigationController()->pushViewController(drivers, true);
    UsageAnalytics::primary()->event("p_sameway_drivers_recommend");
}

// The empty body replaces the base class's handling of a page that scrolls off; a call to the base
// here would bring that handling back for both tabs.
void KLSameWayRideListWrapperController::collectionViewDidEndDisplayingCellForItemAtIndexPath(const UICollectionViewRef&,
                                                                                            const UICollectionViewCellRef&,
                                                                                            const NSIndexPath&) {}
