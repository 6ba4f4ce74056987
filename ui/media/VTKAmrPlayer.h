#pragma once
// The voice player: an AMR file is decoded into a WAV file beside the recorder's ("record/<name>
// .wav" in the temporary folder) and played at full volume. Each playback's finish block runs
// exactly once: at its end, at `stop` (of the playback started last), when the system
// interrupts it, or at once when nothing can be played. Several may play at once. Main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/services/media/AVAudioPlayer.h"

class VTKAmrPlayer : public NSObject, public AVAudioPlayerDelegate {
public:
    using Block = std::function<void()>;

    // Nothing happens when no file is at the path (the block is not called).
    void playWithPath(const std::string& amrPath, Block finished = nullptr);
    // Stops the playback started last and runs its block.
    void stop();
    void setSpeakMode(bool speaker);
    static std::optional<std::string> createDirectoryInTemporaryWithName(const std::string& name);

    const AVAudioPlayerRef& audioPlayer() const { return audioPlayer_; }
    const std::vector<AVAudioPlayerRef>& audioPlayers() const { return audioPlayers_; }

    void audioPlayerDidFinishPlayingSuccessfully(const std::shared_ptr<AVAudioPlayer>& player, bool flag) override;
    void audioPlayerBeginInterruption(const std::shared_ptr<AVAudioPlayer>& player) override;

private:
    // The player's playback is over: it leaves the set and its block (if any) runs once.
    void ended(const std::shared_ptr<AVAudioPlayer>& player);

    AVAudioPlayerRef audioPlayer_;
    std::vector<AVAudioPlayerRef> audioPlayers_;
    std::map<const AVAudioPlayer*, Block> finishBlocks_;
};
using VTKAmrPlayerRef = std::shared_ptr<VTKAmrPlayer>;
