#pragma once
// A plain lock object. Not recursive: lock it once per unlock, from the thread that unlocks.

#include <mutex>
#include <string>

#include "platform/foundation/base/NSObject.h"

class NSLock : public NSObject {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

private:
    std::mutex mutex_;
    std::string name_;
};
