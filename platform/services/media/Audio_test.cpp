// The audio stand-ins as the voice notes use them: the session's route and permission, the
// recorder writing what the microphone heard with its meters, and players that last their
// sound's duration, several at once, stopped or interrupted the way the system does it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/services/media/AVAudioPlayer.h"
#include "platform/services/media/AVAudioRecorder.h"
#include "platform/services/media/AVAudioSession.h"
#include "platform/services/media/AudioStandIn.h"
#include "platform/uikit/view/UIDevice.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/VirtualClockTest.h"

namespace {

namespace audio = platform::audio;

// Keeps the success flags in the order they arrive and counts interruptions apart from them, so a
// test can show that an interruption was reported without a finish.
class RecorderWatcher : public AVAudioRecorderDelegate {
public:
    void audioRecorderDidFinishRecordingSuccessfully(const std::shared_ptr<AVAudioRecorder>&, bool flag) override {
        finishes.push_back(flag);
    }
    void audioRecorderBeginInterruption(const std::shared_ptr<AVAudioRecorder>&) override { ++interruptions; }
    std::vector<bool> finishes;
    int interruptions = 0;
};

// Counts finishes whatever their success flag says; the tests look at how often and when a player
// reports, not at the flag.
class PlayerWatcher : public AVAudioPlayerDelegate {
public:
    void audioPlayerDidFinishPlayingSuccessfully(const std::shared_ptr<AVAudioPlayer>&, bool) override { ++finishes; }
    void audioPlayerBeginInterruption(const std::shared_ptr<AVAudioPlayer>&) override { ++interruptions; }
    int finishes = 0;
    int interruptions = 0;
};

// 8000 Hz, mono, 16 bits. The tests' arithmetic rests on this: 0.1 s is 800 samples, and a sample
// takes 2 bytes in the file.
ValueDictionary voiceSettings() {
    return {{AVFormatIDKey, static_cast<std::int64_t>(kAudioFormatLinearPCM)},
            {AVSampleRateKey, 8000.0},
            {AVNumberOfChannelsKey, 1},
            {AVLinearPCMBitDepthKey, 16}};
}

class AudioStandInTest : public kelotest::VirtualClockTest {
protected:
    std::shared_ptr<NSURL> file(const std::string& name) const { return NSURL::fileURLWithPath(sandboxPath(name)); }
    // Recorders made with the same name write to the same sandbox file. A failed creation is
    // reported here and returned as null, so the setup is skipped rather than run on a null
    // pointer.
    AVAudioRecorderRef recorder(const std::string& name = "tmp.wav") {
        auto r = AVAudioRecorder::recorderWithURL(file(name), voiceSettings(), nullptr);
        EXPECT_TRUE(r);
        if (r) {
            r->setDelegate(recorderWatcher);
            r->setMeteringEnabled(true);
        }
        return r;
    }
    // A WAV of `seconds` of a tone in the sandbox.
    std::shared_ptr<NSURL> toneFile(const std::string& name, double seconds) const {
        audio::PCMFile pcm;
        // 0.5 seconds give 4000 samples. With PCMFile's defaults of 8000 Hz and one channel the
        // file's duration is again 0.5 s, which the player tests time against.
        for (int i = 0; i < static_cast<int>(seconds * 8000); ++i) {
            pcm.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.3)));
        }
        EXPECT_TRUE(audio::writeWavFile(sandboxPath(name), pcm));
        return file(name);
    }

    std::shared_ptr<RecorderWatcher> recorderWatcher = std::make_shared<RecorderWatcher>();
};

