#pragma once
// Hot-patch script bundles as the simulator's web host serves them: a password zip holding
// "jspatch.bundle/main.js" and "jspatch.bundle/version", and beside it an Ed25519 detached
// signature over the zip's bytes (Base64 of the 64 signature bytes), so the app can refuse
// a bundle it did not get from the operator before it unpacks or runs anything.

#include <map>
#include <optional>
#include <string>

namespace simserver {

struct BundleFiles {
    std::string zipPath;
    std::string signaturePath;
    std::string versionPath;
};

// A password zip (deflated, traditional PKWARE encryption, which every unzip reads) of the
// files, by their names in the zip. An error text on failure.
std::optional<std::string> writePasswordZip(const std::map<std::string, std::string>& files, const std::string& password,
                                            const std::string& zipPath);

// Base64 of the Ed25519 signature of `bytes` under the PEM private key; nullopt when the key
// is no Ed25519 private key.
std::optional<std::string> signEd25519(const std::string& bytes, const std::string& privateKeyPem);
// True when the Base64 signature is valid for `bytes` under the Base64 raw 32-byte public key.
bool verifyEd25519(const std::string& bytes, const std::string& signatureBase64, const std::string& publicKeyBase64);
// The Base64 raw public key of a PEM private key.
std::optional<std::string> ed25519PublicKey(const std::string& privateKeyPem);

// Builds <outFolder>/<appVersion>/{version, jspatch.bundle.zip, jspatch.bundle.zip.sig} from a
// folder holding main.js (and any other scripts): `number` is the bundle number the app
// compares with its own.
std::optional<std::string> buildHotPatchBundle(const std::string& scriptFolder, int number, const std::string& appVersion,
                                               const std::string& outFolder, const std::string& password,
                                               const std::string& privateKeyPem, BundleFiles* written = nullptr);

}  // namespace simserver
