#include "core/util/ScreenOpening.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"

namespace {

struct Hooks : NSObject {
    ScreenOpening::StoryboardFactory storyboards;
    ScreenOpening::ClassFactory classes;
    ScreenOpening::Pusher pusher;
};

std::shared_ptr<Hooks> hooks() {
    return platform::Singleton<Hooks>::shared();
}

}  // namespace

void ScreenOpening::setStoryboardFactory(StoryboardFactory factory) {
    hooks()->storyboards = std::move(factory);
}

void ScreenOpening::setClassFactory(ClassFactory factory) {
    hooks()->classes = std::move(factory);
}

void ScreenOpening::setPusher(Pusher pusher) {
    hooks()->pusher = std::move(pusher);
}

ScreenControllerRef ScreenOpening::instantiateViewControllerWithIdentifier(const std::string& storyboard,
                                                                          const std::string& identifier) {
    auto factory = hooks()->storyboards;
    return factory ? factory(storyboard, identifier) : nullptr;
}

ScreenControllerRef ScreenOpening::instantiateInitialViewController(const std::string& storyboard) {
    return instantiateViewControllerWithIdentifier(storyboard, "");
}

ScreenControllerRef ScreenOpening::controllerOfClass(const std::string& className, const ValueDictionary& arguments) {
    if (auto factory = hooks()->classes) return factory(className, arguments);
    Class cls = NSClassFromString(className);
    if (!cls) return nullptr;
    auto controller = cls->create();
    if (!controller) return nullptr;
    for (const auto& [key, value] : arguments) controller->setValueForKey(value, key);
    return controller;
}

void ScreenOpening::push(const ScreenControllerRef& from, const ScreenControllerRef& screen, bool animated) {
    auto pusher = hooks()->pusher;
    if (pusher && screen) pusher(from, screen, animated);
}
