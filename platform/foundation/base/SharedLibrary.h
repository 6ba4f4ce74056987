#pragma once
// A shared library opened the first time one of its symbols is asked for.
//
// Libraries that pull in dozens of others (the window system's, the HTTP stack's) are opened
// this way so that a run that never needs them does not pay for loading them at start-up.

#include <mutex>
#include <string>

namespace platform {

class SharedLibrary {
public:
    explicit SharedLibrary(std::string soname) : soname_(std::move(soname)) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The symbol's address; nullptr when the library cannot be opened or lacks the symbol (see
    // error()). Safe from any thread; the library stays open for the life of the process.
    void* symbol(const char* name);
    template <class F>
    F function(const char* name) {
        return reinterpret_cast<F>(symbol(name));
    }

    // Whether the library could be opened.
    bool available();
    // Why the last open or lookup failed ("" when nothing failed).
    std::string error();
    const std::string& soname() const { return soname_; }

private:
    void open();

    std::string soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    std::mutex errorLock_;
    std::string error_;
};

}  // namespace platform
