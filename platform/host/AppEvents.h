#pragma once
// What the outside world does to the running app: sending it to the background and back,
// ending it, warning it about memory, shaking the phone, tapping the status bar. The window
// (closing it, keys, clicks) and the driver (tests, scripts) both come through here.
//
// The application object hears each as the platform tells it (its delegate, then the
// notification): background = will-resign-active, did-enter-background; foreground =
// will-enter-foreground, did-become-active; terminate = background first (state is saved as
// on backgrounding), then will-terminate; memory warning = did-receive-memory-warning. A shake
// goes to the first responder (else the key window) as a motion, began then ended. A tap on the
// status bar scrolls the key window's one scroll-to-top scroll view to its top. Going back does
// what the back button of the navigation stack on top does (goBackAnimated: the top screen
// hears willGoBack and is popped, animated).

namespace platform {

enum class AppEvent { Background, Foreground, Terminate, MemoryWarning };

void sendAppEvent(AppEvent event);
void shakeDevice();
// True when a scroll view scrolled.
bool tapStatusBar();
// False when the stack on top has nothing to go back to.
bool goBack();

}  // namespace platform
