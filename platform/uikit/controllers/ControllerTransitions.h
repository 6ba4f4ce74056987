#pragma once
// What the drivers of the run loop ask about controller transitions (see afterControllerTransition
// in UIViewController.h).

#include <optional>

namespace platform {

// Seconds until the earliest animated controller transition under way ends (a push, a pop, a
// presentation or dismissal); nullopt when none runs.
std::optional<double> secondsLeftOfControllerTransitions();

}  // namespace platform