TEST_F(AudioStandInTest, TheWavWrittenHoldsWhatTheMicrophoneHeard) {
    std::vector<std::int16_t> heard;
    // The odd factor makes neighbouring samples differ widely (-32768, -24849, -16930) and repeats
    // no value within the 4000, so a lost, doubled or shifted sample shows in the comparison.
    for (int i = 0; i < 4000; ++i) heard.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
    audio::setMicrophoneSamples(heard);
    auto r = recorder();
    ASSERT_TRUE(r->record());
    EXPECT_TRUE(r->isRecording());
    advance(0.1);
    r->pause();  // nothing is heard while paused
    // If the pause were heard, these 5 seconds would pull 40000 samples and use up the 4000
    // prepared ones.
    advance(5);
    ASSERT_TRUE(r->record());
    advance(0.15);
    EXPECT_NEAR(r->currentTime(), 0.25, 1e-9);
    r->stop();
    EXPECT_FALSE(r->isRecording());
    ASSERT_EQ(recorderWatcher->finishes, std::vector<bool>{true});

    auto written = audio::readWavFile(sandboxPath("tmp.wav"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->sampleRate, 8000);
    EXPECT_EQ(written->channels, 1);
    EXPECT_EQ(written->bitsPerSample, 16);
    // 0.1 s and 0.15 s of recording are 800 and 1200 samples. They must be the first 2000 without
    // a break, which shows that the pause consumed no input.
    EXPECT_EQ(written->samples, std::vector<std::int16_t>(heard.begin(), heard.begin() + 2000));
    // The samples start at 4,096 bytes, after a filler chunk, as the system writes them.
    EXPECT_EQ(std::filesystem::file_size(sandboxPath("tmp.wav")), 4096u + 2 * 2000);

    // Stopping again reports nothing; a new recording starts from an empty file.
    r->stop();
    EXPECT_EQ(recorderWatcher->finishes.size(), 1u);
    audio::setMicrophoneSilence();
    ASSERT_TRUE(r->record());
    advance(0.5);
    r->stop();
    written = audio::readWavFile(sandboxPath("tmp.wav"));
    ASSERT_TRUE(written);
    // Half a second gives 4000 zeros. Appending to the earlier recording would give 6000 samples
    // with the old 2000 in front.
    EXPECT_EQ(written->samples, std::vector<std::int16_t>(4000, 0));
}

// A recording still running when the clock is switched (a test ends, a new virtual clock
// starts far behind or ahead of the old one) keeps what it heard before the switch: no
// negative or days-long stretch of samples.
TEST_F(AudioStandInTest, ARecordingAcrossAClockSwitchKeepsWhatWasHeard) {
    for (const bool toReal : {true, false}) {
        SCOPED_TRACE(toReal ? "virtual -> real" : "virtual -> a fresh virtual clock");
        recorderWatcher->finishes.clear();
        audio::setMicrophoneTone(300, 0.4);
        auto r = recorder();
        ASSERT_TRUE(r->record());
        advance(0.5);
        // Taken before the switch, so the new virtual clock carries on from the same wall time
        // while its monotonic time starts again.
        const double wall = platform::Clock::wallTime();
        if (toReal) {
            platform::VirtualClock::uninstall();
        } else {
            platform::VirtualClock::install(wall);  // starts its monotonic time again
        }
        // Read after the switch with no further time passed in the recording's favour: the 0.5 s
        // heard before must neither shrink nor grow with the new clock.
        EXPECT_DOUBLE_EQ(r->currentTime(), 0.5);
        r->stop();
        // The next pass calls advance(), which needs a virtual clock again.
        if (toReal) platform::VirtualClock::install(wall);
        ASSERT_EQ(recorderWatcher->finishes, std::vector<bool>{true});
        auto written = audio::readWavFile(sandboxPath("tmp.wav"));
        ASSERT_TRUE(written);
        // 0.5 s at 8000 Hz. The count is checked rather than the content, because a wrong time
        // difference would show as too few or far too many samples.
        EXPECT_EQ(written->samples.size(), 4000u);
    }
}

TEST_F(AudioStandInTest, MetersGiveTheLevelOfWhatWasJustHeard) {
    // The expected levels are in decibels below full scale, with -160 as the floor for silence.
    struct Case {
        const char* name;
        std::function<void()> input;
        float peak;
        float average;
    };
    // Constant samples have the same peak and average: half of full scale is 20 * log10(0.5) =
    // -6.0206. A sine's average is its root mean square, 3.0103 dB under its peak, so the tone
    // gives -6.0209 and -9.0312. The tone's peak is a little under half scale because 0.5 is taken
    // of 32767, not 32768.
    const Case cases[] = {
        {"silence", [] { audio::setMicrophoneSilence(); }, -160.0f, -160.0f},
        {"full scale", [] { audio::setMicrophoneSamples(std::vector<std::int16_t>(8000, 32767)); }, -0.0003f, -0.0003f},
        {"half scale", [] { audio::setMicrophoneSamples(std::vector<std::int16_t>(8000, -16384)); }, -6.0206f, -6.0206f},
        {"a tone at half scale", [] { audio::setMicrophoneTone(1000, 0.5); }, -6.0209f, -9.0312f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.input();
        auto r = recorder();
        ASSERT_TRUE(r->record());
        // No time has passed since record(), so there are no samples to measure and even a loud
        // input must read as the floor.
        r->updateMeters();  // nothing heard yet
        EXPECT_EQ(r->peakPowerForChannel(0), -160.0f);
        // A tick of 0.01 s is 80 samples, ten whole periods of the 1000 Hz tone. Whole periods
        // keep the average the same in each tick, which the tight tolerance relies on.
        for (int tick = 0; tick < 5; ++tick) {
            advance(0.01);
            r->updateMeters();
            EXPECT_NEAR(r->peakPowerForChannel(0), c.peak, 0.01);
            EXPECT_NEAR(r->averagePowerForChannel(0), c.average, 0.01);
        }
        r->stop();
    }
    // Without metering the meters stay at -160.
    audio::setMicrophoneTone(500, 1);
    auto quiet = recorder();
    quiet->setMeteringEnabled(false);
    quiet->record();
    advance(0.1);
    quiet->updateMeters();
    // The input is a tone at full amplitude, so a reading at the floor can come only from metering
    // being off.
    EXPECT_EQ(quiet->peakPowerForChannel(0), -160.0f);
}

TEST_F(AudioStandInTest, RecordingStartsOnlyWhenAllowed) {
    audio::setRecordPermissionAnswer(false);
    EXPECT_FALSE(recorder()->record());
    // Permission is given back first, so that the next refusal is due to the scripted failure
    // alone.
    audio::setRecordPermissionAnswer(true);
    audio::failNextRecorderStart();
    auto r = recorder();
    EXPECT_FALSE(r->record());
    EXPECT_TRUE(r->record());  // the failure was for one start only
    // A folder that does not exist cannot hold the file.
    auto lost = AVAudioRecorder::recorderWithURL(NSURL::fileURLWithPath(sandboxPath("no/such/folder/x.wav")),
                                                 voiceSettings(), nullptr);
    // The recorder object is still made for a bad folder; the failure shows when recording starts.
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->record());
    // Settings the recorder cannot record, and URLs that are no files.
    NSErrorPtr error;
    ValueDictionary aac = voiceSettings();
    aac.set(AVFormatIDKey, 0x61616320);  // 'aac '
    EXPECT_FALSE(AVAudioRecorder::recorderWithURL(file("a.wav"), aac, &error));
    EXPECT_TRUE(error);
    // The settings are valid here, so the URL is what gets refused.
    EXPECT_FALSE(AVAudioRecorder::recorderWithURL(NSURL::URLWithString("http://example.com/a.wav"), voiceSettings(), nullptr));
}

TEST_F(AudioStandInTest, PermissionAnswersArriveOffTheMainThreadAfterTheCall) {
    auto session = AVAudioSession::sharedInstance();
    EXPECT_TRUE(session->respondsToRequestRecordPermission());
    // Nobody has asked yet, so the session reports undetermined although the scripted answer is
    // already granted.
    EXPECT_EQ(session->recordPermission(), AVAudioSessionRecordPermissionUndetermined);
    for (const bool answer : {true, false}) {
        audio::setRecordPermissionAnswer(answer);
        std::vector<std::pair<bool, bool>> heard;  // (granted, on the main thread)
        session->requestRecordPermission([&](bool granted) { heard.emplace_back(granted, NSThread::isMainThread()); });
        // The block must not run inside the request itself. It captures heard by reference, so
        // runUntilIdle() has to deliver it before this pass of the loop ends.
        EXPECT_TRUE(heard.empty());
        runUntilIdle();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].first, answer);
        EXPECT_FALSE(heard[0].second);
        EXPECT_EQ(session->recordPermission(),
                  answer ? AVAudioSessionRecordPermissionGranted : AVAudioSessionRecordPermissionDenied);
    }
    // One request per pass. Reading recordPermission() in between does not add to the count.
    EXPECT_EQ(audio::recordPermissionRequests(), 2);
    platform::settings().systemVersion = "6.1";
    EXPECT_FALSE(session->respondsToRequestRecordPermission());
}

