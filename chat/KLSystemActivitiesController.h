#pragma once
// The activity messages.
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLSystemActivitiesController : public KLBaseController {
public:

    void viewDidLoad() override;
};
