#include "tests/layers/ScreenNames.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using layers::ForeignName;
using layers::OwnedName;
using layers::SourceText;

// trip registers screens, a nib through a constant and a storyboard scene; payment a screen and
// its storyboard; matching nibs through its helper; home opens them.
std::vector<SourceText> fixture(const std::string& homeText) {
    return {
        {"trip/KLOrderInfoGKController.cpp", "KELO_CLASS(KLOrderInfoGKController) {}\n"},
        {"trip/riding/PayView.h", "static constexpr const char* kNibName = \"Pay\";\n"},
        {"trip/riding/PayView.cpp", "platform::registerNib(PayView::kNibName, make);\n"},
        {"profile/me/KLAddressController.h", "inline constexpr const char* kAddressSceneIdentifier = \"address\";\n"},
        {"profile/me/KLAddressController.cpp",
         "platform::registerStoryboard(\"Account\").scene(kAddressSceneIdentifier, make);\n"},
        {"trip/KLMyOrderListController.cpp", "KELO_CLASS(KLMyOrderListController) {}\n"},
        {"payment/wallet/KLPurseViewController.cpp",
         "KELO_CLASS(KLPurseViewController) {}\n"
         "const bool kBoard = [] {\n"
         "    platform::registerStoryboard(\"KLPurse\")\n"
         "        .scene(\"KLPurseVC\", [] { return alloc<KLPurseViewController>(); })\n"
         "        .initialScene(\"KLPurseVC\");\n"
         "    return true;\n"
         "}();\n"},
        {"matching/KLBookOrderTableViewCell.h", "static constexpr const char* kNibName = \"KLBookOrderNewCell\";\n"},
        {"matching/KLBookOrderTableViewCell.cpp",
         "const bool kNib = MatchingViewParts::registerBuiltNib<KLBookOrderTableViewCell>(\n"
         "    KLBookOrderTableViewCell::kNibName, CGRectMake(0, 0, 375, 161));\n"},
        {"matching/KLInitiatorView.cpp",
         "const bool kNib = MatchingViewParts::registerBuiltNib<KLInitiatorView>(\"InitiatorView\", frame);\n"},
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
        {"Account", "storyboard", "profile"},
        {"address", "scene", "profile"},
        {"Account.address", "scene key", "profile"},
        {"KLMyOrderListController", "class", "trip"},
        {"KLPurseViewController", "class", "payment"},
        {"KLPurse", "storyboard", "payment"},
        {"KLPurseVC", "scene", "payment"},
        {"KLPurse.KLPurseVC", "scene key", "payment"},
        {"KLBookOrderNewCell", "nib", "matching"},
        {"InitiatorView", "nib", "matching"},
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
        {"return push(settingScene(\"Account\", \"address\"));", {"1 Account profile storyboard", "1 address profile scene"}},
        {"table->registerNibForCellReuseIdentifier(\"Pay\", kCell);", {"1 Pay trip nib"}},
        {"auto views = loadNibNamed(nullptr, \"Pay\", nullptr);", {"1 Pay trip nib"}},
        // The keys by which the router's fallback found a class, and a scene's key.
        {"auto list = key(\".MyOrderList\");", {"1 .MyOrderList trip router key"}},
        {"auto list = key(\".KLMyOrderList\");", {"1 .KLMyOrderList trip router key"}},
        {"auto wallet = key(\".KLPurseView\");", {"1 .KLPurseView payment router key"}},
        {"auto wallet = key(\".KLPurse\");", {"1 .KLPurse payment router key"}},
        {"auto wallet = key(\"KLPurse.KLPurseVC\");", {"1 KLPurse.KLPurseVC payment scene key"}},
        // A storyboard by its name.
        {"auto w = UIStoryboard::storyboardWithName(\"KLPurse\", nullptr)->instantiateInitialViewController();",
         {"1 KLPurse payment storyboard"}},
        {"if (platform::storyboardExists(\"KLPurse\")) open();", {"1 KLPurse payment storyboard"}},
        // A name in a constant of the opener's own.
        {"constexpr const char* kWalletScene = \"KLPurseVC\";\nauto w = board->instantiateViewControllerWithIdentifier(kWalletScene);",
         {"2 KLPurseVC payment scene"}},
        // The name on the call's next line, wrapped, or after an argument with a call of its own.
        {"auto s = board->instantiateViewControllerWithIdentifier(\n    \"address\");", {"2 address profile scene"}},
        {"auto s = board->instantiateViewControllerWithIdentifier(std::string(\"address\"));", {"1 address profile scene"}},
        {"auto views = loadNibNamed(NSBundle::mainBundle(), \"Pay\", nullptr);", {"1 Pay trip nib"}},
        // Calls that make a screen by name start with "instantiate", wherever they live.
        {"return ScreenOpening::instantiateInitialViewController(\"KLPurse\");", {"1 KLPurse payment storyboard"}},
        {"auto w = ScreenOpening::instantiateViewController(\"KLPurse\", \"KLPurseVC\");",
         {"1 KLPurse payment storyboard", "1 KLPurseVC payment scene"}},
        // The name several lines into the call's statement.
        {"auto s = ScreenOpening::instantiateViewControllerWithIdentifier(\n    board,\n    flags,\n    \"address\");",
         {"4 address profile scene"}},
        // An arm of a conditional.
        {"auto s = board->instantiateViewControllerWithIdentifier(edit ? \"address\" : kOther);", {"1 address profile scene"}},
        {"auto s = board->instantiateViewControllerWithIdentifier(edit ? kOther : \"address\");", {"1 address profile scene"}},
        {"auto s = board->instantiateViewControllerWithIdentifier(isEdit(x) ? std::string(\"address\") : kOther);",
         {"1 address profile scene"}},
        // The fields of a scene's name.
        {"constexpr KLSceneName kMine{\"Account\", \"address\", nullptr};",
         {"1 Account profile storyboard", "1 address profile scene"}},
        {"open(KLSceneName{\n    \"Account\",\n    \"address\"});", {"2 Account profile storyboard", "3 address profile scene"}},
        // A scene's name given by its fields' names, in a call or in a declaration.
        {"return push(KLScreenNames::scene({.storyboard = \"Account\", .identifier = \"address\", .className = \"\"}));",
         {"1 Account profile storyboard", "1 address profile scene"}},
        {"constexpr KLSceneName kMine{.storyboard = \"Account\",\n    .identifier = \"address\"};",
         {"1 Account profile storyboard", "2 address profile scene"}},
        // A comment between the opener and its name, on the line or across lines.
        {"auto s = board->instantiateViewControllerWithIdentifier(/* the editor */ \"address\");", {"1 address profile scene"}},
        {"auto s = board->instantiateViewControllerWithIdentifier(\n    /* the\n       editor */ \"address\");",
         {"3 address profile scene"}},
        // An encoded literal.
        {"auto s = board->instantiateViewControllerWithIdentifier(u8\"address\");", {"1 address profile scene"}},
        {"auto w = ScreenOpening::instantiateViewController(u8\"KLPurse\", L\"KLPurseVC\");",
         {"1 KLPurse payment storyboard", "1 KLPurseVC payment scene"}},
        // A name built of pieces.
        {"auto c = NSClassFromString(\"KLPurse\" + std::string(\"ViewController\"));",
         {"1 KLPurseViewController payment class"}},
        {"auto list = key(std::string(\".\") + \"MyOrderList\");", {"1 .MyOrderList trip router key"}},
        // Nibs registered through matching's helper.
        {"table->registerNibForCellReuseIdentifier(\"KLBookOrderNewCell\", kCell);", {"1 KLBookOrderNewCell matching nib"}},
        {"auto views = loadNibNamed(nullptr, \"InitiatorView\", nullptr);", {"1 InitiatorView matching nib"}},
        // A storyboard's name alone is a plain word ("Account", "Friend"): it counts where a
        // storyboard is opened, not as a key, since no code of the app takes a screen key (only
        // the script hooks do, shell/routing/KLScreenCatalog.h).
        {"auto wallet = key(\"KLPurse\");", {}},
        // Plain words as keys and events are not openings.
        {"coder.encodeObject(Value(address_), \"address\");", {}},
        {"analytics->beginLogPageView(\"Pay\");", {}},
        {"auto s = board->instantiateViewControllerWithIdentifier(kAddressScene);", {}},
        {"// opens \"KLOrderInfoGKController\" by its class", {}},
        {"auto page = R\"(<p>KLOrderInfoGKController</p>)\";", {}},
        {"auto s = \"KLOrderInfoGKControllers\";", {}},
        // A text inside a lambda given to an opener is no argument of it; a variable piece
        // leaves a built name unread.
        {"platform::registerNib(kNibName, [](const id&, const ValueDictionary&) {\n    log(\"Pay\");", {}},
        {"auto c = NSClassFromString(\"KL\" + stem + \"ViewController\");", {}},
        // A statement ended before the literal's: its call is not the literal's.
        {"auto s = board->instantiateViewControllerWithIdentifier(kAddressScene);\nlog(\"address\");", {}},
        {"auto s = edit ? \"address\" : \"Account\";", {}},
        // Designated fields of what opens nothing, and a statement ended before them.
        {"auto r = makeRequest({.path = \"address\", .method = \"Pay\"});", {}},
        {"auto s = scene(kAddressScene);\nauto q = query({.key = \"address\"});", {}},
        // An opener in a comment, and a name in a comment after a real opener.
        {"/* instantiateViewControllerWithIdentifier( */ log(\"address\");", {}},
        {"auto s = board->instantiateViewControllerWithIdentifier(kAddressScene); /* log(\"address\"); */", {}},
        // Encoded literals that are keys or pages.
        {"analytics->beginLogPageView(u8\"Pay\");", {}},
        {"auto page = u8R\"(<p>KLOrderInfoGKController</p>)\";", {}},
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
                                   OwnedName{"address", "scene", "profile"}, OwnedName{"checkCode", "scene", "shell"},
                                   OwnedName{"KLPurse", "storyboard", "payment"},
                                   OwnedName{"KLPurse.KLPurseVC", "scene key", "payment"},
                                   OwnedName{"KLBookOrderNewCell", "nib", "matching"},
                                   OwnedName{"InitiatorView", "nib", "matching"}}) {
        EXPECT_NE(std::find(owned.begin(), owned.end(), known), owned.end()) << known.name;
    }
    for (const ForeignName& f : layers::foreignNames(sources, owned)) {
        ADD_FAILURE_AT((root + "/" + f.file).c_str(), f.line)
            << f.file << ":" << f.line << " names \"" << f.literal << "\", a " << f.kind << " of " << f.owner
            << ": open it through its link or the list in shell/links";
    }
}

}  // namespace
