/*
 * Makes a storyboard scene from its name and spells that name as one string key; both take an
 * empty identifier to mean the storyboard's initial scene.
 */
#include "shell/links/KLScreenNames.h"

#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UIViewController.h"

namespace KLScreenNames {

std::shared_ptr<UIViewController> scene(const KLSceneName& name) {
    // Asked first, so an unknown storyboard name never reaches storyboardWithName.
    if (!platform::storyboardExists(name.storyboard)) return nullptr;
    auto board = UIStoryboard::storyboardWithName(name.storyboard, nullptr);
    if (!board) return nullptr;
    const std::string identifier = name.identifier;
    return identifier.empty() ? board->instantiateInitialViewController() : board->instantiateViewControllerWithIdentifier(identifier);
}

std::string sceneKey(const KLSceneName& name) {
    const std::string identifier = name.identifier;
    // kCarInfoEditor gives "CarInfo.carInfoEdit", and kMeTab gives "MyMenu".
    return identifier.empty() ? std::string(name.storyboard) : std::string(name.storyboard) + "." + identifier;
}

}  // namespace KLScreenNames
