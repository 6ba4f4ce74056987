// The voice-note manager: seconds counted by ticks with the 60-second limit and the countdown,
// the boxes of each status, too-short recordings, refused microphones, start failures, and
// playback on the speaker or the earpiece, from data or from a URL through the cache.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/store/FileUtil.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/services/media/AVAudioSession.h"
#include "platform/services/media/AudioStandIn.h"
#include "platform/services/system/OpenURLRecorder.h"
#include "platform/uikit/view/UIDevice.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLAlertManager.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/media/KLCancelRecordAlert.h"
#include "ui/media/KLTimeShortAlert.h"
#include "ui/media/KLTimeoutAlert.h"
#include "ui/media/KLVoiceRecordManager.h"
#include "ui/media/KLVoiceVolumnAlert.h"
#include "ui/media/VoiceTestSupport_test.h"

namespace {

namespace audio = platform::audio;

// What one recording attempt told its caller.
struct Attempt {
    int starts = 0;
    // Seconds as reported, in order, beginning with 0 before a full second has passed.
    std::vector<std::int64_t> ticks;
    // One entry per completion call; a null entry means the attempt ended without a note.
    std::vector<VTKAmrFileInfoRef> completions;
};

// Fixture around the one manager that sharedManager() hands out. start() opens an attempt and
// collects its callbacks, while hudOnWindow() and shownBox() read the state off the boxes. The
// microphone gets a steady tone unless a test changes it.
class VoiceRecordManagerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        manager = KLVoiceRecordManager::sharedManager();
        audio::setMicrophoneTone(250, 0.3);
    }
    void TearDown() override {
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    // Opens a recording and returns the record its three callbacks write to. The callbacks share
    // ownership of it, so a late one still writes to live memory when the caller has ignored the
    // result. By the return the permission answer has been handled, so a granted attempt has
    // already started.
    std::shared_ptr<Attempt> start() {
        auto attempt = std::make_shared<Attempt>();
        manager->startRecordWithStart([attempt] { ++attempt->starts; },
                                      [attempt](const VTKAmrFileInfoRef& info) { attempt->completions.push_back(info); },
                                      [attempt](std::int64_t s) { attempt->ticks.push_back(s); });
        runUntilIdle();  // the permission answer
        return attempt;
    }
    bool hudOnWindow() const { return manager->alertView()->superview() == window; }
    // The one box showing.
    std::string shownBox() const {
        // Joins the names of the visible boxes, so two at once give for example "volume+cancel"
        // and fail a comparison with one name; with none visible the string is empty.
        std::string shown;
        auto add = [&](const UIViewRef& box, const char* name) {
            if (!box->isHidden()) shown += (shown.empty() ? "" : "+") + std::string(name);
        };
        add(manager->voiceVolumnAlert(), "volume");
        add(manager->cancelRecordAlert(), "cancel");
        add(manager->timeoutAlert(), "countdown");
        add(manager->timeShortAlert(), "short");
        return shown;
    }

    std::shared_ptr<KLVoiceRecordManager> manager;
};

TEST_F(VoiceRecordManagerTest, TheSharedManagerPreparesTheSession) {
    EXPECT_EQ(KLVoiceRecordManager::sharedManager(), manager);
    EXPECT_EQ(AVAudioSession::sharedInstance()->category(), AVAudioSessionCategoryPlayAndRecord);
    EXPECT_TRUE(AVAudioSession::sharedInstance()->isActive());
    EXPECT_EQ(manager->tmpRecordDirPath(), FileUtil::createDirectoryInTemporaryWithName("VoiceRecords").value_or("-"));
}

