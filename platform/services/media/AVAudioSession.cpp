/*
 * Keeps the app's audio session state in one shared object and derives the sound route from it on
 * demand. The category and the speaker override together decide the route, while the active flag
 * is stored without affecting it. Setters that refuse a value return false, fill the error if the
 * caller passed one, and leave the state as it was. The microphone permission reads as
 * undetermined until it has been requested through this object.
 */
#include "platform/services/media/AVAudioSession.h"

#include <cstdlib>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/services/media/AudioStandIn.h"

namespace {

NSErrorPtr audioSessionError(long code, const std::string& text) {
    return NSError::errorWithDomain("NSOSStatusErrorDomain", code, text);
}

}  // namespace

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
    return platform::Singleton<AVAudioSession>::shared();
}

bool AVAudioSession::setCategory(const std::string& category, NSErrorPtr* error) {
    static const char* const known[] = {AVAudioSessionCategoryAmbient, AVAudioSessionCategorySoloAmbient,
                                        AVAudioSessionCategoryPlayback, AVAudioSessionCategoryRecord,
                                        AVAudioSessionCategoryPlayAndRecord};
    bool ok = false;
    // Compares the text, not the pointers, so a category string built at run time is accepted too.
    for (const char* k : known) ok = ok || category == k;
    if (!ok) {
        if (error) *error = audioSessionError(-50, "unknown audio session category " + category);
        return false;
    }
    // Must run before category_ is overwritten, since it compares old with new. Setting the same
    // category again keeps the override; going from play-and-record with the speaker to playback
    // and back ends on the receiver.
    if (category != category_) override_ = AVAudioSessionPortOverrideNone;
    category_ = category;
    return true;
}

bool AVAudioSession::setActive(bool active, NSErrorPtr* error) {
    (void)error;
    active_ = active;
    return true;
}

bool AVAudioSession::overrideOutputAudioPort(AVAudioSessionPortOverride portOverride, NSErrorPtr* error) {
    // Only the speaker value depends on the category; clearing the override with None succeeds
    // under any category.
    if (portOverride == AVAudioSessionPortOverrideSpeaker && category_ != AVAudioSessionCategoryPlayAndRecord) {
        if (error) *error = audioSessionError(-50, "the speaker override needs the play-and-record category");
        return false;
    }
    override_ = portOverride;
    return true;
}

std::shared_ptr<AVAudioSessionRouteDescription> AVAudioSession::currentRoute() const {
    // Both conditions are needed for the receiver. Record alone therefore reports the speaker as
    // output, along with the microphone as input.
    const bool earpiece = category_ == AVAudioSessionCategoryPlayAndRecord && override_ == AVAudioSessionPortOverrideNone;
    auto out = earpiece ? alloc<AVAudioSessionPortDescription>(AVAudioSessionPortBuiltInReceiver, "Receiver")
                        : alloc<AVAudioSessionPortDescription>(AVAudioSessionPortBuiltInSpeaker, "Speaker");
    std::vector<AVAudioSessionPortDescriptionRef> inputs;
    if (category_ == AVAudioSessionCategoryPlayAndRecord || category_ == AVAudioSessionCategoryRecord) {
        inputs.push_back(alloc<AVAudioSessionPortDescription>(AVAudioSessionPortBuiltInMic, "iPhone Microphone"));
    }
    return alloc<AVAudioSessionRouteDescription>(std::move(inputs), std::vector<AVAudioSessionPortDescriptionRef>{out});
}

bool AVAudioSession::respondsToRequestRecordPermission() const {
    // atoi reads the leading integer, so "7.1" gives 7 and "10.3" gives 10, where comparing the
    // strings would sort "10.3" before "7". Text without a leading number gives 0 and so false.
    return std::atoi(platform::settings().systemVersion.c_str()) >= 7;
}

void AVAudioSession::requestRecordPermission(std::function<void(bool granted)> response) {
    asked_ = true;
    const bool granted = platform::audio::detail::askRecordPermission();
    // The question has been put and asked_ set by now, so a call without a callback still moves
    // recordPermission() on from undetermined.
    if (!response) return;
    // The system answers on a queue of its own; callers hop to main themselves.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                   [response = std::move(response), granted] { response(granted); });
}

AVAudioSessionRecordPermission AVAudioSession::recordPermission() const {
    if (!asked_) return AVAudioSessionRecordPermissionUndetermined;
    return platform::audio::recordPermissionAnswer() ? AVAudioSessionRecordPermissionGranted
                                                     : AVAudioSessionRecordPermissionDenied;
}
