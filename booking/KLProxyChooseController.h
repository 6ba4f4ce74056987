#pragma once
// The passenger's booking form (storyboard "NewBookPassenger", scene "KLProxyChooseController"),
// opened for one ride type (1 to work, 2 from work, 3 other, 7 intercity, 21 tourism, 22 goods).
// For now the form's frame: its title by the type.
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLProxyChooseController : public KLBaseController {
public:
    long type() const { return type_; }
    void setType(long value) { type_ = value; }

    // The form's title for a ride type.
    static std::string titleForType(long type);

    void viewDidLoad() override;

private:
    long type_ = 1;
};