// Ticks come at 0, 1, 2 and so on, and a note's length is the number of ticks heard, not the time
// held: 1.5 s hears ticks 0 and 1 and gives 2, 5 s hears 0 to 5 and gives 6. A release with just
// tick 0 heard is too short and completes with null. The cases share one manager, so each also
// shows that the one before left it ready for a new start.
TEST_F(VoiceRecordManagerTest, TickTable) {
    struct Case {
        const char* name;
        double hold;
        std::int64_t lastTick;
        std::optional<double> duration;  // nullopt: no note
    };
    const Case cases[] = {
        {"released before the second tick", 0.5, 0, std::nullopt},
        {"released just before the third", 1.99, 1, 2},
        {"a second and a half", 1.5, 1, 2},
        {"five seconds", 5, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto attempt = start();
        EXPECT_EQ(attempt->starts, 1);
        EXPECT_TRUE(hudOnWindow());
        EXPECT_EQ(shownBox(), "volume");
        advance(c.hold);
        manager->endRecord();
        ASSERT_EQ(attempt->completions.size(), 1u);
        EXPECT_EQ(attempt->ticks.back(), c.lastTick);
        if (c.duration) {
            ASSERT_TRUE(attempt->completions[0]);
            EXPECT_EQ(attempt->completions[0]->duration, *c.duration) << "whole seconds counted by ticks";
            EXPECT_TRUE(std::filesystem::exists(manager->tmpRecordDirPath() + "/0"));
            EXPECT_FALSE(hudOnWindow());
            EXPECT_EQ(manager->currentStatus(), KLVoiceRecordStatusIdle);
        } else {
            EXPECT_FALSE(attempt->completions[0]);
            EXPECT_EQ(manager->currentStatus(), KLVoiceRecordStatusTimeShort);
            EXPECT_EQ(shownBox(), "short");
            EXPECT_TRUE(shows("说话时间太短"));
            // 0.99 s and then 0.02 s more straddle the one-second mark, so a box that goes early
            // and one that stays late are both caught.
            advance(0.99);
            EXPECT_TRUE(hudOnWindow());
            advance(0.02);
            EXPECT_FALSE(hudOnWindow()) << "the too-short box goes after 1 s";
        }
        EXPECT_FALSE(manager->hasRecordingTimer());
        advance(3);
        EXPECT_EQ(attempt->completions.size(), 1u);
    }
}

// Nothing calls endRecord() here: the tick at 60 ends the recording. The countdown box takes over
// from the volume box at 50 s and shows 60 minus the seconds, so 10 at 50 s and 1 at 59 s.
TEST_F(VoiceRecordManagerTest, AMinuteEndsByItselfAfterTheCountdown) {
    auto attempt = start();
    advance(49.5);
    EXPECT_EQ(shownBox(), "volume");
    advance(0.5);  // the tick at 50 s
    EXPECT_EQ(shownBox(), "countdown");
    EXPECT_EQ(manager->timeoutAlert()->countLabel()->text(), "10");
    EXPECT_TRUE(shows("10"));
    advance(9);
    EXPECT_EQ(manager->timeoutAlert()->countLabel()->text(), "1");
    EXPECT_TRUE(attempt->completions.empty());
    advance(1);  // 60 s
    ASSERT_EQ(attempt->completions.size(), 1u);
    ASSERT_TRUE(attempt->completions[0]);
    // Ticks 0 to 60 are 61 calls, yet the length is 60: reaching the limit does not add the extra
    // second that an earlier release gets, as with 5 s held giving 6.
    EXPECT_EQ(attempt->completions[0]->duration, 60);
    std::vector<std::int64_t> expected;
    for (std::int64_t s = 0; s <= 60; ++s) expected.push_back(s);
    EXPECT_EQ(attempt->ticks, expected);
    EXPECT_FALSE(hudOnWindow());
    // 3,000 frames of 12.2 kbit/s.
    EXPECT_EQ(std::filesystem::file_size(attempt->completions[0]->filePath), 96006u);
}

// The seconds go on under the cancel box, and cancelPrepareCancel() picks the box that the elapsed
// time calls for rather than the one shown before.
TEST_F(VoiceRecordManagerTest, TheCancelBoxAndBackAlsoDuringTheCountdown) {
    auto attempt = start();
    advance(2);
    manager->setCurrentStatus(KLVoiceRecordStatusPrepareCancel);
    EXPECT_EQ(shownBox(), "cancel");
    EXPECT_TRUE(shows("松开手指，取消发送"));
    manager->cancelPrepareCancel();
    EXPECT_EQ(shownBox(), "volume");

    advance(50);  // 52 s: counting down
    EXPECT_EQ(shownBox(), "countdown");
    manager->setCurrentStatus(KLVoiceRecordStatusPrepareCancel);
    advance(2);
    EXPECT_EQ(shownBox(), "cancel") << "the count goes on under the cancel box";
    manager->cancelPrepareCancel();
    EXPECT_EQ(shownBox(), "countdown");
    // 2 + 50 + 2 s make 54 s, so 60 - 54 = 6 is left.
    EXPECT_EQ(manager->timeoutAlert()->countLabel()->text(), "6");

    // Leaving before the countdown and staying out while it starts: back to the countdown.
    manager->cancelRecord();
    // A cancel completes at once with null, like a short recording, but the boxes leave
    // immediately and no notice appears.
    ASSERT_EQ(attempt->completions.size(), 1u);
    EXPECT_FALSE(attempt->completions[0]);
    EXPECT_FALSE(hudOnWindow());
    EXPECT_FALSE(shows("说话时间太短")) << "a cancel shows no too-short box";

    // This attempt enters the cancel box at 45 s, before the countdown, and comes back at 52 s, so
    // the box on return differs from the one on leaving. Ending there has heard ticks 0 to 52,
    // which gives a length of 53.
    attempt = start();
    advance(45);
    manager->setCurrentStatus(KLVoiceRecordStatusPrepareCancel);
    advance(7);
    EXPECT_EQ(shownBox(), "cancel");
    manager->cancelPrepareCancel();
    EXPECT_EQ(shownBox(), "countdown");
    manager->endRecord();
    ASSERT_TRUE(attempt->completions[0]);
    EXPECT_EQ(attempt->completions[0]->duration, 53);
}

// The first attempt is released at 0.4 s, so its too-short box is due to go at 1.4 s. The second
// starts at 0.9 s and is watched until 2.4 s; a removal still pending would take the boxes off the
// window in the middle of the new recording.
TEST_F(VoiceRecordManagerTest, ANewRecordingWithinASecondOfATooShortOneKeepsTheBoxes) {
    start();
    advance(0.4);
    manager->endRecord();
    EXPECT_TRUE(KLVoiceRecordManager::hasPendingRemoval());
    advance(0.5);
    auto second = start();
    EXPECT_FALSE(KLVoiceRecordManager::hasPendingRemoval());
    EXPECT_EQ(shownBox(), "volume");
    advance(1.5);
    EXPECT_TRUE(hudOnWindow()) << "the pending removal was cancelled";
    manager->endRecord();
    ASSERT_TRUE(second->completions[0]);
}

// A start that fails has to undo what the attempt set up and still report once, with null, so its
// caller is not left waiting. The removal pending from the earlier short attempt is gone as well,
// and the status ends at idle, not at too-short.
TEST_F(VoiceRecordManagerTest, ARecorderThatWillNotStartEndsTheAttemptCleanly) {
    // An earlier too-short result leaves its removal pending.
    start();
    manager->endRecord();
    ASSERT_TRUE(KLVoiceRecordManager::hasPendingRemoval());

    // A null error means the driver accepted the command. The failure covers one start: the later
    // attempt records without a reset in between.
    ASSERT_EQ(platform::runDriverCommand("mic.fail", {}).error, nullptr);
    auto failed = start();
    ASSERT_EQ(failed->completions.size(), 1u) << "this attempt's completion, once";
    EXPECT_FALSE(failed->completions[0]);
    EXPECT_EQ(failed->starts, 0);
    EXPECT_TRUE(failed->ticks.empty());
    EXPECT_FALSE(manager->hasRecordingTimer());
    EXPECT_FALSE(KLVoiceRecordManager::hasPendingRemoval());
    EXPECT_EQ(manager->currentStatus(), KLVoiceRecordStatusIdle);
    EXPECT_FALSE(manager->isCanceled());
    EXPECT_FALSE(manager->needStop());
    EXPECT_FALSE(hudOnWindow());
    advance(2);
    EXPECT_EQ(failed->completions.size(), 1u);

    // The next attempt works and reports to its own completion.
    auto next = start();
    advance(3);
    manager->endRecord();
    ASSERT_EQ(next->completions.size(), 1u);
    ASSERT_TRUE(next->completions[0]);
    EXPECT_EQ(failed->completions.size(), 1u);
}

// A refusal differs from a failed start: none of the three callbacks runs, not even the
// completion, and a toast appears instead. The second half covers checkMicrophonePermission(),
// whose dialog depends on the system version: 8.0 and 9.1 offer the way to the settings, 7.1 has a
// single button that opens nothing.
TEST_F(VoiceRecordManagerTest, ARefusedMicrophone) {
    audio::setRecordPermissionAnswer(false);
    auto attempt = start();
    auto toast = KLNotifyViewManager::defaultManager()->displayAlert();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message(), "请在应用权限设置中允许可洛拼车访问你的麦克风");
    EXPECT_EQ(attempt->starts, 0);
    EXPECT_TRUE(attempt->ticks.empty());
    EXPECT_TRUE(attempt->completions.empty());
    EXPECT_FALSE(hudOnWindow());

    struct Case {
        const char* version;
        std::vector<std::string> buttons;
        bool opensSettings;
    };
    const Case cases[] = {{"9.1", {"取消", "前往设置"}, true}, {"8.0", {"取消", "前往设置"}, true}, {"7.1", {"知道了"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        platform::settings().systemVersion = c.version;
        platform::OpenURLRecorder::reset();
        manager->checkMicrophonePermission();
        ui.settle();
        EXPECT_TRUE(shows("提示"));
        EXPECT_TRUE(shows("请在应用权限设置中允许可洛拼车访问你的麦克风"));
        for (const auto& b : c.buttons) EXPECT_TRUE(shows(b)) << b;
        if (c.buttons.size() == 1) {
            EXPECT_FALSE(shows("前往设置"));
        }
        // The refusal's toast is above every screen and takes every touch while it is up.
        advance(2.1);
        tap(c.buttons.back());
        ui.settle();
        EXPECT_EQ(platform::OpenURLRecorder::openedURLs(),
                  c.opensSettings ? std::vector<std::string>{"app-settings:"} : std::vector<std::string>{});
    }
    // Allowed: no dialog.
    audio::setRecordPermissionAnswer(true);
    manager->checkMicrophonePermission();
    ui.settle();
    EXPECT_FALSE(shows("提示"));
}

TEST_F(VoiceRecordManagerTest, TheLevelMeterFollowsTheMicrophone) {
    struct Case {
        float level;
        const char* image;
    };
    const Case cases[] = {{0.0f, "icon_sound_wave_1"}, {0.19f, "icon_sound_wave_1"}, {0.2f, "icon_sound_wave_2"},
                          {0.5f, "icon_sound_wave_3"}, {0.79f, "icon_sound_wave_4"}, {0.8f, "icon_sound_wave_5"},
                          {1.0f, "icon_sound_wave_5"}};
    for (const Case& c : cases) EXPECT_EQ(KLVoiceVolumnAlert::imageNameWithSpeakPower(c.level), c.image) << c.level;

    // 16384 is half of the 16-bit full scale of 32768, a level of 0.5, which the table above maps
    // to image 3.
    audio::setMicrophoneSamples(std::vector<std::int16_t>(80000, 16384));
    start();
    advance(0.2);
    EXPECT_EQ(manager->voiceVolumnAlert()->volumn()->image()->resourceName(), "icon_sound_wave_3");
    audio::setMicrophoneSilence();
    advance(0.05);
    EXPECT_EQ(manager->voiceVolumnAlert()->volumn()->image()->resourceName(), "icon_sound_wave_1");
    manager->cancelRecord();
}

TEST_F(VoiceRecordManagerTest, TheBoxesTexts) {
    EXPECT_EQ(manager->voiceVolumnAlert()->textLabel()->text(), "上滑取消发送");
    EXPECT_EQ(manager->cancelRecordAlert()->textLabel()->text(), "松开手指，取消发送");
    EXPECT_EQ(manager->timeoutAlert()->textLabel()->text(), "上滑取消发送");
    EXPECT_EQ(manager->timeShortAlert()->textLabel()->text(), "说话时间太短");
    EXPECT_EQ(manager->timeoutAlert()->countLabel()->text(), "");
    EXPECT_EQ(manager->cancelRecordAlert()->icon()->image()->resourceName(), "icon_cancel_sending");
    EXPECT_EQ(manager->voiceVolumnAlert()->icon()->image()->resourceName(), "icon_recording");
    EXPECT_EQ(manager->timeShortAlert()->icon()->image()->resourceName(), "icon_short_time");
    for (const UIViewRef& box : std::vector<UIViewRef>{manager->voiceVolumnAlert(), manager->cancelRecordAlert(),
                                                       manager->timeoutAlert(), manager->timeShortAlert()}) {
        EXPECT_EQ(box->frame().size, CGSizeMake(120, 120));
        EXPECT_EQ(box->center(), CGPointMake(187.5, 333.5));
        EXPECT_EQ(box->layer()->cornerRadius(), 5);
        EXPECT_TRUE(box->isHidden());
    }
    manager->timeoutAlert()->setCurrentCount(7);
    EXPECT_EQ(manager->timeoutAlert()->countLabel()->text(), "7");
}

// ---- Playback ----

TEST_F(VoiceRecordManagerTest, PlaybackOnTheSpeakerAndTheEarpieceWhileNear) {
    const NSData note = voicetest::toneNote(sandboxPath(), 2);
    int ends = 0;
    // Playback turns proximity monitoring on, and its end turns it off and runs the end block
    // once. The counter runs through the whole test: 1 after the note has played out, 2 after
    // stopPlay(), 3 after the interruption, and still 3 when there is no data.
    manager->playWithData(note, [&] { ++ends; });
    auto device = UIDevice::currentDevice();
    EXPECT_TRUE(device->isProximityMonitoringEnabled());
    EXPECT_TRUE(audio::anyPlayerPlaying());
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInSpeaker);
    ui.setProximity(true);
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInReceiver);
    ui.setProximity(false);
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInSpeaker);
    advance(2);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(device->isProximityMonitoringEnabled());
    EXPECT_FALSE(audio::anyPlayerPlaying());
    ui.setProximity(true);
    EXPECT_EQ(audio::currentOutputPort(), AVAudioSessionPortBuiltInSpeaker) << "no longer listening";

    // stopPlay runs the end block at once.
    manager->playWithData(note, [&] { ++ends; });
    manager->stopPlay();
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(device->isProximityMonitoringEnabled());

    // An interruption ends it the same way.
    manager->playWithData(note, [&] { ++ends; });
    platform::runDriverCommand("audio.interrupt", {});
    EXPECT_EQ(ends, 3);
    EXPECT_FALSE(device->isProximityMonitoringEnabled());
    EXPECT_TRUE(manager->player()->audioPlayers().empty());

    // No data: nothing at all.
    manager->playWithData(std::nullopt, [&] { ++ends; });
    EXPECT_EQ(ends, 3);
    EXPECT_FALSE(device->isProximityMonitoringEnabled());
}

