/*
 * Simulates a phone's microphone and records what is played, with one mutex-guarded AudioHardware
 * object behind the free functions. Setters, called directly or through driver commands registered
 * at boot, choose the input; a recorder's pulls then consume it. A player reports a sound's start,
 * keeps the number it gets back and reports the end with it. Interruptions reach weakly held
 * targets outside the lock, because a target ending its sound comes back into this state. The WAV
 * reader and writer work on their own data and take no lock.
 */
#include "platform/services/media/AudioStandIn.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/media/AVAudioSession.h"
#include "platform/uikit/view/UIDevice.h"

namespace {

// The functions below lock mutex before they touch a field. useFile expects its caller to hold it,
// except in the constructor, where no other thread can have the object yet. The targets are weak,
// so registering does not keep a recorder or player alive.
struct AudioHardware : NSObject {
    enum class Source { Silence, Tone, Samples };
    std::mutex mutex;
    Source source = Source::Silence;
    double toneHz = 0;
    double toneAmplitude = 0;
    double toneTime = 0;  // seconds of the tone heard so far
    std::vector<std::int16_t> samples;
    int samplesRate = 8000;
    double samplesPosition = 0;  // in samples of samplesRate
    bool permission = true;
    int permissionRequests = 0;
    bool failNextStart = false;
    std::vector<std::weak_ptr<platform::audio::detail::InterruptionTarget>> targets;
    // The newest sounds (RecentRecord.h); a sound is named by its number since the start.
    std::vector<platform::audio::PlayedSound> played;
    // How many sounds have been pushed out of played. Added to a position in the vector it gives
    // the sound's number, so numbers stay valid while old entries fall away.
    std::size_t playedDropped = 0;

