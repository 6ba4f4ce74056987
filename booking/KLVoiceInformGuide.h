#pragma once
// The one-time voice hint ("留言可以录制语音啦，赶紧来试试") under a host button of a form that
// takes a message (the booking function bar, the route form's message row), shown while the
// key is not yet set; the two share the key. The hint floats over the window, so its owner
// dismisses it when it leaves its window (its screen left or covered): a hint nobody keeps
// would stay over the next screen until the next touch.

#include <memory>

class KLPopoverView;
class UIView;

inline constexpr const char* kVoiceInformGuideKey = "com.kelorusomi.voiceInformGuide";

class KLVoiceInformGuide {
public:
    // True when shown now (the host is on screen and the hint was never shown before).
    bool show(const std::shared_ptr<UIView>& host);
    void dismiss();

private:
    std::weak_ptr<KLPopoverView> popover_;
};
