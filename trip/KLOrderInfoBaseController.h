#pragma once
// Every order detail screen: from the moment it is about to appear until it is about to
// disappear it listens to the order push handler for the event named by its ride id, and a
// push about its ride marks it for a reload, done at once when it is the top screen of its
// navigation controller, else when it is next shown.
// Later work fills the screen; what other screens rely on is here (a reload is counted).

#include <string>

#include "shell/screens/KLBaseController.h"

class KLOrderInfoBaseController : public KLBaseController {
public:
    // The ride whose event the screen listens to.
    virtual std::string orderRideId() const = 0;

    void setNeedsUpdate();
    bool needsUpdate() const { return needsUpdate_; }
    // Reloads of the order detail so far.
    int reloadCount() const { return reloadCount_; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    virtual void reloadOrderDetail();

private:
    bool needsUpdate_ = false;
    int reloadCount_ = 0;
    std::string listening_;
};
