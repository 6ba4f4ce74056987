#pragma once
// Named, ordered callbacks that later layers offer as extension points (after a view lays
// out, before a text field becomes first responder, ...), and the boot hooks: work a class
// needs done once when the application starts, before its delegate runs.
//
//     [[maybe_unused]] static const bool hooked = platform::registerBootHook(
//         "KLHttpClient.userAgent", 0, [] { ... });

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class HookList {
public:
    using Hook = std::function<void(Args...)>;

    // Adds a hook; one with the same name is replaced. Lower orders run first, equal orders
    // in the order they were added.
    void add(std::string name, int order, Hook hook) {
        std::lock_guard lock(mutex_);
        std::erase_if(hooks_, [&](const Entry& e) { return e.name == name; });
        Entry entry{std::move(name), order, std::move(hook)};
        auto at = std::upper_bound(hooks_.begin(), hooks_.end(), order,
                                   [](int o, const Entry& e) { return o < e.order; });
        hooks_.insert(at, std::move(entry));
    }
    bool remove(std::string_view name) {
        std::lock_guard lock(mutex_);
        return std::erase_if(hooks_, [&](const Entry& e) { return e.name == name; }) > 0;
    }
    // Runs every hook in order. Hooks added or removed meanwhile count from the next run.
    void run(Args... args) const {
        std::vector<Entry> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = hooks_;
        }
        for (const Entry& e : snapshot) e.hook(args...);
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return hooks_.empty();
    }
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const Entry& e : hooks_) out.push_back(e.name);
        return out;
    }

private:
    struct Entry {
        std::string name;
        int order;
        Hook hook;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> hooks_;
};

// Registers a boot hook (see HookList::add). Returns true, so that it can initialise a static.
bool registerBootHook(std::string name, int order, std::function<void()> hook);
// Runs every boot hook in order: once by the application's start, and by the test fixture
// before each test (after the previous test's singletons were reset).
void runBootHooks();
// The boot hooks themselves (for tests that look at or remove one).
HookList<>& bootHooks();

}  // namespace platform
