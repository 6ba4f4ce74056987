#pragma once
// The app's audio session: its category, whether it is active, where sound goes (the
// loudspeaker, or the earpiece under play-and-record unless the speaker is asked for), the
// microphone permission and interruptions (see AudioStandIn.h for what tests control).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"

inline constexpr const char AVAudioSessionCategoryAmbient[] = "AVAudioSessionCategoryAmbient";
inline constexpr const char AVAudioSessionCategorySoloAmbient[] = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char AVAudioSessionCategoryPlayback[] = "AVAudioSessionCategoryPlayback";
inline constexpr const char AVAudioSessionCategoryRecord[] = "AVAudioSessionCategoryRecord";
inline constexpr const char AVAudioSessionCategoryPlayAndRecord[] = "AVAudioSessionCategoryPlayAndRecord";

inline constexpr const char AVAudioSessionPortBuiltInSpeaker[] = "Speaker";
inline constexpr const char AVAudioSessionPortBuiltInReceiver[] = "Receiver";
inline constexpr const char AVAudioSessionPortBuiltInMic[] = "MicrophoneBuiltIn";

enum AVAudioSessionPortOverride : unsigned {
    AVAudioSessionPortOverrideNone = 0,
    AVAudioSessionPortOverrideSpeaker = 0x73706b72,  // 'spkr'
};

enum AVAudioSessionRecordPermission : unsigned {
    AVAudioSessionRecordPermissionUndetermined = 0x756e6474,  // 'undt'
    AVAudioSessionRecordPermissionDenied = 0x64656e79,        // 'deny'
    AVAudioSessionRecordPermissionGranted = 0x67726e74,       // 'grnt'
};

// Posted with the session as object; the user info's type key holds 1 (began) or 0 (ended).
inline constexpr const char AVAudioSessionInterruptionNotification[] = "AVAudioSessionInterruptionNotification";
inline constexpr const char AVAudioSessionInterruptionTypeKey[] = "AVAudioSessionInterruptionTypeKey";
enum AVAudioSessionInterruptionType : unsigned {
    AVAudioSessionInterruptionTypeEnded = 0,
    AVAudioSessionInterruptionTypeBegan = 1,
};

inline constexpr const char AVFoundationErrorDomain[] = "AVFoundationErrorDomain";

class AVAudioSessionPortDescription : public NSObject {
public:
    AVAudioSessionPortDescription(std::string type, std::string name)
        : portType_(std::move(type)), portName_(std::move(name)) {}
    const std::string& portType() const { return portType_; }
    const std::string& portName() const { return portName_; }

private:
    std::string portType_;
    std::string portName_;
};
using AVAudioSessionPortDescriptionRef = std::shared_ptr<AVAudioSessionPortDescription>;

class AVAudioSessionRouteDescription : public NSObject {
public:
    AVAudioSessionRouteDescription(std::vector<AVAudioSessionPortDescriptionRef> inputs,
                                   std::vector<AVAudioSessionPortDescriptionRef> outputs)
        : inputs_(std::move(inputs)), outputs_(std::move(outputs)) {}
    const std::vector<AVAudioSessionPortDescriptionRef>& inputs() const { return inputs_; }
    const std::vector<AVAudioSessionPortDescriptionRef>& outputs() const { return outputs_; }

private:
    std::vector<AVAudioSessionPortDescriptionRef> inputs_;
    std::vector<AVAudioSessionPortDescriptionRef> outputs_;
};

class AVAudioSession : public NSObject {
public:
    static std::shared_ptr<AVAudioSession> sharedInstance();

    // A change of category drops a speaker override, as a route change does.
    bool setCategory(const std::string& category, NSErrorPtr* error = nullptr);
    const std::string& category() const { return category_; }
    bool setActive(bool active, NSErrorPtr* error = nullptr);
    bool isActive() const { return active_; }

    // The speaker override is taken only under play-and-record (an error otherwise).
    bool overrideOutputAudioPort(AVAudioSessionPortOverride portOverride, NSErrorPtr* error = nullptr);
    AVAudioSessionPortOverride outputOverride() const { return override_; }
    // The microphone in, the earpiece ("Receiver") or the loudspeaker ("Speaker") out.
    std::shared_ptr<AVAudioSessionRouteDescription> currentRoute() const;

    // The permission question exists from system version 7.0 on.
    bool respondsToRequestRecordPermission() const;
    // The answer comes on a background queue, after the call returned.
    void requestRecordPermission(std::function<void(bool granted)> response);
    AVAudioSessionRecordPermission recordPermission() const;

private:
    std::string category_ = AVAudioSessionCategorySoloAmbient;
    AVAudioSessionPortOverride override_ = AVAudioSessionPortOverrideNone;
    bool active_ = false;
    bool asked_ = false;
};
using AVAudioSessionRef = std::shared_ptr<AVAudioSession>;
