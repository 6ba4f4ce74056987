#pragma once
// Making the features' screens in the composition root: a class the root includes, made as its
// registered class makes it (some have factories of their own) and initialised; a scene from
// the checked list of names (shell/links/KLScreenNames.h), made through its storyboard.

#include <memory>
#include <string>

#include "core/util/ScreenOpening.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "shell/links/KLScreenNames.h"

namespace AppScreens {

template <class Screen>
std::shared_ptr<Screen> make() {
    return ScreenOpening::controllerOf<Screen>();
}

// The registered name of the class ("KLOrderInfoGKController").
template <class Screen>
std::string className() {
    Class cls = platform::classOf<Screen>();
    return cls ? cls->name() : std::string();
}

// The list's scenes are made by KLScreenNames::scene.
using KLScreenNames::scene;
using KLScreenNames::sceneKey;

}  // namespace AppScreens
