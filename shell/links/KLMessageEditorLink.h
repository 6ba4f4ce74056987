#pragma once
// The editor of the message that goes with a booking or a route: the text and voice note it
// starts with, and whoever hears what was submitted. The editor lives in the booking feature;
// other features reach it through KLLinks::messageEditor.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/NSData.h"

// Whoever hears the message editor's result.
class KLMessageDelegate {
public:
    virtual ~KLMessageDelegate() = default;
    virtual void messageDidFinishedVoiceRecordDurationURL(const std::string& text, const std::optional<NSData>& voice,
                                                          double duration, const std::optional<std::string>& url) {
        (void)text, (void)voice, (void)duration, (void)url;
    }
    virtual void voiceMessageNeedSetToPersonal(bool needSet) { (void)needSet; }
};

struct KLMessageEditorLink {
    std::int64_t rideType = 0;
    bool asDriver = false;
    std::string message;
    std::optional<NSData> voice;
    double voiceDuration = 0;
    std::weak_ptr<KLMessageDelegate> delegate;
};
