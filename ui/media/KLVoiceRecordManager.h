#pragma once
// The one voice-note recorder and player of the process. Recording: a heads-up box in the
// middle of the key window (speaking with a level meter, release to cancel, the last ten
// seconds counted down, too short), whole seconds counted by a 1 s main-queue timer, an end by
// itself at 60 s, and the finished AMR file handed to the caller (nothing when cancelled or 1 s
// or shorter). Playback from data or from a URL (downloaded notes kept in memory, at most 20),
// on the loudspeaker, on the earpiece while something is near the proximity sensor.
//
// Downloads go through the plain media loader: http(s) only, 2xx only, at most
// kVoiceNoteMaximumLength bytes, and only an AMR-NB file that splits into whole frames is
// played or kept.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/NSData.h"
#include "ui/KLAlertView.h"
#include "ui/media/VTKAmrPlayer.h"
#include "ui/media/VTKAmrRecorder.h"

class NSURL;
class NSCache;
class UIView;
class KLVoiceVolumnAlert;
class KLCancelRecordAlert;
class KLTimeoutAlert;
class KLTimeShortAlert;

enum KLVoiceRecordStatus : std::int64_t {
    KLVoiceRecordStatusIdle = 0,
    KLVoiceRecordStatusRecording = 1,
    KLVoiceRecordStatusPrepareCancel = 2,
    KLVoiceRecordStatusTimeout = 3,
    KLVoiceRecordStatusTimeShort = 4,
};

// The error of a fetched body that is no playable note (domain "KLVoiceRecord").
inline constexpr long kVoiceNoteUnplayableError = 1;

// 60 s at 12.2 kbit/s is 96,006 bytes; a note body above this is refused.
inline constexpr std::uint64_t kVoiceNoteMaximumLength = 128 * 1024;

class KLVoiceRecordManager : public NSObject, public VTKAmrRecorderDelegate, public KLAlertDelegate {
public:
    using StartBlock = std::function<void()>;
    using CompletionBlock = std::function<void(const VTKAmrFileInfoRef& info)>;
    using TimerCountBlock = std::function<void(std::int64_t seconds)>;
    using DownloadBlock = std::function<void(const NSData& data)>;
    using EndBlock = std::function<void()>;
    using FailureBlock = std::function<void(const NSErrorPtr& error)>;

    // Made once: the recorder, the player, and the audio session in play-and-record, active.
    static std::shared_ptr<KLVoiceRecordManager> sharedManager();
    ~KLVoiceRecordManager() override;

    // Asks for the microphone; when refused, the dialog that leads to the settings.
    void checkMicrophonePermission();

    void startRecordWithStart(StartBlock start, CompletionBlock completion, TimerCountBlock timerCount);
    // Keeps the recording; the result goes to the completion.
    void endRecord();
    // Drops it; the completion receives nothing.
    void cancelRecord();
    void setCurrentStatus(KLVoiceRecordStatus status);
    void cancelPrepareCancel();

    void playWithData(const std::optional<NSData>& data, EndBlock completion);
    // A note that cannot be fetched or played ends the attempt through the completion.
    void playWithURL(const std::shared_ptr<NSURL>& url, DownloadBlock downloadCompletion, EndBlock completion);
    // The same, but a note that cannot be fetched or played goes to `failure` (with the
    // loader's error, or kVoiceNoteUnplayableError for a body that is no playable note) and
    // neither other block is called.
    void playWithURL(const std::shared_ptr<NSURL>& url, DownloadBlock downloadCompletion, EndBlock completion,
                     FailureBlock failure);
    void stopPlay();

    // Whether a note body is AMR-NB that splits into whole frames (and is not too long).
    static bool isPlayableNote(const NSData& data);

    void recorderDidRecordWithFile(const std::shared_ptr<VTKAmrRecorder>& recorder, const VTKAmrFileInfoRef& info) override;
    void recorderDidPickSpeakPower(const std::shared_ptr<VTKAmrRecorder>& recorder, float power) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    // State (tests and the views read it).
    KLVoiceRecordStatus currentStatus() const { return currentStatus_; }
    KLVoiceRecordStatus previousStatus() const { return previousStatus_; }
    std::int64_t currentDuration() const { return currentDuration_; }
    bool isCanceled() const { return canceled_; }
    bool needStop() const { return needStop_; }
    bool hasRecordingTimer() const { return timer_ != nullptr; }
    static bool hasPendingRemoval();
    const VTKAmrRecorderRef& recorder() const { return recorder_; }
    const VTKAmrPlayerRef& player() const { return player_; }
    std::shared_ptr<UIView> alertView();
    std::shared_ptr<KLVoiceVolumnAlert> voiceVolumnAlert();
    std::shared_ptr<KLCancelRecordAlert> cancelRecordAlert();
    std::shared_ptr<KLTimeoutAlert> timeoutAlert();
    std::shared_ptr<KLTimeShortAlert> timeShortAlert();
    const std::string& tmpRecordDirPath();
    // The cached note of a URL, if any.
    std::optional<NSData> cachedNote(const std::shared_ptr<NSURL>& url);

private:
    void setup();
    void beginRecording();
    void startTimer(TimerCountBlock timerCount);
    void tick();
    void cancelTimer();
    void applyTimeoutStatus();
    void showOnly(const std::shared_ptr<UIView>& box);
    void proximityChanged();
    void playbackEnded();

    VTKAmrRecorderRef recorder_;
    VTKAmrPlayerRef player_;
    std::string tmpRecordDirPath_;
    std::shared_ptr<UIView> alertView_;
    std::shared_ptr<KLVoiceVolumnAlert> voiceVolumnAlert_;
    std::shared_ptr<KLCancelRecordAlert> cancelRecordAlert_;
    std::shared_ptr<KLTimeoutAlert> timeoutAlert_;
    std::shared_ptr<KLTimeShortAlert> timeShortAlert_;
    CompletionBlock recordCompleteBlock_;
    TimerCountBlock timerCountBlock_;
    dispatch_source_t timer_;
    std::int64_t currentDuration_ = 0;
    KLVoiceRecordStatus currentStatus_ = KLVoiceRecordStatusIdle;
    KLVoiceRecordStatus previousStatus_ = KLVoiceRecordStatusIdle;
    bool canceled_ = false;
    bool needStop_ = false;
    std::shared_ptr<NSCache> voiceCache_;
    std::shared_ptr<NSObject> proximityObserver_;
};
using KLVoiceRecordManagerRef = std::shared_ptr<KLVoiceRecordManager>;
