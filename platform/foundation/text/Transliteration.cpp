#include "platform/foundation/text/Transliteration.h"

#include <unicode/translit.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/text/UTF16.h"

namespace platform {

std::string transliterate(std::string_view text, std::string_view transformId) {
    // Building a transliterator parses its rules, which takes milliseconds: keep each one.
    // A transliterator is used by one thread at a time, hence the lock around its use too.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::Transliterator>, std::less<>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(transformId);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError{};
        std::u16string id = utf16(transformId);
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString(id.data(), static_cast<int32_t>(id.size())), UTRANS_FORWARD, parseError, status));
        if (U_FAILURE(status)) made.reset();
        it = cache.emplace(std::string(transformId), std::move(made)).first;
    }
    if (!it->second) return std::string(text);
    std::u16string units = utf16(text);
    icu::UnicodeString s(units.data(), static_cast<int32_t>(units.size()));
    it->second->transliterate(s);
    return utf8(std::u16string_view(s.getBuffer(), static_cast<std::size_t>(s.length())));
}

std::string mandarinToLatin(std::string_view text) {
    return transliterate(text, "Han-Latin; NFD; [[:Mn:]-[:Variation_Selector:]] Remove; NFC");
}

}  // namespace platform
