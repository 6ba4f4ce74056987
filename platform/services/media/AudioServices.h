#pragma once
// System sounds: short sounds registered from a file and played without a player of the app's
// own. Registering checks that the file exists and hands out a new id; playing records the
// file in the sound sink (AudioStandIn's played sounds, source the file's path, zero
// duration), nothing is decoded and nothing reaches a sound device. Ids of a run start at
// 1; a disposed or unknown id plays nothing. Any thread.
//
//     SystemSoundID beep = 0;
//     if (AudioServicesCreateSystemSoundID(NSBundle::mainBundle()->URLForResource("KELO_Beep", "mp3"), &beep) == noErr)
//         AudioServicesPlaySystemSound(beep);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NSURL;

using SystemSoundID = std::uint32_t;
using OSStatus = std::int32_t;

enum : OSStatus {
    kAudioServicesNoError = 0,
    // The file of a URL cannot be opened (nil, not a file URL, missing, a folder).
    kAudioServicesBadFile = -43,
    kAudioServicesBadSpecifierSizeError = 561211770,  // an unknown id
};

OSStatus AudioServicesCreateSystemSoundID(const std::shared_ptr<NSURL>& fileURL, SystemSoundID* outID);
void AudioServicesPlaySystemSound(SystemSoundID soundID);
OSStatus AudioServicesDisposeSystemSoundID(SystemSoundID soundID);

namespace platform::audio {
// The files of the newest system sounds played (kRecentRecordKept of RecentRecord.h), in
// order (tests).
std::vector<std::string> playedSystemSounds();
}  // namespace platform::audio
