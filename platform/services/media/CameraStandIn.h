#pragma once
// The phone's cameras as the capture classes of this folder see them: which devices exist,
// whether the app may use them, scripted input failures, and the still each camera takes (a
// JPEG file, its EXIF orientation kept; its picture is also what the preview shows, upright).
// resetAllSingletons() puts everything back: both cameras, access granted, and the stills of
// settings().backCameraImage / frontCameraImage (none when unset).
//
// Driver hooks (DriverHooks.h), registered at boot:
//   camera.devices none|back|front|both   the devices from now on
//   camera.input fail [N]|denied|granted  the next N input creations fail (default 1), or
//                                         access is refused / given for good
//   camera.capture FILE|none              the next still: that JPEG, or nothing

#include <optional>
#include <string>

#include "platform/foundation/values/NSData.h"

namespace platform::camera {

enum class Devices { None, Back, Front, Both };
void setDevices(Devices devices);
Devices devices();

void setAccessGranted(bool granted);
bool accessGranted();
void failNextInputCreations(int count = 1);
// Takes one scripted input failure.
bool takeInputFailure();

// The JPEG a camera (position 1 back, 2 front) shoots; nullopt when none.
void setStillImageFile(long position, const std::string& jpegPath);
std::optional<NSData> stillImageData(long position);

// The next still only: these bytes, or (nullopt) nothing at all.
void setNextCapture(std::optional<NSData> jpeg);
// Takes the scripted answer: the outer nullopt when none is scripted.
std::optional<std::optional<NSData>> takeNextCapture();
// How many stills were asked for.
int captureCount();

}  // namespace platform::camera
