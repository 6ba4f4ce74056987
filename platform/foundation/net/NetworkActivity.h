#pragma once
// How many requests are under way: the HTTP request manager's operations and the loads that
// count themselves (Activity). What the status bar's network activity indicator shows. Changed
// on the main thread; the observer is told each new count.

#include <functional>
#include <memory>

namespace platform {

class NetworkActivity {
public:
    static int count();
    static void increment();
    static void decrement();

    // One request counted for as long as it lives (made on the main thread): for a load started
    // without an operation. Its end is counted on the main thread, wherever it ends.
    class Activity {
    public:
        Activity();
        ~Activity();
        Activity(const Activity&) = delete;
        Activity& operator=(const Activity&) = delete;
    };
    static std::shared_ptr<Activity> begin() { return std::make_shared<Activity>(); }

    using Observer = std::function<void(int count)>;
    // One observer (the application); nullptr removes it.
    static void setObserver(Observer observer);

    // Count 0, no observer.
    static void reset();
};

}  // namespace platform
