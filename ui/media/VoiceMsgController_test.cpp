// The voice-note screen driven like a user: scripts on a navigation stack the test builds,
// with the audio hooks, against a scripted API peer. Screenshots go to the test output.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/host/ScriptRunner.h"
#include "platform/services/media/AudioStandIn.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLBarButtonItem.h"
#include "ui/UIView+Loading.h"
#include "ui/media/KLVoiceMsgController.h"
#include "ui/media/KLVoiceRecordManager.h"
#include "ui/media/KLVoiceRecordView.h"
#include "ui/media/KLVoiceVolumnAlert.h"
#include "ui/media/VoiceTestSupport_test.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// Opens the voice-note screen on a navigation stack, works it as a finger would, and checks what
// it shows, sends and hands to its delegate. The watcher is that delegate and stores the notes
// handed back and the personal-voice choices. The fixture builds the stack, points the API at a
// scripted peer and offers helpers that open a screen and run script text. A test typically opens
// a screen, runs a script, then reads the watcher, the peer's requests or the screen's own state.
// Network answers arrive in their own time, so tests wait for them with runUntil before checking.
class ScreenWatcher : public KLVoiceMsgControllerDelegate {
public:
    struct Settled {
        std::optional<NSData> data;
        double duration;
        std::string url;
    };
    void voiceMsgSettedWithDataDurationURL(const std::optional<NSData>& data, double duration,
                                           const std::shared_ptr<NSURL>& url) override {
        // A missing address is stored as an empty string, so the tests can compare it without a
        // null check.
        settled.push_back({data, duration, url ? url->absoluteString() : ""});
    }
    void voiceMsgNeedSetToPersonal(bool needSet) override { personal.push_back(needSet); }
    std::vector<Settled> settled;
    std::vector<bool> personal;
};

class VoiceMsgScreenTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        // API calls go to this test's own peer. The time given lies 1e8 s, about three years, past
        // the clock, far beyond what the tests advance.
        KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
        // A plain root screen lies under the voice screen, so the voice screen can be popped and
        // onScreen then turns false.
        nav = alloc<KLBaseNavigationController>();
        auto root = alloc<KLBaseController>();
        root->init();
        root->setTitle("留言");
        nav->initWithRootViewController(root);
        window->setRootViewController(nav);
        ui.settle();
        platform::audio::setMicrophoneTone(300, 0.4);
        note = voicetest::toneNote(sandboxPath(), 5);
    }
    void TearDown() override {
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    std::shared_ptr<KLVoiceMsgController> open(const std::shared_ptr<KLVoiceMsgController>& screen, bool upload = false,
                                               bool offerPersonal = false) {
        // The settings go in before the push, so they hold from the moment the screen appears.
        // Settling afterwards lets the push finish before a script looks for views.
        screen->setNeedGetURL(upload);
        screen->setNeedAskToSetPersonal(offerPersonal);
        screen->setDelegate(watcher);
        screen->setTitle("录制语音留言");
        nav->pushViewController(screen, true);
        ui.settle();
        return screen;
    }
    std::shared_ptr<KLVoiceMsgController> withData(const std::optional<NSData>& data, double seconds) {
        auto screen = alloc<KLVoiceMsgController>();
        screen->initWithData(data, seconds);
        return screen;
    }
    std::shared_ptr<KLVoiceMsgController> withURL(const std::string& url, double seconds) {
        auto screen = alloc<KLVoiceMsgController>();
        screen->initWithURL(NSURL::URLWithString(url), seconds);
        return screen;
    }
    static void login(const std::string& personalVoice) {
        KLAuth::saveSession("C100", "token-1");
        // The current user's record is what later reloads (the home information's merge, a
        // fetch) hand on, so it holds the same user.
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{
            {"cid", "C100"},
            {"personality", ValueDictionary{{"voice_msg", ValueDictionary{{"url", personalVoice}}}}}});
        auto user = alloc<UserInfoEntity>();
        user->cid = "C100";
        user->personality = alloc<PersonalityEntity>();
        user->personality->voice_msg = alloc<VoiceMsgEntity>();
        user->personality->voice_msg->url = personalVoice;
        GlobalObj::setUserInfoEntity(user);
    }
    // Runs a script; the step that failed and the screen's texts on failure.
    void script(const std::string& name, const std::string& text) {
        auto parsed = platform::parseScript(text, name);
        // An ASSERT leaves only this helper: after a script that does not parse, the calling test
        // goes on with its next line.
        ASSERT_TRUE(parsed.script) << parsed.error;
        std::ostringstream out, err;
        platform::ScriptRunner runner(ui, out, err);
        EXPECT_EQ(runner.run(*parsed.script), platform::kScriptPassed) << err.str() << out.str();
    }
    // Ends with a line break, so further steps can be appended straight after it.
    static std::string shot(const std::string& file) { return "shot " + kelotest::testOutputPath("ui", file) + "\n"; }
    bool onScreen(const std::shared_ptr<KLVoiceMsgController>& screen) const { return nav->topViewController() == screen; }
    // Empty when no toast is up, so a test can check that some message shows without knowing its
    // text.
    std::string toast() const {
        auto current = KLNotifyViewManager::defaultManager()->displayAlert();
        return current ? current->message() : "";
    }

    kelotest::ScriptedPeer peer;
    std::shared_ptr<KLBaseNavigationController> nav;
    std::shared_ptr<ScreenWatcher> watcher = std::make_shared<ScreenWatcher>();
    NSData note;
};

