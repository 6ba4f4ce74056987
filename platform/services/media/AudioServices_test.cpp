/*
 * Registers sounds from the app bundle, plays and disposes them, and checks the outcome in two
 * records: the list of system sound paths and the sink shared with the players. The expected ids
 * and record lengths are absolute numbers, so both tests count on starting with nothing registered
 * and nothing played. The second test passes URLs that give no readable file and checks that no id
 * is written and no sound recorded.
 */
#include "platform/services/media/AudioServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/media/AudioStandIn.h"
#include "tests/support/VirtualClockTest.h"

namespace {

class SystemSoundsTest : public kelotest::VirtualClockTest {};

TEST_F(SystemSoundsTest, BundleSoundsRegisterPlayAsRecordsAndStopWhenDisposed) {
    auto bundle = NSBundle::mainBundle();
    SystemSoundID shake = 0, beep = 0;
    ASSERT_EQ(AudioServicesCreateSystemSoundID(bundle->URLForResource("KELO_Shake", "mp3"), &shake), kAudioServicesNoError);
    ASSERT_EQ(AudioServicesCreateSystemSoundID(bundle->URLForResource("KELO_Beep", "mp3"), &beep), kAudioServicesNoError);
    // Ids follow the order of registration, so this pins both the order and the start at 1.
    EXPECT_EQ(shake, 1u);
    EXPECT_EQ(beep, 2u);

    AudioServicesPlaySystemSound(beep);
    AudioServicesPlaySystemSound(shake);
    AudioServicesPlaySystemSound(beep);
    const std::string beepPath = *bundle->pathForResource("KELO_Beep", "mp3");
    const std::string shakePath = *bundle->pathForResource("KELO_Shake", "mp3");
    EXPECT_EQ(platform::audio::playedSystemSounds(), (std::vector<std::string>{beepPath, shakePath, beepPath}));
    // They reach the sound sink as finished sounds; no player is left playing.
    auto sink = platform::audio::playedSounds();
    ASSERT_EQ(sink.size(), 3u);
    EXPECT_EQ(sink[1].source, shakePath);
    EXPECT_EQ(sink[1].end, platform::audio::PlayedSound::End::Finished);
    EXPECT_FALSE(platform::audio::anyPlayerPlaying());

    // A disposed id, and one never handed out, play nothing.
    EXPECT_EQ(AudioServicesDisposeSystemSoundID(beep), kAudioServicesNoError);
    // The first dispose has already forgotten the id, so the same value is now unknown.
    EXPECT_EQ(AudioServicesDisposeSystemSoundID(beep), kAudioServicesBadSpecifierSizeError);
    AudioServicesPlaySystemSound(beep);
    AudioServicesPlaySystemSound(77);
    EXPECT_EQ(platform::audio::playedSystemSounds().size(), 3u);
    // Disposing beep leaves shake registered, which takes the count from 3 to 4.
    AudioServicesPlaySystemSound(shake);
    EXPECT_EQ(platform::audio::playedSystemSounds().size(), 4u);
}

TEST_F(SystemSoundsTest, OnlyAnExistingFileMakesASound) {
    auto bundle = NSBundle::mainBundle();
    const std::shared_ptr<NSURL> refused[] = {
        nullptr,
        bundle->URLForResource("KELO_Missing", "mp3"),
        NSURL::fileURLWithPath(resourcePath("no_such_sound.mp3")),
        NSURL::fileURLWithPath(resourcePath("images")),  // a folder
        NSURL::URLWithString("http://127.0.0.1:9/KELO_Beep.mp3"),
    };
    for (const auto& url : refused) {
        // A value that no registration here produces, so a write on the failing path would show.
        SystemSoundID id = 99;
        EXPECT_EQ(AudioServicesCreateSystemSoundID(url, &id), kAudioServicesBadFile) << (url ? url->absoluteString() : "nil");
        EXPECT_EQ(id, 99u);
    }
    // The file exists, so the null out pointer alone causes this refusal, with a different code.
    EXPECT_EQ(AudioServicesCreateSystemSoundID(bundle->URLForResource("KELO_Beep", "mp3"), nullptr),
              kAudioServicesBadSpecifierSizeError);
    EXPECT_TRUE(platform::audio::playedSystemSounds().empty());
}

}  // namespace
