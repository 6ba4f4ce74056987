#pragma once
// Stand-ins for the screens of features a test program does not link: a class registered under
// the other feature's class name, so code that makes that screen by name gets the stand-in. The
// real class wins wherever the program links it.

#include "platform/foundation/base/ClassRegistry.h"

namespace kelotest {

// Registers T as `name`, its key-value properties declared by `properties(cls)`, unless a class
// of that name is known; true when it registered.
template <class T, class Properties>
bool registerStandIn(const char* name, Properties properties) {
    if (NSClassFromString(name)) return false;
    platform::ClassRegistry::add<T>(name, properties);
    return true;
}

template <class T>
bool registerStandIn(const char* name) {
    return registerStandIn<T>(name, [](auto&) {});
}

}  // namespace kelotest
