#pragma once
// Recording the microphone into a WAV file. The microphone (AudioStandIn.h) is consumed at the
// recording's sample rate as virtual time passes while recording; `stop` writes the file and
// tells the delegate. Meters give the dBFS of the samples consumed since the previous
// updateMeters (-160 for silence). Linear PCM only, 8 or 16 bits, one or two channels.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/media/AudioStandIn.h"

class NSURL;
class AVAudioRecorder;

inline constexpr const char AVFormatIDKey[] = "AVFormatIDKey";
inline constexpr const char AVSampleRateKey[] = "AVSampleRateKey";
inline constexpr const char AVNumberOfChannelsKey[] = "AVNumberOfChannelsKey";
inline constexpr const char AVLinearPCMBitDepthKey[] = "AVLinearPCMBitDepthKey";
inline constexpr const char AVLinearPCMIsBigEndianKey[] = "AVLinearPCMIsBigEndianKey";
inline constexpr const char AVLinearPCMIsFloatKey[] = "AVLinearPCMIsFloatKey";
inline constexpr std::uint32_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'

class AVAudioRecorderDelegate {
public:
    virtual ~AVAudioRecorderDelegate() = default;
    virtual void audioRecorderDidFinishRecordingSuccessfully(const std::shared_ptr<AVAudioRecorder>& recorder,
                                                             bool flag) {
        (void)recorder, (void)flag;
    }
    virtual void audioRecorderBeginInterruption(const std::shared_ptr<AVAudioRecorder>& recorder) { (void)recorder; }
};

class AVAudioRecorder : public NSObject, public platform::audio::detail::InterruptionTarget {
public:
    // initWithURL:settings:error: — nullptr and an error for a URL that is no file URL or
    // settings this recorder cannot record.
    static std::shared_ptr<AVAudioRecorder> recorderWithURL(const std::shared_ptr<NSURL>& url,
                                                            const ValueDictionary& settings, NSErrorPtr* error);

    const std::shared_ptr<NSURL>& url() const { return url_; }
    const ValueDictionary& settings() const { return settings_; }

    // Creates the file (a WAV without samples); false when it cannot be created.
    bool prepareToRecord();
    // Starts or resumes; false when the file cannot be made, the microphone is not allowed or
    // a failure was scripted.
    bool record();
    void pause();
    // Ends the recording: writes the file, then the delegate hears of it. Nothing happens
    // unless a recording was started since the last stop.
    void stop();
    bool deleteRecording();
    bool isRecording() const { return state_ == State::Recording; }
    // Seconds recorded so far (0 once stopped).
    double currentTime() const;

    bool isMeteringEnabled() const { return metering_; }
    void setMeteringEnabled(bool on) { metering_ = on; }
    void updateMeters();
    float peakPowerForChannel(unsigned long channel) const;
    float averagePowerForChannel(unsigned long channel) const;

    std::shared_ptr<AVAudioRecorderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<AVAudioRecorderDelegate>& delegate) { delegate_ = delegate; }

    ~AVAudioRecorder() override;
    AVAudioRecorder() = default;

    // The system interrupts: recording pauses, the delegate hears only of the interruption.
    void systemInterruptionBegan() override;

private:
    enum class State { Idle, Prepared, Recording, Paused };
    void consume();
    std::int64_t segmentElapsedNanos() const;
    std::string path() const;

    std::shared_ptr<NSURL> url_;
    ValueDictionary settings_;
    int sampleRate_ = 8000;
    int channels_ = 1;
    int bits_ = 16;
    State state_ = State::Idle;
    bool metering_ = false;
    std::vector<std::int16_t> recorded_;  // one channel; widened when written
    std::int64_t segmentStartNanos_ = 0;
    std::uint64_t segmentStartEra_ = 0;
    std::size_t segmentStartFrames_ = 0;
    std::size_t meteredUpTo_ = 0;
    float peak_ = -160;
    float average_ = -160;
    std::weak_ptr<AVAudioRecorderDelegate> delegate_;
};
using AVAudioRecorderRef = std::shared_ptr<AVAudioRecorder>;
