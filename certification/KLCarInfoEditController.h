#pragma once
// The car information editor (storyboard "CarInfo", scene "carInfoEdit"; route "car").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLCarInfoEditController : public KLBaseController {
public:
    void viewDidLoad() override;
    // The screen pushed after the car information is saved.
    const UIViewControllerRef& next() const { return next_; }
    void setNext(const UIViewControllerRef& next) { next_ = next; }

private:
    UIViewControllerRef next_;
};

// The car information screen (the initial scene of "CarInfo") and the certification screen of
// a certified driver ("KLPersonalHomePage", "CarInfoCertify"); the certification issue fills
// them.
class KLCarInfoController : public KLBaseController {
public:
    void viewDidLoad() override;
};

class KLCarInfoCertifyController : public KLBaseController {
public:
    void viewDidLoad() override;
};
