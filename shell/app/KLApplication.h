#pragma once
// The app's application class. When the class is loaded (a boot hook) it sets the app-wide
// appearance; every URL the app itself opens is offered to the URL router first, and reaches
// the system only when the router did not take it.

#include "platform/uikit/app/UIApplication.h"

class KLApplication : public UIApplication {
public:
    // False when the router took the URL; otherwise the system's answer.
    bool openURL(const std::shared_ptr<NSURL>& url) override;

    // The appearance defaults (run once at boot; tests run it again after a reset).
    static void setAppearance();
};
