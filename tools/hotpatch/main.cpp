// kelo-hotpatch-bundle: builds and signs a hot-patch script bundle for the simulation server.
//
//     kelo-hotpatch-bundle --scripts DIR --number N --out DIR [--app-version V] [--key PEM] [--resources DIR]
//
// DIR holds main.js (and any other scripts). The bundle lands in <out>/<app version>/ as
// "version", "jspatch.bundle.zip" (zipped with the bundle password of Info.plist) and
// "jspatch.bundle.zip.sig" (Ed25519 over the zip); start the server with --hotpatch <out>.
// The default key is the simulator's test-only key beside the server.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Secrets.h"
#include "tools/simserver/hotpatch/HotPatchBundle.h"

#ifndef KELO_HOTPATCH_TEST_KEY
#define KELO_HOTPATCH_TEST_KEY ""
#endif

int main(int argc, char** argv) {
    std::string scripts, out, appVersion, key = KELO_HOTPATCH_TEST_KEY, resources;
    int number = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::puts("usage: kelo-hotpatch-bundle --scripts DIR --number N --out DIR [--app-version V] [--key PEM] [--resources DIR]");
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kelo-hotpatch-bundle: %s expects a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--scripts") scripts = value;
        else if (arg == "--out") out = value;
        else if (arg == "--app-version") appVersion = value;
        else if (arg == "--key") key = value;
        else if (arg == "--resources") resources = value;
        else if (arg == "--number") number = static_cast<int>(simserver::parseInteger(value).value_or(0));
        else {
            std::fprintf(stderr, "kelo-hotpatch-bundle: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (scripts.empty() || out.empty() || number < 1) {
        std::fputs("kelo-hotpatch-bundle: --scripts, --out and a --number of 1 or more are needed (see --help)\n", stderr);
        return 2;
    }
    simserver::Secrets secrets;
    if (auto error = simserver::Secrets::load(simserver::Secrets::findResources(resources), secrets)) {
        std::fprintf(stderr, "kelo-hotpatch-bundle: %s\n", error->c_str());
        return 1;
    }
    std::ifstream keyFile(key);
    if (!keyFile) {
        std::fprintf(stderr, "kelo-hotpatch-bundle: %s: cannot read the key\n", key.c_str());
        return 1;
    }
    std::ostringstream pem;
    pem << keyFile.rdbuf();
    simserver::BundleFiles files;
    if (auto error = simserver::buildHotPatchBundle(scripts, number, appVersion.empty() ? secrets.appVersion : appVersion, out,
                                                    secrets.hotPatchPassword, pem.str(), &files)) {
        std::fprintf(stderr, "kelo-hotpatch-bundle: %s\n", error->c_str());
        return 1;
    }
    std::printf("bundle %d: %s\nsignature: %s\n", number, files.zipPath.c_str(), files.signaturePath.c_str());
    return 0;
}

#undef KELO_HOTPATCH_TEST_KEY
