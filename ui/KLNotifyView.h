#pragma once
// A toast: a short text shown over the key window for its show time (2 seconds unless set),
// through the notify-view manager; a new toast replaces one already on screen. Until the view
// layer draws it, the manager keeps the toast on screen and a record of every toast shown.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"

class KLNotifyView : public NSObject {
public:
    static std::shared_ptr<KLNotifyView> initWithMessage(std::string message);

    const std::string& message() const { return message_; }
    double showTime() const { return showTime_; }
    void setShowTime(double seconds) { showTime_ = seconds; }

    void show();

    explicit KLNotifyView(std::string message) : message_(std::move(message)) {}

private:
    std::string message_;
    double showTime_ = 2;
};

class KLNotifyViewManager : public NSObject {
public:
    static std::shared_ptr<KLNotifyViewManager> sharedManager();

    // Replaces the toast on screen; it leaves after its show time (on the run loop's clock).
    void showNotifyView(const std::shared_ptr<KLNotifyView>& view);
    // The toast on screen now, or nullptr.
    std::shared_ptr<KLNotifyView> currentView() const { return current_; }
    // The texts of every toast shown, oldest first.
    const std::vector<std::string>& shownMessages() const { return shown_; }

private:
    std::shared_ptr<KLNotifyView> current_;
    std::vector<std::string> shown_;
    unsigned generation_ = 0;
};