TEST_F(AudioStandInTest, TheSpeakerOverrideRoutesPlayAndRecordToTheLoudspeaker) {
    auto session = AVAudioSession::sharedInstance();
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInSpeaker);
    // The override is refused before the session has the play-and-record category; the same call
    // succeeds below once the category is set.
    EXPECT_FALSE(session->overrideOutputAudioPort(AVAudioSessionPortOverrideSpeaker));
    ASSERT_TRUE(session->setCategory(AVAudioSessionCategoryPlayAndRecord));
    ASSERT_TRUE(session->setActive(true));
    // Play and record goes to the receiver by default, which makes the later change to the speaker
    // visible.
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInReceiver);
    ASSERT_EQ(session->currentRoute()->inputs().size(), 1u);
    EXPECT_TRUE(session->overrideOutputAudioPort(AVAudioSessionPortOverrideSpeaker));
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInSpeaker);
    EXPECT_TRUE(session->overrideOutputAudioPort(AVAudioSessionPortOverrideNone));
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInReceiver);
    // The override is set again and the category is then changed away and back. A remembered
    // override would put the sound on the speaker.
    session->overrideOutputAudioPort(AVAudioSessionPortOverrideSpeaker);
    session->setCategory(AVAudioSessionCategoryPlayback);
    session->setCategory(AVAudioSessionCategoryPlayAndRecord);
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInReceiver) << "a new category drops the override";
    EXPECT_FALSE(session->setCategory("AVAudioSessionCategoryNonsense"));
}

