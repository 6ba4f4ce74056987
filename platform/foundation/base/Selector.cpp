/*
 * Gives selectors their identity by interning names, and sends them to targets through the stored
 * invoker. TargetAction adds a strongly or weakly held target and passes the send on to its
 * selector.
 */
#include "platform/foundation/base/Selector.h"

#include <mutex>
#include <unordered_set>

#include "platform/foundation/base/Diagnostics.h"

namespace {

// Equality compares these pointers, so they must stay valid: set elements keep their address on
// rehash, and the set is never destroyed.
const std::string* intern(const std::string& name) {
    static std::mutex mutex;
    static auto* names = new std::unordered_set<std::string>();
    std::lock_guard lock(mutex);
    return &*names->insert(name).first;
}

const std::string& emptyName() {
    static const std::string empty;
    return empty;
}

}  // namespace

SEL::SEL(const std::string& name) : name_(intern(name)) {}

SEL::SEL(const std::string& name, Invoker invoker) : name_(intern(name)), invoker_(std::move(invoker)) {}

SEL::SEL(const std::string& name, Invoker invoker, Probe probe)
    : name_(intern(name)), invoker_(std::move(invoker)), probe_(probe) {}

const std::string& SEL::name() const {
    return name_ ? *name_ : emptyName();
}

// Asks the probe instead of the invoker, because running the invoker would call the method.
bool SEL::canInvoke(const NSObject& target) const {
    if (!invoker_) return false;
    return probe_ == nullptr || probe_(target);
}

bool SEL::invoke(NSObject& target, const Value& argument) const {
    if (invoker_ && invoker_(target, argument)) return true;
    platform::logProblem(target.className() + " does not answer the selector " + name());
    return false;
}

// The raw identity_ is kept for comparison only, so isTarget() still matches after the target is
// gone.
TargetAction::TargetAction(const std::shared_ptr<NSObject>& target, SEL action, Hold hold)
    : identity_(target.get()), action_(std::move(action)) {
    if (hold == Hold::Strong) {
        strong_ = target;
    } else {
        weak_ = target;
    }
}

std::shared_ptr<NSObject> TargetAction::target() const {
    if (strong_) return strong_;
    return weak_.lock();
}

bool TargetAction::send(const Value& argument) const {
    auto object = target();
    if (!object) return false;
    return action_.invoke(*object, argument);
}
