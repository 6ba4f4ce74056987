#pragma once
// An ordered list of named functions asked in turn until one answers (text providers, text
// input adapters). Adding a name again replaces its function in place; a change made while
// the list is asked counts from the next time. Main thread only.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

template <class Result, class... Args>
class NamedProviders {
public:
    using Provider = std::function<Result(Args...)>;

    void add(const std::string& name, Provider provider) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
        if (it != entries_.end()) {
            it->provider = std::move(provider);
        } else {
            entries_.push_back({name, std::move(provider)});
        }
    }
    void remove(const std::string& name) {
        std::erase_if(entries_, [&](const Entry& e) { return e.name == name; });
    }
    // The first answer that converts to true; an empty Result when none does.
    Result first(Args... args) const {
        // A copy: a provider may add or remove providers (itself too) while it is asked.
        const std::vector<Entry> entries = entries_;
        for (const Entry& e : entries) {
            if (!e.provider) continue;
            if (Result r = e.provider(args...)) return r;
        }
        return Result();
    }

private:
    struct Entry {
        std::string name;
        Provider provider;
    };
    std::vector<Entry> entries_;
};

}  // namespace platform
