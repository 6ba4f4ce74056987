#pragma once
// The own profile editor (storyboard "KLMyMaterial", its first scene; route "userinfoedit").
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLPersonMaterialTableViewController : public KLBaseController {
public:

    void viewDidLoad() override;
};
