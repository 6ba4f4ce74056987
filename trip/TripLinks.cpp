// The order's entry screen, for the features that open an order.

#include "platform/foundation/base/Hooks.h"
#include "shell/links/KLLinks.h"
#include "trip/KLOrderInfoGKController.h"

namespace {

[[maybe_unused]] const bool kTripLinksInstalled = platform::registerBootHook("TripLinks", 0, [] {
    KLLinks::table().orderEntry.install([]() -> std::shared_ptr<KLOrderEntry> {
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        return entry;
    });
});

}  // namespace
