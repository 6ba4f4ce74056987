#pragma once
// The passenger's finished order: "我给Ta的评价" shows the first of "driver_review_list" (the
// passenger's review of the driver), "Ta给我的评价" the first of "passenger_review_list"; the
// breakdown and the rating screen get role 1, the rated user is "driver_user_info".

#include "trip/finished/KLFinishedMainController.h"

class KLPassengerFinishedMainController : public KLFinishedMainController {
protected:
    const char* toTaListKey() const override { return "driver_review_list"; }
    const char* toMeListKey() const override { return "passenger_review_list"; }
    const char* ratedUserKey() const override { return "driver_user_info"; }
    long roleType() const override { return 1; }
};
