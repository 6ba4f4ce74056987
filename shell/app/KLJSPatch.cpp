/*
 * Keeps one script bundle per app version in step with the web host and runs its main script.
 * Control goes from appLaunch to checkVersion, then either through downloadBundle and install or
 * straight on, to loadScript and runScript. Install works on the session's queue, while the
 * outcome, the run records and the engine change on the main thread. On disk the bundle folder,
 * the zip and the signature belong together: install writes all three, and bundleMatchesSignedZip
 * needs all three before a run. Callbacks hold the object weakly, so an answer that comes after
 * its end is dropped.
 */
#include "shell/app/KLJSPatch.h"

#include <filesystem>
#include <fstream>

#include "core/api/KLServerConfig.h"
#include "core/api/RequestUtils.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/crypto/Ed25519.h"
#include "platform/foundation/crypto/SecureRandom.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLConnection.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/PasswordZip.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/text/Base64.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/web/ScriptContext.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kJSPatchFolderName = "jspatch.bundle";
constexpr const char* kJSPatchZipName = "jspatch.bundle.zip";
// Must stay the folder name plus a slash: unpacking filters entries by this prefix, and the swap
// then looks for the folder of that name in staging.
constexpr const char* kJSPatchEntryPrefix = "jspatch.bundle/";

// A key that is absent or holds no text gives an empty string, not an error, so callers find out
// only when they decode or use it.
std::string jsPatchInfoText(const char* key) {
    return NSBundle::mainBundle()->objectForInfoDictionaryKey(key).stringValue().value_or("");
}

// Keeps a file that cannot be read (nullopt) apart from an empty one (an empty string).
std::optional<std::string> jsPatchReadFile(const std::string& path) {
    auto data = NSData::dataWithContentsOfFile(path);
    if (!data) return std::nullopt;
    return data->string();
}

// Walks the text one sequence at a time: the lead byte tells how many continuation bytes follow,
// and each of those must start with the bits 10. For C3 A9, C3 >> 5 is 6, so one more byte is due,
// and A9 >> 6 is 2, so it passes.
bool jsPatchValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // A byte that cannot lead a sequence, such as FF, fails here, as does a sequence cut off
        // by the end of the text. The check also keeps the reads below within bounds.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::string jsPatchTrim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\n' || text[start] == '\r' || text[start] == '\t')) ++start;
    return text.substr(start);
}

}  // namespace

KLJSPatch::KLJSPatch() = default;

// Defined here and not in the header, because deleting the engine through its unique_ptr needs the
// full ScriptContext type, which the header only declares.
KLJSPatch::~KLJSPatch() = default;

std::shared_ptr<KLJSPatch> KLJSPatch::shareInstance() { return platform::Singleton<KLJSPatch>::shared(); }

// With the version in the path, an updated app starts without a bundle and never picks up one made
// for another version.
std::string KLJSPatch::versionFolder() const {
    return (fs::path(platform::documentsDirectory()) / RequestUtils::getVersion()).string();
}

std::string KLJSPatch::webFileURL(const std::string& file) const {
    return KLServerConfig::WebHost() + "/static/h5/mobile/jspatch/" + RequestUtils::getVersion() + "/" + file;
}

// The error_code form keeps a missing or unreadable folder from throwing; both count as no bundle.
std::optional<std::string> KLJSPatch::jspatchBundle() const {
    const fs::path folder = fs::path(versionFolder()) / kJSPatchFolderName;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    return folder.string();
}

// No bundle, no version file and a file without a number all give 0, so a positive server number
// then leads to a download. The text is trimmed first: "4\n" gives 4.
long KLJSPatch::localNumber(const std::optional<std::string>& bundlePath) {
    if (!bundlePath) return 0;
    auto text = jsPatchReadFile((fs::path(*bundlePath) / "version").string());
    return text ? static_cast<long>(NSString::integerValue(jsPatchTrim(*text))) : 0;
}

// Junk that is valid UTF-8 counts as 0, which is never above a local 0 and so starts no download.
// Nullopt is stronger: checkVersion then stops without running the local script.
std::optional<long> KLJSPatch::serverNumber(const NSData& data) {
    const std::string text = data.string();
    if (!jsPatchValidUtf8(text)) return std::nullopt;
    return static_cast<long>(NSString::integerValue(text));
}

void KLJSPatch::appLaunch() { checkVersion(jspatchBundle()); }

