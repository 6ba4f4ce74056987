#pragma once
// A post's detail (route "post").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLPostDetailController : public KLBaseController {
public:

    void viewDidLoad() override;
};
