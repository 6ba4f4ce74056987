#pragma once
// The place a post's author wants to go, on the map: "想去的地方", the point with its callout
// open without a tap (selected each time the screen is about to appear), the locate button and
// the navigation button, which offers the navigation apps for the point.

#include "map/KLMapController.h"

class KLCompanionMapController : public KLMapController {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void navigationAction() override;
};
