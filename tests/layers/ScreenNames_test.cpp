#include "tests/layers/ScreenNames.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using layers::ForeignName;
using layers::OwnedName;
using layers::SourceText;

// trip registers a screen, a nib through a constant and a storyboard scene; home opens them.
std::vector<SourceText> fixture(const std::string& homeText) {
    return {
        {"trip/KLOrderInfoGKController.cpp", "KELO_CLASS(KLOrderInfoGKController) {}\n"},
        {"trip/riding/PayView.h", "static constexpr const char* kNibName = \"Pay\";\n"},
        {"trip/riding/PayView.cpp", "platform::registerNib(PayView::kNibName, make);\n"},
        {"profile/me/KLAddressController.h", "inline constexpr const char* kAddressSceneIdentifier = \"address\";\n"},
        {"profile/me/KLAddressController.cpp",
         "platform::registerStoryboard(\"Account\").scene(kAddressSceneIdentifier, make);\n"},
        {"shell/links/KLScreenNames.h", "inline constexpr const char* kOrder = \"KLOrderInfoGKController\";\n"},
        {"home/KLHome.cpp", homeText},
    };
}

std::vector<std::string> found(const std::string& homeText) {
    const auto sources = fixture(homeText);
    std::vector<std::string> out;
    for (const ForeignName& f : layers::foreignNames(sources, layers::registeredNames(sources)))
        out.push_back(std::to_string(f.line) + " " + f.literal + " " + f.owner + " " + f.kind);
    return out;
}

TEST(ScreenNames, RegisteredNamesAreReadWithTheirConstants) {
    const auto sources = fixture("");
    const auto owned = layers::registeredNames(sources);
    const std::vector<OwnedName> expected = {
        {"KLOrderInfoGKController", "class", "trip"},
        {"Pay", "nib", "trip"},
        {"address", "scene", "profile"},
    };
    EXPECT_EQ(owned, expected);
}

TEST(ScreenNames, ANameOfAnotherFolderIsFoundWhereItOpensSomething) {
    struct Case {
        const char* homeLine;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"auto order = handler->controllerForKey(\".KLOrderInfoGK\");", {"1 .KLOrderInfoGK trip router key"}},
        {"auto cls = NSClassFromString(\"KLOrderInfoGKController\");", {"1 KLOrderInfoGKController trip class"}},
        {"auto s = board->instantiateViewControllerWithIdentifier(\"address\");", {"1 address profile scene"}},
        {"auto s = accountScene(KLAccountFlow::kStoryboardName, \"address\");", {"1 address profile scene"}},
        {"return push(settingScene(\"Account\", \"address\"));", {"1 address profile scene"}},
        {"table->registerNibForCellReuseIdentifier(\"Pay\", kCell);", {"1 Pay trip nib"}},
        {"auto views = loadNibNamed(nullptr, \"Pay\", nullptr);", {"1 Pay trip nib"}},
        // Plain words as keys and events are not openings.
        {"coder.encodeObject(Value(address_), \"address\");", {}},
        {"analytics->beginLogPageView(\"Pay\");", {}},
        {"auto s = board->instantiateViewControllerWithIdentifier(kAddressScene);", {}},
        {"// opens \"KLOrderInfoGKController\" by its class", {}},
        {"auto page = R\"(<p>KLOrderInfoGKController</p>)\";", {}},
        {"auto s = \"KLOrderInfoGKControllers\";", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.homeLine);
        EXPECT_EQ(found(c.homeLine), c.found);
    }
}

TEST(ScreenNames, TheOwnerAndTheCheckedListMayNameThem) {
    auto sources = fixture("");
    sources.push_back({"trip/KLOrderLinks.cpp", "auto c = NSClassFromString(\"KLOrderInfoGKController\");\n"});
    EXPECT_TRUE(layers::foreignNames(sources, layers::registeredNames(sources)).empty());
}

// The repository as it is: no folder opens another's screen, scene, nib or router key by a
// literal of its own.
TEST(ScreenNames, NoFolderNamesAnothersScreensOutsideTheList) {
    const char* env = std::getenv("KELO_SOURCE_DIR");
    const std::string root = env && *env ? env : KELO_LAYERS_SOURCE_DIR;
    const auto sources = layers::readAppSources(root, layers::readAppTable(root));
    const auto owned = layers::registeredNames(sources);
    // The reading itself works: the names the app is known to register are among them.
    for (const OwnedName& known : {OwnedName{"KLOrderInfoGKController", "class", "trip"},
                                   OwnedName{"address", "scene", "profile"}, OwnedName{"checkCode", "scene", "shell"}}) {
        EXPECT_NE(std::find(owned.begin(), owned.end(), known), owned.end()) << known.name;
    }
    for (const ForeignName& f : layers::foreignNames(sources, owned)) {
        ADD_FAILURE_AT((root + "/" + f.file).c_str(), f.line)
            << f.file << ":" << f.line << " names \"" << f.literal << "\", a " << f.kind << " of " << f.owner
            << ": open it through its link or the list in shell/links";
    }
}

}  // namespace
