/*
 * Chooses the folder that holds Info.plist and fills a Secrets from that file. findResources only
 * yields a path and load opens the file under it, so a wrong folder given by hand shows up as
 * load's error text. An empty optional means success.
 */
#include "tools/simserver/core/Secrets.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/values/Value.h"

namespace simserver {

std::optional<std::string> Secrets::load(const std::string& resourcesFolder, Secrets& out) {
    const std::string path = (std::filesystem::path(resourcesFolder) / "Info.plist").string();
    auto info = dictionaryWithContentsOfFile(path);
    if (!info) return path + ": cannot be read as a property list";
    const Value infoValue(std::move(*info));
    std::string missing;
    // Gathers every missing key before load gives up, so one run names them all, as in "missing
    // KeloApiActId, KeloPhoneCipherKey". Absent or empty text counts as missing and leaves the
    // field as it was.
    auto take = [&](const char* key, std::string& field) {
        const std::string* text = infoValue[key].string();
        if (!text || text->empty()) {
            missing += (missing.empty() ? "" : ", ") + std::string(key);
            return;
        }
        field = *text;
    };
    take("KeloApiActId", out.actId);
    take("KeloClientInfoKey", out.clientInfoKey);
    take("KeloKeyDerivationSalt", out.keyDerivationSalt);
    take("KeloFallbackSignature", out.fallbackSignature);
    take("KeloAccountCipherKey", out.accountKey);
    take("KeloPhoneCipherKey", out.phoneKey);
    take("KeloWebSignSalt", out.webSignSalt);
    take("KeloHotPatchPassword", out.hotPatchPassword);
    take("CFBundleShortVersionString", out.appVersion);
    if (!missing.empty()) return path + ": missing " + missing;
    // By now the fields of out are already written, so a caller must not use them after an error.
    if (out.clientInfoKey.size() < 8 || out.accountKey.size() < 8 || out.phoneKey.size() < 8)
        return path + ": cipher keys need 8 bytes";
    return std::nullopt;
}

std::string Secrets::findResources(const std::string& given) {
    namespace fs = std::filesystem;
    if (!given.empty()) return given;
    if (const char* env = std::getenv("KELO_RESOURCES"); env && *env) return env;
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    // From /a/b/server this tries /a/b/resources, then /a/resources, then /resources. An
    // unreadable link sets ec and skips the climb.
    for (; !ec && !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "resources" / "Info.plist", ec)) return (dir / "resources").string();
        // The parent of the root is the root itself, so without this the loop would not end.
        if (dir == dir.root_path()) break;
    }
    return "resources";
}

}  // namespace simserver
