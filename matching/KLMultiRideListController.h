#pragma once
// The list of orders taken together in one ride (route "onelist").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLMultiRideListController : public KLBaseController {
public:

    void viewDidLoad() override;
};
