#pragma once
// The hot-patch script loader. At every launch it asks the web host for the number of the
// newest script bundle of this app version; when the device's copy is older it downloads the
// bundle, and then it starts the script engine with the bundle's "main.js".
//
// The engine (platform/services/web/ScriptContext.h) runs the script on the main thread in a
// context of its own (16 MiB heap, 200 ms of the main thread per entry) that holds only the
// language's own objects, `console` (log, info, warn, error, debug: to the app's log as "hot
// patch: ...") and `app` (read-only texts: "version", the app's short version, and
// "environment", the server environment's name). A script that throws is logged with its
// message and line, one that loops or allocates without end is stopped at its bound and
// logged; either way the launch goes on. The context is kept until the next run.
//
// Nothing downloaded runs unchecked: the zip must carry a valid Ed25519 signature (Base64 at
// "<zip>.sig", public key "KeloHotPatchPublicKey" in Info.plist) before it is unpacked, its
// entries must all lie under "jspatch.bundle/" (no absolute names, "..", links), and it is
// unpacked into a staging folder that then replaces the bundle folder whole. The verified zip
// and its signature are kept beside the folder, and before every run the folder's files are
// compared with the signed zip: a bundle changed on disk does not run. The engine is always
// started on the main thread.
//
// Files: Documents/<V>/jspatch.bundle/{version, main.js}, Documents/<V>/jspatch.bundle.zip and
// its ".sig", where V is the app's short version; on the web host
// <WebHost>/static/h5/mobile/jspatch/<V>/{version, jspatch.bundle.zip, jspatch.bundle.zip.sig}.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"

namespace platform {
class ScriptContext;
}

class KLJSPatch : public NSObject {
public:
    KLJSPatch();
    ~KLJSPatch() override;

    static std::shared_ptr<KLJSPatch> shareInstance();

    // checkVersion with the local bundle's folder.
    void appLaunch();
    // Asks the version (main thread): a newer number downloads, else the local script runs.
    void checkVersion(const std::optional<std::string>& bundlePath);
    void downloadBundle();
    // Runs "main.js" of the local bundle when it is there and still matches its signed zip.
    void loadScript();
    // The local bundle's folder of this app version, or nullopt when there is none.
    std::optional<std::string> jspatchBundle() const;

    // The bundle number of a bundle folder's "version" file (0 without one).
    static long localNumber(const std::optional<std::string>& bundlePath);
    // The server's number from the version file's bytes; nullopt for text that is not UTF-8.
    static std::optional<long> serverNumber(const NSData& data);

    // What a download ended in (for tests and the log).
    enum class Outcome { None, Installed, NoData, BadSignature, BadZip, Refused, WriteFailed };
    Outcome lastOutcome() const { return lastOutcome_; }

    // Verifies and installs a downloaded zip with its Base64 signature (any thread). The
    // temporary file it writes is always removed.
    Outcome install(const NSData& zip, const std::string& signatureBase64);

    // The scripts run in this process, in order (for tests and the driver's "hotpatch.runs").
    struct ScriptRun {
        std::string path;
        bool onMainThread = false;
        bool ok = false;
        std::string error;  // why it stopped, when it did not end well
        int line = 0;       // where
        std::vector<std::string> logged;  // what it wrote to the console
    };
    const std::vector<ScriptRun>& runs() const { return runs_; }

private:
    std::string versionFolder() const;
    std::string webFileURL(const std::string& file) const;
    bool bundleMatchesSignedZip(const std::string& bundlePath) const;
    void runScript(const std::string& path);

    Outcome lastOutcome_ = Outcome::None;
    std::vector<ScriptRun> runs_;
    std::unique_ptr<platform::ScriptContext> engine_;
};
