#pragma once
// The orders matching one of the driver's published routes: the route's id and its ride type.
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLRouteSearchingListController : public KLBaseController {
public:
    const std::string& routeId() const { return routeId_; }
    void setRouteId(std::string value) { routeId_ = std::move(value); }
    long type() const { return type_; }
    void setType(long value) { type_ = value; }

    void viewDidLoad() override;

private:
    std::string routeId_;
    long type_ = 0;
};
