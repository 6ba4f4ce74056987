#pragma once
// Hand-over of a driving route to the Baidu Maps app (or, without the app and with
// isSupportWeb, to its web page). Nothing leaves the machine: the hand-over is recorded
// (MapStandIn.h handovers()).

#include <memory>
#include <string>

#include "platform/services/map/BMKSearch.h"

enum BMKOpenErrorCode : int {
    BMK_OPEN_NO_ERROR = 0,
    BMK_OPEN_WRONG_PARAM = 1,
    BMK_OPEN_NOT_SUPPORT = 2,
    BMK_OPEN_OPTION_NULL = 3,
};

class BMKOpenOption : public NSObject {
public:
    std::string appScheme;
    bool isSupportWeb = false;
};

class BMKOpenDrivingRouteOption : public BMKOpenOption {
public:
    BMKPlanNodeRef startPoint;
    BMKPlanNodeRef endPoint;
};

class BMKOpenRoute {
public:
    static BMKOpenErrorCode openBaiduMapDrivingRoute(const std::shared_ptr<BMKOpenDrivingRouteOption>& option);
};
