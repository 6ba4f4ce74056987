#pragma once
// A locale: the language and region whose names, digits and calendar a formatter uses.
// Immutable. The device's locale is the one named in platform::settings() ("zh_CN").

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class NSLocale : public NSObject {
public:
    ~NSLocale() override;

    // The device's locale, read from the settings at each call.
    static std::shared_ptr<NSLocale> currentLocale();
    static std::shared_ptr<NSLocale> autoupdatingCurrentLocale() { return currentLocale(); }
    // The neutral locale (identifier ""): no language, ISO-like names.
    static std::shared_ptr<NSLocale> systemLocale();
    // "en_US_POSIX", "zh_CN", "zh-Hans_CN", ... Any identifier gives a locale, as on the
    // phone; one ICU has no data for falls back to the neutral names.
    static std::shared_ptr<NSLocale> localeWithLocaleIdentifier(const std::string& identifier);

    const std::string& localeIdentifier() const { return identifier_; }
    std::string languageCode() const;
    std::string countryCode() const;

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

    struct Impl;
    const Impl& impl() const { return *impl_; }
    // Use the factories above; public only for make_shared.
    NSLocale(std::string identifier, std::unique_ptr<Impl> impl);

private:
    std::string identifier_;
    std::unique_ptr<Impl> impl_;
};
