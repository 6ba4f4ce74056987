/*
 * Answers reads from three layers in turn: the values stored in a property list file, the device's
 * language and locale, and the registered defaults. A registry maps each file path to one Domain,
 * so instances over the same file work on the same values under the same mutex. The file is read
 * on first use, not when an instance is made. A change marks the domain dirty and queues a delayed
 * write, while synchronize and flushUserDefaults write at once. The registry, a domain and the
 * registered defaults each have their own mutex, and no method here holds two of them together.
 */
#include "platform/foundation/storage/NSUserDefaults.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

#include <unicode/uloc.h>

#include "platform/foundation/logging/Log.h"

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/storage/Sandbox.h"

// One defaults file in memory.
struct NSUserDefaults::Domain {
    explicit Domain(std::string p) : path(std::move(p)) {}

    // Fixed at construction, which is why filePath can read it without the mutex.
    const std::string path;
    std::mutex mutex;
    ValueDictionary values;
    bool loaded = false;
    // True while values holds a change the file lacks; a failed write leaves it set.
    bool dirty = false;
    // True from the moment a delayed write is queued until it runs. An earlier synchronize does
    // not clear it.
    bool writeScheduled = false;

    // Callers hold the mutex.
    void loadIfNeeded() {
        if (loaded) return;
        // Set before reading, so a missing or damaged file is tried once and the domain then goes
        // on with empty values. Later changes to the file from elsewhere are not picked up by this
        // domain.
        loaded = true;
        if (!NSFileManager::defaultManager()->fileExistsAtPath(path)) return;
        Value plist = propertyListWithContentsOfFile(path);
        if (auto d = plist.dictionary()) {
            values = std::move(*d);
            return;
        }
        // Keep an unreadable file aside rather than overwrite it with the next write.
        platform::setAsideDamagedFile(path, "defaults");
    }

    // Callers hold the mutex.
    bool writeIfDirty() {
        // Nothing pending counts as success, so synchronize returns true without touching the
        // file.
        if (!dirty) return true;
        auto data = NSPropertyListSerialization::dataWithPropertyList(Value(values), NSPropertyListXMLFormat_v1_0);
        if (!data || !platform::writeFileFlushingLater(path, *data)) {
            platform::log::warn("defaults: cannot write {}", path);
            // The domain stays dirty here, so the next synchronize, flush or scheduled write tries
            // again. The failure itself queues no retry.
            return false;
        }
        dirty = false;
        return true;
    }
};

