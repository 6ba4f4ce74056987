#pragma once
// Notifications: named broadcasts delivered synchronously on the posting thread, to observers
// in the order they registered.
//
// Observers with a selector are held weakly (one that is gone is skipped and dropped); an
// observer block is held until its token is removed. An observer added during a post does not
// receive that post; one removed during a post receives nothing more from it. An empty name
// or a null object in a registration means "any".

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/Value.h"

class NSNotification : public NSObject {
public:
    NSNotification(std::string name, std::shared_ptr<NSObject> object, ValueDictionary userInfo)
        : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

    static std::shared_ptr<NSNotification> notificationWithName(const std::string& name,
                                                                const std::shared_ptr<NSObject>& object,
                                                                ValueDictionary userInfo = {}) {
        return std::make_shared<NSNotification>(name, object, std::move(userInfo));
    }

    const std::string& name() const { return name_; }
    const std::shared_ptr<NSObject>& object() const { return object_; }
    const ValueDictionary& userInfo() const { return userInfo_; }

    std::string description() const override;

private:
    std::string name_;
    std::shared_ptr<NSObject> object_;
    ValueDictionary userInfo_;
};

class NSNotificationCenter : public NSObject {
public:
    using Block = std::function<void(const std::shared_ptr<NSNotification>& notification)>;

    static std::shared_ptr<NSNotificationCenter> defaultCenter();

    // The selector receives the notification.
    void addObserver(const std::shared_ptr<NSObject>& observer, SEL selector, const std::string& name,
                     const std::shared_ptr<NSObject>& object);
    // Returns the token to remove it with. With a queue the block runs there and the post waits
    // for it (on the main thread targeting the main queue it runs at once); without one it
    // runs on the posting thread.
    std::shared_ptr<NSObject> addObserverForName(const std::string& name, const std::shared_ptr<NSObject>& object,
                                                 const dispatch_queue_t& queue, Block block);
    // Every registration of the observer (or token).
    void removeObserver(const NSObject* observer);
    void removeObserver(const NSObject* observer, const std::string& name, const NSObject* object);

    void postNotification(const std::shared_ptr<NSNotification>& notification);
    void postNotificationName(const std::string& name, const std::shared_ptr<NSObject>& object,
                              ValueDictionary userInfo = {});

private:
    struct Registration {
        std::string name;
        const NSObject* objectIdentity = nullptr;  // null: any sender
        std::weak_ptr<NSObject> object;
        const NSObject* observerIdentity = nullptr;
        std::weak_ptr<NSObject> observer;
        std::shared_ptr<NSObject> token;  // the block form keeps its token alive
        SEL selector;
        Block block;
        dispatch_queue_t queue;
        bool removed = false;
    };

    void add(Registration registration, const std::shared_ptr<NSObject>& observer, const std::string& name,
             const std::shared_ptr<NSObject>& object);
    void remove(const std::function<bool(const Registration&)>& pick);
    static bool accepts(const Registration& registration, const NSNotification& notification);

    std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};
