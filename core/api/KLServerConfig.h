#pragma once
// The server environment of the build (Info.plist "com.kelorusomi.Env": "online", "preonline",
// "simulator" or "test"; absent means "online") and its addresses, read anew on every call.
// The addresses are deployment values kept in Info.plist under "KeloServers"; an environment
// name outside the four selects the online addresses.

#include <string>

class KLServerConfig {
public:
    static std::string Enviroment();
    // "http://<address>:9010/": ends in "/".
    static std::string ApiHost();
    // No trailing "/".
    static std::string WebHost();
    // The host (and port) of the IP-dispatch endpoint.
    static std::string DispatchHost();
    // The map service's static-image host and the operator's static-file host (no trailing
    // "/"); each falls back to WebHost when the environment names none.
    static std::string StaticMapHost();
    static std::string StaticFileHost();
    // The URL shortener's host (no trailing "/"); WebHost when the environment names none.
    static std::string ShortUrlHost();
};
