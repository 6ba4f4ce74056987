#pragma once
// What the reply road shows the user: a toast with a failure's message, and the return to the
// first screen when the server ends the session. core has no screens, so the screens' layer
// installs the presenter when it loads (and again before each test, after the singletons were
// reset); without one, as in core's own tests and the tools, both calls do nothing.

#include <functional>
#include <string>

class KLReplyPresenter {
public:
    struct Handlers {
        std::function<void(const std::string& message)> showMessage;
        std::function<void(bool animated)> popToRoot;
    };

    static void install(Handlers handlers);
    static void showMessage(const std::string& message);
    static void popToRoot(bool animated);
};
