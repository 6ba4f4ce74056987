#pragma once
// The pasteboard-shared device identifier: one text per device that every app using the
// facility reads alike. It is kept in a named pasteboard of the device area, so it outlives the
// app's sandbox; the first reader on a device makes it.

#include <string>

class SharedDeviceIdentifier {
public:
    // 40 lower-case hex digits, stable for the device.
    static std::string value();
    // Tests: the identifier the device holds from now on.
    static void setValue(const std::string& value);
};
