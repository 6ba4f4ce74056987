#pragma once
// Who wants to hear that a model object (a bar item) changed: one callback per owner (each bar
// that shows the item), set again by the same owner replacing its earlier one.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

class ChangeObservers {
public:
    // A null callback removes the owner's.
    void set(const void* owner, std::function<void()> callback) {
        std::erase_if(entries_, [owner](const auto& e) { return e.first == owner; });
        if (callback) entries_.emplace_back(owner, std::move(callback));
    }
    void notify() const {
        auto copy = entries_;
        for (const auto& e : copy) e.second();
    }

private:
    std::vector<std::pair<const void*, std::function<void()>>> entries_;
};

}  // namespace platform
