/*
 * Gives each object its class name, class checks and default description, and frees its side table
 * on destruction. Names come from the class registry first and from the C++ type otherwise.
 */
#include "platform/foundation/base/NSObject.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/ObjectSideTable.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>

std::string demangledClassName(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && raw) ? raw : type.name();
    // __cxa_demangle allocates its result with malloc, so it is freed here, after the copy; free
    // accepts null if demangling failed.
    std::free(raw);
    // Strip template arguments and namespaces: "a::b::Foo" -> "Foo".
    if (auto lt = name.find('<'); lt != std::string::npos) name.erase(lt);
    // Runs after the template cut, so a "::" inside the arguments cannot match: "a::Foo<b::Bar>"
    // becomes "a::Foo", then "Foo".
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

NSObject::~NSObject() {
    platform::ObjectSideTable::destroy(*this);
}

std::string NSObject::className() const {
    if (Class cls = platform::classOf(*this)) return cls->name();
    return demangledClassName(typeid(*this));
}

bool NSObject::isKindOfClass(Class cls) const {
    return cls && cls->isInstance(*this);
}

bool NSObject::isMemberOfClass(Class cls) const {
    return cls && typeid(*this) == cls->type();
}

std::string NSObject::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + ">";
}