TEST_F(VoiceMsgScreenTest, ADeletedAddressIsNoNote) {
    // The address alone marks the note as gone: the screen must open as if it had been given
    // nothing, with no bubble and no delete button.
    auto screen = open(withURL(kVoiceNoteDeletedAddress, 0));
    EXPECT_FALSE(screen->holdsNote());
    EXPECT_TRUE(screen->isOriginEmpty());
    script("deleted", "expect \"录制语音留言\"\nexpect \"按住说话\"\nexpectnot \"删除\"\nexpectnot \"语音\"\n" + shot("voice_screen_empty.png"));
    EXPECT_FALSE(screen->confirmItem()->enable());
}

TEST_F(VoiceMsgScreenTest, HoldingTheMicrophoneShowsTheBoxes) {
    platform::audio::setMicrophoneTone(300, 0.5);
    auto screen = open(withData(std::nullopt, 0));
    auto mic = expectView("录音");
    ASSERT_TRUE(mic);
    // The finger is driven by hand instead of by a script's longpress, because the microphone
    // level and the finger's place change while it stays down.
    const CGPoint centre = *platform::visibleCenter(*mic);
    auto manager = KLVoiceRecordManager::sharedManager();

    // Speaking: the level meter follows the microphone; the bubble blinks at its smallest.
    auto finger = ui.fingers().down(centre);
    ui.runUntilIdle();
    // Times add up from the press: 2.2 s here, 2.3 after the quieter tone, 50.3 after the next 48
    // and 60.3 after the last 10. That shows 2 and later 50 whole seconds, 60 - 50 = 10 in the
    // countdown, and an end just past the limit.
    advance(2.2);
    EXPECT_TRUE(shows("上滑取消发送"));
    EXPECT_TRUE(shows("2\""));
    EXPECT_EQ(manager->voiceVolumnAlert()->volumn()->image()->resourceName(), "icon_sound_wave_3");
    EXPECT_FALSE(screen->recordedView()->isHidden());
    ui.screenshot(kelotest::testOutputPath("ui", "voice_hud_speaking.png"));
    platform::audio::setMicrophoneTone(300, 0.05);
    // Levels are picked about every 10 ms, so 0.1 s is enough for the meter to drop from wave 3 to
    // wave 1.
    advance(0.1);
    EXPECT_EQ(manager->voiceVolumnAlert()->volumn()->image()->resourceName(), "icon_sound_wave_1");
    // Out of the button: the cancel hint; back in: speaking again.
    ui.fingers().move(finger, CGPointMake(centre.x, 150));
    ui.runUntilIdle();
    EXPECT_TRUE(shows("松开手指，取消发送"));
    ui.screenshot(kelotest::testOutputPath("ui", "voice_hud_cancel.png"));
    ui.fingers().move(finger, centre);
    ui.runUntilIdle();
    // The last ten seconds count down, and the recording ends by itself at 60 s.
    advance(48);
    EXPECT_TRUE(shows("10"));
    EXPECT_TRUE(shows("50\""));
    ui.screenshot(kelotest::testOutputPath("ui", "voice_hud_countdown.png"));
    advance(10);
    EXPECT_TRUE(onScreen(screen));
    EXPECT_EQ(screen->duration(), 60);
    EXPECT_FALSE(shows("上滑取消发送"));
    // The recording ended at the limit with the finger still down, so this lift must find nothing
    // left to finish.
    ui.fingers().up(finger);
    ui.runUntilIdle();
    EXPECT_EQ(screen->duration(), 60) << "lifting after the end changes nothing";
    EXPECT_TRUE(screen->confirmItem()->enable());
    EXPECT_EQ(screen->recordedView()->sizeThatFits(CGSizeZero), CGSizeMake(200, 40)) << "the bubble takes the note's length";
    EXPECT_TRUE(shows("60\""));
    ui.screenshot(kelotest::testOutputPath("ui", "voice_screen_note.png"));

    // A press of under a second: too short, for a second.
    script("too short", "longpress \"录音\" 0.6\nexpect \"说话时间太短\"\n" + shot("voice_hud_too_short.png") +
                            "wait 1.1\nexpectnot \"说话时间太短\"\n");
    EXPECT_EQ(screen->duration(), 60) << "the note before stays";
}

