// The voice-note views: the bubble's width, blink and wave steps, the hold-to-talk panel's
// touches reaching the manager, and the message row's icon rule.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/services/media/AudioStandIn.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/media/KLVoiceInputView.h"
#include "ui/media/KLVoiceMsgButton.h"
#include "ui/media/KLVoiceRecordManager.h"
#include "ui/media/KLVoiceRecordView.h"

namespace {

class VoiceViewsTest : public kelotest::UIDriverTest {
protected:
    // Style 1 is the large look and 0 the small one. Bubbles made earlier in a test stay in the
    // window.
    std::shared_ptr<KLVoiceRecordView> bubble(long style) {
        auto view = alloc<KLVoiceRecordView>();
        view->initWithStyle(style);
        window->addSubview(view);
        return view;
    }
};

// The width grows in a straight line from 0 to 60 s: 90 to 200 points for style 1, 45 to 100 for
// style 0. For 30 s that is 90 + 110 * 30 / 60 = 145 and 45 + 55 * 30 / 60 = 72.5. The label drops
// the fraction, so 12.9 reads 12, while the width uses the full value. At exactly 0 the icon and
// label are hidden; at 0.5 they show, with a 0.
TEST_F(VoiceViewsTest, BubbleSizes) {
    struct Case {
        long style;
        double seconds;
        CGSize size;
        bool showsText;
        const char* text;
    };
    const Case cases[] = {
        {1, 30, {145, 40}, true, "30\""}, {0, 30, {72.5, 20}, true, "30\""}, {1, 60, {200, 40}, true, "60\""},
        {0, 60, {100, 20}, true, "60\""}, {1, 0, {90, 40}, false, "0\""}, {0, 0.5, {45 + 55 * 0.5 / 60, 20}, true, "0\""},
        {1, 12.9, {90 + 110 * 12.9 / 60, 40}, true, "12\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto view = bubble(c.style);
        EXPECT_EQ(view->sizeThatFits(CGSizeMake(500, 500)), CGSizeMake(c.style == 1 ? 90 : 45, c.style == 1 ? 40 : 20))
            << "the minimum width before any duration";
        EXPECT_TRUE(view->icon()->isHidden());
        view->setRecordDuration(c.seconds);
        const CGSize size = view->sizeThatFits(CGSizeZero);
        EXPECT_NEAR(size.width, c.size.width, 1e-9);
        EXPECT_EQ(size.height, c.size.height);
        EXPECT_EQ(view->durationLabel()->text(), c.text);
        EXPECT_EQ(view->icon()->isHidden(), !c.showsText);
        EXPECT_EQ(view->durationLabel()->isHidden(), !c.showsText);
    }
    // The two looks.
    auto large = bubble(1);
    EXPECT_EQ(large->layer()->borderWidth(), 0.5);
    EXPECT_EQ(large->layer()->cornerRadius(), 4);
    EXPECT_EQ(large->icon()->image()->resourceName(), "icon_messahe_wifi_3");
    EXPECT_EQ(bubble(0)->icon()->image()->resourceName(), "icon_message_wifi_small_3");
}

// The choice between 0.7 and 0.3 is one switch for all bubbles, flipped at each step. Bubble a
// takes three steps and ends on 0.7, so the first step of b gives 0.3 instead of starting afresh
// at 0.7. The expected values also need the switch in its starting position when the test begins.
TEST_F(VoiceViewsTest, EveryBubbleSharesOneBlinkAlternation) {
    auto a = bubble(1);
    auto b = bubble(0);
    a->setRecordDuration(20);
    a->showRecordingBlink();
    // Twenty seconds would be 90 + 110 * 20 / 60, about 126.7 points; starting the blink drops
    // that width.
    EXPECT_EQ(a->widthWithDuration(), 90) << "back to the minimum width";
    std::vector<CGFloat> alphas;
    for (int i = 0; i < 3; ++i) {
        advance(1);
        alphas.push_back(a->alpha());
    }
    EXPECT_EQ(alphas, (std::vector<CGFloat>{0.7, 0.3, 0.7}));
    a->stopRecordingBlink();
    EXPECT_EQ(a->alpha(), 1);
    EXPECT_FALSE(a->hasTimer());
    b->showRecordingBlink();
    advance(1);
    EXPECT_EQ(b->alpha(), 0.3) << "the switch carries on from the other bubble";
    // Starting the playing animation stops the blink.
    b->showPlayingBlink();
    advance(2);
    EXPECT_EQ(b->alpha(), 0.3);
    b->stopPlayingBlink();
}

// The wave moves every 0.3 s through 1, 2, 3 and round again, so the fifth step shows image 2.
// Stopping puts the index back to 3, the icon of a resting bubble, and the further second shows
// that no timer moves it on.
TEST_F(VoiceViewsTest, TheWaveStepsAndEndsOnTheFullIcon) {
    auto view = bubble(1);
    view->showPlayingBlink();
    std::vector<long> steps;
    for (int i = 0; i < 5; ++i) {
        advance(0.3);
        steps.push_back(view->playWifiIndex());
    }
    EXPECT_EQ(steps, (std::vector<long>{1, 2, 3, 1, 2}));
    EXPECT_EQ(view->icon()->image()->resourceName(), "icon_messahe_wifi_2");
    view->stopPlayingBlink();
    EXPECT_EQ(view->playWifiIndex(), 3);
    EXPECT_EQ(view->icon()->image()->resourceName(), "icon_messahe_wifi_3");
    advance(1);
    EXPECT_EQ(view->playWifiIndex(), 3);
}

// Keeps what the panel reports: the starts, and one result for a finished or cancelled recording.
class PanelWatcher : public KLVoiceInputViewDelegate {
public:
    void voiceInputTouchedDown() override { ++starts; }
    void voiceRecordFinishedWithData(const std::optional<NSData>& data, double duration, bool success) override {
        results.push_back({data, duration, success});
    }
    struct Result {
        std::optional<NSData> data;
        double duration;
        bool success;
    };
    int starts = 0;
    std::vector<Result> results;
};

// Three holds on the same panel, with counts that add up: a note, a cancel by lifting outside, and
// a refused microphone that reports neither a start nor a result. Leaving the button puts the
// manager in prepare-cancel, and returning before the lift puts it back to recording.
TEST_F(VoiceViewsTest, ThePanelsTouchesDriveTheManager) {
    platform::audio::setMicrophoneTone(300, 0.3);
    auto panel = alloc<KLVoiceInputView>();
    panel->initWithFrame(CGRectMake(0, 412, 375, 255));
    auto watcher = std::make_shared<PanelWatcher>();
    panel->setDelegate(watcher);
    window->addSubview(panel);
    ui.runUntilIdle();
    EXPECT_EQ(panel->upTextLabel()->text(), "按住说话");
    EXPECT_EQ(panel->downTextLabel()->text(), "按住麦克风录制语音，最多可录制60秒");
    EXPECT_EQ(panel->startButton()->frame(), CGRectMake(137.5, 80, 100, 100));
    auto manager = KLVoiceRecordManager::sharedManager();
    // The button's middle in window points: 137.5 + 50 = 187.5 across, and 80 + 50 = 130 below the
    // panel's top at 412.
    const CGPoint mic = CGPointMake(187.5, 412 + 130);

    // Held and lifted inside: a note.
    auto finger = ui.fingers().down(mic);
    ui.runUntilIdle();
    EXPECT_EQ(watcher->starts, 1);
    EXPECT_EQ(manager->currentStatus(), KLVoiceRecordStatusRecording);
    advance(3);
    EXPECT_EQ(panel->upTextLabel()->text(), "3\"");
    ui.screenshot(kelotest::testOutputPath("ui", "voice_panel_recording.png"));
    // Out of the button and back.
    ui.fingers().move(finger, CGPointMake(187.5, 200));
    ui.runUntilIdle();
    EXPECT_EQ(manager->currentStatus(), KLVoiceRecordStatusPrepareCancel);
    ui.screenshot(kelotest::testOutputPath("ui", "voice_panel_cancel_hint.png"));
    ui.fingers().move(finger, mic);
    ui.runUntilIdle();
    EXPECT_EQ(manager->currentStatus(), KLVoiceRecordStatusRecording);
    ui.fingers().up(finger);
    ui.runUntilIdle();
    ASSERT_EQ(watcher->results.size(), 1u);
    EXPECT_TRUE(watcher->results[0].success);
    ASSERT_TRUE(watcher->results[0].data);
    // An AMR frame covers 20 ms, so 3 s give 150 frames of 32 bytes after the 6-byte file header.
    EXPECT_EQ(watcher->results[0].data->length(), 6u + 32u * 150u) << "three seconds of sound";
    EXPECT_EQ(watcher->results[0].duration, 4) << "four ticks: 0, 1, 2 and 3";
    EXPECT_EQ(panel->upTextLabel()->text(), "按住说话");

    // Lifted outside: cancelled.
    finger = ui.fingers().down(mic);
    advance(2);
    ui.fingers().move(finger, CGPointMake(187.5, 200));
    ui.fingers().up(finger);
    ui.runUntilIdle();
    ASSERT_EQ(watcher->results.size(), 2u);
    EXPECT_FALSE(watcher->results[1].data);
    EXPECT_EQ(watcher->results[1].duration, 0);
    EXPECT_FALSE(watcher->results[1].success);
    EXPECT_EQ(manager->currentStatus(), KLVoiceRecordStatusIdle);

    // A refused microphone: nothing on the panel.
    platform::audio::setRecordPermissionAnswer(false);
    finger = ui.fingers().down(mic);
    advance(2);
    ui.fingers().up(finger);
    ui.runUntilIdle();
    EXPECT_EQ(watcher->starts, 2);
    EXPECT_EQ(watcher->results.size(), 2u);
    EXPECT_EQ(panel->upTextLabel()->text(), "按住说话");
}

// The icon shows while there is note data or an address that is not empty; otherwise the prompt
// label takes its place. The cases change one row in turn, so their order matters: the second
// keeps its icon through the data set by the first, and the third finds neither data nor address
// left.
TEST_F(VoiceViewsTest, TheMessageRowShowsTheIconWhileItHoldsANote) {
    auto row = alloc<KLVoiceMsgButton>();
    row->initWithFrame(CGRectMake(0, 100, 375, 50));
    window->addSubview(row);
    ui.runUntilIdle();
    EXPECT_EQ(row->noticeTextLabel()->text(), "语音留言");
    EXPECT_EQ(row->recordTextLabel()->text(), "点击录制");
    EXPECT_EQ(row->arrowView()->frame().origin.x, 375 - 15 - 7);
    struct Case {
        const char* name;
        std::function<void(KLVoiceMsgButton&)> change;
        bool icon;
    };
    const Case cases[] = {
        {"a recorded note", [](KLVoiceMsgButton& r) { r.setVoiceData(NSData::fromString("#!AMR\n")); }, true},
        {"its address dropped, the data kept", [](KLVoiceMsgButton& r) { r.setURL(std::nullopt); }, true},
        {"the data dropped", [](KLVoiceMsgButton& r) { r.setVoiceData(std::nullopt); }, false},
        {"an uploaded note", [](KLVoiceMsgButton& r) { r.setURL(std::string("http://v.example/1.amr")); }, true},
        {"an empty address", [](KLVoiceMsgButton& r) { r.setURL(std::string()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*row);
        EXPECT_EQ(row->iconView()->isHidden(), !c.icon);
        EXPECT_EQ(row->recordTextLabel()->isHidden(), c.icon);
    }
    row->setDuration(12.5);
    EXPECT_EQ(row->duration(), 12.5);
}

}  // namespace
