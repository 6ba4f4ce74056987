/*
 * Records sound into a temporary WAV and encodes it to the caller's AMR path once the recorder
 * reports its end. init has to set up the recorder before recordWithPath can succeed. While
 * recording, a main-queue timer passes peak levels to the delegate. Both stop and an interruption
 * merely stop the recorder; the finish callback then encodes, reports the file and cancels the
 * timer.
 */
#include "ui/media/VTKAmrRecorder.h"

#include <cmath>
#include <filesystem>

#include "core/store/FileUtil.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/media/AVAudioSession.h"
#include "ui/media/AmrFileCodec.h"

void VTKAmrRecorder::init() { setupAudioRecorder(); }

VTKAmrRecorder::~VTKAmrRecorder() {
    cancelTimer();
    // Released while recording: the recording stops first (nobody is left to hear of it).
    if (audioRecorder_ && audioRecorder_->isRecording()) {
        // The delegate goes before the stop, so the finish callback cannot reach an object that is
        // being destroyed.
        audioRecorder_->setDelegate(nullptr);
        audioRecorder_->stop();
    }
}

std::optional<std::string> VTKAmrRecorder::createDirectoryInTemporaryWithName(const std::string& name) {
    return FileUtil::createDirectoryInTemporaryWithName(name);
}

void VTKAmrRecorder::setupAudioRecorder() {
    tmpPath_ = createDirectoryInTemporaryWithName("record").value_or(std::string()) + "/tmp.wav";
    const ValueDictionary settings{{AVSampleRateKey, 8000.0},
                                   {AVFormatIDKey, static_cast<std::int64_t>(kAudioFormatLinearPCM)},
                                   {AVLinearPCMBitDepthKey, 16},
                                   {AVNumberOfChannelsKey, 1}};
    audioRecorder_ = AVAudioRecorder::recorderWithURL(NSURL::fileURLWithPath(tmpPath_), settings, nullptr);
    if (!audioRecorder_) return;
    audioRecorder_->setDelegate(std::dynamic_pointer_cast<AVAudioRecorderDelegate>(self<VTKAmrRecorder>()));
    audioRecorder_->setMeteringEnabled(true);
}

// Without a permission request in the session, success runs before this returns; otherwise the
// answer arrives later on the main queue. Callers must cope with both orders.
void VTKAmrRecorder::checkMicrophonePermissionAndRunSuccess(Block success, Block failure) {
    auto session = AVAudioSession::sharedInstance();
    if (!session->respondsToRequestRecordPermission()) {
        if (success) success();
        return;
    }
    session->requestRecordPermission([success = std::move(success), failure = std::move(failure)](bool granted) {
        dispatch_async(dispatch_get_main_queue(), [=] {
            if (granted) {
                if (success) success();
            } else if (failure) {
                failure();
            }
        });
    });
}

bool VTKAmrRecorder::recordWithPath(const std::string& amrPath) {
    if (!audioRecorder_) return false;
    // A second call while recording reports true but ignores its path: the running recording still
    // ends up in the first one.
    if (audioRecorder_->isRecording()) return true;
    std::error_code ec;
    // An earlier file must not pass for the new recording if encoding fails. A missing file is no
    // error here.
    std::filesystem::remove(amrPath, ec);
    filePath_ = amrPath;
    audioRecorder_->prepareToRecord();
    if (!audioRecorder_->record()) return false;
    createPickSpeakPowerTimer();
    return true;
}

bool VTKAmrRecorder::stop() {
    if (!audioRecorder_ || !audioRecorder_->isRecording()) return false;
    audioRecorder_->stop();
    return true;
}

void VTKAmrRecorder::setSpeakMode(bool speaker) {
    AVAudioSession::sharedInstance()->overrideOutputAudioPort(speaker ? AVAudioSessionPortOverrideSpeaker
                                                                      : AVAudioSessionPortOverrideNone);
}

void VTKAmrRecorder::createPickSpeakPowerTimer() {
    cancelTimer();
    timer_ = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
    dispatch_source_set_timer(timer_, DISPATCH_TIME_NOW, 10 * NSEC_PER_MSEC, 1 * NSEC_PER_SEC);
    std::weak_ptr<VTKAmrRecorder> weak = self<VTKAmrRecorder>();
    // The recorder owns the timer, so a strong reference in the handler would form a cycle and
    // keep the recorder from being released.
    dispatch_source_set_event_handler(timer_, [weak] {
        if (auto me = weak.lock()) me->pickSpeakPower();
    });
    dispatch_resume(timer_);
}

void VTKAmrRecorder::pickSpeakPower() {
    auto d = delegate();
    if (!d || !audioRecorder_) return;
    audioRecorder_->updateMeters();
    const float dB = audioRecorder_->peakPowerForChannel(0);
    // Turns decibels into a linear amplitude: 0 dB gives 1, -20 dB gives 0.1 and -40 dB gives
    // 0.01.
    d->recorderDidPickSpeakPower(self<VTKAmrRecorder>(), static_cast<float>(std::pow(10.0, 0.05 * dB)));
}

void VTKAmrRecorder::cancelTimer() {
    if (!timer_) return;
    dispatch_source_cancel(timer_);
    timer_.reset();
}

void VTKAmrRecorder::audioRecorderDidFinishRecordingSuccessfully(const std::shared_ptr<AVAudioRecorder>&, bool) {
    // Paths go to the converter as the file system's bytes (UTF-8).
    const int frames = AmrEncodeWavFile(tmpPath_.c_str(), filePath_.c_str(), 1, 16);
    // The delegate may drop its last reference to the recorder during the call below, and
    // cancelTimer still needs the object afterwards.
    auto keep = self<VTKAmrRecorder>();
    if (auto d = delegate()) {
        auto info = alloc<VTKAmrFileInfo>();
        info->filePath = filePath_;
        std::error_code ec;
        const auto size = std::filesystem::file_size(filePath_, ec);
        info->fileSize = ec ? 0 : static_cast<std::uint64_t>(size);
        // An AMR frame lasts 20 ms, so 150 frames give 3.0 seconds.
        info->duration = frames * 20 / 1000.0;
        d->recorderDidRecordWithFile(keep, info);
    }
    cancelTimer();
}

void VTKAmrRecorder::audioRecorderBeginInterruption(const std::shared_ptr<AVAudioRecorder>&) {
    // The system stopped capturing; ending the recording reports what was heard.
    if (audioRecorder_) audioRecorder_->stop();
}
