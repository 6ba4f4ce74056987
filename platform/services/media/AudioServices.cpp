/*
 * Registers sound files under numeric IDs and records each play request instead of rendering
 * audio. Creating an ID stores the file's path in a shared table, playing looks the path up and
 * reports a sound that starts and finishes at once, and disposing removes the entry. One mutex
 * guards the whole table, including the list of played paths.
 */
#include "platform/services/media/AudioServices.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/services/media/AudioStandIn.h"

namespace {

struct SystemSoundTable : NSObject {
    std::mutex mutex;
    // IDs count up from 1 and are not handed out again after disposal, so a stale ID does not come
    // to mean a newer sound.
    SystemSoundID next = 1;
    std::map<SystemSoundID, std::string> files;
    std::vector<std::string> played;
};

std::shared_ptr<SystemSoundTable> systemSoundTable() { return platform::Singleton<SystemSoundTable>::shared(); }

}  // namespace

OSStatus AudioServicesCreateSystemSoundID(const std::shared_ptr<NSURL>& fileURL, SystemSoundID* outID) {
    if (!outID) return kAudioServicesBadSpecifierSizeError;
    if (!fileURL || !fileURL->isFileURL()) return kAudioServicesBadFile;
    const std::string path = fileURL->path();
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) return kAudioServicesBadFile;
    auto table = systemSoundTable();
    std::lock_guard lock(table->mutex);
    *outID = table->next++;
    table->files[*outID] = path;
    return kAudioServicesNoError;
}

void AudioServicesPlaySystemSound(SystemSoundID soundID) {
    std::string path;
    {
        // Declared before the lock so that the table outlives it. The inner scope releases the
        // mutex before the calls into platform::audio below.
        auto table = systemSoundTable();
        std::lock_guard lock(table->mutex);
        auto it = table->files.find(soundID);
        // An unknown or disposed ID is ignored, leaving no trace in either record.
        if (it == table->files.end()) return;
        path = it->second;
        platform::appendToRecentRecord(table->played, path);
    }
    platform::audio::PlayedSound sound;
    sound.source = path;
    sound.startedAt = platform::Clock::monotonicTime();
    sound.outputAtStart = platform::audio::currentOutputPort();
    const std::size_t index = platform::audio::detail::soundStarted(sound);
    platform::audio::detail::soundEnded(index, platform::audio::PlayedSound::End::Finished);
}

OSStatus AudioServicesDisposeSystemSoundID(SystemSoundID soundID) {
    auto table = systemSoundTable();
    std::lock_guard lock(table->mutex);
    // erase() returns how many entries it removed, so disposing the same ID twice gives an error
    // the second time. Paths already in the played list stay there.
    return table->files.erase(soundID) ? kAudioServicesNoError : kAudioServicesBadSpecifierSizeError;
}

namespace platform::audio {

std::vector<std::string> playedSystemSounds() {
    auto table = systemSoundTable();
    std::lock_guard lock(table->mutex);
    // Returns a copy made under the lock, which later plays do not alter.
    return table->played;
}

}  // namespace platform::audio