// The path is fixed when the question is asked, but the local number is read only when the answer
// arrives. Without a usable answer nothing runs in this launch, not even a good local bundle.
void KLJSPatch::checkVersion(const std::optional<std::string>& bundlePath) {
    auto url = NSURL::URLWithString(webFileURL("version"));
    if (!url) return;
    std::weak_ptr<KLJSPatch> weak = weakSelf<KLJSPatch>();
    NSURLConnection::sendAsynchronousRequest(
        NSURLRequest::requestWithURL(url), dispatch_get_main_queue(),
        [weak, bundlePath](const NSHTTPURLResponsePtr& response, const std::optional<NSData>& data, const NSErrorPtr&) {
            auto me = weak.lock();
            // A failed request (no answer, or an error page) says nothing about the bundle.
            if (!me || !data || (response && response->statusCode() >= 400)) return;
            const auto server = serverNumber(*data);
            if (!server) return;
            // Strictly older only: local 3 against server 3, or 4 against 3, runs what is on the
            // device, so a lower server number does not bring a bundle back.
            if (localNumber(bundlePath) < *server) {
                me->downloadBundle();
            } else {
                me->loadScript();
            }
        });
}

void KLJSPatch::downloadBundle() {
    auto signatureURL = NSURL::URLWithString(webFileURL(std::string(kJSPatchZipName) + ".sig"));
    auto zipURL = NSURL::URLWithString(webFileURL(kJSPatchZipName));
    if (!signatureURL || !zipURL) return;
    std::weak_ptr<KLJSPatch> weak = weakSelf<KLJSPatch>();
    auto session = NSURLSession::sharedSession();
    // The signature first, then the zip; both answers arrive on the session's queue.
    session->dataTaskWithURL(signatureURL, [weak, zipURL, session](const std::optional<NSData>& sigData, const NSHTTPURLResponsePtr& sigHttp, const NSErrorPtr&) {
        // A failed request leaves the signature empty and the zip is fetched all the same; install
        // is the one place that judges the signature.
        const std::string signature = sigData && (!sigHttp || sigHttp->statusCode() < 400) ? sigData->string() : std::string();
        session->dataTaskWithURL(zipURL, [weak, signature](const std::optional<NSData>& zip, const NSHTTPURLResponsePtr& http, const NSErrorPtr&) {
            auto me = weak.lock();
            if (!me) return;
            // Verifying and unpacking happen here, on the session's queue, so the main thread does
            // not wait for them.
            const Outcome outcome = !zip || (http && http->statusCode() >= 400) ? Outcome::NoData : me->install(*zip, signature);
            // The outcome and the script belong to the main thread. The weak pointer is locked
            // again because the object may go away between the two queues.
            dispatch_async(dispatch_get_main_queue(), [weak, outcome] {
                auto again = weak.lock();
                if (!again) return;
                again->lastOutcome_ = outcome;
                // After any other outcome the old bundle is not run in this launch, even where it
                // is still whole on disk.
                if (outcome == Outcome::Installed) again->loadScript();
            });
        })->resume();
    })->resume();
}

