#pragma once
// The phone's audio hardware as the audio classes of this folder see it, for tests, scripts
// and window runs: the microphone (what it hears, consumed at the recorder's sample rate in
// virtual time), the user's answer to the microphone question, scripted recorder failures and
// interruptions, and the sink every player plays into (nothing reaches a sound device).
//
// State belongs to the run: resetAllSingletons() puts everything back (silence, permission
// granted, nothing played). In a window run the microphone hears settings().microphoneFile.
//
// Driver hooks (DriverHooks.h), registered at boot:
//   mic.permission granted|denied     the answer of the following permission requests
//   mic.input FILE|tone HZ [AMP]|silence   what the microphone hears from now on
//   mic.fail                          the next recorder start fails
//   audio.interrupt [end]             an interruption begins (the recorder and every player
//                                     stop as the system stops them), or ends
//   audio.expect playing|idle|speaker|earpiece|proximity-on|proximity-off
//                                     fails when the state differs

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {

// ---- The microphone ----
void setMicrophoneSilence();
// A sine of the frequency at the amplitude (0...1 of full scale).
void setMicrophoneTone(double hz, double amplitude = 0.5);
// Samples at a sample rate; silence once they are used up.
void setMicrophoneSamples(std::vector<std::int16_t> samples, int sampleRate = 8000);
// A WAV file (8- or 16-bit PCM; the first channel is heard); false when it cannot be read
// (the microphone is then left as it was).
bool setMicrophoneFile(const std::string& wavPath);
// The next `count` samples at `sampleRate` (the recorder's pull).
std::vector<std::int16_t> pullMicrophone(std::size_t count, int sampleRate);

// ---- Permission and failures ----
void setRecordPermissionAnswer(bool granted);
bool recordPermissionAnswer();
// How many times the app asked.
int recordPermissionRequests();
void failNextRecorderStart();
// Takes the scripted failure (true once after failNextRecorderStart).
bool takeRecorderStartFailure();

// ---- Interruptions ----
// Posts AVAudioSessionInterruptionNotification (began) and stops the recorders and players
// that run, telling each delegate of the interruption only.
void beginInterruption();
// Posts the notification with the type ended.
void endInterruption();

// ---- The sink ----
struct PlayedSound {
    std::string source;       // the file played, or "<data>"
    double duration = 0;      // seconds of sound in the source
    double startedAt = 0;     // monotonic seconds
    double endedAt = -1;      // -1 while playing
    std::string outputAtStart;  // "Speaker" or "Receiver"
    enum class End { Playing, Finished, Stopped, Paused, Interrupted } end = End::Playing;
};
// The newest sounds played (kRecentRecordKept of RecentRecord.h), oldest first.
std::vector<PlayedSound> playedSounds();
// Whether any player plays now.
bool anyPlayerPlaying();
// The port the session sends sound to now ("Speaker" or "Receiver").
std::string currentOutputPort();

// ---- For the audio classes ----
namespace detail {
// Counts a request and gives the scripted answer.
bool askRecordPermission();
// Every recorder and player registers itself (weakly) so that interruptions reach it.
class InterruptionTarget {
public:
    virtual ~InterruptionTarget() = default;
    virtual void systemInterruptionBegan() = 0;
    // A player that sends sound to the sink now.
    virtual bool playsSound() const { return false; }
};
void registerInterruptionTarget(const std::shared_ptr<InterruptionTarget>& target);
// Sink bookkeeping: returns the sound's number since the start, which names it while it is
// kept.
std::size_t soundStarted(PlayedSound sound);
void soundEnded(std::size_t index, PlayedSound::End how);
}  // namespace detail

// ---- WAV files ----
struct PCMFile {
    int sampleRate = 8000;
    int channels = 1;
    int bitsPerSample = 16;
    std::vector<std::int16_t> samples;  // interleaved, widened to 16 bits
    double duration() const {
        return channels > 0 && sampleRate > 0 ? static_cast<double>(samples.size()) / channels / sampleRate : 0;
    }
};
// 8- or 16-bit integer PCM in a RIFF/WAVE file; nullopt for anything else.
std::optional<PCMFile> readWavFile(const std::string& path);
std::optional<PCMFile> readWavData(const std::uint8_t* bytes, std::size_t length);
// Writes the samples as the recorder does: "fmt ", a "FLLR" chunk that pads the header to
// 4,096 bytes, then "data". false when the file cannot be written.
bool writeWavFile(const std::string& path, const PCMFile& pcm);

}  // namespace platform::audio
