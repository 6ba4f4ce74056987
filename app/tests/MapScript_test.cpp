// The map stand-in's script steps driving the launched app: the phone placed at a landmark with
// location allowed, the location service naming it, and a panorama page opened by the app's own
// URL through the application delegate and its router. Screenshots go to the test output.

#include <filesystem>
#include <sstream>

#include "core/location/KLLocationService.h"
#include "map/KLPanoController.h"
#include "map/MapPartsTest_test.h"
#include "platform/host/ScriptRunner.h"
#include "platform/uikit/view/UIWindow.h"
#include "tests/support/TestOutput.h"

namespace {

constexpr const char* kMapPanoramaScript = R"SCRIPT(# The phone at a landmark, then a street view by the app's URL.
hook location.auth wheninuse
hook location.at "外滩"
hook map.panorama yes
wait 2
openurl "kelorusomi://pano?latitude=31.2304&longitude=121.4737&short_address=%E5%A4%96%E6%BB%A9%20%E8%A7%82%E6%99%AF"
settle
expect "外滩 观景"
wait 3
settle
shot ${OUT}/panorama_by_script.png
)SCRIPT";

class MapScriptTest : public maptest::MapPartsTest {
protected:
    int runScript(const std::string& text, std::string& report) {
        std::string script = text;
        const std::string out = std::filesystem::path(kelotest::testOutputPath("map", "x")).parent_path().string();
        for (std::size_t at; (at = script.find("${OUT}")) != std::string::npos;) script.replace(at, 6, out);
        auto parsed = platform::parseScript(script, "map_panorama");
        if (!parsed.script) {
            report = parsed.error;
            return -1;
        }
        std::ostringstream out_, err_;
        platform::ScriptRunner runner(ui, out_, err_);
        const int result = runner.run(*parsed.script);
        report = err_.str() + out_.str();
        return result;
    }
};

TEST_F(MapScriptTest, AScriptPlacesThePhoneAndOpensAStreetViewByTheAppsURL) {
    kelotest::map::allowLocation(kCLAuthorizationStatusNotDetermined);
    answerCityList(maptest::resourceCityList());
    launch("", "AppDelegate");
    std::string report;
    ASSERT_EQ(runScript(kMapPanoramaScript, report), platform::kScriptPassed) << report;
    auto here = KLLocationService::defaultService()->currentLocation();
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(here->short_address(), "外滩");
    auto key = UIWindow::keyWindow();
    auto nav = key ? std::dynamic_pointer_cast<UINavigationController>(key->rootViewController()) : nullptr;
    ASSERT_NE(nav, nullptr);
    auto page = std::dynamic_pointer_cast<KLPanoController>(nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->short_address(), "外滩 观景");
    EXPECT_TRUE(page->panoramaView()->isLoaded());
}

}  // namespace
