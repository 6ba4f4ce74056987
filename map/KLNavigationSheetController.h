#pragma once
// The sheet that guides the user to a map point: the navigation apps on the phone (Baidu Maps,
// AMap), the system Maps, and the street view near the point. The apps get the destination
// with a driving route: Baidu Maps in BD-09, the others in the national datum (bdDecrypt).

#include <functional>
#include <memory>

#include "map/KLMapPoint.h"
#include "ui/overlays/KLActionSheetController.h"

class KLMapRoute;
class UIViewController;

class KLNavigationSheetController : public KLActionSheetController {
public:
    enum NavigationApp : int { SystemMaps = 0, AMap = 1, BaiduMaps = 2 };

    static std::shared_ptr<KLNavigationSheetController> initWithPoint(const KLMapPointRef& point);
    // Asks "请选择要导航的地点" (the route's start or end) over `presenter`, then offers this sheet
    // for the point chosen. The route is read at the choice, while the presenter is still there,
    // so a page that dropped its route meanwhile opens nothing.
    static void chooseRouteEnd(const std::shared_ptr<UIViewController>& presenter,
                               std::function<std::shared_ptr<KLMapRoute>()> route);

    void navigationUsing(const KLMapPointRef& point, int app);
    // BD-09 to the national map datum, with pi itself inside the sine and cosine (as this
    // client has always converted).
    static void bdDecrypt(double lat, double lon, double* outLat, double* outLon);
    // Opens the panorama page through the app's own URL, or says there is none.
    static void checkPanoramaWithMapPoint(const KLMapPointRef& point);
    // The app's own URL of the point's panorama: the name escaped so that no character of it
    // can add or change a parameter.
    static std::string panoramaURL(const KLMapPointRef& point);
};
