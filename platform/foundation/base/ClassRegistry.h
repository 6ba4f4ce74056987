#pragma once
// Classes by name: NSClassFromString / NSStringFromClass, creating an object of a class named
// at run time ("KL%@Controller"), isKindOfClass by name, and the property tables that
// key-value coding reads.
//
// A class is declared once, in its .cpp file:
//
//     KELO_CLASS(KLOrderController) {
//         cls.property("type", &Self::type, &Self::setType);
//         cls.property("rid", &Self::rid, &Self::setRid);
//         cls.readonly("orderCount", &Self::orderCount);
//     }
//
// The body may be empty. A subclass sees the properties of every declared class above it
// without naming its parent; its own declaration of a name shadows the parent's.
// Declarations run during static initialisation, so the object file must be linked in:
// link libraries whose classes are only ever named at run time as a whole archive.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/PropertyTable.h"

namespace platform {

template <class C>
class ClassBuilder;

class ClassInfo {
public:
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    const std::string& name() const { return name_; }
    const std::type_info& type() const { return *type_; }
    // A new object made by the class's factory (by default alloc<C>()); nullptr when the
    // class has none (abstract classes, classes without a default constructor).
    std::shared_ptr<NSObject> create() const { return factory_ ? factory_() : nullptr; }
    bool canCreate() const { return static_cast<bool>(factory_); }
    // Whether obj is of this class or of a subclass.
    bool isInstance(const NSObject& obj) const { return isInstance_(obj); }
    // Whether this class is other or derives from it.
    bool isSubclassOfClass(Class other) const;
    // The properties this class declares itself (not those of its superclasses).
    const PropertyTable& properties() const { return properties_; }
    // Keys no property declares are kept per object instead of being refused (animations
    // and layers take any key).
    bool storesUndefinedKeys() const { return storesUndefinedKeys_; }
    // The lock `synchronized(cls, fn)` takes.
    std::recursive_mutex& classLock() const { return lock_; }

private:
    template <class C>
    friend class ClassBuilder;
    friend class ClassRegistry;
    ClassInfo() = default;

    std::string name_;
    const std::type_info* type_ = nullptr;
    std::function<std::shared_ptr<NSObject>()> factory_;
    bool (*isInstance_)(const NSObject&) = nullptr;
    // Throws a null pointer of the class / catches one as a pointer to the class: the
    // standard's own test of "derives from" between two classes known only at run time.
    void (*throwPointer_)() = nullptr;
    bool (*catchesPointer_)(void (*thrower)()) = nullptr;
    PropertyTable properties_;
    bool storesUndefinedKeys_ = false;
    mutable std::recursive_mutex lock_;
};

// What a KELO_CLASS body (or a direct ClassRegistry::add) uses to describe class C.
template <class C>
class ClassBuilder {
public:
    using Self = C;
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    // A read-write property. get is a member function, a data member or a callable taking
    // C&; its result type is the property's type. set is a member function or a callable
    // taking (C&, T).
    template <class Get, class Set>
    ClassBuilder& property(std::string name, Get get, Set set) {
        using T = std::remove_cvref_t<std::invoke_result_t<Get, C&>>;
        info_.properties_.add(std::move(name), {getter(std::move(get)), setter<T>(std::move(set))});
        return *this;
    }
    // A read-write property stored in a data member.
    template <class Field>
        requires std::is_member_object_pointer_v<Field>
    ClassBuilder& property(std::string name, Field field) {
        using T = std::remove_cvref_t<std::invoke_result_t<Field, C&>>;
        auto set = [field](C& c, T value) { std::invoke(field, c) = std::move(value); };
        info_.properties_.add(std::move(name), {getter(field), setter<T>(std::move(set))});
        return *this;
    }
    // A property that can be read only; setting it is ignored and logged.
    template <class Get>
    ClassBuilder& readonly(std::string name, Get get) {
        info_.properties_.add(std::move(name), {getter(std::move(get)), {}});
        return *this;
    }
    // How the class makes an object when created by name (e.g. alloc plus its init).
    ClassBuilder& factory(std::function<std::shared_ptr<C>()> make) {
        info_.factory_ = [make = std::move(make)]() -> std::shared_ptr<NSObject> { return make(); };
        return *this;
    }
    ClassBuilder& storeUndefinedKeys() {
        info_.storesUndefinedKeys_ = true;
        return *this;
    }

private:
    static C& as(const NSObject& obj) {
        // Key-value coding has no const: getters that are not const members are allowed.
        return const_cast<C&>(dynamic_cast<const C&>(obj));
    }
    template <class Get>
    static std::function<Value(const NSObject&)> getter(Get get) {
        using T = std::remove_cvref_t<std::invoke_result_t<Get, C&>>;
        return [get = std::move(get)](const NSObject& obj) {
            return KeyValueConversion<T>::toValue(std::invoke(get, as(obj)));
        };
    }
    template <class T, class Set>
    static std::function<bool(NSObject&, const Value&)> setter(Set set) {
        return [set = std::move(set)](NSObject& obj, const Value& value) {
            auto converted = KeyValueConversion<T>::fromValue(value);
            if (!converted) return false;
            std::invoke(set, as(obj), std::move(*converted));
            return true;
        };
    }

