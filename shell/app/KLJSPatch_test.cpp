// The hot-patch loader: version answers, signed bundles only, checked unpacking into a staging
// folder, the bundle on disk checked again before each run, the script run by the engine on the
// main thread with its small host object, and scripts that throw, loop or allocate without end
// stopped and logged while the app goes on.

#include "shell/app/KLJSPatch.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/text/Base64.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIKitTest.h"
#include "tests/support/ZipFixture.h"

namespace {

namespace fs = std::filesystem;

// Must equal the password in the app's Info.plist, which install reads; a fixture zip made with
// another one ends in BadZip.
constexpr const char* kJSPatchTestPassword = "kev@Mostra";

// Owns a key for the life of the process through the function statics below. Freeing a null key is
// harmless, so a key that never loaded needs no special case.
struct JSPatchTestKey {
    EVP_PKEY* key = nullptr;
    ~JSPatchTestKey() { EVP_PKEY_free(key); }
};

// The simulation server's test key (simulator only), whose public half is in Info.plist.
EVP_PKEY* jsPatchOperatorKey() {
    static JSPatchTestKey holder;
    // Loaded once and then shared. A failed load leaves null, so the next call tries again, and
    // SetUp turns the null into a failed assertion.
    if (!holder.key) {
        const std::string path = kelotest::PlatformEnvironment::resourcePath("../tools/simserver/keys/hotpatch-test-ed25519.pem");
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            holder.key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
            std::fclose(file);
        }
    }
    return holder.key;
}

// A fresh key pair, made once per process. Its signatures are well formed but do not fit the
// public key in Info.plist, which tests the key itself and not just the format.
EVP_PKEY* jsPatchOtherKey() {
    static JSPatchTestKey holder;
    if (!holder.key) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &holder.key);
        EVP_PKEY_CTX_free(ctx);
    }
    return holder.key;
}