namespace {

constexpr double kCoalescingDelaySeconds = 0.5;

// The mutex guards the members of this struct, while the contents of each Domain are guarded by
// its own.
struct Registry {
    std::mutex mutex;
    // These are owning references: a domain outlives the instances that used it, so
    // flushUserDefaults can still find its unsaved changes. Only resetUserDefaults empties the
    // map.
    std::map<std::string, std::shared_ptr<NSUserDefaults::Domain>> domains;  // by file path
    std::shared_ptr<NSUserDefaults> standard;
    std::string standardKey;  // the folders the shared instance was made for
};

Registry& registry() {
    static Registry r;
    return r;
}

std::mutex& registrationMutex() {
    static std::mutex m;
    return m;
}

// Shared by every instance; callers hold registrationMutex() for as long as they use the
// reference.
ValueDictionary& registrationDomain() {
    static ValueDictionary d;
    return d;
}

// Between tests everything in memory is forgotten, as after a relaunch.
std::atomic<bool> resetRegistered{false};

void registerResetOnce() {
    // exchange returns the previous value, so of several threads arriving together one registers
    // the hook. The hook lowers the flag again before it resets, so the first use of defaults
    // afterwards registers it anew.
    if (resetRegistered.exchange(true)) return;
    platform::detail::registerSingletonReset([] {
        resetRegistered = false;
        platform::resetUserDefaults();
    });
}

// The device's language as the system lists it: a BCP 47 tag with the region, and the script
// where the language is written in more than one ("zh_CN" -> "zh-Hans-CN", "en_US" -> "en-US").
std::string preferredLanguageTag(const std::string& localeIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    char language[ULOC_LANG_CAPACITY] = {};
    uloc_getLanguage(localeIdentifier.c_str(), language, sizeof language, &status);
    std::string identifier = localeIdentifier;
    // Only Chinese gets its script filled in: "zh_TW" becomes "zh_Hant_TW" and then "zh-Hant-TW".
    // The same step on "en_US" would yield "en-Latn-US", a script the system's list leaves out.
    if (U_SUCCESS(status) && std::string(language) == "zh") {
        char full[ULOC_FULLNAME_CAPACITY] = {};
        status = U_ZERO_ERROR;
        uloc_addLikelySubtags(localeIdentifier.c_str(), full, sizeof full, &status);
        if (U_SUCCESS(status)) identifier = full;
    }
    char tag[ULOC_FULLNAME_CAPACITY] = {};
    // ICU functions return at once when the status they are given already holds a failure, so it
    // is cleared before each call.
    status = U_ZERO_ERROR;
    uloc_toLanguageTag(identifier.c_str(), tag, sizeof tag, false, &status);
    // A locale that ICU cannot turn into a tag is reported as English, so the language list is not
    // left with an empty entry.
    if (U_FAILURE(status) || tag[0] == 0) return "en";
    return tag;
}

// The settings every app reads besides its own (the global domain).
Value globalDomainValue(std::string_view key) {
    // Read from the settings on each call, not cached, so a changed locale shows in the next
    // lookup. Any other key gives nil, which sends lookup on to the registered defaults.
    const std::string& locale = platform::settings().localeIdentifier;
    if (key == "AppleLanguages") return Value(ValueArray{Value(preferredLanguageTag(locale))});
    if (key == "AppleLocale") return Value(locale);
    return {};
}

std::string appDomainName() {
    std::string id = NSBundle::mainBundle()->bundleIdentifier();
    // Without an Info.plist (a bare test run) the app still gets a file of its own.
    return platform::isSafePathComponent(id) ? id : std::string("kelo");
}

std::shared_ptr<NSUserDefaults::Domain> domainFor(const std::string& path) {
    registerResetOnce();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Finding and filling the slot happen under one lock, so two threads asking for the same path
    // get the same Domain.
    auto& slot = r.domains[path];
    if (!slot) slot = std::make_shared<NSUserDefaults::Domain>(path);
    return slot;
}

// The same property list type for type, as the file would hold it: true set over a stored 1
// is still a change.
bool samePropertyList(const Value& a, const Value& b) {
    // With the types known to be equal, the containers of b can be dereferenced below without a
    // check of their own.
    if (a.type() != b.type()) return false;
    if (const ValueArray* x = a.array()) {
        const ValueArray& y = *b.array();
        return std::equal(x->begin(), x->end(), y.begin(), y.end(), samePropertyList);
    }
    if (const ValueDictionary* x = a.dictionary()) {
        const ValueDictionary& y = *b.dictionary();
        // Pairs are compared by position, so the same keys in another order count as a change,
        // since the file would keep that order too. The four-iterator form of std::equal also
        // returns false for different lengths.
        return std::equal(x->begin(), x->end(), y.begin(), y.end(), [](const auto& p, const auto& q) {
            return p.first == q.first && samePropertyList(p.second, q.second);
        });
    }
    return a == b;
}

// Asks about the XML format because writeIfDirty writes that one. A single unfit value let into a
// domain would make its whole file unwritable.
bool isPropertyList(const Value& v) {
    return NSPropertyListSerialization::propertyListIsValidForFormat(v, NSPropertyListXMLFormat_v1_0);
}

// A burst of changes is written once, a short while after its first change, off the main
// thread. Callers hold the domain's mutex.
void scheduleCoalescedWrite(const std::shared_ptr<NSUserDefaults::Domain>& domain) {
    // The delay runs from the first change and later ones do not extend it: changes at 0 s and 0.3
    // s are both written at 0.5 s.
    if (domain->writeScheduled) return;
    domain->writeScheduled = true;
    // A queued write must not keep a domain alive. If the domain is gone by then, after
    // resetUserDefaults has dropped it, the block does nothing.
    std::weak_ptr<NSUserDefaults::Domain> weak = domain;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kCoalescingDelaySeconds * NSEC_PER_SEC)),
                   dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND, 0), [weak] {
                       auto d = weak.lock();
                       if (!d) return;
                       std::lock_guard lock(d->mutex);
                       // Cleared under the mutex before writing, so a change made after this block
                       // queues a new write. If synchronize came first, writeIfDirty finds nothing
                       // to do.
                       d->writeScheduled = false;
                       d->writeIfDirty();
                   });
}

}  // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
    // Made again when the sandbox or the bundle changes (each test has its own sandbox).
    const auto& s = platform::settings();
    // The line breaks keep the folders apart; plain joining would give "a" + "bc" and "ab" + "c"
    // the same key.
    std::string key = s.dataRoot + '\n' + s.sandboxRoot + '\n' + s.resourcesRoot;
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (r.standard && r.standardKey == key) return r.standard;
    }
    // Made without the lock because init reaches domainFor, which takes the same non-recursive
    // mutex and would deadlock.
    auto fresh = alloc<NSUserDefaults>()->init();
    std::lock_guard lock(r.mutex);
    // Another thread may have stored an instance for this key in the meantime. That one is kept
    // and returned, and the fresh one is dropped.
    if (!r.standard || r.standardKey != key) {
        r.standard = fresh;
        r.standardKey = key;
    }
    return r.standard;
}

