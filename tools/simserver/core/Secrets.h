#pragma once
// The keys and salts the operator shares with its client, read from the same Info.plist the
// app reads (resources/Info.plist), so a changed value is changed for both.

#include <optional>
#include <string>

namespace simserver {

struct Secrets {
    std::string actId;              // "KeloApiActId"
    std::string clientInfoKey;      // "KeloClientInfoKey": DES key text of "klcinfo"
    std::string keyDerivationSalt;  // "KeloKeyDerivationSalt": appended in "vkey"
    std::string fallbackSignature;  // "KeloFallbackSignature"
    std::string accountKey;         // "KeloAccountCipherKey": DES key text of phone numbers and passwords
    std::string phoneKey;           // "KeloPhoneCipherKey": DES key text of the friend paths' phone numbers
    std::string webSignSalt;        // "KeloWebSignSalt": salt of the web pages' "key_sign"
    std::string hotPatchPassword;   // "KeloHotPatchPassword": password of the script bundle zip
    std::string appVersion;         // "CFBundleShortVersionString"

    // Reads <resources>/Info.plist; an error text names the file or the missing key.
    static std::optional<std::string> load(const std::string& resourcesFolder, Secrets& out);
    // The resources folder: the given one, else $KELO_RESOURCES, else the nearest resources/
    // holding Info.plist above the executable.
    static std::string findResources(const std::string& given);
};

}  // namespace simserver
