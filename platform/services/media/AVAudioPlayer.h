#pragma once
// Playing a WAV file or WAV bytes. A player lasts its sound's duration on the clock, then
// stops and tells its delegate; `stop` tells nobody; an interruption stops it and tells the
// delegate only of the interruption. Sound goes to the audio sink (AudioStandIn.h). Several
// players may play at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"
#include "platform/services/media/AudioStandIn.h"

class NSURL;
class AVAudioPlayer;

class AVAudioPlayerDelegate {
public:
    virtual ~AVAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlayingSuccessfully(const std::shared_ptr<AVAudioPlayer>& player, bool flag) {
        (void)player, (void)flag;
    }
    virtual void audioPlayerBeginInterruption(const std::shared_ptr<AVAudioPlayer>& player) { (void)player; }
};

class AVAudioPlayer : public NSObject, public platform::audio::detail::InterruptionTarget {
public:
    // initWithContentsOfURL:error: — nullptr and an error when the file is missing or holds no
    // playable WAV.
    static std::shared_ptr<AVAudioPlayer> playerWithContentsOfURL(const std::shared_ptr<NSURL>& url, NSErrorPtr* error);
    // initWithData:error:
    static std::shared_ptr<AVAudioPlayer> playerWithData(const NSData& data, NSErrorPtr* error);

    const std::shared_ptr<NSURL>& url() const { return url_; }
    float volume() const { return volume_; }
    void setVolume(float volume) { volume_ = volume < 0 ? 0 : (volume > 1 ? 1 : volume); }
    long numberOfLoops() const { return loops_; }
    void setNumberOfLoops(long loops) { loops_ = loops; }

    bool prepareToPlay() { return true; }
    bool play();
    void pause();
    // Stops without telling the delegate; the next play starts from the beginning.
    void stop();
    bool isPlaying() const { return playing_; }
    double duration() const { return duration_; }
    double currentTime() const;
    void setCurrentTime(double seconds);

    std::shared_ptr<AVAudioPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<AVAudioPlayerDelegate>& delegate) { delegate_ = delegate; }

    AVAudioPlayer() = default;
    ~AVAudioPlayer() override;

    void systemInterruptionBegan() override;
    bool playsSound() const override { return playing_; }

private:
    static std::shared_ptr<AVAudioPlayer> make(const std::optional<platform::audio::PCMFile>& pcm, std::string source,
                                               NSErrorPtr* error);
    void halt(platform::audio::PlayedSound::End how);
    void finished();
    double playedLength() const;

    std::shared_ptr<NSURL> url_;
    std::string source_;
    double duration_ = 0;
    float volume_ = 1;
    long loops_ = 0;
    bool playing_ = false;
    double position_ = 0;            // seconds into the sound while not playing
    std::int64_t startedNanos_ = 0;  // when playing resumed, at position_
    std::uint64_t startedEra_ = 0;
    std::uint64_t generation_ = 0;   // moves on at every halt, so a pending end is dropped
    std::optional<std::size_t> sinkIndex_;
    std::weak_ptr<AVAudioPlayerDelegate> delegate_;
};
using AVAudioPlayerRef = std::shared_ptr<AVAudioPlayer>;
