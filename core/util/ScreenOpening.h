#pragma once
// Opening the screens of later subsystems by name, for code that must not include them: a
// controller is made from a storyboard of the registry (its name and an identifier, or its
// initial controller) or from a class name, and pushed, animated or not, by the navigation
// controller of a given controller.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/Value.h"

class UIViewController;
using ScreenControllerRef = std::shared_ptr<UIViewController>;

class ScreenOpening {
public:
    // A controller of the named class, made with the given creation arguments (such as a table
    // style); nullptr when unknown. Installed where a class needs more than the registry's
    // creation.
    using ClassFactory =
        std::function<ScreenControllerRef(const std::string& className, const ValueDictionary& arguments)>;
    static void setClassFactory(ClassFactory factory);

    // nullptr (logged) for an unknown storyboard or identifier.
    static ScreenControllerRef instantiateViewControllerWithIdentifier(const std::string& storyboard,
                                                                      const std::string& identifier);
    // nullptr for an unknown storyboard or one without an initial controller.
    static ScreenControllerRef instantiateInitialViewController(const std::string& storyboard);
    // Made by the class factory; without one, by the class registry (NSClassFromString),
    // initialised, with the arguments then set by key-value coding. nullptr for a class that
    // is unknown or no view controller.
    static ScreenControllerRef controllerOfClass(const std::string& className, const ValueDictionary& arguments = {});
    // A controller of a class the caller includes, made as its registered class makes it (some
    // have factories of their own) and initialised; nullptr when the class is not registered.
    template <class Screen>
    static std::shared_ptr<Screen> controllerOf() {
        Class cls = platform::classOf<Screen>();
        auto screen = std::dynamic_pointer_cast<Screen>(cls ? cls->create() : nullptr);
        if (screen) screen->init();
        return screen;
    }
    // Pushed by the navigation controller of `from`; nothing for a nil screen or when `from`
    // is in no navigation controller.
    static void push(const ScreenControllerRef& from, const ScreenControllerRef& screen, bool animated);
};
