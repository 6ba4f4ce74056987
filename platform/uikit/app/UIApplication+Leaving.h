#pragma once
// What a screen must keep before the app may be ended: the system ends a backgrounded app
// without a word (no will-disappear, no terminate), so a text the user typed is kept as the
// app leaves the foreground.

#include <functional>
#include <memory>

class NSObject;

namespace UIApplication_Leaving {

// Calls the block on the main thread each time the app resigns active or enters the background
// (both, one after the other, when it goes straight to the background), for as long as the
// returned token lives.
std::shared_ptr<NSObject> observeLeavingForeground(std::function<void()> block);

}  // namespace UIApplication_Leaving
