#pragma once
// The root of every platform and app object.
//
// Objects live in std::shared_ptr; weak references are std::weak_ptr. Creation is two-phase:
// alloc<T>() makes the shared_ptr, an init... member finishes, so init code may already hand
// out weak_from_this() as a delegate or target.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

class Value;
namespace platform {
class ClassInfo;
class ObjectSideTable;
}  // namespace platform

// A class as NSClassFromString gives it: nullptr when no class has that name
// (see ClassRegistry.h).
using Class = const platform::ClassInfo*;

class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject() = default;
    virtual ~NSObject();
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    // The class name as registered, else the demangled C++ name without namespaces.
    virtual std::string className() const;
    // "<ClassName: 0x...>" unless a class says more.
    virtual std::string description() const;
    // Identity unless a class compares by value; hash() must agree with isEqual().
    virtual bool isEqual(const NSObject* other) const { return other == this; }
    bool isEqual(const std::shared_ptr<NSObject>& other) const { return isEqual(other.get()); }
    virtual std::size_t hash() const { return std::hash<const void*>()(this); }

    template <class T>
    bool isKindOfClass() const {
        return dynamic_cast<const T*>(this) != nullptr;
    }
    bool isMemberOfClass(const std::type_info& type) const { return typeid(*this) == type; }
    // The same questions for a class found by name; false for nullptr.
    bool isKindOfClass(Class cls) const;
    bool isMemberOfClass(Class cls) const;

    // Key-value coding through the properties the class declares (ClassRegistry.h), with
    // text read as numbers by NSString's rules. An unknown key, a read-only key or a value
    // that fits no property is ignored and logged. A class may override either to answer
    // keys its own way.
    virtual Value valueForKey(std::string_view key) const;
    virtual void setValueForKey(const Value& value, std::string_view key);

    // self as a shared_ptr of the given class (nullptr when the object is not one, or is not
    // owned by a shared_ptr).
    template <class T = NSObject>
    std::shared_ptr<T> self() {
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }
    template <class T = NSObject>
    std::shared_ptr<const T> self() const {
        return std::dynamic_pointer_cast<const T>(weak_from_this().lock());
    }
    template <class T = NSObject>
    std::weak_ptr<T> weakSelf() {
        return self<T>();
    }

private:
    friend class platform::ObjectSideTable;
    // Associated values and the object's lock, made on first use and freed with the object.
    mutable std::atomic<platform::ObjectSideTable*> sideTable_{nullptr};
};

using id = std::shared_ptr<NSObject>;

template <class T, class... Args>
std::shared_ptr<T> alloc(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

// isKindOfClass on a possibly-null pointer.
template <class T, class P>
std::shared_ptr<T> objc_cast(const std::shared_ptr<P>& p) {
    return std::dynamic_pointer_cast<T>(p);
}

// The demangled name of a type without namespaces ("KLAlertView").
std::string demangledClassName(const std::type_info& type);
