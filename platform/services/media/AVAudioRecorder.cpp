/*
 * Records by working out from the clock how many samples are due and pulling that many from the
 * microphone. Nothing runs in the background: consume() does the pulling when pause(), stop() or
 * updateMeters() calls it. Samples stay in memory as one channel until stop() writes the whole WAV
 * over the empty one made by prepareToRecord(). The state goes from Idle to Prepared to Recording,
 * back and forth with Paused, and to Idle again at stop().
 */
#include "platform/services/media/AVAudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/services/media/AVAudioSession.h"

namespace {

// dBFS of the loudest sample and of the RMS; -160 for nothing or silence.
std::pair<float, float> audioRecorderLevels(const std::int16_t* samples, std::size_t count) {
    // Also keeps the mean below from dividing by zero.
    if (count == 0) return {-160.0f, -160.0f};
    int peak = 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Widened to int so that the absolute value of -32768 fits.
        const int v = samples[i];
        peak = std::max(peak, std::abs(v));
        sum += static_cast<double>(v) * v;
    }
    auto dB = [](double amplitude) {
        if (amplitude <= 0) return -160.0f;
        // Full scale is 32768, so an amplitude of 16384 gives about -6 dB and 32768 gives 0.
        return static_cast<float>(std::max(-160.0, 20.0 * std::log10(amplitude / 32768.0)));
    };
    return {dB(peak), dB(std::sqrt(sum / static_cast<double>(count)))};
}

NSErrorPtr audioRecorderError(long code, const std::string& text) {
    return NSError::errorWithDomain("NSOSStatusErrorDomain", code, text);
}

}  // namespace

std::shared_ptr<AVAudioRecorder> AVAudioRecorder::recorderWithURL(const std::shared_ptr<NSURL>& url,
                                                                  const ValueDictionary& settings, NSErrorPtr* error) {
    auto fail = [&](const std::string& text) -> std::shared_ptr<AVAudioRecorder> {
        if (error) *error = audioRecorderError(1718449215, text);  // 'fmt?'
        return nullptr;
    };
    if (!url || !url->isFileURL() || url->path().empty()) return fail("the recorder needs a file URL");
    const Value& format = settings[AVFormatIDKey];
    // A missing format is accepted as linear PCM.
    if (!format.isNil() && format.integerValue() != static_cast<std::int64_t>(kAudioFormatLinearPCM)) {
        return fail("only linear PCM is recorded");
    }
    if (settings[AVLinearPCMIsFloatKey].boolValue()) return fail("floating-point samples are not recorded");
    auto recorder = alloc<AVAudioRecorder>();
    recorder->url_ = url;
    recorder->settings_ = settings;
    // Settings left out keep the member defaults of 8000 Hz, one channel and 16 bits; the range
    // checks come after, so they see the values that will really be used.
    if (!settings[AVSampleRateKey].isNil()) recorder->sampleRate_ = static_cast<int>(settings[AVSampleRateKey].doubleValue());
    if (!settings[AVNumberOfChannelsKey].isNil()) recorder->channels_ = static_cast<int>(settings[AVNumberOfChannelsKey].integerValue());
    if (!settings[AVLinearPCMBitDepthKey].isNil()) recorder->bits_ = static_cast<int>(settings[AVLinearPCMBitDepthKey].integerValue());
    if (recorder->sampleRate_ < 1000 || recorder->sampleRate_ > 192000) return fail("unsupported sample rate");
    if (recorder->channels_ != 1 && recorder->channels_ != 2) return fail("unsupported channel count");
    if (recorder->bits_ != 8 && recorder->bits_ != 16) return fail("unsupported bit depth");
    // Done last, so a recorder refused above is never registered.
    platform::audio::detail::registerInterruptionTarget(recorder);
    return recorder;
}

AVAudioRecorder::~AVAudioRecorder() = default;

std::string AVAudioRecorder::path() const { return url_ ? url_->path() : std::string(); }

bool AVAudioRecorder::prepareToRecord() {
    // Writing the empty file now would overwrite the target in the middle of a recording.
    if (state_ == State::Recording || state_ == State::Paused) return true;
    platform::audio::PCMFile empty{sampleRate_, channels_, bits_, {}};
    if (!platform::audio::writeWavFile(path(), empty)) return false;
    state_ = State::Prepared;
    return true;
}

bool AVAudioRecorder::record() {
    if (state_ == State::Recording) return true;
    if (state_ == State::Idle && !prepareToRecord()) return false;
    // Failing here or below leaves the state as it is: a paused recording keeps its samples, and a
    // prepared one can be tried again without making the file anew.
    if (platform::audio::takeRecorderStartFailure()) return false;
    if (!platform::audio::recordPermissionAnswer()) return false;
    // Only a fresh start clears the samples and meters; resuming from Paused appends to what is
    // there.
    if (state_ == State::Prepared) {
        recorded_.clear();
        meteredUpTo_ = 0;
        peak_ = average_ = -160;
    }
    // Each start or resume opens a new segment based on the frames already held, so paused time
    // adds no samples.
    segmentStartNanos_ = platform::Clock::monotonicNanos();
    segmentStartEra_ = platform::Clock::era();
    segmentStartFrames_ = recorded_.size();
    state_ = State::Recording;
    return true;
}

