#pragma once
// The car information editor (storyboard "CarInfo", scene "carInfoEdit"; route "car").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLCarInfoEditController : public KLBaseController {
public:

    void viewDidLoad() override;
};
