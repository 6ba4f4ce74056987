/*
 * Turns a driving-route option into one recorded hand-over, after checking it and choosing between
 * the map app and the web page; each refusal returns its own code before anything is recorded.
 */
#include "platform/services/map/BMKOpenRoute.h"

#include <cstdio>

#include "platform/foundation/net/NSURL.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/uikit/app/UIApplication.h"

namespace {
// Writes latitude first with six decimals, so 39.9 and 116.3 become "39.900000,116.300000".
std::string openRoutePoint(const BMKPlanNodeRef& node) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f", node->pt.latitude, node->pt.longitude);
    return text;
}
}  // namespace

BMKOpenErrorCode BMKOpenRoute::openBaiduMapDrivingRoute(const std::shared_ptr<BMKOpenDrivingRouteOption>& option) {
    if (!option) return BMK_OPEN_OPTION_NULL;
    if (!option->startPoint || !option->endPoint) return BMK_OPEN_WRONG_PARAM;
    // The app wins whenever its scheme can be opened; isSupportWeb only matters without it, and
    // with neither the call is refused.
    const bool app = UIApplication::sharedApplication()->canOpenURL(NSURL::URLWithString("baidumap://map/"));
    if (!app && !option->isSupportWeb) return BMK_OPEN_NOT_SUPPORT;
    platform::map::Handover h;
    h.kind = "baidumap.route";
    h.details.set("target", app ? "app" : "web");
    h.details.set("from", openRoutePoint(option->startPoint));
    h.details.set("fromName", option->startPoint->name);
    h.details.set("to", openRoutePoint(option->endPoint));
    h.details.set("toName", option->endPoint->name);
    h.details.set("appScheme", option->appScheme);
    h.text = std::string("百度地图驾车") + (app ? "" : "(网页)") + " " + openRoutePoint(option->startPoint) + " -> " +
             openRoutePoint(option->endPoint) + " " + option->endPoint->name + " back " + option->appScheme;
    // The record is moved away here, so every detail has to be set before this call.
    platform::map::recordHandover(std::move(h));
    return BMK_OPEN_NO_ERROR;
}
