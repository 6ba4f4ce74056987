/*
 * Reads the server addresses of the current environment from Info.plist. Every address goes
 * through one lookup, and the map, file and short-URL hosts fall back to the web host when that
 * lookup gives an empty text.
 */
#include "core/api/KLServerConfig.h"

#include "platform/foundation/bundle/NSBundle.h"

namespace {

constexpr const char* kEnvironmentKey = "com.kelorusomi.Env";

std::string address(const char* which) {
    const Value& servers = NSBundle::mainBundle()->objectForInfoDictionaryKey("KeloServers");
    std::string env = KLServerConfig::Enviroment();
    const Value* entry = &servers[env];
    // The online entry replaces a whole environment, not single addresses: "test" without a
    // dictionary reads online's, while a "test" dictionary that lacks one key gives an empty text
    // for it.
    if (!entry->dictionary() || (env != "preonline" && env != "simulator" && env != "test")) {
        entry = &servers["online"];
    }
    const Value& value = (*entry)[which];
    return value.string() ? *value.string() : std::string();
}

}  // namespace

std::string KLServerConfig::Enviroment() {
    const Value& value = NSBundle::mainBundle()->objectForInfoDictionaryKey(kEnvironmentKey);
    if (!value.string() || value.string()->empty()) return "online";
    return *value.string();
}

std::string KLServerConfig::ApiHost() {
    return address("ApiHost");
}

std::string KLServerConfig::WebHost() {
    return address("WebHost");
}

std::string KLServerConfig::DispatchHost() {
    return address("DispatchHost");
}

std::string KLServerConfig::StaticMapHost() {
    std::string host = address("StaticMapHost");
    return host.empty() ? WebHost() : host;
}

std::string KLServerConfig::StaticFileHost() {
    std::string host = address("StaticFileHost");
    return host.empty() ? WebHost() : host;
}

std::string KLServerConfig::ShortUrlHost() {
    std::string host = address("ShortUrlHost");
    return host.empty() ? WebHost() : host;
}
