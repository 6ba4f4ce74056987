#pragma once
// "Back to the first screen": the key window's root navigation controller popped to its root.
// The window and its controllers belong to the shell, which installs the handler when it builds
// them; until then the call does nothing.

#include <functional>

class KLRootNavigation {
public:
    static void popToRootViewControllerAnimated(bool animated);
    static void setPopToRootHandler(std::function<void(bool animated)> handler);
};
