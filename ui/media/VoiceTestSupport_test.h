#pragma once
// Helpers of the voice-note tests: AMR notes made from a tone, and watchers of the recorder.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/values/NSData.h"
#include "platform/services/media/AudioStandIn.h"
#include "ui/media/AmrFileCodec.h"
#include "ui/media/VTKAmrRecorder.h"

namespace voicetest {

// An AMR file of `seconds` of a 440 Hz tone at `path` (a WAV beside it is used on the way).
inline int writeToneNote(const std::string& path, double seconds) {
    platform::audio::PCMFile pcm;
    for (int i = 0; i < static_cast<int>(seconds * 8000); ++i) {
        pcm.samples.push_back(static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * i / 8000.0))));
    }
    platform::audio::writeWavFile(path + ".src.wav", pcm);
    return AmrEncodeWavFile((path + ".src.wav").c_str(), path.c_str(), 1, 16);
}

inline NSData toneNote(const std::string& folder, double seconds) {
    const std::string path = folder + "/tone-note.amr";
    writeToneNote(path, seconds);
    return NSData::dataWithContentsOfFile(path).value_or(NSData());
}

class RecorderWatcher : public VTKAmrRecorderDelegate {
public:
    void recorderDidRecordWithFile(const std::shared_ptr<VTKAmrRecorder>&, const VTKAmrFileInfoRef& info) override {
        files.push_back(info);
    }
    void recorderDidPickSpeakPower(const std::shared_ptr<VTKAmrRecorder>&, float power) override { powers.push_back(power); }
    std::vector<VTKAmrFileInfoRef> files;
    std::vector<float> powers;
};

}  // namespace voicetest
