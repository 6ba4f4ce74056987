/*
 * Builds the two action sheets that lead from a map point to a navigation app or its street view.
 * chooseRouteEnd comes first when a whole route is given: it turns the tapped end into one point
 * and passes that to initWithPoint. Each row of that second sheet closes the sheet, then hands the
 * captured point to navigationUsing or checkPanoramaWithMapPoint. Points arrive in BD-09, and
 * bdDecrypt converts them for the apps that don't take it. The row handlers hold their sheet
 * weakly, because the sheet owns them through its actions.
 */
#include "map/KLNavigationSheetController.h"

#include <cmath>

#include "core/location/KLLocationService.h"
#include "map/KLMapRoute.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/map/BMKOpenRoute.h"
#include "platform/services/map/BaiduPanorama.h"
#include "platform/services/map/MapKit.h"
#include "platform/uikit/app/UIApplication.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// An Info dictionary without the key gives an empty string, so the return scheme built in
// navigationUsing then ends right after its "//".
std::string navigationBundleIdentifier() {
    auto id = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
    return id.value_or("");
}

KLActionSheetActionRef navigationSheetAction(std::string title, KLActionSheetAction::Handler handler) {
    auto action = alloc<KLActionSheetAction>();
    action->initWithTitleAndAction(std::move(title), std::move(handler));
    return action;
}

}  // namespace

void KLNavigationSheetController::chooseRouteEnd(const std::shared_ptr<UIViewController>& presenter,
                                                 std::function<std::shared_ptr<KLMapRoute>()> route) {
    auto sheet = alloc<KLActionSheetController>();
    // Both row handlers keep a copy of the closure below, and the sheet keeps the handlers. A
    // strong pointer to the sheet in it would form a cycle and the sheet would never be freed.
    std::weak_ptr<UIViewController> weakPresenter = presenter;
    std::weak_ptr<KLActionSheetController> weakSheet = sheet;
    auto choose = [weakPresenter, weakSheet, route = std::move(route)](bool start) {
        auto shownOver = weakPresenter.lock();
        // The route is asked for only while the presenter is alive. A null route returns before
        // this code dismisses the first sheet or presents the second.
        auto current = shownOver ? route() : nullptr;
        if (!current) return;
        // The first sheet has to go before the second is presented over the same presenter.
        if (auto shown = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(shown, false);
        UIViewController_ModalPresent::presentModalController(shownOver, initWithPoint(start ? current->start() : current->end()));
    };
    auto start = alloc<KLActionSheetAction>();
    start->initWithTitleAndAction("起点", [choose](const KLActionSheetActionRef&) { choose(true); });
    auto end = alloc<KLActionSheetAction>();
    end->initWithTitleAndAction("终点", [choose](const KLActionSheetActionRef&) { choose(false); });
    sheet->initWithTitleActions("请选择要导航的地点", {start, end});
    UIViewController_ModalPresent::presentModalController(presenter, sheet);
}

std::shared_ptr<KLNavigationSheetController> KLNavigationSheetController::initWithPoint(const KLMapPointRef& point) {
    auto sheet = alloc<KLNavigationSheetController>();
    auto app = UIApplication::sharedApplication();
    // A row for Baidu Maps or AMap appears only if the system can open its URL scheme. The system
    // Maps and street view rows are added unconditionally, so the sheet has two to four rows.
    const bool baidu = app->canOpenURL(NSURL::URLWithString("baidumap://map/"));
    const bool amap = app->canOpenURL(NSURL::URLWithString("iosamap://"));
    std::weak_ptr<KLNavigationSheetController> weak = sheet;
    // Makes the tap handler for one NavigationApp value. The point is captured by the handler, so
    // the sheet itself stores none.
    auto using_ = [weak, point](int which) {
        return [weak, point, which](const KLActionSheetActionRef&) {
            // Locking gives a strong reference that keeps the sheet alive through the dismissal,
            // so navigationUsing can still be called on it afterwards.
            auto me = weak.lock();
            if (!me) return;
            UIViewController_ModalPresent::dismissModalController(me);
            me->navigationUsing(point, which);
        };
    };
    std::vector<KLActionSheetActionRef> actions;
    if (baidu) actions.push_back(navigationSheetAction("使用百度导航", using_(BaiduMaps)));
    if (amap) actions.push_back(navigationSheetAction("使用高德导航", using_(AMap)));
    actions.push_back(navigationSheetAction("使用系统导航", using_(SystemMaps)));
    actions.push_back(navigationSheetAction("查看附近街景", [weak, point](const KLActionSheetActionRef&) {
        auto me = weak.lock();
        if (!me) return;
        UIViewController_ModalPresent::dismissModalController(me);
        checkPanoramaWithMapPoint(point);
    }));
    sheet->initWithTitleActions("请选择导航", std::move(actions));
    return sheet;
}

// Removes the fixed offsets, then corrects radius and angle in polar form. Latitude 39.915,
// longitude 116.404 gives x = 116.3975 and y = 39.909; the small sine and cosine terms then move
// the result to about 39.90889, 116.39754. Arguments go latitude first, while x is the longitude.
void KLNavigationSheetController::bdDecrypt(double lat, double lon, double* outLat, double* outLon) {
    constexpr double kPi = 3.141592653589793;
    const double x = lon - 0.0065, y = lat - 0.006;
    const double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * kPi);
    const double theta = std::atan2(y, x) - 0.000003 * std::cos(x * kPi);
    *outLon = z * std::cos(theta);
    *outLat = z * std::sin(theta);
}