TEST_F(AudioStandInTest, PlayersLastTheirDurationAndSeveralPlayAtOnce) {
    auto watcher = std::make_shared<PlayerWatcher>();
    NSErrorPtr error;
    // Creation fails in two ways here: no file at all, then a file that exists but holds no WAV
    // data.
    EXPECT_FALSE(AVAudioPlayer::playerWithContentsOfURL(file("missing.wav"), &error));
    EXPECT_TRUE(error);
    ASSERT_TRUE(NSData::fromString("not a wav").writeToFile(sandboxPath("bad.wav"), true));
    EXPECT_FALSE(AVAudioPlayer::playerWithContentsOfURL(file("bad.wav"), nullptr));

    auto first = AVAudioPlayer::playerWithContentsOfURL(toneFile("a.wav", 0.5), nullptr);
    auto second = AVAudioPlayer::playerWithContentsOfURL(toneFile("b.wav", 1.2), nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->duration(), 0.5);
    first->setDelegate(watcher);
    second->setDelegate(watcher);
    first->play();
    advance(0.2);
    second->play();
    EXPECT_TRUE(audio::anyPlayerPlaying());
    // The first player has now run 0.2 + 0.29 = 0.49 of its 0.5 s, so a finish at this point would
    // be too early; the next 0.01 s completes it.
    advance(0.29);
    EXPECT_EQ(watcher->finishes, 0);
    EXPECT_NEAR(first->currentTime(), 0.49, 1e-9);
    advance(0.01);
    EXPECT_EQ(watcher->finishes, 1);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    // stop tells nobody; nothing is heard afterwards.
    second->stop();
    // The second sound would have ended 1.2 s after its start. Running well past that shows that
    // stop() cancelled its finish as well.
    advance(5);
    EXPECT_EQ(watcher->finishes, 1);
    EXPECT_FALSE(audio::anyPlayerPlaying());

    // Taken before the player made from bytes starts, so the list holds two sounds in the order
    // they began.
    const auto sounds = audio::playedSounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].source, sandboxPath("a.wav"));
    EXPECT_EQ(sounds[0].end, audio::PlayedSound::End::Finished);
    EXPECT_NEAR(sounds[0].endedAt - sounds[0].startedAt, 0.5, 1e-9);
    EXPECT_EQ(sounds[1].end, audio::PlayedSound::End::Stopped);
    EXPECT_EQ(sounds[0].outputAtStart, AVAudioSessionPortBuiltInSpeaker);

    // Bytes play too.
    auto bytes = NSData::dataWithContentsOfFile(sandboxPath("a.wav"));
    ASSERT_TRUE(bytes);
    auto fromData = AVAudioPlayer::playerWithData(*bytes, nullptr);
    ASSERT_TRUE(fromData);
    // One loop means one repeat: the 0.5 s sound lasts 1 s in all. No finish is reported between
    // the passes, only one at the end, which brings the count from 1 to 2.
    fromData->setNumberOfLoops(1);
    fromData->setDelegate(watcher);
    fromData->play();
    advance(0.99);
    EXPECT_EQ(watcher->finishes, 1);
    advance(0.01);
    EXPECT_EQ(watcher->finishes, 2);
}

