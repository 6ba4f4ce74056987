#pragma once
// Selectors and target/action pairs.
//
// A SEL is an interned name plus an invoker that calls a member function on a target of the
// right class with zero or one argument. Two selectors are equal when their names are; the
// argument travels as a Value (nil allowed) and is handed to the member function as the
// Value itself or, for a shared_ptr parameter, as the object it holds (null otherwise).
//
//   SEL tick("tick:", &Countdown::tick);       // void Countdown::tick(std::shared_ptr<NSTimer>)
//   SEL close("close", &Screen::close);        // void Screen::close()

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class SEL {
public:
    // Returns false when the target is not of the method's class.
    using Invoker = std::function<bool(NSObject& target, const Value& argument)>;

    SEL() = default;
    // A selector known by name only (it matches by name but invokes nothing).
    explicit SEL(const std::string& name);
    // A selector with a hand-made invoker (which answers every target it is given).
    SEL(const std::string& name, Invoker invoker);

    template <class T>
        requires std::is_base_of_v<NSObject, T>
    SEL(const std::string& name, void (T::*method)())
        : SEL(name,
              [method](NSObject& target, const Value&) {
                  auto* object = dynamic_cast<T*>(&target);
                  if (!object) return false;
                  (object->*method)();
                  return true;
              },
              &isA<T>) {}

    template <class T, class Arg>
        requires std::is_base_of_v<NSObject, T>
    SEL(const std::string& name, void (T::*method)(Arg))
        : SEL(name,
              [method](NSObject& target, const Value& argument) {
                  auto* object = dynamic_cast<T*>(&target);
                  if (!object) return false;
                  (object->*method)(convert<std::remove_cvref_t<Arg>>(argument));
                  return true;
              },
              &isA<T>) {}

    const std::string& name() const;
    bool isNull() const { return name_ == nullptr; }
    explicit operator bool() const { return name_ != nullptr; }
    // Whether invoking it on this target would reach a method.
    bool canInvoke(const NSObject& target) const;
    // Calls the method; false (and a logged error) when the target does not answer it.
    bool invoke(NSObject& target, const Value& argument = Value()) const;

    friend bool operator==(const SEL& a, const SEL& b) { return a.name_ == b.name_; }

private:
    using Probe = bool (*)(const NSObject&);
    SEL(const std::string& name, Invoker invoker, Probe probe);

    template <class T>
    static bool isA(const NSObject& target) {
        return dynamic_cast<const T*>(&target) != nullptr;
    }

    template <class Arg>
    static Arg convert(const Value& argument) {
        if constexpr (std::is_same_v<Arg, Value>) {
            return argument;
        } else {
            static_assert(std::is_base_of_v<NSObject, typename Arg::element_type>,
                          "a selector's argument is a Value or a shared_ptr to an object");
            return argument.object<typename Arg::element_type>();
        }
    }

    const std::string* name_ = nullptr;  // interned: equal names share one string
    Invoker invoker_;
    Probe probe_ = nullptr;  // null: the invoker answers any target
};

// The name of a selector (as NSStringFromSelector).
inline std::string NSStringFromSelector(const SEL& selector) { return selector.name(); }

// A target and the selector to send it: controls and gestures keep their target weakly,
// timers and delayed performs strongly (until they are done).
class TargetAction {
public:
    enum class Hold { Strong, Weak };

    TargetAction() = default;
    TargetAction(const std::shared_ptr<NSObject>& target, SEL action, Hold hold);

    // The target, or null once a weak target is gone (or after release()).
    std::shared_ptr<NSObject> target() const;
    const SEL& action() const { return action_; }
    bool isTarget(const NSObject* object) const { return object != nullptr && object == identity_; }
    // Sends the action with the argument; false when the target is gone or does not answer.
    bool send(const Value& argument = Value()) const;
    // Drops a strongly held target (the record keeps matching by identity).
    void release() { strong_.reset(); }

private:
    std::shared_ptr<NSObject> strong_;
    std::weak_ptr<NSObject> weak_;
    const NSObject* identity_ = nullptr;
    SEL action_;
};