// Unlike missing data, a note that cannot be stored for playing does run the end block, once, and
// leaves neither a player nor proximity monitoring behind.
TEST_F(VoiceRecordManagerTest, ANoteThatCannotBeWrittenEndsThePlayback) {
    // Something that is no file stands where "forPlay" goes.
    std::filesystem::create_directories(manager->tmpRecordDirPath() + "/forPlay/x");
    int ends = 0;
    manager->playWithData(voicetest::toneNote(sandboxPath(), 1), [&] { ++ends; });
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(audio::anyPlayerPlaying());
    EXPECT_FALSE(UIDevice::currentDevice()->isProximityMonitoringEnabled());
}

// Adds an HTTP server with one route per kind of reply, of which /note.amr alone is acceptable.
// play() takes a URL through the manager to its end.
class VoiceDownloadTest : public VoiceRecordManagerTest {
protected:
    void SetUp() override {
        VoiceRecordManagerTest::SetUp();
        note = voicetest::toneNote(sandboxPath(), 1.5);
        NSData cut = note;
        // Takes 10 bytes off the last 32-byte frame, which leaves 22; what comes before it stays
        // whole.
        cut.vector().resize(cut.length() - 10);
        // Repeats the note's first frame, bytes 6 to 37, until the length passes the limit. The
        // frames are whole, so size is what gets this body refused.
        NSData big = NSData::fromString("#!AMR\n");
        while (big.length() <= kVoiceNoteMaximumLength) big.appendData(note.subdataWithRange(NSRange{6, 32}));
        NSData wideband = NSData::fromString("#!AMR\n");
        wideband.appendData(NSData(std::vector<std::uint8_t>{0x44, 1, 2, 3}));  // type 8
        const std::pair<const char*, std::pair<int, std::string>> routes[] = {
            {"/note.amr", {200, note.string()}},     {"/gone.amr", {404, note.string()}},
            {"/page.amr", {200, "<html>出错了</html>"}}, {"/cut.amr", {200, cut.string()}},
            {"/big.amr", {200, big.string()}},       {"/sid.amr", {200, wideband.string()}},
        };
        for (const auto& [path, reply] : routes) {
            // The handler needs its own copy: routes is a local of SetUp(), while requests are
            // answered after SetUp() has returned.
            const auto answer = reply;
            peer.route("GET", path, [answer](const httplib::Request&, httplib::Response& res) {
                res.status = answer.first;
                res.set_content(answer.second, "audio/amr");
            });
        }
        peer.start();
    }
    struct Outcome {
        int downloads = 0;
        int ends = 0;
        std::optional<NSData> data;
    };
    // Waits until the URL has either been turned down, seen as an end call, or begun to play. The
    // 3 s that follow outlast the 1.5 s note, so an accepted one has ended as well and the counts
    // are final.
    Outcome play(const std::string& url) {
        auto outcome = std::make_shared<Outcome>();
        manager->playWithURL(
            NSURL::URLWithString(url),
            [outcome](const NSData& data) {
                ++outcome->downloads;
                outcome->data = data;
            },
            [outcome] { ++outcome->ends; });
        EXPECT_TRUE(runUntil([&] { return outcome->ends > 0 || audio::anyPlayerPlaying(); }));
        advance(3);
        return *outcome;
    }