    AudioHardware() {
        // Read once, when the object is built. An empty setting or an unreadable file leaves the
        // source at silence.
        const std::string& file = platform::settings().microphoneFile;
        if (file.empty()) return;
        if (auto pcm = platform::audio::readWavFile(file)) useFile(*pcm);
    }
    void useFile(const platform::audio::PCMFile& pcm) {
        samples.clear();
        // Steps one frame at a time and keeps the first channel: L0 R0 L1 R1 gives L0 L1. With 0
        // channels the loop would never move on; readWavData refuses such files.
        for (std::size_t i = 0; i < pcm.samples.size(); i += static_cast<std::size_t>(pcm.channels)) {
            samples.push_back(pcm.samples[i]);
        }
        samplesRate = pcm.sampleRate;
        samplesPosition = 0;
        source = Source::Samples;
    }
};

std::shared_ptr<AudioHardware> audioHardware() { return platform::Singleton<AudioHardware>::shared(); }

// Builds the number from the lowest byte up, whatever the machine's byte order: 40 1F at width 2
// gives 0x1F40, which is 8000. The width is at most 4, and the caller checks that the bytes exist.
std::uint32_t audioWavLE(const std::uint8_t* p, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

void audioWavPut(std::string& out, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// ---- Driver hooks ----

// A whole argument read as a number; nullopt for anything else.
std::optional<double> audioHookNumber(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so its end is compared with the end
    // of the text: "0.5x" parses as 0.5 but is refused.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

platform::DriverCommandResult audioHookPermission(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "granted" && args[0] != "denied")) {
        return platform::DriverCommandResult::failed("mic.permission expects granted or denied");
    }
    platform::audio::setRecordPermissionAnswer(args[0] == "granted");
    return platform::DriverCommandResult::done();
}

// The words silence and tone are tried before file names, so a file with such a name needs a path
// like ./tone.
platform::DriverCommandResult audioHookInput(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "silence") {
        platform::audio::setMicrophoneSilence();
        return platform::DriverCommandResult::done();
    }
    if (!args.empty() && args[0] == "tone") {
        auto hz = args.size() >= 2 ? audioHookNumber(args[1]) : std::nullopt;
        // Two arguments give the default amplitude. Four or more give it too, but the size test
        // below refuses them.
        auto amplitude = args.size() == 3 ? audioHookNumber(args[2]) : std::optional<double>(0.5);
        if (!hz || *hz <= 0 || !amplitude || *amplitude < 0 || *amplitude > 1 || args.size() > 3) {
            return platform::DriverCommandResult::failed("mic.input tone expects a frequency in Hz and an amplitude 0...1");
        }
        platform::audio::setMicrophoneTone(*hz, *amplitude);
        return platform::DriverCommandResult::done();
    }
    if (args.size() == 1) {
        if (!platform::audio::setMicrophoneFile(args[0])) {
            return platform::DriverCommandResult::failed("mic.input: no 8- or 16-bit PCM WAV file at " + args[0]);
        }
        return platform::DriverCommandResult::done();
    }
    return platform::DriverCommandResult::failed("mic.input expects FILE, tone HZ [AMP] or silence");
}

platform::DriverCommandResult audioHookExpect(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("audio.expect expects one state");
    const std::string& want = args[0];
    const bool playing = platform::audio::anyPlayerPlaying();
    const std::string port = platform::audio::currentOutputPort();
    const bool proximity = UIDevice::currentDevice()->isProximityMonitoringEnabled();
    bool ok = false;
    if (want == "playing") ok = playing;
    else if (want == "idle") ok = !playing;
    else if (want == "speaker") ok = port == AVAudioSessionPortBuiltInSpeaker;
    else if (want == "earpiece") ok = port == AVAudioSessionPortBuiltInReceiver;
    else if (want == "proximity-on") ok = proximity;
    else if (want == "proximity-off") ok = !proximity;
    else {
        return platform::DriverCommandResult::failed(
            "audio.expect expects playing, idle, speaker, earpiece, proximity-on or proximity-off");
    }
    if (ok) return platform::DriverCommandResult::done();
    return platform::DriverCommandResult::failed("audio.expect " + want + ": the audio is " +
                                                 (playing ? "playing" : "idle") + " on the " +
                                                 (port == AVAudioSessionPortBuiltInSpeaker ? "speaker" : "earpiece") +
                                                 ", proximity monitoring " + (proximity ? "on" : "off"));
}

void registerAudioDriverHooks() {
    platform::registerDriverCommand("mic.permission", "mic.permission granted|denied", audioHookPermission);
    platform::registerDriverCommand("mic.input", "mic.input FILE|tone HZ [AMP]|silence", audioHookInput);
    platform::registerDriverCommand("mic.fail", "mic.fail", [](const std::vector<std::string>& args) {
        if (!args.empty()) return platform::DriverCommandResult::failed("mic.fail takes no arguments");
        platform::audio::failNextRecorderStart();
        return platform::DriverCommandResult::done();
    });
    platform::registerDriverCommand("audio.interrupt", "audio.interrupt [end]", [](const std::vector<std::string>& args) {
        if (args.empty()) platform::audio::beginInterruption();
        else if (args.size() == 1 && args[0] == "end") platform::audio::endInterruption();
        else return platform::DriverCommandResult::failed("audio.interrupt takes nothing or end");
        return platform::DriverCommandResult::done();
    });
    platform::registerDriverCommand("audio.expect", "audio.expect playing|idle|speaker|earpiece|proximity-on|proximity-off",
                                    audioHookExpect);
}

// The initialiser runs for its effect, registering the boot hook that later adds the commands; the
// value itself is not read.
[[maybe_unused]] const bool kAudioStandInHooked =
    platform::registerBootHook("AudioStandIn.driverHooks", 0, registerAudioDriverHooks);

}  // namespace