TEST_F(VoiceMsgScreenTest, RecordingOverANoteThenCancellingKeepsIt) {
    auto screen = open(withURL("http://voice.example/v1.amr", 5));
    EXPECT_FALSE(screen->isOriginEmpty());
    // The screen holds a note, but nothing has changed since it opened, so there is nothing to
    // confirm. A kept recording turns the button on further down.
    EXPECT_FALSE(screen->confirmItem()->enable());
    // Down on the microphone, out of it and lifted there.
    script("cancel over a note", "hook mic.input tone 500\ndrag \"录音\" 0 -260 2\n");
    EXPECT_EQ(screen->voiceURL()->absoluteString(), "http://voice.example/v1.amr");
    // The note came by address and was not played, so no data was loaded; the cancelled recording
    // must not leave its own data here.
    EXPECT_FALSE(screen->voiceData());
    EXPECT_EQ(screen->duration(), 5);
    EXPECT_FALSE(screen->recordedView()->isHidden());
    EXPECT_FALSE(screen->deleteButton()->isHidden());
    EXPECT_FALSE(screen->confirmItem()->enable()) << "the button's state from before the recording";
    EXPECT_EQ(screen->recordedView()->alpha(), 1);

    // A kept recording replaces the note and drops its address.
    script("record", "longpress \"录音\" 3\n");
    ASSERT_TRUE(screen->voiceData());
    EXPECT_FALSE(screen->voiceURL());
    // The 3 s press is kept as 4, so the press length itself is not the number to expect.
    EXPECT_EQ(screen->duration(), 4);
    EXPECT_TRUE(screen->confirmItem()->enable());
}

TEST_F(VoiceMsgScreenTest, DeleteThenConfirm) {
    auto screen = open(withData(note, 5));
    // "#2" picks the second "确认" on screen, the one in the question; the first is the bar button.
    // Once the question has closed, the plain name reaches the bar button again, and that tap
    // confirms the emptied screen.
    script("delete", "tap \"删除\"\nsettle\nexpect \"确认删除本条语音？\"\n" + shot("voice_screen_delete.png") +
                         "tap \"确认\" #2\nsettle\nexpectnot \"删除\"\nexpectnot \"语音\"\ntap \"确认\"\nsettle\n");
    ASSERT_EQ(watcher->settled.size(), 1u);
    // A deletion is handed back as a note without data, length or address. The delegate is still
    // called, so the caller learns that its old note is gone.
    EXPECT_FALSE(watcher->settled[0].data);
    EXPECT_EQ(watcher->settled[0].duration, 0);
    EXPECT_EQ(watcher->settled[0].url, "");
    EXPECT_FALSE(onScreen(screen));
}