    ClassInfo& info_;
};

class ClassRegistry {
public:
    // Registers class C under a name, described by declare(ClassBuilder<C>&). A later
    // registration of the same name replaces the earlier one. Returns true, so that it can
    // initialise a static.
    template <class C, class Declare>
    static bool add(std::string name, Declare&& declare) {
        static_assert(std::is_base_of_v<NSObject, C>, "registered classes derive from NSObject");
        auto info = std::unique_ptr<ClassInfo>(new ClassInfo());
        info->name_ = std::move(name);
        info->type_ = &typeid(C);
        info->isInstance_ = [](const NSObject& obj) { return dynamic_cast<const C*>(&obj) != nullptr; };
        info->throwPointer_ = [] { throw static_cast<C*>(nullptr); };
        info->catchesPointer_ = [](void (*thrower)()) {
            try {
                thrower();
            } catch (C*) {
                return true;
            } catch (...) {
                return false;
            }
            return false;
        };
        if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
            info->factory_ = []() -> std::shared_ptr<NSObject> { return alloc<C>(); };
        }
        ClassBuilder<C> builder(*info);
        std::forward<Declare>(declare)(builder);
        publish(std::move(info));
        return true;
    }

    // nullptr when no class has that name.
    static Class classNamed(std::string_view name);
    // The class registered for exactly this C++ type; nullptr when none.
    static Class classForType(const std::type_info& type);
    // The registered classes obj is an instance of, its own class first, then up the chain.
    static std::vector<Class> lineage(const NSObject& obj);
    // Every registered name, sorted.
    static std::vector<std::string> classNames();

private:
    static void publish(std::unique_ptr<ClassInfo> info);
};

template <class C>
Class classOf() {
    return ClassRegistry::classForType(typeid(C));
}
// The registered class of the object's own C++ type; nullptr when it has none.
Class classOf(const NSObject& obj);

}  // namespace platform

Class NSClassFromString(std::string_view name);
// The class's name; empty for nullptr.
std::string NSStringFromClass(Class cls);

// Declares class C (see the top of this file). In the body, `cls` is the ClassBuilder and
// `Self` the class.
#define KELO_CLASS(C)                                                                        \
    template <class Self>                                                                    \
    static void keloDeclareClass_##C(::platform::ClassBuilder<Self>& cls);                   \
    [[maybe_unused]] static const bool keloClassRegistered_##C =                             \
        ::platform::ClassRegistry::add<C>(#C, [](auto& b) { keloDeclareClass_##C<C>(b); }); \
    template <class Self>                                                                    \
    void keloDeclareClass_##C([[maybe_unused]] ::platform::ClassBuilder<Self>& cls)
