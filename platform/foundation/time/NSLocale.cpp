/*
 * Hands out shared locale objects by identifier, with ICU supplying the language and country
 * codes. The three factories differ only in the identifier they pass to one lookup, which keeps
 * finished objects in a table behind a mutex. Equality, hash and description use the identifier
 * text as it was asked for, not ICU's canonical form.
 */
#include "platform/foundation/time/NSLocale.h"

#include <functional>
#include <map>
#include <mutex>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/time/IcuTime.h"

struct NSLocale::Impl {
    icu::Locale locale;
};

namespace {

std::shared_ptr<NSLocale> lookUpLocale(const std::string& identifier) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<NSLocale>, std::less<>> locales;
    // Held while the locale is built too, so two threads asking for a new identifier at once
    // cannot build it twice.
    std::lock_guard lock(mutex);
    if (auto it = locales.find(identifier); it != locales.end()) return it->second;
    auto impl = std::make_unique<NSLocale::Impl>();
    // ICU reads "zh_CN" and "zh-Hans_CN" alike; the empty identifier is its root locale.
    impl->locale = identifier.empty() ? icu::Locale::getRoot() : icu::Locale::createCanonical(identifier.c_str());
    // Only the ICU side falls back here: the object still carries the identifier it was asked for.
    if (impl->locale.isBogus()) impl->locale = icu::Locale::getRoot();
    auto made = std::make_shared<NSLocale>(identifier, std::move(impl));
    // Identifiers come from code and settings, so the table stays small; bound it anyway.
    if (locales.size() < 256) locales.emplace(identifier, made);
    // Once the table is full, a new identifier gets a fresh object at each call, so compare
    // locales with isEqual, not by pointer.
    return made;
}

}  // namespace

NSLocale::NSLocale(std::string identifier, std::unique_ptr<Impl> impl)
    : identifier_(std::move(identifier)), impl_(std::move(impl)) {}

NSLocale::~NSLocale() = default;

std::shared_ptr<NSLocale> NSLocale::currentLocale() {
    return lookUpLocale(platform::settings().localeIdentifier);
}

std::shared_ptr<NSLocale> NSLocale::systemLocale() {
    return lookUpLocale("");
}

std::shared_ptr<NSLocale> NSLocale::localeWithLocaleIdentifier(const std::string& identifier) {
    return lookUpLocale(identifier);
}

std::string NSLocale::languageCode() const {
    return impl_->locale.getLanguage();
}

std::string NSLocale::countryCode() const {
    return impl_->locale.getCountry();
}

bool NSLocale::isEqual(const NSObject* other) const {
    auto locale = dynamic_cast<const NSLocale*>(other);
    // "zh_CN" and "zh-Hans_CN" are unequal here though both give "zh" and "CN". A null or a
    // different class gives false.
    return locale && locale->identifier_ == identifier_;
}

std::size_t NSLocale::hash() const {
    return std::hash<std::string>()(identifier_);
}

std::string NSLocale::description() const {
    return "<NSLocale: " + identifier_ + ">";
}

namespace platform::icutime {

const icu::Locale& localeOf(const NSLocale& locale) {
    return locale.impl().locale;
}

}  // namespace platform::icutime