// Works in a fixed order: verify, unpack into staging, keep the zip and signature, swap the
// folders. A return before the kept zip is written leaves the installed bundle able to run. The
// bundle's number is not looked at, so the same or a lower one installs too.
KLJSPatch::Outcome KLJSPatch::install(const NSData& zip, const std::string& signatureBase64) {
    const std::string publicKeyText = jsPatchInfoText("KeloHotPatchPublicKey");
    const auto publicKey = platform::base64Decode(publicKeyText);
    const auto signature = platform::base64Decode(jsPatchTrim(signatureBase64));
    // The signature covers the raw zip bytes and is checked while they are still in memory, before
    // anything is written or parsed.
    if (!publicKey || !signature || !platform::ed25519Verify(zip, *signature, *publicKey)) {
        platform::log::warn("hot patch: the downloaded bundle is unsigned or its signature is wrong; it is refused");
        return Outcome::BadSignature;
    }
    std::error_code ec;
    const fs::path folder = versionFolder();
    platform::createFolders(folder.string(), ec);
    // Six random bytes give twelve hex digits, which keep the temporary, staging and old names of
    // separate installs apart.
    const std::string nonce = platform::hexString(platform::secureRandomBytes(6).value_or(NSData::fromString("jspatch")));
    const fs::path temporary = fs::path(platform::temporaryDirectory()) / ("jspatch.bundle-" + nonce);
    // Staging lies in the version folder and not in the temporary one, because a rename works only
    // within one file system.
    const fs::path staging = folder / (".jspatch.staging-" + nonce);
    // Set up before either path is written, so each return below removes both. After a successful
    // swap only the emptied staging folder is left to remove.
    struct Cleanup {
        fs::path temporary, staging;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            fs::remove_all(staging, ignored);
        }
    } cleanup{temporary, staging};

    if (!zip.writeToFile(temporary.string(), true)) return Outcome::WriteFailed;
    std::shared_ptr<NSError> error;
    auto archive = platform::PasswordZip::open(temporary.string(), jsPatchInfoText("KeloHotPatchPassword"), &error);
    if (!archive) {
        platform::log::warn("hot patch: the bundle does not open: {}", error ? error->localizedDescription() : std::string());
        return Outcome::BadZip;
    }
    if (!archive->unpackTo(staging.string(), kJSPatchEntryPrefix, &error)) {
        platform::log::warn("hot patch: the bundle was refused: {}", error ? error->localizedDescription() : std::string());
        return Outcome::Refused;
    }
    // The signed zip and its signature go beside the folder first: a bundle whose folder and
    // zip disagree never runs, whatever stopped the swap.
    const fs::path keptZip = folder / kJSPatchZipName;
    const fs::path keptSignature = folder / (std::string(kJSPatchZipName) + ".sig");
    if (!zip.writeToFile(keptZip.string(), true) ||
        !NSData::fromString(jsPatchTrim(signatureBase64)).writeToFile(keptSignature.string(), true)) {
        return Outcome::WriteFailed;
    }
    const fs::path current = folder / kJSPatchFolderName;
    const fs::path old = folder / (".jspatch.old-" + nonce);
    // A first install has no folder to move aside, and ec stays clear. The old folder is kept
    // under another name until the new one is in place, so it can be put back.
    if (fs::exists(current, ec)) fs::rename(current, old, ec);
    if (ec) return Outcome::WriteFailed;
    fs::rename(staging / kJSPatchFolderName, current, ec);
    // The old folder goes back under its name, with an error_code of its own because there may be
    // none to move. It then stands beside the newer zip, so it does not run, but its lower number
    // lets a later launch download again.
    if (ec) {
        std::error_code back;
        fs::rename(old, current, back);
        return Outcome::WriteFailed;
    }
    // The new bundle is already in place, so failing to delete the old folder does not change the
    // outcome.
    fs::remove_all(old, ec);
    return Outcome::Installed;
}

// Compares both ways: each file in the zip must have equal bytes on disk, and the file counts must
// agree, so nothing extra can hide in the folder.
bool KLJSPatch::bundleMatchesSignedZip(const std::string& bundlePath) const {
    const fs::path folder = fs::path(bundlePath).parent_path();
    const fs::path keptZip = folder / kJSPatchZipName;
    auto zip = NSData::dataWithContentsOfFile(keptZip.string());
    auto signatureText = jsPatchReadFile((folder / (std::string(kJSPatchZipName) + ".sig")).string());
    const auto publicKey = platform::base64Decode(jsPatchInfoText("KeloHotPatchPublicKey"));
    if (!zip || !signatureText || !publicKey) return false;
    const auto signature = platform::base64Decode(jsPatchTrim(*signatureText));
    // The kept zip and signature lie on the same disk as the bundle, so they are verified again
    // before the zip serves as the measure.
    if (!signature || !platform::ed25519Verify(*zip, *signature, *publicKey)) return false;
    auto archive = platform::PasswordZip::open(keptZip.string(), jsPatchInfoText("KeloHotPatchPassword"));
    if (!archive) return false;
    std::size_t files = 0;
    for (const auto& entry : archive->entries()) {
        if (entry.kind != platform::ZipEntryKind::File) continue;
        if (entry.name.rfind(kJSPatchEntryPrefix, 0) != 0) return false;
        auto bytes = archive->extract(entry.name);
        // Entry names already begin with the bundle folder's name, so they are joined to its
        // parent.
        auto onDisk = NSData::dataWithContentsOfFile((folder / entry.name).string());
        if (!bytes || !onDisk || *bytes != *onDisk) return false;
        ++files;
    }
    // Nothing beside the signed files either.
    std::size_t present = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(bundlePath, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_directory()) ++present;
    }
    // With version and main.js signed, files is 2; an added extra.js makes present 3 and the
    // answer false. A walk that broke off with an error also counts as no match.
    return !ec && present == files;
}

