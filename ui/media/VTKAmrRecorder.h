#pragma once
// The voice recorder: the microphone as 8 kHz, 16-bit, one-channel PCM into a temporary WAV
// file ("record/tmp.wav" in the temporary folder), the input level about every 10 ms while
// recording, and at the end the AMR-NB file the caller asked for with its description. Main
// thread only; the delegate hears everything on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/services/media/AVAudioRecorder.h"

// A finished recording.
class VTKAmrFileInfo : public NSObject {
public:
    std::string filePath;    // the AMR file
    double duration = 0;     // seconds: frames x 20 ms
    std::uint64_t fileSize = 0;
};
using VTKAmrFileInfoRef = std::shared_ptr<VTKAmrFileInfo>;

class VTKAmrRecorder;

class VTKAmrRecorderDelegate {
public:
    virtual ~VTKAmrRecorderDelegate() = default;
    // The finished recording (nothing when a recording could not even start; see the manager).
    virtual void recorderDidRecordWithFile(const std::shared_ptr<VTKAmrRecorder>& recorder, const VTKAmrFileInfoRef& info) {
        (void)recorder, (void)info;
    }
    // The input level, 0...1 (the peak power as a linear amplitude).
    virtual void recorderDidPickSpeakPower(const std::shared_ptr<VTKAmrRecorder>& recorder, float power) {
        (void)recorder, (void)power;
    }
};

class VTKAmrRecorder : public NSObject, public AVAudioRecorderDelegate {
public:
    using Block = std::function<void()>;

    // Makes the system recorder for the temporary WAV file (alloc, then init).
    void init();
    ~VTKAmrRecorder() override;

    // Asks for the microphone (where the system asks at all); either block runs on the main
    // thread, and may be empty.
    void checkMicrophonePermissionAndRunSuccess(Block success, Block failure);
    // True when recording runs after the call (also when it already ran and kept its first
    // destination); false when the system recorder would not start.
    bool recordWithPath(const std::string& amrPath);
    // True when a recording ran and was stopped; the delegate then hears of the file.
    bool stop();
    // true: the loudspeaker; false: the default route (the earpiece under play-and-record).
    void setSpeakMode(bool speaker);
    static std::optional<std::string> createDirectoryInTemporaryWithName(const std::string& name);

    std::shared_ptr<VTKAmrRecorderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VTKAmrRecorderDelegate>& delegate) { delegate_ = delegate; }

    const std::string& filePath() const { return filePath_; }
    const std::string& tmpPath() const { return tmpPath_; }
    bool isRecording() const { return audioRecorder_ && audioRecorder_->isRecording(); }
    // Whether the level timer runs.
    bool hasLevelTimer() const { return timer_ != nullptr; }

    // The system recorder's reports.
    void audioRecorderDidFinishRecordingSuccessfully(const std::shared_ptr<AVAudioRecorder>& recorder, bool flag) override;
    void audioRecorderBeginInterruption(const std::shared_ptr<AVAudioRecorder>& recorder) override;

private:
    void setupAudioRecorder();
    void createPickSpeakPowerTimer();
    void pickSpeakPower();
    void cancelTimer();

    AVAudioRecorderRef audioRecorder_;
    std::string filePath_;
    std::string tmpPath_;
    dispatch_source_t timer_;
    std::weak_ptr<VTKAmrRecorderDelegate> delegate_;
};
using VTKAmrRecorderRef = std::shared_ptr<VTKAmrRecorder>;
