/*
 * Opens a library on first use and looks up its symbols, keeping a text for the last failure.
 */
#include "platform/foundation/base/SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

void SharedLibrary::open() {
    // A failed open also completes the once-call, so it is not tried again and later lookups
    // return nullptr at once.
    std::call_once(opened_, [this] {
        // Local: the library's symbols must not take the place of anything of ours.
        handle_ = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = dlerror();
            std::lock_guard lock(errorLock_);
            error_ = why ? why : ("cannot open " + soname_);
        }
    });
}

bool SharedLibrary::available() {
    open();
    return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name) {
    if (!available()) return nullptr;
    void* address = dlsym(handle_, name);
    if (!address) {
        // Only the text needs this lock; handle_ is written inside call_once.
        std::lock_guard lock(errorLock_);
        error_ = soname_ + " has no " + name;
    }
    return address;
}

std::string SharedLibrary::error() {
    std::lock_guard lock(errorLock_);
    return error_;
}

}  // namespace platform
