#pragma once
// The driver's route search, made with init and told the ride type and the role it searches as.
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLRouteSearchWrapController : public KLBaseController {
public:
    long type() const { return type_; }
    void setType(long value) { type_ = value; }
    long role() const { return role_; }
    void setRole(long value) { role_ = value; }

    void viewDidLoad() override;

private:
    long type_ = 0;
    long role_ = 2;
};