// Gives the Base64 text that the web host would serve as the ".sig" file: 64 signature bytes
// become 88 characters. An empty string means that signing failed.
std::string jsPatchSign(const NSData& bytes, EVP_PKEY* key) {
    std::vector<unsigned char> signature(64);
    std::size_t length = signature.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 takes the whole message in one call and has no separate digest, hence the null
    // digest type and EVP_DigestSign without update steps.
    const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestSign(ctx, signature.data(), &length, bytes.bytes(), bytes.length()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    return platform::base64Encode(NSData(signature.data(), length));
}

// Runs the real loader against a scripted web host and a sandboxed Documents folder. The host is
// swapped through a rewritten Info.plist, so the loader's own way of building addresses is tested
// too.
class KLJSPatchTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        ASSERT_TRUE(jsPatchOperatorKey()) << "the simulation server's test key";
        useWebHost(peer.url(""));
    }

    // The app's Info.plist with the web host of the simulator environment at the peer.
    void useWebHost(const std::string& host) {
        Value info = propertyListWithContentsOfFile(kelotest::PlatformEnvironment::resourcePath("Info.plist"));
        ASSERT_TRUE(info.dictionary());
        // The nested dictionaries are changed in local variables and set back from the inside out,
        // simulator into servers and servers into info; leaving out a step would lose the new
        // host.
        ValueDictionary servers = *(*info.dictionary())["KeloServers"].dictionary();
        ValueDictionary simulator = *servers["simulator"].dictionary();
        simulator.set("WebHost", Value(host));
        servers.set("simulator", Value(simulator));
        info.dictionary()->set("KeloServers", Value(servers));
        // Selects the simulator entry changed above, and is also the name that scripts see as
        // app.environment.
        info.dictionary()->set("com.kelorusomi.Env", Value("simulator"));
        auto data = NSPropertyListSerialization::dataWithPropertyList(info, NSPropertyListXMLFormat_v1_0);
        ASSERT_TRUE(data);
        // A new folder for each call, so a plist written earlier is not overwritten.
        const std::string folder = bundles.file("bundle" + std::to_string(++bundleCount));
        fs::create_directories(folder);
        ASSERT_TRUE(data->writeToFile(folder + "/Info.plist", true));
        // From here on the app reads its Info.plist from this folder. The public key and the
        // password came along from the real one, so signatures and zips still fit.
        platform::settings().resourcesRoot = folder;
    }

    // A zip of files (name -> content) under a password.
    NSData zipOf(const std::vector<std::pair<std::string, std::string>>& files, const std::string& password = kJSPatchTestPassword) {
        const std::string path = bundles.file("fixture" + std::to_string(++zipCount) + ".zip");
        // EXPECT and not ASSERT, because a fatal assertion can only return from a void function; a
        // failed fixture then shows up as empty data.
        EXPECT_TRUE(kelotest::writePasswordZipFixture(path, files, password));
        return NSData::dataWithContentsOfFile(path).value_or(NSData());
    }
    NSData bundleZip(const std::string& number, const std::string& script) {
        return zipOf({{"jspatch.bundle/version", number}, {"jspatch.bundle/main.js", script}});
    }
    // The 4.4.0 here and in the peer's paths must equal the app version in Info.plist, or the
    // tests look beside the folder that the loader uses.
    static std::string folder() { return platform::documentsDirectory() + "/4.4.0/jspatch.bundle"; }
    // A missing file reads as an empty string, so comparing with the expected text fails for it as
    // well.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Counts what install may leave in the temporary directory, where its zip copy is named
    // "jspatch.bundle-" and a nonce.
    static std::size_t temporaryFiles() {
        std::size_t count = 0;
        std::error_code ec;
        for (auto it = fs::directory_iterator(platform::temporaryDirectory(), ec); !ec && it != fs::directory_iterator(); ++it) {
            if (it->path().filename().string().rfind("jspatch", 0) == 0) ++count;
        }
        return count;
    }
    // Leftover staging or old folders beside the bundle.
    static std::size_t strayFolders() {
        std::size_t count = 0;
        std::error_code ec;
        for (auto it = fs::directory_iterator(platform::documentsDirectory() + "/4.4.0", ec); !ec && it != fs::directory_iterator(); ++it) {
            // The leading dot matches both the staging and the old folder, but not the zip and
            // signature kept there on purpose.
            if (it->path().filename().string().rfind(".jspatch", 0) == 0) ++count;
        }
        return count;
    }
    // Installs without the network. It leaves lastOutcome() as it was, since only a download sets
    // that, so a test can still wait for the outcome of the download that follows.
    void install(const std::string& number, const std::string& script) {
        const NSData zip = bundleZip(number, script);
        ASSERT_EQ(KLJSPatch::shareInstance()->install(zip, jsPatchSign(zip, jsPatchOperatorKey())), KLJSPatch::Outcome::Installed);
    }
    // Answers the three addresses that a launch may ask for. A test that wants an error page must
    // replace the answer after this call.
    void serve(const std::string& version, const NSData& zip, const std::string& signature) {
        peer.answer("/static/h5/mobile/jspatch/4.4.0/version", 200, version, "text/plain");
        peer.answer("/static/h5/mobile/jspatch/4.4.0/jspatch.bundle.zip", 200, zip.string(), "application/zip");
        peer.answer("/static/h5/mobile/jspatch/4.4.0/jspatch.bundle.zip.sig", 200, signature, "text/plain");
    }
    // Counts since the peer started, so loops compare it with the number before the case.
    std::size_t zipRequests() { return peer.requestsTo("/static/h5/mobile/jspatch/4.4.0/jspatch.bundle.zip").size(); }
    // Returns a copy, so a result stays valid when the singleton is reset or another script runs.
    static std::vector<KLJSPatch::ScriptRun> runs() { return KLJSPatch::shareInstance()->runs(); }
    // Waits until one more version request has arrived than at the last call, then until the loads
    // have landed. In the first case it waits for request 1, in the second for request 2, so an
    // earlier launch cannot pass for the new one.
    bool settleLaunch() {
        const std::size_t before = versionRequests_;
        const bool asked = runUntil([&] { return peer.requestsTo("/static/h5/mobile/jspatch/4.4.0/version").size() > before; });
        versionRequests_ = peer.requestsTo("/static/h5/mobile/jspatch/4.4.0/version").size();
        // The loads are waited for first, even when the request never came, so nothing unfinished
        // runs on into the next case.
        return kelotest::runUntilLoadsLanded() && asked;
    }

    kelotest::ScriptedPeer peer;
    kelotest::TempDir bundles;
    int bundleCount = 0;
    int zipCount = 0;
    std::size_t versionRequests_ = 0;
};

