/*
 * Plays a sound by keeping time, not samples: loading leaves just the duration, and play() reports
 * a start to the audio sink and queues a main-queue block for the moment the sound runs out.
 * Pausing, stopping, finishing and interruption go through halt(), which freezes the position,
 * closes the sink entry and makes the queued block stale. position_ holds the place while at rest;
 * while playing, the place is position_ plus the clock time since the start.
 */
#include "platform/services/media/AVAudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace {

NSErrorPtr audioPlayerError(const std::string& text) {
    return NSError::errorWithDomain("NSOSStatusErrorDomain", 1954115647, text);  // 'typ?'
}

}  // namespace

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::make(const std::optional<platform::audio::PCMFile>& pcm,
                                                   std::string source, NSErrorPtr* error) {
    if (!pcm) {
        if (error) *error = audioPlayerError("no playable sound in " + source);
        return nullptr;
    }
    auto player = alloc<AVAudioPlayer>();
    player->source_ = std::move(source);
    player->duration_ = pcm->duration();
    platform::audio::detail::registerInterruptionTarget(player);
    return player;
}

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::playerWithContentsOfURL(const std::shared_ptr<NSURL>& url,
                                                                      NSErrorPtr* error) {
    if (!url || !url->isFileURL()) {
        if (error) *error = audioPlayerError("the player needs a file URL");
        return nullptr;
    }
    const std::string path = url->path();
    auto player = make(platform::audio::readWavFile(path), path, error);
    if (player) player->url_ = url;
    return player;
}

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::playerWithData(const NSData& data, NSErrorPtr* error) {
    return make(platform::audio::readWavData(data.bytes(), data.length()), "<data>", error);
}

AVAudioPlayer::~AVAudioPlayer() {
    if (playing_ && sinkIndex_) platform::audio::detail::soundEnded(*sinkIndex_, platform::audio::PlayedSound::End::Stopped);
}

// A 3 s sound with two loops lasts 9 s.
double AVAudioPlayer::playedLength() const { return duration_ * static_cast<double>(std::max(0L, loops_) + 1); }

double AVAudioPlayer::currentTime() const {
    if (!playing_) return position_;
    const double elapsed = position_ + platform::nanosToSeconds(platform::Clock::nanosSince(startedNanos_, startedEra_));
    // Folds the elapsed time into one pass: 7 s into a looped 3 s sound reads 1. The guard avoids
    // fmod by zero, which would give NaN.
    return duration_ > 0 ? std::fmod(std::min(elapsed, playedLength()), duration_) : 0;
}

void AVAudioPlayer::setCurrentTime(double seconds) {
    const bool wasPlaying = playing_;
    // The queued end was timed from the old position, so playing is halted and started again; the
    // sink sees a pause and a new sound.
    if (wasPlaying) halt(platform::audio::PlayedSound::End::Paused);
    position_ = std::clamp(seconds, 0.0, duration_);
    if (wasPlaying) play();
}

bool AVAudioPlayer::play() {
    if (playing_) return true;
    playing_ = true;
    startedNanos_ = platform::Clock::monotonicNanos();
    startedEra_ = platform::Clock::era();
    platform::audio::PlayedSound sound;
    sound.source = source_;
    sound.duration = duration_;
    sound.startedAt = platform::Clock::monotonicTime();
    sound.outputAtStart = platform::audio::currentOutputPort();
    sinkIndex_ = platform::audio::detail::soundStarted(std::move(sound));
    const double remaining = std::max(0.0, playedLength() - position_);
    // The block holds only a weak reference, so it doesn't keep the player alive, and the number
    // lets it act only for this very start.
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<AVAudioPlayer> weak = self<AVAudioPlayer>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, platform::secondsToNanos(remaining)), dispatch_get_main_queue(),
                   [weak, generation] {
                       auto player = weak.lock();
                       if (player && player->playing_ && player->generation_ == generation) player->finished();
                   });
    return true;
}

void AVAudioPlayer::halt(platform::audio::PlayedSound::End how) {
    if (!playing_) return;
    // Must come before playing_ is cleared, since currentTime() returns the old position_ once the
    // player is at rest.
    position_ = currentTime();
    playing_ = false;
    ++generation_;
    if (sinkIndex_) platform::audio::detail::soundEnded(*sinkIndex_, how);
    sinkIndex_.reset();
}

void AVAudioPlayer::pause() { halt(platform::audio::PlayedSound::End::Paused); }

void AVAudioPlayer::stop() {
    halt(platform::audio::PlayedSound::End::Stopped);
    position_ = 0;
}

void AVAudioPlayer::finished() {
    halt(platform::audio::PlayedSound::End::Finished);
    // Overrides the place halt() saved, so playing again starts at the beginning. All state is
    // settled before the delegate is called, so it may call play() from there.
    position_ = 0;
    auto keep = self<AVAudioPlayer>();
    if (auto d = delegate()) d->audioPlayerDidFinishPlayingSuccessfully(keep, true);
}

void AVAudioPlayer::systemInterruptionBegan() {
    if (!playing_) return;
    // The position survives, so a later play() goes on from here.
    halt(platform::audio::PlayedSound::End::Interrupted);
    auto keep = self<AVAudioPlayer>();
    if (auto d = delegate()) d->audioPlayerBeginInterruption(keep);
}