    NSData note;
    kelotest::HttpPeer peer;
};

// The refused URLs share one result: one end call, no download call, no sound and nothing in the
// cache. The 404 route carries a good note, so the status alone decides there.
TEST_F(VoiceDownloadTest, OnlyWholeAmrNotesArePlayedAndKept) {
    struct Case {
        std::string name;
        std::string url;
        bool played;
    };
    const Case cases[] = {
        {"a note", peer.url("/note.amr"), true},
        {"404 with an AMR body", peer.url("/gone.amr"), false},
        {"an HTML page", peer.url("/page.amr"), false},
        {"a cut last frame", peer.url("/cut.amr"), false},
        {"over 128 KiB", peer.url("/big.amr"), false},
        {"frames of a type outside the table", peer.url("/sid.amr"), false},
        {"not http", "file:///etc/passwd", false},
        {"no network", "http://127.0.0.1:9/note.amr", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t sounds = audio::playedSounds().size();
        const Outcome outcome = play(c.url);
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(outcome.downloads, c.played ? 1 : 0);
        EXPECT_EQ(audio::playedSounds().size(), sounds + (c.played ? 1 : 0));
        EXPECT_EQ(manager->cachedNote(NSURL::URLWithString(c.url)).has_value(), c.played);
        if (c.played) {
            EXPECT_EQ(outcome.data, note);
        }
        EXPECT_FALSE(UIDevice::currentDevice()->isProximityMonitoringEnabled());
    }
}

// The first play fills the cache. On the second the download block still runs, and does so before
// playWithURL() returns, so a caller must be ready for it at once. The server's request count
// stays as it was.
TEST_F(VoiceDownloadTest, ASecondPlayOfAUrlComesFromTheCache) {
    const std::string url = peer.url("/note.amr");
    EXPECT_EQ(play(url).downloads, 1);
    const std::size_t requests = peer.requestCount();
    int downloads = 0, ends = 0;
    std::optional<NSData> data;
    manager->playWithURL(
        NSURL::URLWithString(url),
        [&](const NSData& d) {
            ++downloads;
            data = d;
        },
        [&] { ++ends; });
    EXPECT_EQ(downloads, 1) << "handed over at once";
    EXPECT_EQ(data, note);
    EXPECT_TRUE(audio::anyPlayerPlaying());
    advance(2);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(peer.requestCount(), requests);
}

// The frame type sits in bits 3 to 6 of a frame's first byte: 0x04 >> 3 = 0, 0x0C >> 3 = 1, 0x3C
// >> 3 = 7 and 0x44 >> 3 = 8. Types 0, 1 and 7 pass and 8 does not, and one bad frame spoils a
// body that starts well. A file header without frames passes too.
TEST(VoiceNoteBodies, WholeFramesOfTheTable) {
    auto body = [](std::initializer_list<std::uint8_t> frames) {
        NSData out = NSData::fromString("#!AMR\n");
        for (std::uint8_t header : frames) {
            NSData frame(std::vector<std::uint8_t>(static_cast<std::size_t>(amr::frameSizeForHeader(header)), 0));
            frame.mutableBytes()[0] = header;
            out.appendData(frame);
        }
        return out;
    };
    EXPECT_TRUE(KLVoiceRecordManager::isPlayableNote(body({0x3C, 0x3C})));
    EXPECT_TRUE(KLVoiceRecordManager::isPlayableNote(body({0x04, 0x0C, 0x3C})));
    EXPECT_TRUE(KLVoiceRecordManager::isPlayableNote(body({})));
    EXPECT_FALSE(KLVoiceRecordManager::isPlayableNote(body({0x3C, 0x44})));
    // 0xBC differs from the accepted 0x3C just in its top bit; the type bits still say 7.
    EXPECT_FALSE(KLVoiceRecordManager::isPlayableNote(body({0xBC})));
    EXPECT_FALSE(KLVoiceRecordManager::isPlayableNote(NSData::fromString("#!AMR-WB\n")));
    EXPECT_FALSE(KLVoiceRecordManager::isPlayableNote(NSData::fromString("#!AM")));
}

}  // namespace
