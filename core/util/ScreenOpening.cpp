#include "core/util/ScreenOpening.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"

namespace {

struct Hooks : NSObject {
    ScreenOpening::ClassFactory classes;
};

std::shared_ptr<Hooks> hooks() {
    return platform::Singleton<Hooks>::shared();
}

}  // namespace

void ScreenOpening::setClassFactory(ClassFactory factory) {
    hooks()->classes = std::move(factory);
}

ScreenControllerRef ScreenOpening::instantiateViewControllerWithIdentifier(const std::string& storyboard,
                                                                          const std::string& identifier) {
    auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
    return board ? board->instantiateViewControllerWithIdentifier(identifier) : nullptr;
}

ScreenControllerRef ScreenOpening::instantiateInitialViewController(const std::string& storyboard) {
    auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
    return board ? board->instantiateInitialViewController() : nullptr;
}

ScreenControllerRef ScreenOpening::controllerOfClass(const std::string& className, const ValueDictionary& arguments) {
    if (auto factory = hooks()->classes) return factory(className, arguments);
    Class cls = NSClassFromString(className);
    auto controller = std::dynamic_pointer_cast<UIViewController>(cls ? cls->create() : nullptr);
    if (!controller) return nullptr;
    controller->init();
    for (const auto& [key, value] : arguments) controller->setValueForKey(value, key);
    return controller;
}

void ScreenOpening::push(const ScreenControllerRef& from, const ScreenControllerRef& screen, bool animated) {
    if (!from || !screen) return;
    auto navigation = from->navigationController();
    if (!navigation) {
        platform::log::warn("{} is in no navigation controller: {} not pushed", from->className(), screen->className());
        return;
    }
    navigation->pushViewController(screen, animated);
}