std::int64_t AVAudioRecorder::segmentElapsedNanos() const {
    // A segment never runs backwards, nor for days when the clock was switched under it.
    return platform::Clock::nanosSince(segmentStartNanos_, segmentStartEra_);
}

void AVAudioRecorder::consume() {
    if (state_ != State::Recording) return;
    const std::int64_t elapsed = segmentElapsedNanos();
    // Counted from the segment's start rather than from the last pull, so rounding doesn't add up.
    // With 4000 frames at the start, 8000 Hz and 1.5 s elapsed, 16000 are due; if 10000 are held,
    // 6000 are pulled.
    const auto due = segmentStartFrames_ + static_cast<std::size_t>(elapsed * static_cast<std::int64_t>(sampleRate_) / 1000000000);
    // Less than one new sample has passed; this also keeps the unsigned subtraction below from
    // wrapping.
    if (due <= recorded_.size()) return;
    const auto fresh = platform::audio::pullMicrophone(due - recorded_.size(), sampleRate_);
    recorded_.insert(recorded_.end(), fresh.begin(), fresh.end());
}

void AVAudioRecorder::pause() {
    // Has to precede the state change, because consume() does nothing outside Recording and the
    // last samples would be lost.
    consume();
    if (state_ == State::Recording) state_ = State::Paused;
}

void AVAudioRecorder::stop() {
    if (state_ != State::Recording && state_ != State::Paused) return;
    consume();
    platform::audio::PCMFile file{sampleRate_, channels_, bits_, {}};
    file.samples.reserve(recorded_.size() * static_cast<std::size_t>(channels_));
    for (std::int16_t s : recorded_) {
        // Each sample is repeated for every channel: 5, 7 becomes 5, 5, 7, 7 in stereo.
        for (int c = 0; c < channels_; ++c) file.samples.push_back(s);
    }
    const bool written = platform::audio::writeWavFile(path(), file);
    // Reset before the delegate is told, so it can start a new recording from its callback. The
    // flag it gets says whether the file was written.
    state_ = State::Idle;
    recorded_.clear();
    meteredUpTo_ = 0;
    auto keep = self<AVAudioRecorder>();
    if (auto d = delegate()) d->audioRecorderDidFinishRecordingSuccessfully(keep, written);
}

bool AVAudioRecorder::deleteRecording() {
    if (state_ == State::Recording) return false;
    std::error_code ec;
    // With the error code given, a missing file or a failed removal yields false instead of
    // throwing.
    return std::filesystem::remove(path(), ec);
}

double AVAudioRecorder::currentTime() const {
    if (state_ == State::Recording) {
        // Taken from the clock, so it advances even when no samples have been pulled since; when
        // paused, the sample count decides: 12000 at 8000 Hz is 1.5 s.
        return static_cast<double>(segmentStartFrames_) / sampleRate_ + platform::nanosToSeconds(segmentElapsedNanos());
    }
    if (state_ == State::Paused) return static_cast<double>(recorded_.size()) / sampleRate_;
    return 0;
}

void AVAudioRecorder::updateMeters() {
    if (!metering_) return;
    consume();
    // Measures only samples not metered before. If none are new, a running recording keeps its
    // last levels, while any other state falls back to silence.
    if (recorded_.size() > meteredUpTo_) {
        auto levels = audioRecorderLevels(recorded_.data() + meteredUpTo_, recorded_.size() - meteredUpTo_);
        peak_ = levels.first;
        average_ = levels.second;
        meteredUpTo_ = recorded_.size();
    } else if (state_ != State::Recording) {
        peak_ = average_ = -160;
    }
}

float AVAudioRecorder::peakPowerForChannel(unsigned long channel) const {
    // Both channels carry the same samples, so they share one level.
    return metering_ && channel < static_cast<unsigned long>(channels_) ? peak_ : -160.0f;
}

float AVAudioRecorder::averagePowerForChannel(unsigned long channel) const {
    return metering_ && channel < static_cast<unsigned long>(channels_) ? average_ : -160.0f;
}

void AVAudioRecorder::systemInterruptionBegan() {
    if (state_ != State::Recording) return;
    // Pulls the samples due up to the interruption and keeps them, so record() can resume the same
    // recording.
    pause();
    auto keep = self<AVAudioRecorder>();
    if (auto d = delegate()) d->audioRecorderBeginInterruption(keep);
}
