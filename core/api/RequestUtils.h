#pragma once
// The reserved parameters of every API request ("actid", "version", "token", "ts", "vkey",
// "mobiletype"), the request key, the client information of the "klcinfo" header and its
// encryption, and the signing procedure the API clients run on their parameters.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"

// Whether the signing drops the reserved keys a caller put into its parameters (the API
// clients) or signs them with the rest and then overwrites them (the data-control layer,
// whose callers fill the reserved keys themselves).
enum class ReservedKeys : unsigned char { Dropped, Signed };

class RequestUtils {
public:
    static std::string getActId();
    // The short version (Info.plist "CFBundleShortVersionString").
    static std::string getVersion();
    // Now as "yyyyMMddHHmmss" in the device's time zone.
    static std::string getTimeString();
    // The key-derivation input: the actid followed by ts.
    static std::string getPram(std::string_view ts);
    // The request key: upper-case MD5 of (upper-case MD5 of the upper-cased input + the salt).
    static std::string getVKey(std::string_view input);
    static std::string getMobileType() { return "1"; }

    // Upper-case hex MD5 of the UTF-8 bytes; nullopt for nullopt.
    static std::optional<std::string> NSStringToMD5String(const std::optional<std::string>& text);
    // DES-CBC, PKCS7, key and initialisation vector the key's first 8 bytes; nullopt on failure.
    static std::optional<NSData> NSStringToDESString(std::string_view text, std::string_view key);
    // Base64 of NSStringToDESString with the client-information key.
    static std::optional<std::string> getDESKey(std::string_view text);

    // The client information as JSON text, built fresh.
    static std::string getClientInfo();
    // The value of the "klcinfo" header: getDESKey of getClientInfo (empty when the cipher
    // fails). Kept from the last call while every value the information is made of reads the
    // same (location, network, user and role, push token, device and bundle facts).
    static std::string clientInfoHeader();
    // Starts on workers what the first signed request of a process would otherwise do on the
    // main thread before it is sent (the time stamp's formatter, loading the cipher library:
    // some milliseconds each), as the warm-ups SigningTimeStamp and CipherLibrary
    // (runloop/WarmUp.h: once per process); returns at once. A screen that asks the server
    // as soon as its first page shows calls it as it loads.
    static void prepareSigning();

    static constexpr const char* kReservedKeys[] = {"actid", "version", "token", "ts", "vkey", "mobiletype"};
    // Removes the reserved keys from the parameters and returns what was removed.
    static ValueDictionary filterParams(ValueDictionary& params);
    // Sets "token" (removed without a session), "actid", "version", "vkey", "ts", "mobiletype".
    static void generalParametersEncapsulate(ValueDictionary& params, const std::string& ts);

    // The signing of every request: the reserved keys the caller gave are dropped (or signed
    // as they stand), the parameters are signed into "sig" with the request key of a fresh
    // time stamp (the fallback signature when the signature is empty), the reserved
    // parameters are set for that time stamp, and the session token once more when logged in.
    static void signParameters(ValueDictionary& params, ReservedKeys reserved = ReservedKeys::Dropped);
    // The last step: the session token once more when logged in.
    static void addSessionToken(ValueDictionary& params);

    // The API base of the older clients followed by the path.
    static std::string getRequestUrl(std::string_view path);
    // "<model> <system name> <system version>;klcp<build>;<shared device id>".
    static std::string getAgent();
};
