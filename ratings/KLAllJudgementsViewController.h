#pragma once
// The reviews of a user (storyboard "AllJudge", scene "allJudgementsViewController"): whose
// reviews, the role they are shown in (2 as a driver, otherwise as a passenger) and whether
// they are the current user's own received reviews.
// Later work fills the screen; what other screens rely on is here.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLAllJudgementsViewController : public KLBaseController {
public:
    const std::string& userCid() const { return userCid_; }
    void setUserCid(std::string value) { userCid_ = std::move(value); }
    long currentRole() const { return currentRole_; }
    void setCurrentRole(long value) { currentRole_ = value; }
    bool isJudgingMe() const { return isJudgingMe_; }
    void setIsJudgingMe(bool value) { isJudgingMe_ = value; }

    void viewDidLoad() override;

private:
    std::string userCid_;
    long currentRole_ = 1;
    bool isJudgingMe_ = false;
};
