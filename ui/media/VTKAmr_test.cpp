// The recorder and the player on the audio stand-ins: the AMR file a recording gives, its level
// reports, permission answers, start failures, and playback endings (natural, stopped,
// interrupted, nothing to play), each finish block running exactly once.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/store/FileUtil.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/services/media/AVAudioSession.h"
#include "platform/services/media/AudioStandIn.h"
#include "tests/support/VirtualClockTest.h"
#include "ui/media/VTKAmrPlayer.h"
#include "ui/media/VTKAmrRecorder.h"
#include "ui/media/VoiceTestSupport_test.h"

namespace {

namespace fs = std::filesystem;
namespace audio = platform::audio;

class VTKAmrTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        recorder = alloc<VTKAmrRecorder>();
        recorder->init();
        recorder->setDelegate(watcher);
        folder = FileUtil::createDirectoryInTemporaryWithName("VoiceRecords").value_or("");
    }
    std::string note(const std::string& name) const { return folder + "/" + name; }

    std::shared_ptr<VTKAmrRecorder> recorder;
    // The recorder keeps its delegate weakly, so this member is what keeps the watcher alive
    // during a test.
    std::shared_ptr<voicetest::RecorderWatcher> watcher = std::make_shared<voicetest::RecorderWatcher>();
    std::string folder;
};

TEST_F(VTKAmrTest, ARecordingBecomesAnAmrFileOfItsLength) {
    audio::setMicrophoneTone(300, 0.4);
    ASSERT_TRUE(NSData::fromString("old").writeToFile(note("0"), false));
    ASSERT_TRUE(recorder->recordWithPath(note("0")));
    EXPECT_FALSE(fs::exists(note("0"))) << "the old file goes when recording starts";
    EXPECT_TRUE(recorder->hasLevelTimer());
    advance(1);
    // A second start keeps the first destination.
    EXPECT_TRUE(recorder->recordWithPath(note("other")));
    EXPECT_EQ(recorder->filePath(), note("0"));
    advance(1.5);
    EXPECT_TRUE(recorder->stop());
    ASSERT_EQ(watcher->files.size(), 1u);
    const auto& info = watcher->files[0];
    EXPECT_EQ(info->filePath, note("0"));
    EXPECT_DOUBLE_EQ(info->duration, 2.5);
    // 2.5 s are 125 frames of 20 ms; at 32 bytes a frame that is 4000 bytes, plus the 6 bytes of
    // the "#!AMR\n" header.
    EXPECT_EQ(info->fileSize, 4006u);
    EXPECT_EQ(fs::file_size(note("0")), 4006u);
    EXPECT_FALSE(fs::exists(note("other")));
    EXPECT_FALSE(recorder->hasLevelTimer());
    EXPECT_EQ(recorder->tmpPath(), FileUtil::createDirectoryInTemporaryWithName("record").value_or("") + "/tmp.wav");

    // Nothing records: stop says so and nobody hears of it.
    EXPECT_FALSE(recorder->stop());
    EXPECT_EQ(watcher->files.size(), 1u);
}