void KLJSPatch::loadScript() {
    const auto bundle = jspatchBundle();
    if (!bundle) return;
    const std::string script = (fs::path(*bundle) / "main.js").string();
    std::error_code ec;
    // A bundle without main.js is not a fault and ends quietly, before the costlier comparison
    // with the zip.
    if (!fs::is_regular_file(script, ec)) return;
    if (!bundleMatchesSignedZip(*bundle)) {
        platform::log::warn("hot patch: the bundle on disk does not match its signed zip; it does not run");
        return;
    }
    // On the main thread the script has finished when this returns; from another thread it is only
    // queued.
    if (NSThread::isMainThread()) {
        runScript(script);
        return;
    }
    std::weak_ptr<KLJSPatch> weak = weakSelf<KLJSPatch>();
    dispatch_async(dispatch_get_main_queue(), [weak, script] {
        if (auto me = weak.lock()) me->runScript(script);
    });
}

void KLJSPatch::runScript(const std::string& path) {
    auto source = NSData::dataWithContentsOfFile(path);
    if (!source) return;
    ScriptRun started;
    started.path = path;
    started.onMainThread = NSThread::isMainThread();
    // The record goes in before the script starts, so console lines have a place to go and a
    // script that is stopped is listed too.
    runs_.push_back(std::move(started));
    // A new engine for each run: nothing of an earlier script stays.
    engine_.reset();
    auto engine = std::make_unique<platform::ScriptContext>(
        "hot patch", platform::ScriptLimits{platform::kScriptHotPatchMemory, platform::kScriptTimeBudget});
    std::weak_ptr<KLJSPatch> weak = weakSelf<KLJSPatch>();
    const std::size_t run = runs_.size() - 1;
    // The callback keeps an index, since a growing vector moves its records, and a weak pointer,
    // since this object owns the engine and a strong one would form a cycle.
    engine->installConsole([weak, run](const std::string& line) {
        auto me = weak.lock();
        if (me && run < me->runs_.size()) me->runs_[run].logged.push_back(line);
    });
    engine->setGlobalValues("app", {{"version", RequestUtils::getVersion()}, {"environment", KLServerConfig::Enviroment()}});
    // The name given here is the one the log shows in front of the line number of a failing
    // script.
    const platform::ScriptOutcome outcome = engine->evaluate(source->string(), std::string(kJSPatchFolderName) + "/main.js");
    runs_[run].ok = outcome.ok;
    runs_[run].error = outcome.error;
    runs_[run].line = outcome.line;
    // Handed over only after the script has ended; until then engine_ is empty.
    engine_ = std::move(engine);
}

namespace {

// "hotpatch.runs [TEXT]": the scripts run so far, each with how it ended and what it logged;
// with a text, "not yet" until a script on the main thread logged it or stopped with it.
platform::DriverCommandResult jsPatchRunsHook(const std::vector<std::string>& args) {
    std::string listed;
    bool found = false;
    for (const auto& run : KLJSPatch::shareInstance()->runs()) {
        listed += (listed.empty() ? "" : "\n") + run.path + (run.onMainThread ? "" : " (off the main thread)") +
                  (run.ok ? std::string(": ran") : ": stopped at line " + std::to_string(run.line) + ": " + run.error);
        for (const auto& line : run.logged) {
            listed += "\n  " + line;
            // Only main-thread runs can satisfy the text, so a script started elsewhere is listed
            // but keeps the command at "not yet".
            if (!args.empty() && run.onMainThread && line.find(args[0]) != std::string::npos) found = true;
        }
        // A stopped script also matches by its error, so a driver can wait for an expected failure
        // such as "ReferenceError".
        if (!args.empty() && run.onMainThread && !run.ok && run.error.find(args[0]) != std::string::npos) found = true;
    }
    if (!args.empty() && !found) return platform::DriverCommandResult::notYet("hotpatch.runs: no script logged " + args[0]);
    return platform::DriverCommandResult::done(listed.empty() ? "none" : listed);
}

// "app.hotpatch": the launch's hot-patch check again (scripts, after the server got a bundle).
[[maybe_unused]] const bool kJSPatchDriverHooks = platform::registerBootHook("KLJSPatch.hooks", 0, [] {
    platform::registerDriverCommand("app.hotpatch", "app.hotpatch", [](const std::vector<std::string>&) {
        // Returns once the version request is on its way, not when a script has run;
        // "hotpatch.runs TEXT" is the command that waits for that.
        KLJSPatch::shareInstance()->appLaunch();
        return platform::DriverCommandResult::done();
    });
    platform::registerDriverCommand("hotpatch.runs", "hotpatch.runs [TEXT]", jsPatchRunsHook);
});

}  // namespace
