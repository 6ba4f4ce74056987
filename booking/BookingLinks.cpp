// The message editor, which the route publishing forms open for a driver's route message.

#include "booking/KLLeaveMessageController.h"
#include "platform/foundation/base/Hooks.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLMessageEditorLink.h"

namespace {

[[maybe_unused]] const bool kBookingLinksInstalled = platform::registerBootHook("BookingLinks", 0, [] {
    KLLinks::table().messageEditor.install([](const KLMessageEditorLink& link) -> UIViewControllerRef {
        auto editor = alloc<KLLeaveMessageController>();
        editor->initWithRideTypeAsDriver(link.rideType, link.asDriver);
        editor->setMsg(link.message);
        editor->setVoiceDuration(link.voice, link.voiceDuration);
        editor->setDelegate(link.delegate.lock());
        return editor;
    });
});

}  // namespace