TEST_F(VTKAmrTest, LevelsAreReportedEveryTenMilliseconds) {
    struct Case {
        const char* name;
        std::function<void()> input;
        float level;
    };
    // Levels are linear amplitudes of 16-bit samples: 16384 / 32768 gives 0.5 and -32768 gives 1.
    // Silence is not 0 but 1e-8, which is what -160 dB comes to as 10^(-160/20).
    const Case cases[] = {
        {"silence", [] { audio::setMicrophoneSilence(); }, 1e-8f},
        {"half scale", [] { audio::setMicrophoneSamples(std::vector<std::int16_t>(8000, 16384)); }, 0.5f},
        {"full scale", [] { audio::setMicrophoneSamples(std::vector<std::int16_t>(8000, -32768)); }, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.input();
        watcher->powers.clear();
        ASSERT_TRUE(recorder->recordWithPath(note("0")));
        advance(0.1);
        // At once, then every 10 ms.
        EXPECT_EQ(watcher->powers.size(), 11u);
        // The first report comes at the start, before any time has passed, so its level is left
        // out. The tolerance is 0.001 plus a thousandth of the level, 0.0015 at half scale.
        for (std::size_t i = 1; i < watcher->powers.size(); ++i) EXPECT_NEAR(watcher->powers[i], c.level, 1e-3 + c.level * 1e-3);
        recorder->stop();
        // Counted after stop, so a report made while stopping is not mistaken for one from a timer
        // that still runs.
        const std::size_t after = watcher->powers.size();
        advance(0.1);
        EXPECT_EQ(watcher->powers.size(), after) << "no reports once stopped";
    }
}

TEST_F(VTKAmrTest, PermissionAnswersComeOnTheMainThread) {
    for (const bool granted : {true, false}) {
        audio::setRecordPermissionAnswer(granted);
        // The blocks hold this list by reference, so the answer has to arrive, through
        // runUntilIdle, before this round of the loop ends.
        std::vector<std::pair<std::string, bool>> heard;
        recorder->checkMicrophonePermissionAndRunSuccess([&] { heard.emplace_back("success", NSThread::isMainThread()); },
                                                         [&] { heard.emplace_back("failure", NSThread::isMainThread()); });
        EXPECT_TRUE(heard.empty());
        runUntilIdle();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].first, granted ? "success" : "failure");
        EXPECT_TRUE(heard[0].second);
    }
    // Without the system's question: success at once.
    platform::settings().systemVersion = "6.1";
    bool succeeded = false;
    recorder->checkMicrophonePermissionAndRunSuccess([&] { succeeded = true; }, nullptr);
    EXPECT_TRUE(succeeded);
    // Absent blocks are fine.
    platform::settings().systemVersion = "9.1";
    recorder->checkMicrophonePermissionAndRunSuccess(nullptr, nullptr);
    runUntilIdle();
}

TEST_F(VTKAmrTest, AStartThatFailsStartsNothing) {
    // The command fails one start: the second recordWithPath at the end succeeds without anything
    // being reset.
    ASSERT_EQ(platform::runDriverCommand("mic.fail", {}).error, nullptr);
    EXPECT_FALSE(recorder->recordWithPath(note("0")));
    EXPECT_FALSE(recorder->hasLevelTimer());
    // The destination is stored even when the start fails, so filePath alone does not tell that a
    // recording runs.
    EXPECT_EQ(recorder->filePath(), note("0"));
    advance(1);
    EXPECT_TRUE(watcher->powers.empty());
    EXPECT_TRUE(watcher->files.empty());
    EXPECT_TRUE(recorder->recordWithPath(note("0")));
}

TEST_F(VTKAmrTest, AnInterruptionEndsTheRecordingWithWhatWasHeard) {
    audio::setMicrophoneTone(300, 0.4);
    ASSERT_TRUE(recorder->recordWithPath(note("0")));
    advance(1.2);
    // No stop call follows: the interruption itself must finish the file, end the timer and reach
    // the delegate before this returns.
    audio::beginInterruption();
    ASSERT_EQ(watcher->files.size(), 1u);
    EXPECT_DOUBLE_EQ(watcher->files[0]->duration, 1.2);
    EXPECT_FALSE(recorder->hasLevelTimer());
}

TEST_F(VTKAmrTest, TheSpeakModeRoutesTheOutput) {
    auto session = AVAudioSession::sharedInstance();
    // The earpiece is the default route under this category, so switching the speaker off shows as
    // the built-in receiver.
    session->setCategory(AVAudioSessionCategoryPlayAndRecord);
    auto player = alloc<VTKAmrPlayer>();
    player->setSpeakMode(true);
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInSpeaker);
    recorder->setSpeakMode(false);
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInReceiver);
}

