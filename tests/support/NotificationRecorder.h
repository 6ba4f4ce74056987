#pragma once
// Records the notifications of one name posted to the default center while it lives.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/runloop/NSNotificationCenter.h"

namespace kelotest {

class NotificationRecorder {
public:
    explicit NotificationRecorder(std::string name, std::shared_ptr<NSObject> object = nullptr);
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    std::size_t count() const { return received_->size(); }
    const std::vector<std::shared_ptr<NSNotification>>& notifications() const { return *received_; }
    // The latest one, or null.
    std::shared_ptr<NSNotification> last() const { return received_->empty() ? nullptr : received_->back(); }
    void clear() { received_->clear(); }

private:
    std::shared_ptr<std::vector<std::shared_ptr<NSNotification>>> received_;
    std::shared_ptr<NSObject> token_;
};

}  // namespace kelotest
