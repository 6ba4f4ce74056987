#pragma once
// How many HTTP request manager operations are under way: what the status bar's network
// activity indicator shows. Changed on the main thread; the observer is told each new count.

#include <functional>

namespace platform {

class NetworkActivity {
public:
    static int count();
    static void increment();
    static void decrement();

    using Observer = std::function<void(int count)>;
    // One observer (the application); nullptr removes it.
    static void setObserver(Observer observer);

    // Count 0, no observer.
    static void reset();
};

}  // namespace platform
