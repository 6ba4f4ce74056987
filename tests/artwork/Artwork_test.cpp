// Every image the app names has artwork: each entry of the image manifest, each name written in
// an imageNamed call of the app's code (found by scanning its sources), and the names the code
// builds at run time (listed here) resolve to a PNG of the bundle, not to the manifest's
// labelled grey placeholder; artwork the manifest sizes has that size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "tests/support/PlatformTest.h"

namespace {

namespace fs = std::filesystem;

// The folders of the app's own code.
const char* const kAppFolders[] = {"app",     "core",    "ui",   "shell",   "map",     "home",          "booking", "matching",
                                   "trip",    "payment", "chat", "ratings", "profile", "certification", "social"};

// Names the code builds at run time, or hands to imageNamed through a variable or a helper.
const char* const kBuiltNames[] = {
    // "welcomepages%d" for each welcome page.
    "welcomepages1", "welcomepages2",
    // The pull-to-refresh animation's frames.
    "refresh_image_1", "refresh_image_2", "refresh_image_3", "refresh_image_4", "refresh_image_5",
    // The recording volume, by level.
    "icon_sound_wave_1", "icon_sound_wave_2", "icon_sound_wave_3", "icon_sound_wave_4", "icon_sound_wave_5",
    // The voice bubble's waves, small and large.
    "icon_message_wifi_small_1", "icon_message_wifi_small_2", "icon_message_wifi_small_3",
    "icon_messahe_wifi_1", "icon_messahe_wifi_2", "icon_messahe_wifi_3",
    // The map page's buttons and the rating bar's stars, passed to the helpers that load them.
    "e21_icon_gps", "e21_icon_gps_press", "e21_icon_navigation", "e21_icon_navigation_press",
    "b27_icon_star_gray", "b27_icon_star_yellow",
    // The toast's and the loading box's pictures, chosen by style.
    "toast_success", "toast_error", "progress_rotate", "progress_bar_roate",
    // The root tabs' pictures and the share sheet's channels, given to the code that loads them.
    "b1_bottom_companion", "b1_bottom_companion_orange", "b1_bottom_message", "b1_bottom_message_orange",
    "b1_bottom_of_my", "b1_bottom_of_my_orange", "share_wechat_friend", "share_wechat_timeline", "share_sina_weibo",
    // The quick actions' icons, named to the system.
    "icon_3dtouch_nearby", "icon_3dtouch_order", "icon_3dtouch_search",
    // The fate ball's frames and its pop-up's figure.
    "fate_ball_1", "fate_ball_2", "fate_ball_3", "fate_ball_4", "fate_ball_5", "fate_ball_6", "fate_ball_7", "fate_ball_8",
    "fate_ball_9", "fate_ball_10", "ios_figure_1", "ios_figure_2", "ios_figure_3", "ios_figure_4", "ios_figure_5",
    "ios_figure_6", "ios_figure_7", "ios_figure_8", "ios_figure_9", "ios_figure_10", "ios_figure_11", "ios_figure_12",
};

std::string sourceRoot() {
    const char* root = std::getenv("KELO_SOURCE_DIR");
    return root && *root ? root : KELO_ARTWORK_SOURCE_DIR;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What the app's sources give imageNamed: whole names, and the fixed starts of names that are
// completed at run time ("refresh_image_" + i).
struct NamedInCode {
    std::map<std::string, std::string> names;  // name -> a file naming it
    std::map<std::string, std::string> prefixes;
};

NamedInCode scanSources(const std::string& root) {
    NamedInCode found;
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    for (const char* folder : kAppFolders) {
        const fs::path dir = fs::path(root) / folder;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string file = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h") || file.find("_test.") != std::string::npos) continue;
            const std::string text = readFile(entry.path());
            const std::string where = fs::relative(entry.path(), root).string();
            for (std::size_t at = text.find("imageNamed("); at != std::string::npos; at = text.find("imageNamed(", at + 1)) {
                // The call's argument: up to its closing parenthesis.
                std::size_t open = at + std::string("imageNamed").size(), end = open;
                int depth = 0;
                for (; end < text.size(); ++end) {
                    if (text[end] == '(') ++depth;
                    if (text[end] == ')' && --depth == 0) break;
                }
                const std::string argument = text.substr(open + 1, end - open - 1);
                for (std::sregex_iterator it(argument.begin(), argument.end(), literal), last; it != last; ++it) {
                    const std::string name = (*it)[1];
                    std::size_t after = static_cast<std::size_t>(it->position() + it->length());
                    while (after < argument.size() && argument[after] == ' ') ++after;
                    std::size_t before = static_cast<std::size_t>(it->position());
                    while (before > 0 && argument[before - 1] == ' ') --before;
                    if (after < argument.size() && argument[after] == '+') {
                        found.prefixes.emplace(name, where);
                    } else if (before == 0 || argument[before - 1] != '+') {
                        found.names.emplace(name, where);
                    }
                    // A literal after a "+" ends a name given by the caller (an optional variant).
                }
            }
        }
    }
    return found;
}

class ArtworkTest : public kelotest::PlatformTest {
protected:
    // Why a name has no artwork, or "" when it has.
    static std::string missing(const std::string& name) {
        auto image = UIImage::imageNamed(name);
        if (!image) return "no image at all";
        if (image->isPlaceholder()) return "only the manifest's placeholder";
        return "";
    }
};

TEST_F(ArtworkTest, EveryImageOfTheManifestIsDrawnAtItsSize) {
    std::ifstream in(resourcePath("images/manifest.json"));
    const nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(manifest.is_object());
    ASSERT_FALSE(manifest.empty());
    for (const auto& [name, entry] : manifest.items()) {
        SCOPED_TRACE(name);
        const std::string why = missing(name);
        EXPECT_EQ(why, "") << name << " is in the manifest without a PNG";
        if (!why.empty()) continue;
        auto image = UIImage::imageNamed(name);
        EXPECT_EQ(image->size(), CGSizeMake(entry.value("width", 0.0), entry.value("height", 0.0)))
            << "screens lay the image out at the manifest's size";
        EXPECT_EQ(image->scale(), 2);
    }
}

TEST_F(ArtworkTest, EveryImageTheCodeAsksForIsDrawn) {
    const std::string root = sourceRoot();
    const NamedInCode code = scanSources(root);
    // The scan sees what it must: plain names, names chosen by a condition, built names.
    for (const char* known : {"b1_bottom_home", "b14_checkbox_check", "progress_rotate", "launch_image"}) {
        EXPECT_TRUE(code.names.count(known)) << known;
    }
    EXPECT_TRUE(code.prefixes.count("welcomepages"));

    for (const auto& [name, file] : code.names) {
        EXPECT_EQ(missing(name), "") << "\"" << name << "\", named in " << file;
    }
    for (const char* name : kBuiltNames) {
        EXPECT_EQ(missing(name), "") << "\"" << name << "\", built at run time";
    }
    // Each name the code builds from a fixed start is listed above, so its images are checked.
    for (const auto& [prefix, file] : code.prefixes) {
        bool listed = false;
        for (const char* name : kBuiltNames) listed = listed || std::string(name).rfind(prefix, 0) == 0;
        EXPECT_TRUE(listed) << "names starting \"" << prefix << "\" (" << file << ") are not listed in kBuiltNames";
    }
}

}  // namespace