namespace platform::audio {

void setMicrophoneSilence() {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    hw->source = AudioHardware::Source::Silence;
}

void setMicrophoneTone(double hz, double amplitude) {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    hw->source = AudioHardware::Source::Tone;
    hw->toneHz = hz;
    hw->toneAmplitude = std::clamp(amplitude, 0.0, 1.0);
    hw->toneTime = 0;
}

void setMicrophoneSamples(std::vector<std::int16_t> samples, int sampleRate) {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    // A rate of zero or less would stop or reverse the step through the samples in pullMicrophone,
    // so 8000 takes its place.
    PCMFile pcm{sampleRate > 0 ? sampleRate : 8000, 1, 16, std::move(samples)};
    hw->useFile(pcm);
}

bool setMicrophoneFile(const std::string& wavPath) {
    // Reading comes before the lock, so a slow file holds up no other thread and a failed one
    // changes nothing.
    auto pcm = readWavFile(wavPath);
    if (!pcm) return false;
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    hw->useFile(*pcm);
    return true;
}

// Moves a tone or sample source on by count / sampleRate seconds, so consecutive pulls join
// without a gap. The result starts as count zeros, which is what silence, used-up samples and a
// rate of zero or less leave in it.
std::vector<std::int16_t> pullMicrophone(std::size_t count, int sampleRate) {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    std::vector<std::int16_t> out(count, 0);
    if (sampleRate <= 0) return out;
    switch (hw->source) {
        case AudioHardware::Source::Silence:
            break;
        case AudioHardware::Source::Tone:
            for (std::size_t i = 0; i < count; ++i) {
                // Time counts on from earlier pulls so that the sine does not jump: 80 samples at
                // 8000 Hz move toneTime by 0.01 s, where the next pull begins.
                const double t = hw->toneTime + static_cast<double>(i) / sampleRate;
                out[i] = static_cast<std::int16_t>(
                    std::lround(hw->toneAmplitude * 32767.0 * std::sin(2 * M_PI * hw->toneHz * t)));
            }
            hw->toneTime += static_cast<double>(count) / sampleRate;
            break;
        case AudioHardware::Source::Samples: {
            // Source samples per output sample. A 16000 Hz source pulled at 8000 has step 2 and
            // gives samples 0, 2, 4; an 8000 Hz source pulled at 16000 has step 0.5 and gives 0,
            // 0, 1, 1. Nothing is interpolated.
            const double step = static_cast<double>(hw->samplesRate) / sampleRate;
            for (std::size_t i = 0; i < count; ++i) {
                const auto at = static_cast<std::size_t>(hw->samplesPosition + static_cast<double>(i) * step);
                // Leaves the loop, not the switch: the rest of out stays zero and the position
                // still moves on below.
                if (at >= hw->samples.size()) break;
                out[i] = hw->samples[at];
            }
            hw->samplesPosition += static_cast<double>(count) * step;
            break;
        }
    }
    return out;
}

void setRecordPermissionAnswer(bool granted) {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    hw->permission = granted;
}

bool recordPermissionAnswer() {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    return hw->permission;
}

int recordPermissionRequests() {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    return hw->permissionRequests;
}

void failNextRecorderStart() {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    hw->failNextStart = true;
}

bool takeRecorderStartFailure() {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    // Reading and clearing under one lock lets a single start take the failure, even when two
    // threads ask at once.
    return std::exchange(hw->failNextStart, false);
}

namespace {
// Hands out strong references and releases the lock before the caller uses them. A player told of
// an interruption ends its sound through soundEnded, which locks the same non-recursive mutex and
// would deadlock if it were still held. The references also keep the targets alive during the
// calls.
std::vector<std::shared_ptr<detail::InterruptionTarget>> liveAudioTargets() {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    std::vector<std::shared_ptr<detail::InterruptionTarget>> out;
    std::erase_if(hw->targets, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : hw->targets) {
        if (auto t = weak.lock()) out.push_back(t);
    }
    return out;
}

void postAudioInterruption(AVAudioSessionInterruptionType type) {
    NSNotificationCenter::defaultCenter()->postNotificationName(
        AVAudioSessionInterruptionNotification, AVAudioSession::sharedInstance(),
        ValueDictionary{{AVAudioSessionInterruptionTypeKey, static_cast<std::int64_t>(type)}});
}
}  // namespace

void beginInterruption() {
    // Targets stop first, so observers of the notification find the recorder and players already
    // stopped.
    for (const auto& target : liveAudioTargets()) target->systemInterruptionBegan();
    postAudioInterruption(AVAudioSessionInterruptionTypeBegan);
}

void endInterruption() { postAudioInterruption(AVAudioSessionInterruptionTypeEnded); }

std::vector<PlayedSound> playedSounds() {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    return hw->played;
}

bool anyPlayerPlaying() {
    for (const auto& target : liveAudioTargets()) {
        if (target->playsSound()) return true;
    }
    return false;
}

std::string currentOutputPort() {
    auto route = AVAudioSession::sharedInstance()->currentRoute();
    // A route without outputs gives an empty string, since front() needs at least one element.
    return route->outputs().empty() ? std::string() : route->outputs().front()->portType();
}

namespace detail {

bool askRecordPermission() {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    ++hw->permissionRequests;
    return hw->permission;
}

void registerInterruptionTarget(const std::shared_ptr<InterruptionTarget>& target) {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    std::erase_if(hw->targets, [](const auto& weak) { return weak.expired(); });
    hw->targets.push_back(target);
}

std::size_t soundStarted(PlayedSound sound) {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    hw->playedDropped += appendToRecentRecord(hw->played, std::move(sound));
    // The newest sound is last in the vector: with 3 dropped and 5 kept, its number is 3 + 5 - 1 =
    // 7.
    return hw->playedDropped + hw->played.size() - 1;
}

void soundEnded(std::size_t index, PlayedSound::End how) {
    auto hw = audioHardware();
    std::lock_guard lock(hw->mutex);
    // A sound dropped from the record ends unrecorded.
    if (index < hw->playedDropped || index - hw->playedDropped >= hw->played.size()) return;
    // Turns the number back into a position: number 7 with 3 dropped is entry 4.
    PlayedSound& played = hw->played[index - hw->playedDropped];
    played.end = how;
    played.endedAt = platform::Clock::monotonicTime();
}

}  // namespace detail

// Walks the chunks after the 12-byte RIFF header until it meets data, skipping unknown ones such
// as the FLLR filler of writeWavFile. The format must come before the data because it tells how to
// read the bytes. Input without a data chunk gives nullopt.
std::optional<PCMFile> readWavData(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes || length < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    std::optional<PCMFile> out;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= length) {
        const std::uint8_t* chunk = bytes + at;
        const std::size_t size = audioWavLE(chunk + 4, 4);
        const std::size_t body = at + 8;
        // A cut-off file may claim more bytes than it has, so reading stops at the real end. The
        // loop condition keeps body at or below length, so the subtraction cannot wrap.
        const std::size_t available = std::min(size, length - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16) return std::nullopt;
            const unsigned tag = audioWavLE(chunk + 8, 2);
            PCMFile pcm;
            pcm.channels = static_cast<int>(audioWavLE(chunk + 10, 2));
            pcm.sampleRate = static_cast<int>(audioWavLE(chunk + 12, 4));
            pcm.bitsPerSample = static_cast<int>(audioWavLE(chunk + 22, 2));
            if (tag != 1 || pcm.channels < 1 || pcm.channels > 8 || pcm.sampleRate <= 0 ||
                (pcm.bitsPerSample != 8 && pcm.bitsPerSample != 16)) {
                return std::nullopt;
            }
            out = pcm;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            const std::uint8_t* data = bytes + body;
            if (out->bitsPerSample == 8) {
                // 8-bit WAV samples are unsigned with silence at 128: 128 becomes 0, 0 becomes
                // -32768 and 255 becomes 32512.
                for (std::size_t i = 0; i < available; ++i) out->samples.push_back(static_cast<std::int16_t>((data[i] - 128) << 8));
            } else {
                for (std::size_t i = 0; i + 1 < available; i += 2) {
                    out->samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(audioWavLE(data + i, 2))));
                }
            }
            const std::size_t frame = static_cast<std::size_t>(out->channels);
            // Cuts an incomplete last frame: 7 samples in 2 channels become 6.
            out->samples.resize(out->samples.size() / frame * frame);
            return out;
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: size 5 moves
        // on by 8 + 5 + 1 = 14.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<PCMFile> readWavFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return readWavData(bytes.data(), bytes.size());
}

