#pragma once
// User defaults: small property-list values kept by key in a file of the sandbox,
// Library/Preferences/<bundle id>.plist (a suite: <suite>.plist), as an XML property list.
//
// Every instance over the same file shares one in-memory copy, so a write through one is
// seen at once through the others. Changes reach the file atomically on synchronize(), when
// the application goes to the background or terminates (platform::flushUserDefaults), and
// half a second after the first change of a burst (on a background queue). The registration
// domain (registerDefaults) is shared by every instance of the process and never written.
// All members are thread-safe. resetAllSingletons() forgets everything, as a relaunch does.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NSUserDefaults : public NSObject {
public:
    struct Domain;

    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // Writes pending changes and drops the shared instance (the next call makes a new one).
    static void resetStandardUserDefaults();

    // Two-phase creation: alloc<NSUserDefaults>()->init() is the app's own file; with a suite
    // name, that suite's file. Nullptr for a name that cannot name a file, or the global
    // domain. The app's own bundle identifier as suite name means the app's file.
    std::shared_ptr<NSUserDefaults> init();
    std::shared_ptr<NSUserDefaults> initWithSuiteName(std::string_view suiteName);

    // Reading: the stored value, else the registered one, else nil / NO / 0.
    Value objectForKey(std::string_view key) const;
    // Text, or a number as text; nullopt otherwise.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Numbers, or texts read by their leading number ("YES"/"true" for bool); else 0 / NO.
    std::int64_t integerForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    float floatForKey(std::string_view key) const;
    std::optional<NSData> dataForKey(std::string_view key) const;
    std::optional<ValueArray> arrayForKey(std::string_view key) const;
    std::optional<ValueDictionary> dictionaryForKey(std::string_view key) const;

    // Writing. Only property-list values are kept (text, numbers, data, dates, and arrays and
    // dictionaries of them); anything else (NSNull, other objects) is refused and logged,
    // leaving the key as it was. Nil removes the key.
    void setObject(const Value& value, std::string_view key);
    void setValue(const Value& value, std::string_view key) { setObject(value, key); }
    void setInteger(std::int64_t value, std::string_view key) { setObject(Value(value), key); }
    void setBool(bool value, std::string_view key) { setObject(Value(value), key); }
    void setDouble(double value, std::string_view key) { setObject(Value(value), key); }
    void setFloat(float value, std::string_view key) { setObject(Value(value), key); }
    void removeObjectForKey(std::string_view key) { setObject(Value(), key); }

    // Adds to the registration domain: answers for keys with no stored value, never saved.
    void registerDefaults(const ValueDictionary& defaults);
    // Writes pending changes now; false when the file cannot be written.
    bool synchronize();
    // Registered values overlaid with the stored ones.
    ValueDictionary dictionaryRepresentation() const;

    // The file behind this instance.
    std::string filePath() const;

private:
    std::shared_ptr<NSUserDefaults> attach(const std::string& fileName);
    Value lookup(std::string_view key) const;

    std::shared_ptr<Domain> domain_;
};

namespace platform {

// Writes the pending changes of every defaults file (the application calls this when it goes
// to the background and when it terminates).
void flushUserDefaults();
// What a relaunch does to defaults: pending changes are written, then everything in memory
// (the shared instance, the cached files, the registration domain) is forgotten.
void resetUserDefaults();

}  // namespace platform