TEST_F(KLJSPatchTest, NumbersOfTheVersionFileAndTheLocalBundle) {
    struct Case {
        std::string text;
        std::optional<long> number;
    };
    // The number is read from the start of the text: "12abc" gives 12, while "abc" and an empty
    // answer give 0. Only the bytes FF FE, which start no UTF-8 sequence, give no number at all.
    const Case cases[] = {
        {"3", 3}, {"12abc", 12}, {"abc", 0}, {"", 0}, {" 7\n", 7}, {"-2", -2}, {std::string("\xff\xfe", 2), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KLJSPatch::serverNumber(NSData::fromString(c.text)), c.number);
    }
    EXPECT_EQ(KLJSPatch::localNumber(std::nullopt), 0);
    // The newline stands for a version file written by an ordinary editor; localNumber trims it.
    install("4\n", "a()");
    EXPECT_EQ(KLJSPatch::localNumber(KLJSPatch::shareInstance()->jspatchBundle()), 4);
}

TEST_F(KLJSPatchTest, TheVersionAnswerDecidesBetweenDownloadAndTheLocalScript) {
    struct Case {
        const char* name;
        std::optional<std::string> local;  // bundle number on the device
        int status;
        std::string answer;
        bool downloads;
        bool runs;
        bool signedByOperator = true;
    };
    // "No bundle" counts as 0. So 12abc downloads because 0 < 12, whatever number the served zip
    // carries, while junk is 0 against 0 and falls to the local script, which is not there.
    const Case cases[] = {
        {"no bundle, server 3", std::nullopt, 200, "3", true, true},
        {"3 and 3", std::string("3"), 200, "3", false, true},
        {"4 and 3", std::string("4"), 200, "3", false, true},
        {"no bundle, 12abc", std::nullopt, 200, "12abc", true, true},
        {"no answer", std::string("3"), 404, "", false, false},
        {"no bundle, junk", std::nullopt, 200, "junk", false, false},
        // A newer bundle signed by someone else: refused, and not even the old bundle runs.
        {"1 and 3, another key", std::string("1"), 200, "3", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelotest::resetRunLoopState();
        // Drops the outcome and the run records of the case before; otherwise the wait for an
        // outcome below would end at once.
        platform::Singleton<KLJSPatch>::reset();
        std::error_code ec;
        fs::remove_all(platform::documentsDirectory() + "/4.4.0", ec);
        const std::size_t zipsBefore = zipRequests();
        // The local and the served script log different words, so the log tells which of them ran.
        if (c.local) install(*c.local, "console.log('local')");
        const NSData zip = bundleZip("3", "console.log('served')");
        // The zip is served in each case, also where no download is expected, so that a needless
        // one would succeed and be counted.
        serve(c.answer, zip, jsPatchSign(zip, c.signedByOperator ? jsPatchOperatorKey() : jsPatchOtherKey()));
        // Comes after serve because it replaces the 200 answer set there.
        if (c.status != 200) peer.answer("/static/h5/mobile/jspatch/4.4.0/version", c.status, "not found", "text/plain");
        KLJSPatch::shareInstance()->appLaunch();
        ASSERT_TRUE(settleLaunch());
        if (c.downloads) {
            // The outcome is set and the script run in the same main-queue block, so once an
            // outcome shows, the run records are complete too.
            ASSERT_TRUE(runUntil([&] { return KLJSPatch::shareInstance()->lastOutcome() != KLJSPatch::Outcome::None; }));
            ASSERT_TRUE(kelotest::runUntilLoadsLanded());
        }
        EXPECT_EQ(zipRequests() > zipsBefore, c.downloads);
        ASSERT_EQ(runs().size(), c.runs ? 1u : 0u);
        if (c.runs) {
            EXPECT_EQ(runs()[0].path, folder() + "/main.js");
            EXPECT_TRUE(runs()[0].onMainThread);
            EXPECT_TRUE(runs()[0].ok) << runs()[0].error;
            EXPECT_EQ(runs()[0].logged, std::vector<std::string>{c.downloads ? "served" : "local"});
        }
        // Holds after the refused bundle as well as after the installed ones: install cleans up on
        // each way out.
        EXPECT_EQ(temporaryFiles(), 0u);
        EXPECT_EQ(strayFolders(), 0u);
    }
}

TEST_F(KLJSPatchTest, OnlyABundleSignedByTheOperatorIsUnpacked) {
    install("1", "old()");
    const NSData zip = bundleZip("2", "new()");
    NSData tampered = zip;
    // Flips a single bit in the middle of the zip; the signature used with it below is the good
    // one of the unchanged bytes.
    tampered.mutableBytes()[tampered.length() / 2] ^= 0x01;
    struct Case {
        const char* name;
        NSData bytes;
        std::string signature;
    };
    // Each row spoils one thing, so each shows that one check. The last row has the right key and
    // a well-formed signature, only over other bytes.
    const Case cases[] = {
        {"missing", zip, ""},
        {"not base64", zip, "@@@"},
        {"another key", zip, jsPatchSign(zip, jsPatchOtherKey())},
        {"tampered zip", tampered, jsPatchSign(zip, jsPatchOperatorKey())},
        {"a signature of other bytes", zip, jsPatchSign(NSData::fromString("x"), jsPatchOperatorKey())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KLJSPatch::shareInstance()->install(c.bytes, c.signature), KLJSPatch::Outcome::BadSignature);
        // The old script is still there, so the refusal came before the folders were swapped.
        EXPECT_EQ(readFile(folder() + "/main.js"), "old()");
        EXPECT_EQ(temporaryFiles(), 0u);
    }
    // Signed, but under another password: it does not open, the temporary file goes all the same.
    const NSData otherPassword = zipOf({{"jspatch.bundle/main.js", "x()"}}, "other");
    EXPECT_EQ(KLJSPatch::shareInstance()->install(otherPassword, jsPatchSign(otherPassword, jsPatchOperatorKey())),
              KLJSPatch::Outcome::BadZip);
    EXPECT_EQ(temporaryFiles(), 0u);
    // The valid one replaces the bundle whole.
    EXPECT_EQ(KLJSPatch::shareInstance()->install(zip, jsPatchSign(zip, jsPatchOperatorKey()) + "\n"), KLJSPatch::Outcome::Installed);
    EXPECT_EQ(readFile(folder() + "/main.js"), "new()");
    EXPECT_EQ(readFile(folder() + "/version"), "2");
    EXPECT_EQ(strayFolders(), 0u);
}

TEST_F(KLJSPatchTest, EntriesOutsideTheBundleFolderRefuseTheWholeZip) {
    install("1", "old()");
    using Kind = kelotest::ZipFixtureEntry::Kind;
    struct Case {
        const char* name;
        kelotest::ZipFixtureEntry bad;
    };
    // The second row shows the danger: staging lies directly in the version folder, so "../x.js"
    // would land at 4.4.0/x.js, beside the bundle.
    const Case cases[] = {
        {"dot-dot", {"jspatch.bundle/../x.js", "evil()", Kind::File, true, kJSPatchTestPassword}},
        {"leading dot-dot", {"../x.js", "evil()", Kind::File, true, kJSPatchTestPassword}},
        {"absolute", {"/tmp/x.js", "evil()", Kind::File, true, kJSPatchTestPassword}},
        {"link", {"jspatch.bundle/link.js", "/etc/passwd", Kind::Link, true, kJSPatchTestPassword}},
        {"outside the prefix", {"other/main.js", "evil()", Kind::File, true, kJSPatchTestPassword}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = bundles.file(std::string("slip-") + std::to_string(++zipCount) + ".zip");
        // The bad entry stands last, behind two good ones with a newer version, so a loader that
        // installed the good part would be caught by the checks below.
        ASSERT_TRUE(kelotest::writeZipFixture(
            path, {{"jspatch.bundle/main.js", "new()", Kind::File, true, kJSPatchTestPassword},
                   {"jspatch.bundle/version", "9", Kind::File, true, kJSPatchTestPassword},
                   c.bad}));
        const NSData zip = *NSData::dataWithContentsOfFile(path);
        // The zip is signed and has the right password, so only the check of the entries can
        // refuse it.
        EXPECT_EQ(KLJSPatch::shareInstance()->install(zip, jsPatchSign(zip, jsPatchOperatorKey())), KLJSPatch::Outcome::Refused);
        // Nothing was written: the old bundle is whole, nothing landed outside it.
        EXPECT_EQ(readFile(folder() + "/main.js"), "old()");
        EXPECT_EQ(readFile(folder() + "/version"), "1");
        EXPECT_FALSE(fs::exists(platform::documentsDirectory() + "/4.4.0/x.js"));
        EXPECT_FALSE(fs::exists(platform::documentsDirectory() + "/4.4.0/other"));
        EXPECT_EQ(temporaryFiles(), 0u);
        EXPECT_EQ(strayFolders(), 0u);
    }
    // Refusal comes before the kept zip is replaced, so the old folder still matches its zip and
    // may run.
    KLJSPatch::shareInstance()->loadScript();
    ASSERT_EQ(runs().size(), 1u);  // the old bundle still runs
}

TEST_F(KLJSPatchTest, ABundleChangedOnDiskDoesNotRun) {
    install("1", "good()");
    KLJSPatch::shareInstance()->loadScript();
    // Shows first that the untouched bundle starts, so the empty lists below come from the
    // changes. The script calls an undefined function and stops with an error, but a stopped run
    // is recorded too.
    ASSERT_EQ(runs().size(), 1u);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The rows hit the three parts of the check in turn: the bytes of a signed file, the count of
    // files, and the signature beside the folder.
    const Case cases[] = {
        {"script edited", [] { std::ofstream(folder() + "/main.js") << "evil()"; }},
        {"file added", [] { std::ofstream(folder() + "/extra.js") << "evil()"; }},
        {"signature removed", [] { fs::remove(platform::documentsDirectory() + "/4.4.0/jspatch.bundle.zip.sig"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Installing again undoes the change of the case before, since the folder is replaced
        // whole and the zip and signature are written anew.
        install("1", "good()");
        c.change();
        // Clears the run made before the loop, so an empty list means that this bundle did not
        // start.
        platform::Singleton<KLJSPatch>::reset();
        KLJSPatch::shareInstance()->loadScript();
        EXPECT_TRUE(runs().empty());
    }
    // A bundle without main.js runs nothing either.
    const NSData noScript = zipOf({{"jspatch.bundle/version", "5"}});
    ASSERT_EQ(KLJSPatch::shareInstance()->install(noScript, jsPatchSign(noScript, jsPatchOperatorKey())), KLJSPatch::Outcome::Installed);
    platform::Singleton<KLJSPatch>::reset();
    KLJSPatch::shareInstance()->loadScript();
    EXPECT_TRUE(runs().empty());
}

TEST_F(KLJSPatchTest, TheScriptRunsWithItsHostObjectAndAFailingOneIsStoppedAndLogged) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> logged;
        const char* error;  // "" when it ends well; else the start of what stopped it
        int line;
    };
    // Lines count from 1, and 0 means no error. In "allocates", s doubles from 1 to 65536, the
    // first power of two not below 50000; adding all.length makes each pushed text a new one, so a
    // 16 MiB heap is full after at most about 256 of them.
    const Case cases[] = {
        {"logs", "console.log('patched', app.version, app.environment);\nconsole.log(typeof require, typeof Duktape);",
         {"patched 4.4.0 simulator", "undefined undefined"}, "", 0},
        {"throws", "console.log('first');\n\nnoSuchFunction();\nconsole.log('never');", {"first"}, "ReferenceError", 3},
        {"loops", "console.log('spin');\nvar n = 0; while (true) { n++; }", {"spin"}, "script took too long", 2},
        {"allocates", "var all = [], s = 'x';\nwhile (s.length < 50000) s += s; for (;;) all.push(s + all.length);", {}, "script ran out of memory", 2},
        {"cannot change the app", "app.version = '9'; console.log(app.version);", {"4.4.0"}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Singleton<KLJSPatch>::reset();
        // Must be in place before the script runs, since it collects the lines that are checked
        // below.
        platform::log::ScopedLogCapture logs;
        install("1", c.script);
        KLJSPatch::shareInstance()->loadScript();
        ASSERT_EQ(runs().size(), 1u);
        // Copied out because runs() returns a temporary.
        const auto run = runs()[0];
        EXPECT_TRUE(run.onMainThread);
        EXPECT_EQ(run.logged, c.logged);
        EXPECT_EQ(run.ok, std::string(c.error).empty());
        // A search from position 0 tests for a prefix, so the engine may add details to its
        // message. An empty expectation matches any text, which is why ok is checked on its own
        // above.
        EXPECT_EQ(run.error.rfind(c.error, 0), 0u) << run.error;
        EXPECT_EQ(run.line, c.line);
        if (!run.ok) {
            // Ties the log to the record: the same file name, line and message must appear in
            // both.
            EXPECT_TRUE(logs->contains("hot patch: jspatch.bundle/main.js:" + std::to_string(c.line) + ": " + run.error))
                << ::testing::PrintToString(logs->lines());
        }
        for (const auto& line : c.logged) EXPECT_TRUE(logs->contains("hot patch: " + line));
        // The app goes on: the main loop turns and the next launch's script runs.
        runUntilIdle();
        // No reset this time: the same loader must replace the engine of a stopped script, and its
        // second record must hold only the new script's line.
        install("2", "console.log('next launch')");
        KLJSPatch::shareInstance()->loadScript();
        ASSERT_EQ(runs().size(), 2u);
        EXPECT_EQ(runs()[1].logged, std::vector<std::string>{"next launch"});
    }
}

}  // namespace
