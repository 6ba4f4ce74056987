#pragma once
// The intercity booking form: the twin of the same-city form with "含高速费及最高四十万保险"
// under the price and the bottom panel hidden until the presenter shows it; driven by a
// KLInterCityProxy.

#include "booking/KLCityBookFormController.h"

inline constexpr const char* kInterCityPriceTips = "含高速费及最高四十万保险";

class KLInterCityController : public KLCityBookFormController {
protected:
    std::string priceTips() const override { return kInterCityPriceTips; }
    bool hidesBottomPanelAtFirst() const override { return true; }
};
using KLInterCityControllerRef = std::shared_ptr<KLInterCityController>;
