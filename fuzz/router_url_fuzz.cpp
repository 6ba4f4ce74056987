// Arbitrary text as a link opened in the app (another app's URL, a pushed address, a web page's
// link): read as a URL, and its query passed through the route's allow-list. Every value that
// passes must be one the route declares.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSURL.h"
#include "shell/routing/KLURLHandler.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    return 0;
}

namespace {

// The query's values that pass must all be keys the route names.
void routerFuzzCheck(const KLURLHandler::Route& route, std::string_view query) {
    const ValueDictionary allowed = KLURLHandler::allowedQuery(route.host, query);
    for (const auto& [key, value] : allowed) {
        (void)value;
        bool declared = false;
        for (const auto& k : route.keys) declared = declared || k.name == key;
        if (!declared) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)KLURLHandler::analyticsEventForURL(text);
    if (const auto url = NSURL::URLWithString(text)) {
        const std::string host = url->host().value_or("");
        const std::string query = url->query().value_or("");
        (void)KLURLHandler::allowedQuery(host, query);
    }
    // The text as the query of every route.
    for (const auto& route : KLURLHandler::routes()) routerFuzzCheck(route, text);
    return 0;
}