TEST_F(VTKAmrTest, PlayersEndEachWayAndLeaveTheSet) {
    ASSERT_EQ(voicetest::writeToneNote(note("a"), 1.0), 50);
    ASSERT_EQ(voicetest::writeToneNote(note("b"), 2.0), 100);
    auto player = alloc<VTKAmrPlayer>();
    int endsA = 0, endsB = 0;
    player->playWithPath(note("a"), [&] { ++endsA; });
    advance(0.2);
    // A second note does not end the first: the two play side by side, and each leaves the set at
    // its own end.
    player->playWithPath(note("b"), [&] { ++endsB; });
    EXPECT_EQ(player->audioPlayers().size(), 2u);
    EXPECT_TRUE(fs::exists(FileUtil::createDirectoryInTemporaryWithName("record").value_or("") + "/a.wav"));
    // stop ends only the note started last, and its block runs once.
    player->stop();
    EXPECT_EQ(endsB, 1);
    EXPECT_EQ(endsA, 0);
    EXPECT_EQ(player->audioPlayers().size(), 1u);
    player->stop();
    EXPECT_EQ(endsB, 1);
    // 0.2 s passed before the second note began, so 0.8 s more brings the first one to its full
    // second.
    advance(0.8);
    EXPECT_EQ(endsA, 1);
    EXPECT_TRUE(player->audioPlayers().empty());

    // Without a block a finished player leaves the set too.
    player->playWithPath(note("a"));
    advance(1);
    EXPECT_TRUE(player->audioPlayers().empty());

    // An interruption ends a playback as stop does: its block once, out of the set.
    player->playWithPath(note("b"), [&] { ++endsB; });
    advance(0.5);
    ASSERT_EQ(platform::runDriverCommand("audio.interrupt", {}).error, nullptr);
    EXPECT_EQ(endsB, 2);
    EXPECT_TRUE(player->audioPlayers().empty());
    // Longer than the 1.5 s the note had left, so a natural end that still fired would show as
    // another run of the block.
    advance(3);
    EXPECT_EQ(endsB, 2);
    EXPECT_FALSE(audio::anyPlayerPlaying());
}

TEST_F(VTKAmrTest, NotesThatDoNotDecodePlayNothing) {
    auto player = alloc<VTKAmrPlayer>();
    // The WAV that decoding "forPlay" leaves behind. The bad notes below reuse the name, so a
    // player that went on after a failed decode would find this old sound and play it.
    const std::string played = FileUtil::createDirectoryInTemporaryWithName("record").value_or("") + "/forPlay.wav";
    ASSERT_EQ(voicetest::writeToneNote(note("forPlay"), 1.0), 50);
    int ends = 0;
    player->playWithPath(note("forPlay"), [&] { ++ends; });
    ASSERT_TRUE(fs::exists(played));
    player->stop();
    const std::size_t soundsBefore = audio::playedSounds().size();

    struct Case {
        const char* name;
        NSData bytes;
    };
    NSData cut = NSData::fromString("#!AMR\n");
    // 12 bytes follow the header, while a frame in the recording test above takes 32, so not even
    // one frame is whole.
    cut.appendData(NSData(std::vector<std::uint8_t>(12, 0x3C)));
    const Case cases[] = {
        {"not AMR at all (an error page)", NSData::fromString("<html>404</html>")},
        {"cut inside its first frame", cut},
        {"only the magic", NSData::fromString("#!AMR\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends = 0;
        ASSERT_TRUE(c.bytes.writeToFile(note("forPlay"), false));
        player->playWithPath(note("forPlay"), [&] { ++ends; });
        EXPECT_EQ(ends, 1) << "the finish block runs at once";
        EXPECT_EQ(audio::playedSounds().size(), soundsBefore) << "the previous note's WAV is not played";
        EXPECT_TRUE(player->audioPlayers().empty());
        advance(2);
        EXPECT_EQ(ends, 1);
    }
    // A missing file: nothing at all, not even the block.
    ends = 0;
    player->playWithPath(note("missing"), [&] { ++ends; });
    EXPECT_EQ(ends, 0);
}

}  // namespace
