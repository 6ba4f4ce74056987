#pragma once
// The name and gender form (storyboard "Account", scene "nameGenderWraper"), asked of a logged-in
// user whose record lacks either; the profile completion fills it in.

#include "shell/screens/KLBaseController.h"

class KLNameGenderController : public KLBaseController {
public:
    void viewDidLoad() override;
};
