#pragma once
// Another user's profile page: made with init, told whose (setCheckid) and in which role
// (setCheckrole: 2 as a driver), then pushed. This holds what the screens that open it need;
// the page's content comes with the profile screens.

#include <memory>
#include <string>

#include "shell/screens/KLBaseController.h"

class KLUserProfileCheckController : public KLBaseController {
public:
    const std::string& checkid() const { return checkid_; }
    void setCheckid(std::string id) { checkid_ = std::move(id); }
    int checkrole() const { return checkrole_; }
    void setCheckrole(int role) { checkrole_ = role; }
    // Shown in the role given, whatever the user's own role.
    bool ignoreRole() const { return ignoreRole_; }
    void setIgnoreRole(bool ignore) { ignoreRole_ = ignore; }
    // Opened from a chat: the role given stands, and the page's own chat button goes back.
    bool ignoreCheckRole() const { return ignoreCheckRole_; }
    void setIgnoreCheckRole(bool ignore) { ignoreCheckRole_ = ignore; }
    bool isProfileCheckFromChat() const { return isProfileCheckFromChat_; }
    void setIsProfileCheckFromChat(bool fromChat) { isProfileCheckFromChat_ = fromChat; }

    void viewDidLoad() override;

private:
    std::string checkid_;
    int checkrole_ = 1;
    bool ignoreRole_ = false;
    bool ignoreCheckRole_ = false;
    bool isProfileCheckFromChat_ = false;
};