TEST_F(AudioStandInTest, AnInterruptionStopsRecorderAndPlayersTellingOnlyOfTheInterruption) {
    auto watcher = std::make_shared<PlayerWatcher>();
    kelotest::NotificationRecorder posted(AVAudioSessionInterruptionNotification);
    auto r = recorder();
    ASSERT_TRUE(r->record());
    auto player = AVAudioPlayer::playerWithContentsOfURL(toneFile("a.wav", 1), nullptr);
    // This player is loaded and has a delegate but never plays, so it shows that registration
    // alone does not bring a report.
    auto idle = AVAudioPlayer::playerWithContentsOfURL(toneFile("b.wav", 1), nullptr);
    player->setDelegate(watcher);
    idle->setDelegate(watcher);
    player->play();
    advance(0.3);

    ASSERT_TRUE(platform::runDriverCommand("audio.interrupt", {}).error == nullptr);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(r->isRecording());
    EXPECT_EQ(watcher->interruptions, 1) << "only the player that played";
    EXPECT_EQ(recorderWatcher->interruptions, 1);
    EXPECT_TRUE(recorderWatcher->finishes.empty());
    ASSERT_EQ(posted.count(), 1u);
    EXPECT_EQ(posted.last()->userInfo()[AVAudioSessionInterruptionTypeKey].integerValue(), AVAudioSessionInterruptionTypeBegan);
    // The player had 0.7 s left. Two seconds later it must still not have finished, so the
    // interruption cancelled its end rather than delaying it.
    advance(2);
    EXPECT_EQ(watcher->finishes, 0);
    EXPECT_EQ(audio::playedSounds().back().end, audio::PlayedSound::End::Interrupted);

    // The app ends the interrupted recording; the file holds what was heard before.
    r->stop();
    EXPECT_EQ(recorderWatcher->finishes, std::vector<bool>{true});
    EXPECT_NEAR(audio::readWavFile(sandboxPath("tmp.wav"))->duration(), 0.3, 1e-9);
    platform::runDriverCommand("audio.interrupt", {"end"});
    ASSERT_EQ(posted.count(), 2u);
    EXPECT_EQ(posted.last()->userInfo()[AVAudioSessionInterruptionTypeKey].integerValue(), AVAudioSessionInterruptionTypeEnded);
}

