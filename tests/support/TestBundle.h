#pragma once
// A bundle of the test's own: a copy of the repository's resources in a temporary folder that
// becomes the main bundle for the rest of the test (the fonts stay the repository's), so a test
// can add or take away named images (a "_gray" variant that must be missing, an image of a
// given size). Named images are looked up afresh afterwards. Use inside a PlatformTest, whose
// end puts the settings back: make it after the fixture's SetUp. Header-only: it is used by the test programs that link the
// graphics layer.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/Sandbox.h"

namespace kelotest {

class TestBundle {
public:
    TestBundle() {
        const std::filesystem::path source = PlatformEnvironment::resourcePath();
        std::filesystem::copy(source, dir_.path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        auto& s = platform::settings();
        if (s.fontConfigFile.empty()) s.fontConfigFile = (source / "fonts.conf").string();
        s.resourcesRoot = dir_.path();
        platform::purgeNamedImageCache();
    }
    TestBundle(const TestBundle&) = delete;
    TestBundle& operator=(const TestBundle&) = delete;

    // Writes the image as images/<name>@<scale>x.png (its own scale) and forgets cached images.
    void addImage(const std::string& name, const UIImageRef& image) {
        const int scale = static_cast<int>(std::lround(image->scale()));
        const std::string file = name + (scale > 1 ? "@" + std::to_string(scale) + "x" : "") + ".png";
        const auto bytes = UIImagePNGRepresentation(image);
        std::ofstream out(std::filesystem::path(dir_.path()) / "images" / file, std::ios::binary);
        if (bytes) out.write(reinterpret_cast<const char*>(bytes->bytes()), static_cast<std::streamsize>(bytes->length()));
        out.close();
        platform::purgeNamedImageCache();
    }

    // Takes every file of that name away (artwork and manifest entry).
    void removeImage(const std::string& name) {
        const std::filesystem::path images = std::filesystem::path(dir_.path()) / "images";
        for (const auto& entry : std::filesystem::directory_iterator(images)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(name + ".", 0) == 0 || file.rfind(name + "@", 0) == 0) std::filesystem::remove(entry.path());
        }
        const std::filesystem::path manifestPath = images / "manifest.json";
        std::ifstream in(manifestPath);
        nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
        in.close();
        if (manifest.is_object() && manifest.erase(name)) std::ofstream(manifestPath) << manifest.dump(2);
        platform::purgeNamedImageCache();
    }

    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

}  // namespace kelotest