void KLNavigationSheetController::navigationUsing(const KLMapPointRef& point, int app) {
    // initWithPoint doesn't check its point, so a null one gets as far as a tap and stops here.
    if (!point) return;
    double lat = 0, lon = 0;
    // The converted pair serves AMap and the system Maps. The Baidu case reads the point's own
    // coordinate instead; giving it the converted pair would shift the destination by hundreds of
    // metres.
    bdDecrypt(point->coordinate().latitude, point->coordinate().longitude, &lat, &lon);
    switch (app) {
        case BaiduMaps: {
            auto start = alloc<BMKPlanNode>();
            // Without a current location the start has no position of its own.
            if (auto current = KLLocationService::defaultService()->currentLocation()) start->pt = current->coordinate();
            auto end = alloc<BMKPlanNode>();
            end->pt = point->coordinate();
            end->name = point->title();
            auto option = alloc<BMKOpenDrivingRouteOption>();
            option->startPoint = start;
            option->endPoint = end;
            option->appScheme = "navigationMapBack://" + navigationBundleIdentifier();
            option->isSupportWeb = true;
            BMKOpenRoute::openBaiduMapDrivingRoute(option);
            break;
        }
        case AMap: {
            // The arguments are pasted into the URL as they are, which is why the application name
            // is already percent-encoded. "%f" writes six decimals, about a tenth of a metre. The
            // destination name is fixed, so the point's title does not reach AMap.
            const std::string url = NSString::stringWithFormat(
                "iosamap://path?sourceApplication=%@&backScheme=navigationMapBack&sid=BGVIS1&slat=&slon=&sname=&did=BGVIS2"
                "&dlat=%f&dlon=%f&dname=B&dev=0&m=2&t=0",
                {"%E5%8F%AF%E6%B4%9B%E6%8B%BC%E8%BD%A6", lat, lon});
            UIApplication::sharedApplication()->openURL(NSURL::URLWithString(url));
            break;
        }
        case SystemMaps: {
            auto destination = MKMapItem::initWithPlacemark(MKPlacemark::initWithCoordinate({lat, lon}, std::nullopt));
            destination->setName(point->title());
            ValueDictionary options;
            options.set(MKLaunchOptionsDirectionsModeKey, MKLaunchOptionsDirectionsModeDriving);
            options.set(MKLaunchOptionsShowsTrafficKey, true);
            // Order matters: with two items, Maps routes from the first to the second.
            MKMapItem::openMapsWithItems({MKMapItem::mapItemForCurrentLocation(), destination}, options);
            break;
        }
        // An unknown app value opens nothing.
        default: break;
    }
}

// The point must not be null; checkPanoramaWithMapPoint tests it before calling. The name is the
// first non-empty one of short address, address and a fixed text.
std::string KLNavigationSheetController::panoramaURL(const KLMapPointRef& point) {
    std::string name = !point->short_address().empty() ? point->short_address()
                       : !point->address().empty()     ? point->address()
                                                       : std::string("附近街景");
    // Letters, digits and "-._~" only: "&", "=", "#" or "?" in a name stay inside the value.
    static const NSCharacterSet kUnreserved = NSCharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    // A name "A&B" becomes "A%26B" here, and the panorama page's single decoding turns it back
    // into "A&B".
    const std::string escaped = NSString::stringByAddingPercentEncodingWithAllowedCharacters(name, kUnreserved);
    return NSString::stringWithFormat("kelorusomi://pano?latitude=%f&longitude=%f&short_address=%@",
                                      {point->coordinate().latitude, point->coordinate().longitude, escaped});
}

void KLNavigationSheetController::checkPanoramaWithMapPoint(const KLMapPointRef& point) {
    if (!point) return;
    // The panorama request takes the longitude first, unlike bdDecrypt.
    auto info = BaiduPanoDataFetcher::requestPanoramaInfoWithLonLat(point->coordinate().longitude, point->coordinate().latitude);
    if (!info->hasPanorama) {
        KLNotifyView::showMessage("当前位置暂无街景");
        return;
    }
    UIApplication::sharedApplication()->openURL(NSURL::URLWithString(panoramaURL(point)));
}
