#pragma once
// The same-city booking form (to work, from work, other trips): the twin form with
// "含二十万拼车保险" under the price, driven by a KLSameCityProxy.

#include "booking/KLCityBookFormController.h"

inline constexpr const char* kSameCityPriceTips = "含二十万拼车保险";

class KLSameCityController : public KLCityBookFormController {
protected:
    std::string priceTips() const override { return kSameCityPriceTips; }
};
using KLSameCityControllerRef = std::shared_ptr<KLSameCityController>;