bool writeWavFile(const std::string& path, const PCMFile& pcm) {
    const int bytesPerSample = pcm.bitsPerSample / 8;
    std::string head;
    head += "RIFF";
    audioWavPut(head, 0, 4);  // filled in below
    head += "WAVEfmt ";
    audioWavPut(head, 16, 4);
    audioWavPut(head, 1, 2);
    audioWavPut(head, static_cast<std::uint32_t>(pcm.channels), 2);
    audioWavPut(head, static_cast<std::uint32_t>(pcm.sampleRate), 4);
    audioWavPut(head, static_cast<std::uint32_t>(pcm.sampleRate * pcm.channels * bytesPerSample), 4);
    audioWavPut(head, static_cast<std::uint32_t>(pcm.channels * bytesPerSample), 2);
    audioWavPut(head, static_cast<std::uint32_t>(pcm.bitsPerSample), 2);
    // The system pads the header so that the samples start at 4,096 bytes.
    const std::size_t filler = 4096 - head.size() - 8 - 8;
    head += "FLLR";
    audioWavPut(head, static_cast<std::uint32_t>(filler), 4);
    head.append(filler, '\0');
    head += "data";
    const std::size_t dataLength = pcm.samples.size() * static_cast<std::size_t>(bytesPerSample);
    audioWavPut(head, static_cast<std::uint32_t>(dataLength), 4);
    std::string riffSize;
    // The RIFF size leaves out the first 8 bytes of the file: 2000 samples of 16 bits give 4096 -
    // 8 + 4000 = 8088. It replaces the zero written at offset 4.
    audioWavPut(riffSize, static_cast<std::uint32_t>(head.size() - 8 + dataLength), 4);
    head.replace(4, 4, riffSize);

    std::string data;
    data.reserve(dataLength);
    for (std::int16_t s : pcm.samples) {
        // Mirrors the 8-bit reading and loses the low byte: -32768 becomes 0 and 32767 becomes
        // 255.
        if (bytesPerSample == 1) data.push_back(static_cast<char>((s >> 8) + 128));
        else audioWavPut(data, static_cast<std::uint16_t>(s), 2);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

}  // namespace platform::audio