void NSUserDefaults::resetStandardUserDefaults() {
    std::shared_ptr<NSUserDefaults> old;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Moved out so that the file is written after the registry is unlocked. The domain itself
        // stays registered, so the next shared instance over this path sees the same values.
        old = std::move(r.standard);
        r.standard.reset();
        r.standardKey.clear();
    }
    if (old) old->synchronize();
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::init() {
    return attach(appDomainName() + ".plist");
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::initWithSuiteName(std::string_view suiteName) {
    if (suiteName.empty()) return init();
    // Refused before attach, so no domain is created and no path is built from a name that could
    // leave the preferences folder.
    if (suiteName == "NSGlobalDomain" || !platform::isSafePathComponent(suiteName)) {
        platform::log::warn("defaults: refused suite name \"{}\"", suiteName);
        return nullptr;
    }
    return attach(std::string(suiteName) + ".plist");
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::attach(const std::string& fileName) {
    domain_ = domainFor(NSPath::stringByAppendingPathComponent(platform::preferencesDirectory(), fileName));
    return self<NSUserDefaults>();
}

std::string NSUserDefaults::filePath() const {
    return domain_ ? domain_->path : std::string();
}

Value NSUserDefaults::lookup(std::string_view key) const {
    if (domain_) {
        std::lock_guard lock(domain_->mutex);
        domain_->loadIfNeeded();
        if (const Value* v = domain_->values.find(key)) return *v;
    }
    // Reached only when no value is stored, so an app can override "AppleLanguages" for itself.
    // The domain's mutex is already released here.
    if (Value global = globalDomainValue(key); !global.isNil()) return global;
    std::lock_guard lock(registrationMutex());
    return registrationDomain()[key];
}

Value NSUserDefaults::objectForKey(std::string_view key) const {
    return lookup(key);
}

std::optional<std::string> NSUserDefaults::stringForKey(std::string_view key) const {
    Value v = lookup(key);
    // A stored 2.75 reads as "2.75"; lists, dates and data give nullopt.
    if (v.isString() || v.isNumber()) return v.stringValue();
    return std::nullopt;
}

std::int64_t NSUserDefaults::integerForKey(std::string_view key) const {
    Value v = lookup(key);
    return v.isNumber() || v.isString() ? v.integerValue() : 0;
}

bool NSUserDefaults::boolForKey(std::string_view key) const {
    Value v = lookup(key);
    return (v.isNumber() || v.isString()) && v.boolValue();
}

double NSUserDefaults::doubleForKey(std::string_view key) const {
    Value v = lookup(key);
    return v.isNumber() || v.isString() ? v.doubleValue() : 0.0;
}

float NSUserDefaults::floatForKey(std::string_view key) const {
    return static_cast<float>(doubleForKey(key));
}

std::optional<NSData> NSUserDefaults::dataForKey(std::string_view key) const {
    Value v = lookup(key);
    if (auto d = v.data()) return *d;
    return std::nullopt;
}

std::optional<ValueArray> NSUserDefaults::arrayForKey(std::string_view key) const {
    Value v = lookup(key);
    if (auto a = v.array()) return std::move(*a);
    return std::nullopt;
}

std::optional<ValueDictionary> NSUserDefaults::dictionaryForKey(std::string_view key) const {
    Value v = lookup(key);
    if (auto d = v.dictionary()) return std::move(*d);
    return std::nullopt;
}

void NSUserDefaults::setObject(const Value& value, std::string_view key) {
    if (!domain_) return;
    // Checked before the lock is taken and before anything changes, so a refused value leaves the
    // stored one as it was.
    if (!value.isNil() && !isPropertyList(value)) {
        platform::log::warn("defaults: refused a value that is not a property list for key \"{}\"", key);
        return;
    }
    {
        std::lock_guard lock(domain_->mutex);
        domain_->loadIfNeeded();
        if (value.isNil()) {
            // Removing a key that is not stored queues no write. After a real removal the key may
            // still answer, from the global or registered values.
            if (!domain_->values.erase(key)) return;
        } else {
            // A value set again as it is stored changes nothing, and nothing is written.
            if (const Value* stored = domain_->values.find(key); stored && samePropertyList(*stored, value)) return;
            domain_->values.set(key, value);
        }
        // The mark and the queued write are set under the same lock as the change, so a write
        // running on another thread either includes this change or leaves it marked for the next.
        domain_->dirty = true;
        scheduleCoalescedWrite(domain_);
    }
}

void NSUserDefaults::registerDefaults(const ValueDictionary& defaults) {
    registerResetOnce();
    std::lock_guard lock(registrationMutex());
    for (const auto& [key, value] : defaults) {
        if (!isPropertyList(value)) {
            platform::log::warn("defaults: refused to register a value that is not a property list for key \"{}\"", key);
            // One unfit value is skipped and the others are still registered. A key registered
            // twice keeps its later value.
            continue;
        }
        registrationDomain().set(key, value);
    }
}

bool NSUserDefaults::synchronize() {
    if (!domain_) return false;
    std::lock_guard lock(domain_->mutex);
    // Does not load the file: a domain that has not been read yet has no changes to write.
    return domain_->writeIfDirty();
}

ValueDictionary NSUserDefaults::dictionaryRepresentation() const {
    ValueDictionary out;
    {
        std::lock_guard lock(registrationMutex());
        out = registrationDomain();
    }
    if (domain_) {
        std::lock_guard lock(domain_->mutex);
        domain_->loadIfNeeded();
        // Stored values replace registered ones under the same key. The language and locale that
        // lookup adds are not included unless the app has stored them itself.
        for (const auto& [key, value] : domain_->values) out.set(key, value);
    }
    return out;
}

namespace platform {

void flushUserDefaults() {
    std::vector<std::shared_ptr<NSUserDefaults::Domain>> domains;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Only the pointers are collected under the registry's mutex; the files are written after
        // it is released, so slow disk work does not hold up domainFor. A file that fails does not
        // stop the others.
        for (const auto& [path, domain] : r.domains) domains.push_back(domain);
    }
    for (const auto& domain : domains) {
        std::lock_guard lock(domain->mutex);
        domain->writeIfDirty();
    }
}

void resetUserDefaults() {
    // Has to come before the map is cleared, since queued writes hold only weak references and
    // could find their domain gone. An instance a caller still holds keeps its old domain, apart
    // from the one made next for the same path, so callers must fetch defaults again.
    flushUserDefaults();
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.domains.clear();
        r.standard.reset();
        r.standardKey.clear();
    }
    std::lock_guard lock(registrationMutex());
    registrationDomain().clear();
}

}  // namespace platform