TEST_F(VoiceMsgScreenTest, BackWithAndWithoutChanges) {
    auto screen = open(withData(note, 5));
    script("back unchanged", "tap \"返回\"\nsettle\n");
    EXPECT_FALSE(onScreen(screen));

    screen = open(withData(note, 5));
    // After a recording, going back asks first. "取消" closes the question and keeps the screen with
    // its change, which is why the next tap on back asks again.
    script("back after recording", "longpress \"录音\" 2\ntap \"返回\"\nsettle\nexpect \"确认放弃此次编辑？\"\ntap \"取消\"\nsettle\n");
    EXPECT_TRUE(onScreen(screen));
    script("give up", "tap \"返回\"\nsettle\ntap \"确认\" #2\nsettle\n");
    EXPECT_FALSE(onScreen(screen));
    EXPECT_TRUE(watcher->settled.empty()) << "going back never hands a note back";
}

TEST_F(VoiceMsgScreenTest, ThePersonalVoiceOffer) {
    struct Case {
        const char* name;
        std::function<void()> session;
        bool deleteFirst;
        bool asked;
    };
    // The offer needs three things together: a logged-in user, no personal voice yet, and a note
    // to set. The third row has them all; the others each lack one.
    const Case cases[] = {
        {"logged out", [] {}, false, false},
        {"a personal voice already", [] { login("http://voice.example/mine.amr"); }, false, false},
        {"none, offered, with a note", [] { login(""); }, false, true},
        {"none, but the note was deleted", [] { login(""); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the login of the round before. This has to come before c.session(), which sets up
        // the user for this row.
        KLAuth::logoutCompletion(nullptr);
        GlobalObj::showCurrentUser(nullptr);
        c.session();
        watcher->settled.clear();
        watcher->personal.clear();
        auto screen = open(withData(note, 5), false, true);
        // Deleting or recording also makes the change that turns the confirm button on; on an
        // untouched screen the tap below would do nothing.
        if (c.deleteFirst) script("delete", "tap \"删除\"\nsettle\ntap \"确认\" #2\nsettle\n");
        else script("record", "longpress \"录音\" 2\n");
        script("confirm", "tap \"确认\"\nsettle\n");
        EXPECT_EQ(shows("同时将本条语音设置为个人语音，可在个人主页展示，让更多人认识你"), c.asked);
        if (c.asked) {
            script("set", "tap \"设置为个人语音\"\nsettle\n");
            EXPECT_EQ(watcher->personal, std::vector<bool>{true});
            EXPECT_TRUE(screen->needSetPersonal());
        }
        // Asked or not, confirming hands the note back exactly once.
        ASSERT_EQ(watcher->settled.size(), 1u);
        EXPECT_FALSE(onScreen(screen));
    }
}

TEST_F(VoiceMsgScreenTest, AnUploadHandsBackTheServersAddress) {
    login("");
    peer.answer("/V3/System/uploadVoiceMessage", 200, R"({"code":0,"url":"http://voice.example/new.amr"})");
    // The length is not a whole number on purpose: the delegate gets 12.9 back unchanged, while
    // the form carries whole seconds, cut and not rounded, so "12" and not "13".
    auto screen = open(withData(note, 12.9), true, true);
    // The note the screen was opened with, confirmed as it is.
    screen->confirm();
    script("upload", "settle\n" + shot("voice_screen_personal.png") + "tap \"设置为个人语音\"\nsettle\n");
    ASSERT_TRUE(runUntil([&] { return !watcher->settled.empty(); }));
    ui.settle();
    ASSERT_EQ(watcher->settled.size(), 1u);
    EXPECT_EQ(watcher->settled[0].url, "http://voice.example/new.amr");
    // Uploading adds the server's address but does not drop the recording: the delegate gets both.
    EXPECT_EQ(watcher->settled[0].data, note);
    EXPECT_EQ(watcher->settled[0].duration, 12.9);
    EXPECT_FALSE(onScreen(screen));

    const auto uploads = peer.requestsTo("/V3/System/uploadVoiceMessage");
    ASSERT_EQ(uploads.size(), 1u);
    const auto* data = uploads[0].part("data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->filename, "a.amr");
    EXPECT_EQ(data->content, note.string());
    ASSERT_TRUE(uploads[0].part("duration_seconds"));
    EXPECT_EQ(uploads[0].part("duration_seconds")->content, "12");
    ASSERT_TRUE(uploads[0].part("user_cid"));
    EXPECT_EQ(uploads[0].part("user_cid")->content, "C100");
    // The personal voice goes out as a request of its own, which may come after the screen has
    // closed, so the test waits for it.
    ASSERT_TRUE(runUntil([&] { return !peer.requestsTo("/V3/User/setVoiceMessage").empty(); }));

    // Not chosen: no personal voice request (a user who still has no personal voice: the
    // current user was fetched again after the first one was set).
    login("");
    peer.answer("/V3/System/uploadVoiceMessage", 200, R"({"code":0,"url":"http://voice.example/2.amr"})");
    // The peer's list of requests keeps growing through the test, so this count is the mark to
    // compare with. The watcher is not cleared either, hence the wait for a second entry below.
    const std::size_t personalRequests = peer.requestsTo("/V3/User/setVoiceMessage").size();
    open(withData(note, 3), true, true);
    script("ignore", "longpress \"录音\" 2\ntap \"确认\"\nsettle\ntap \"忽略\"\nsettle\n");
    ASSERT_TRUE(runUntil([&] { return watcher->settled.size() == 2; }));
    // Waits for running loads to end first; compared too early, an unwanted request could still be
    // on its way and the counts would agree.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(peer.requestsTo("/V3/User/setVoiceMessage").size(), personalRequests);
}

TEST_F(VoiceMsgScreenTest, ADeletedNoteOnAnUploadingScreenIsUpToTheServer) {
    // The form without a file part ends in an empty part, which a strict server (this peer)
    // refuses: the screen then keeps the deletion on screen and tells nobody.
    peer.answer("/V3/System/uploadVoiceMessage", 200, R"({"code":0,"url":"http://voice.example/none"})");
    // The answer prepared above is a success, so an accepted form would close the screen and reach
    // the delegate. Staying open shows that the refusal came through.
    auto screen = open(withURL("http://voice.example/old.amr", 8), true, false);
    script("delete", "tap \"删除\"\nsettle\ntap \"确认\" #2\nsettle\ntap \"确认\"\n");
    ASSERT_TRUE(runUntil([&] { return !UIView_Loading::loadingView(screen->contentView()); }));
    EXPECT_TRUE(onScreen(screen));
    EXPECT_TRUE(watcher->settled.empty());
    // The failed upload does not bring the old note back.
    EXPECT_FALSE(screen->holdsNote());
    EXPECT_EQ(toast(), "服务异常，请稍后重试");
}

TEST_F(VoiceMsgScreenTest, AFailedUploadShowsWhyAndStays) {
    login("http://voice.example/mine.amr");
    // An empty toast means that some message must show, whatever its words.
    struct Case {
        const char* name;
        std::function<void()> reply;
        std::string toast;
    };
    // The row without a network has to stay last: it points the API away from the peer, and
    // nothing points it back before the next SetUp.
    const Case cases[] = {
        {"a code with a message", [this] { peer.answer("/V3/System/uploadVoiceMessage", 200, R"({"code":1,"message":"语音太大了"})"); },
         "语音太大了"},
        {"neither message nor error", [this] { peer.answer("/V3/System/uploadVoiceMessage", 200, R"({"code":3})"); },
         "服务异常，请稍后重试"},
        {"success without an address", [this] { peer.answer("/V3/System/uploadVoiceMessage", 200, R"({"code":0})"); },
         "服务异常，请稍后重试"},
        {"no network", [] { KLHttpClient::setHostRecord("127.0.0.1:9", platform::Clock::wallTime() + 1e8); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reply();
        auto screen = open(withData(note, 5), true, false);
        script("record", "longpress \"录音\" 2\nwait 3\n");
        const auto recorded = screen->voiceData();
        script("confirm", "tap \"确认\"\n");
        // The loading view stays up while the upload runs; once it has gone, the answer has been
        // handled and the screen's state can be checked.
        ASSERT_TRUE(runUntil([&] { return !UIView_Loading::loadingView(screen->contentView()); }));
        ui.runUntilIdle();
        if (!c.toast.empty()) {
            EXPECT_EQ(toast(), c.toast);
        } else {
            EXPECT_FALSE(toast().empty());
        }
        EXPECT_TRUE(onScreen(screen));
        // The list is not cleared between rows, so a report from an earlier failure would show
        // here too.
        EXPECT_TRUE(watcher->settled.empty());
        EXPECT_EQ(screen->voiceData(), recorded) << "the recording is kept";
        EXPECT_TRUE(screen->confirmItem()->enable());
        EXPECT_FALSE(shows("上传中..."));
        // Popped directly, since the back button would ask about giving up the recording.
        nav->popViewControllerAnimated(false);
        advance(2);  // the toast's layer takes every touch while it is up
        ui.settle();
    }
}

TEST_F(VoiceMsgScreenTest, PlayingOnTheSpeakerAndTheEarpiece) {
    auto screen = open(withData(note, 5));
    // Bringing the phone near moves the sound to the earpiece and taking it away brings the
    // speaker back, without ending playback. The second tap on the bubble stops it and switches
    // the proximity sensor off.
    script("play", "tap \"语音\"\nwait 0.35\nhook audio.expect playing\nhook audio.expect speaker\n"
                   "hook audio.expect proximity-on\nproximity near\nhook audio.expect earpiece\n" + shot("voice_screen_playing.png") +
                       "proximity far\nhook audio.expect speaker\ntap \"语音\"\nhook audio.expect idle\n"
                       "hook audio.expect proximity-off\n");
    EXPECT_FALSE(KLVoiceMsgController::isPlaying());
    // Once stopped, the bubble rests at wave 3, wherever its animation stood.
    EXPECT_EQ(screen->recordedView()->playWifiIndex(), 3);
    // To the end by itself.
    script("play to the end", "tap \"语音\"\nwait 5.1\nhook audio.expect idle\n");
    EXPECT_FALSE(KLVoiceMsgController::isPlaying());
    // Leaving stops it.
    script("leave while playing", "tap \"语音\"\ntap \"返回\"\nsettle\nhook audio.expect idle\n");
    // The playing switch belongs to the class, not to one screen, so a screen that left it on
    // would pass a false state to the next one.
    EXPECT_FALSE(KLVoiceMsgController::isPlaying());
}

TEST_F(VoiceMsgScreenTest, ANoteByAddressPlaysOnceDownloaded) {
    peer.answer("/v/ok.amr", 200, note.string(), "audio/amr");
    auto screen = open(withURL(peer.url("/v/ok.amr"), 5));
    script("play", "tap \"语音\"\n");
    ASSERT_TRUE(runUntil([&] { return screen->voiceData().has_value(); }));
    // The switch is on when the data lands, and playback follows from the same tap; no second one
    // is needed.
    EXPECT_TRUE(KLVoiceMsgController::isPlaying());
    EXPECT_EQ(screen->voiceData(), note);
    EXPECT_EQ(screen->voiceURL()->absoluteString(), peer.url("/v/ok.amr")) << "the address stays with the note";
    advance(5.1);
    EXPECT_FALSE(KLVoiceMsgController::isPlaying());
}

TEST_F(VoiceMsgScreenTest, AFailedDownloadTurnsThePlayingSwitchOff) {
    peer.answer("/v/gone.amr", 404, "not here", "text/html");
    auto screen = open(withURL(peer.url("/v/gone.amr"), 5));
    script("play", "tap \"语音\"\n");
    // The request count is checked along with the switch, because the switch is also off before a
    // download has begun.
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo("/v/gone.amr").size() == 1 && !KLVoiceMsgController::isPlaying(); }));
    // The body of a 404 must not be kept as note data, or the next tap would try to play it
    // instead of loading again.
    EXPECT_FALSE(screen->voiceData());
    EXPECT_FALSE(platform::audio::anyPlayerPlaying());
    // The next tap tries again.
    script("again", "tap \"语音\"\n");
    // The count runs on from the first try, so 2 means that this tap sent one new request.
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo("/v/gone.amr").size() == 2 && !KLVoiceMsgController::isPlaying(); }));
}

}  // namespace
