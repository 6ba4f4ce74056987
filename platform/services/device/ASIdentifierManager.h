#pragma once
// The advertising identifier of the device: one UUID kept in the device area (so it is the same
// for every launch and every reinstall) until the user resets it. Tests set it, reset it, turn
// tracking off, or take the framework away (sharedManager() then answers nullptr, as looking the
// class up at run time does on a device without it).

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSUUID.h"

class ASIdentifierManager : public NSObject {
public:
    // nullptr while the framework is absent.
    static std::shared_ptr<ASIdentifierManager> sharedManager();

    // The device's identifier, made on first use.
    std::shared_ptr<NSUUID> advertisingIdentifier() const;
    bool isAdvertisingTrackingEnabled() const;
};

namespace platform::advertising {

// Replaces the identifier (a UUID text); false when the text is not one.
bool setIdentifier(const std::string& uuidText);
// What the user's "reset advertising identifier" does: a new random identifier.
void resetIdentifier();
void setTrackingEnabled(bool enabled);
// Whether the class can be found at run time (true unless a test says otherwise).
void setFrameworkAvailable(bool available);
bool isFrameworkAvailable();

}  // namespace platform::advertising
