#pragma once
// The one-to-one chat (storyboard "CoreBusiness", scene "SPrivateChatViewController"); the
// partner's cid is set before it is shown.
// Later work fills the screen; what other screens and the router rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class SPrivateChatViewController : public KLBaseController {
public:
    const std::string& otherCid() const { return otherCid_; }
    void setOtherCid(std::string value) { otherCid_ = std::move(value); }

    void viewDidLoad() override;

private:
    std::string otherCid_;
};
