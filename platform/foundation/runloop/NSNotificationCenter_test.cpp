#include "platform/foundation/runloop/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/runloop/NSThread.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using NotificationTest = kelotest::VirtualClockTest;

class Observer : public NSObject {
public:
    Observer(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void received(std::shared_ptr<NSNotification> notification) {
        log_->push_back(name_ + ":" + notification->name());
        if (onReceive) onReceive(notification);
    }
    std::function<void(const std::shared_ptr<NSNotification>&)> onReceive;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

const SEL kReceived("received:", &Observer::received);

TEST_F(NotificationTest, DeliveredSynchronouslyInRegistrationOrderWithFilters) {
    auto center = NSNotificationCenter::defaultCenter();
    std::vector<std::string> log;
    auto sender = std::make_shared<NSObject>();
    auto otherSender = std::make_shared<NSObject>();
    auto a = std::make_shared<Observer>("a", &log);
    auto b = std::make_shared<Observer>("b", &log);
    auto c = std::make_shared<Observer>("c", &log);
    auto any = std::make_shared<Observer>("any", &log);
    center->addObserver(b, kReceived, "AUTH_STATE_CHANGED", nullptr);
    center->addObserver(a, kReceived, "AUTH_STATE_CHANGED", sender);
    auto token = center->addObserverForName("AUTH_STATE_CHANGED", nullptr, nullptr,
                                            [&](const auto& n) { log.push_back("block:" + n->name()); });
    center->addObserver(c, kReceived, "recent_chat_did_save", nullptr);
    center->addObserver(any, kReceived, "", nullptr);

    center->postNotificationName("AUTH_STATE_CHANGED", sender);
    EXPECT_EQ(log, (std::vector<std::string>{"b:AUTH_STATE_CHANGED", "a:AUTH_STATE_CHANGED",
                                             "block:AUTH_STATE_CHANGED", "any:AUTH_STATE_CHANGED"}));
    log.clear();
    center->postNotificationName("AUTH_STATE_CHANGED", otherSender);
    EXPECT_EQ(log, (std::vector<std::string>{"b:AUTH_STATE_CHANGED", "block:AUTH_STATE_CHANGED",
                                             "any:AUTH_STATE_CHANGED"}));
    log.clear();
    center->removeObserver(token.get());
    center->removeObserver(b.get(), "AUTH_STATE_CHANGED", otherSender.get());  // b registered for any sender: stays
    center->removeObserver(any.get(), "recent_chat_did_save", nullptr);       // not its registration's name
    center->postNotificationName("AUTH_STATE_CHANGED", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b:AUTH_STATE_CHANGED", "any:AUTH_STATE_CHANGED"}));
    log.clear();
    center->removeObserver(b.get(), "AUTH_STATE_CHANGED", nullptr);
    center->removeObserver(any.get());
    center->postNotificationName("AUTH_STATE_CHANGED", sender);
    center->postNotificationName("recent_chat_did_save", sender);
    EXPECT_EQ(log, (std::vector<std::string>{"a:AUTH_STATE_CHANGED", "c:recent_chat_did_save"}));
}

TEST_F(NotificationTest, ObserversAreHeldWeakly) {
    auto center = NSNotificationCenter::defaultCenter();
    std::vector<std::string> log;
    auto first = std::make_shared<Observer>("first", &log);
    auto gone = std::make_shared<Observer>("gone", &log);
    auto last = std::make_shared<Observer>("last", &log);
    std::weak_ptr<Observer> weakGone = gone;
    for (auto& o : {first, gone, last}) center->addObserver(o, kReceived, "DataMessageReceive", nullptr);
    gone.reset();
    EXPECT_TRUE(weakGone.expired());
    center->postNotificationName("DataMessageReceive", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"first:DataMessageReceive", "last:DataMessageReceive"}));
}

TEST_F(NotificationTest, ChangesDuringAPost) {
    auto center = NSNotificationCenter::defaultCenter();
    std::vector<std::string> log;
    auto remover = std::make_shared<Observer>("remover", &log);
    auto removed = std::make_shared<Observer>("removed", &log);
    auto adder = std::make_shared<Observer>("adder", &log);
    auto added = std::make_shared<Observer>("added", &log);
    auto self = std::make_shared<Observer>("self", &log);
    remover->onReceive = [&](const auto&) { center->removeObserver(removed.get()); };
    adder->onReceive = [&](const auto&) { center->addObserver(added, kReceived, "Notification_setNeedsUpdate", nullptr); };
    self->onReceive = [&](const auto&) { center->removeObserver(self.get()); };
    center->addObserver(self, kReceived, "Notification_setNeedsUpdate", nullptr);
    center->addObserver(remover, kReceived, "Notification_setNeedsUpdate", nullptr);
    center->addObserver(removed, kReceived, "Notification_setNeedsUpdate", nullptr);
    center->addObserver(adder, kReceived, "Notification_setNeedsUpdate", nullptr);

    center->postNotificationName("Notification_setNeedsUpdate", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"self:Notification_setNeedsUpdate", "remover:Notification_setNeedsUpdate",
                                             "adder:Notification_setNeedsUpdate"}));
    log.clear();
    adder->onReceive = nullptr;
    center->postNotificationName("Notification_setNeedsUpdate", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"remover:Notification_setNeedsUpdate", "adder:Notification_setNeedsUpdate",
                                             "added:Notification_setNeedsUpdate"}));
}

TEST_F(NotificationTest, UserInfoObjectAndRecorder) {
    kelotest::NotificationRecorder recorder("common_config_did_update");
    kelotest::NotificationRecorder other("localFriendListChange");
    auto sender = std::make_shared<NSObject>();
    NSNotificationCenter::defaultCenter()->postNotificationName("common_config_did_update", sender,
                                                                ValueDictionary{{"version", 3}, {"flag", true}});
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(other.count(), 0u);
    auto n = recorder.last();
    EXPECT_EQ(n->name(), "common_config_did_update");
    EXPECT_EQ(n->object(), sender);
    EXPECT_EQ(n->userInfo()["version"].intValue(), 3);
    EXPECT_EQ(n->userInfo().keys(), (std::vector<std::string>{"version", "flag"}));
}

TEST_F(NotificationTest, BlockWithMainQueueFromAWorkerRunsOnMainAndThePostWaits) {
    auto center = NSNotificationCenter::defaultCenter();
    std::atomic<bool> ranOnMain{false};
    auto token = center->addObserverForName("ChannelMessageReceive", nullptr, dispatch_get_main_queue(),
                                            [&](const auto&) { ranOnMain = NSThread::isMainThread(); });
    std::atomic<bool> postReturned{false};
    std::atomic<bool> ranBeforeReturn{false};
    std::thread worker([&] {
        center->postNotificationName("ChannelMessageReceive", nullptr);
        ranBeforeReturn = ranOnMain.load();
        postReturned = true;
    });
    EXPECT_TRUE(runUntil([&] { return postReturned.load(); }));
    worker.join();
    EXPECT_TRUE(ranBeforeReturn);
    center->removeObserver(token.get());
}

}  // namespace
