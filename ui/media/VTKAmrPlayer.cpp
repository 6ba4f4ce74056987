#include "ui/media/VTKAmrPlayer.h"

#include <algorithm>
#include <filesystem>

#include "core/store/FileUtil.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/media/AVAudioSession.h"
#include "ui/media/AmrFileCodec.h"

std::optional<std::string> VTKAmrPlayer::createDirectoryInTemporaryWithName(const std::string& name) {
    return FileUtil::createDirectoryInTemporaryWithName(name);
}

void VTKAmrPlayer::playWithPath(const std::string& amrPath, Block finished) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(amrPath, ec)) return;
    const std::string wavPath = createDirectoryInTemporaryWithName("record").value_or(std::string()) + "/" +
                                std::filesystem::path(amrPath).filename().string() + ".wav";
    // Every note plays through a WAV of its file's name: the previous note's must never stand
    // in for one that does not decode.
    std::filesystem::remove(wavPath, ec);
    const int frames = AmrDecodeToWavFile(amrPath.c_str(), wavPath.c_str());
    AVAudioPlayerRef player = frames > 0 ? AVAudioPlayer::playerWithContentsOfURL(NSURL::fileURLWithPath(wavPath), nullptr)
                                         : nullptr;
    audioPlayer_ = player;
    if (!player) {
        if (finished) finished();
        return;
    }
    player->setVolume(1.0f);
    audioPlayers_.push_back(player);
    // The player is watched even without a block, so that it leaves the set when it ends.
    player->setDelegate(std::dynamic_pointer_cast<AVAudioPlayerDelegate>(self<VTKAmrPlayer>()));
    if (finished) finishBlocks_[player.get()] = std::move(finished);
    player->play();
}

void VTKAmrPlayer::stop() {
    if (!audioPlayer_) return;
    auto player = audioPlayer_;
    player->stop();
    ended(player);
}

void VTKAmrPlayer::setSpeakMode(bool speaker) {
    AVAudioSession::sharedInstance()->overrideOutputAudioPort(speaker ? AVAudioSessionPortOverrideSpeaker
                                                                      : AVAudioSessionPortOverrideNone);
}

void VTKAmrPlayer::ended(const std::shared_ptr<AVAudioPlayer>& player) {
    auto keep = self<VTKAmrPlayer>();
    std::erase(audioPlayers_, player);
    auto it = finishBlocks_.find(player.get());
    if (it == finishBlocks_.end()) return;
    Block block = std::move(it->second);
    finishBlocks_.erase(it);
    if (block) block();
}

void VTKAmrPlayer::audioPlayerDidFinishPlayingSuccessfully(const std::shared_ptr<AVAudioPlayer>& player, bool) {
    ended(player);
}

void VTKAmrPlayer::audioPlayerBeginInterruption(const std::shared_ptr<AVAudioPlayer>& player) {
    // The system stopped it: the playback is over for its owner as after `stop`.
    ended(player);
}
