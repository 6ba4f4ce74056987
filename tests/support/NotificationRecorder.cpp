/*
 * Collects matching notifications through an observer registered for exactly the recorder's
 * lifetime.
 */
#include "tests/support/NotificationRecorder.h"

namespace kelotest {

NotificationRecorder::NotificationRecorder(std::string name, std::shared_ptr<NSObject> object)
    : received_(std::make_shared<std::vector<std::shared_ptr<NSNotification>>>()) {
    // The block holds its own share of the list rather than this, so it never reaches into the
    // recorder.
    token_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        name, object, nullptr,
        [received = received_](const std::shared_ptr<NSNotification>& notification) { received->push_back(notification); });
}

NotificationRecorder::~NotificationRecorder() {
    NSNotificationCenter::defaultCenter()->removeObserver(token_.get());
}

}  // namespace kelotest
