#pragma once
// The coupons screen (route "coupon").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLDiscountViewController : public KLBaseController {
public:

    void viewDidLoad() override;
};
