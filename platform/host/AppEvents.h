#pragma once
// What the outside world does to the running app: sending it to the background and back,
// ending it, warning it about memory, shaking the phone. The window (closing it, keys) and the
// driver (tests, scripts) both come through here.
//
// Until an application object takes them over (setAppEventHandler), they post the
// application notifications an app observes, in the platform's order:
// background = will-resign-active, did-enter-background; foreground = will-enter-foreground,
// did-become-active; terminate = (background first when active), will-terminate;
// memory warning = did-receive-memory-warning. A shake goes to the first responder (else the
// key window) as a motion, began then ended.

#include <functional>

namespace platform {

enum class AppEvent { Background, Foreground, Terminate, MemoryWarning };

// nullptr puts back the notifications above.
using AppEventHandler = std::function<void(AppEvent)>;
void setAppEventHandler(AppEventHandler handler);

void sendAppEvent(AppEvent event);
void shakeDevice();

}  // namespace platform