TEST_F(AudioStandInTest, DriverHooks) {
    // The cases share one state and run in order, and the checks after the loop depend on what
    // they leave behind. Moving or adding a case that changes the microphone, the permission or
    // the scripted failure can change those checks.
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string error;  // empty: the command works
    };
    const Case cases[] = {
        {"mic.permission", {"denied"}, ""},
        {"mic.permission", {"maybe"}, "mic.permission expects granted or denied"},
        {"mic.input", {"silence"}, ""},
        {"mic.input", {"tone", "440"}, ""},
        {"mic.input", {"tone", "440", "0.25"}, ""},
        {"mic.input", {"tone", "loud"}, "mic.input tone expects a frequency in Hz and an amplitude 0...1"},
        {"mic.input", {"tone", "440", "2"}, "mic.input tone expects a frequency in Hz and an amplitude 0...1"},
        {"mic.input", {fixturePath("media/voice.wav")}, ""},
        {"mic.input", {fixturePath("media/camera_back.jpg")}, "mic.input: no 8- or 16-bit PCM WAV file at " + fixturePath("media/camera_back.jpg")},
        {"mic.fail", {}, ""},
        {"mic.fail", {"now"}, "mic.fail takes no arguments"},
        {"audio.interrupt", {"later"}, "audio.interrupt takes nothing or end"},
        {"audio.expect", {"idle"}, ""},
        {"audio.expect", {"speaker"}, ""},
        {"audio.expect", {"proximity-off"}, ""},
        {"audio.expect", {"playing"}, "audio.expect playing: the audio is idle on the speaker, proximity monitoring off"},
        {"audio.expect", {"earpiece"}, "audio.expect earpiece: the audio is idle on the speaker, proximity monitoring off"},
        {"audio.expect", {"loud"}, "audio.expect expects playing, idle, speaker, earpiece, proximity-on or proximity-off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + (c.arguments.empty() ? "" : c.arguments[0]));
        auto result = platform::runDriverCommand(c.name, c.arguments);
        // Comparing the whole text also checks that a refused command gives the right reason; a
        // command that works has no error and counts as an empty string.
        EXPECT_EQ(result.error ? result.error->localizedDescription() : "", c.error);
    }
    // What they did.
    EXPECT_FALSE(audio::recordPermissionAnswer());
    // No case started a recorder, so the failure set by mic.fail is still waiting to be taken.
    EXPECT_TRUE(audio::takeRecorderStartFailure());
    const auto fixture = audio::readWavFile(fixturePath("media/voice.wav"));
    ASSERT_TRUE(fixture);
    // The WAV file was the last input accepted; the image after it was refused and must leave it
    // in place, still at its first sample. The one-to-one comparison needs a mono fixture at 8000
    // Hz.
    EXPECT_EQ(audio::pullMicrophone(400, 8000), std::vector<std::int16_t>(fixture->samples.begin(), fixture->samples.begin() + 400));
    // The refusals above were made with proximity off and sound on the speaker. Both states are
    // now turned round, so the same kind of command has to succeed.
    UIDevice::currentDevice()->setProximityMonitoringEnabled(true);
    AVAudioSession::sharedInstance()->setCategory(AVAudioSessionCategoryPlayAndRecord);
    EXPECT_EQ(platform::runDriverCommand("audio.expect", {"proximity-on"}).error, nullptr);
    EXPECT_EQ(platform::runDriverCommand("audio.expect", {"earpiece"}).error, nullptr);
}

}  // namespace
