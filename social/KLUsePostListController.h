#pragma once
// One user's post list. Later work fills the screen; what the profile page relies on is here:
// whose posts (setPost_user_cid) and whether it was reached from a profile's post pictures
// (setIsFromMyDynamic), set before it is pushed.

#include <string>

#include "shell/screens/KLBaseController.h"

class KLUsePostListController : public KLBaseController {
public:
    const std::string& post_user_cid() const { return postUserCid_; }
    void setPost_user_cid(std::string cid) { postUserCid_ = std::move(cid); }
    bool isFromMyDynamic() const { return isFromMyDynamic_; }
    void setIsFromMyDynamic(bool on) { isFromMyDynamic_ = on; }

    void viewDidLoad() override;

private:
    std::string postUserCid_;
    bool isFromMyDynamic_ = false;
};
