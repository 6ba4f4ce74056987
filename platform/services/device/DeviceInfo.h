#pragma once
// The device the app believes it runs on: the hardware machine string as the system's
// information query by name answers it, the model, the system's name and version and the main
// screen, all from the device profile of the run (platform::settings(); tests change it).

#include <cstddef>
#include <string>

// The system's information query by name. Only "hw.machine" is known: with oldp null, *oldlenp
// gets the size of the value (with its terminating zero); with a buffer of at least that size
// the zero-terminated text is copied into it. -1 (errno ENOENT) for an unknown name, ENOMEM for
// a buffer too small, EPERM for an attempt to set a value.
int sysctlbyname(const char* name, void* oldp, std::size_t* oldlenp, const void* newp, std::size_t newlen);

namespace platform::device {

// "iPhone7,2".
std::string machine();
// "iPhone" (the device's model, not its marketing name).
std::string model();
// The name the user gave the device.
std::string name();
// "iPhone OS".
std::string systemName();
// "9.1".
std::string systemVersion();
// The version read as a number, as the app compares it ("9.1" -> 9.1, "10.3.2" -> 10.3).
double systemVersionNumber();
// The main screen in points, and its scale.
double screenWidth();
double screenHeight();
double screenScale();

}  // namespace platform::device
