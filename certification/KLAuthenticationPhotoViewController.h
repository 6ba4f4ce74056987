#pragma once
// The driver certification photos (route "license").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLAuthenticationPhotoViewController : public KLBaseController {
public:

    void viewDidLoad() override;
};
