#include "platform/foundation/runloop/NSNotificationCenter.h"

#include <algorithm>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSThread.h"

namespace {
// What addObserverForName hands back.
class NotificationObserverToken : public NSObject {};
}  // namespace

std::string NSNotification::description() const {
    return "<NSNotification: " + name_ + ">";
}

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
    return platform::Singleton<NSNotificationCenter>::shared();
}

void NSNotificationCenter::add(Registration registration, const std::shared_ptr<NSObject>& observer,
                               const std::string& name, const std::shared_ptr<NSObject>& object) {
    registration.name = name;
    registration.objectIdentity = object.get();
    registration.object = object;
    registration.observerIdentity = observer.get();
    registration.observer = observer;
    auto shared = std::make_shared<Registration>(std::move(registration));
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(shared));
}

void NSNotificationCenter::addObserver(const std::shared_ptr<NSObject>& observer, SEL selector,
                                       const std::string& name, const std::shared_ptr<NSObject>& object) {
    if (!observer || !selector) return;
    Registration registration;
    registration.selector = std::move(selector);
    add(std::move(registration), observer, name, object);
}

std::shared_ptr<NSObject> NSNotificationCenter::addObserverForName(const std::string& name,
                                                                   const std::shared_ptr<NSObject>& object,
                                                                   const dispatch_queue_t& queue, Block block) {
    if (!block) return nullptr;
    auto token = std::make_shared<NotificationObserverToken>();
    Registration registration;
    registration.token = token;
    registration.block = std::move(block);
    registration.queue = queue;
    add(std::move(registration), token, name, object);
    return token;
}

void NSNotificationCenter::remove(const std::function<bool(const Registration&)>& pick) {
    std::vector<std::shared_ptr<Registration>> removed;  // released after the lock
    std::lock_guard lock(mutex_);
    auto keep = std::stable_partition(registrations_.begin(), registrations_.end(),
                                      [&](const auto& registration) { return !pick(*registration); });
    for (auto it = keep; it != registrations_.end(); ++it) {
        (*it)->removed = true;
        removed.push_back(std::move(*it));
    }
    registrations_.erase(keep, registrations_.end());
}

void NSNotificationCenter::removeObserver(const NSObject* observer) {
    if (!observer) return;
    remove([&](const Registration& registration) { return registration.observerIdentity == observer; });
}

void NSNotificationCenter::removeObserver(const NSObject* observer, const std::string& name, const NSObject* object) {
    if (!observer) return;
    remove([&](const Registration& registration) {
        return registration.observerIdentity == observer && (name.empty() || registration.name == name) &&
               (object == nullptr || registration.objectIdentity == object);
    });
}

bool NSNotificationCenter::accepts(const Registration& registration, const NSNotification& notification) {
    if (!registration.name.empty() && registration.name != notification.name()) return false;
    if (registration.objectIdentity == nullptr) return true;
    // A sender filter matches only while that sender exists.
    return !registration.object.expired() && registration.objectIdentity == notification.object().get();
}

void NSNotificationCenter::postNotification(const std::shared_ptr<NSNotification>& notification) {
    if (!notification) return;
    std::vector<std::shared_ptr<Registration>> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = registrations_;
    }
    bool sawExpired = false;
    for (const auto& registration : snapshot) {
        std::shared_ptr<NSObject> observer;
        {
            std::lock_guard lock(mutex_);
            if (registration->removed || !accepts(*registration, *notification)) continue;
            observer = registration->observer.lock();
            if (!observer) {
                sawExpired = true;
                continue;
            }
        }
        if (!registration->block) {
            registration->selector.invoke(*observer, Value(notification));
            continue;
        }
        auto block = registration->block;
        const auto& queue = registration->queue;
        if (!queue || (queue->isMain() && NSThread::isMainThread())) {
            block(notification);
        } else {
            dispatch_sync(queue, [&] { block(notification); });
        }
    }
    if (sawExpired) {
        remove([](const Registration& registration) { return registration.observer.expired(); });
    }
}

void NSNotificationCenter::postNotificationName(const std::string& name, const std::shared_ptr<NSObject>& object,
                                                ValueDictionary userInfo) {
    postNotification(NSNotification::notificationWithName(name, object, std::move(userInfo)));
}
