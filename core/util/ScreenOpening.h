#pragma once
// Opening the screens of later subsystems by name, for code that must not include them: a
// controller is made from a storyboard (its name and an identifier, or its initial controller)
// or from a class name, and pushed, animated or not, by the navigation controller of a given
// controller.
//
// The making and the pushing are hooks: whoever builds the controllers installs them (the
// storyboards of the UI layer, the navigation controller's push). Without a hook nothing is made
// and nothing is pushed. A controller is any object here; the navigation operations take the
// controller whose navigation controller pushes.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

using ScreenControllerRef = std::shared_ptr<NSObject>;

class ScreenOpening {
public:
    // storyboard name and identifier ("" asks for the initial controller); nullptr when unknown.
    using StoryboardFactory =
        std::function<ScreenControllerRef(const std::string& storyboard, const std::string& identifier)>;
    // A controller of the named class, made with the given creation arguments (such as a table
    // style); nullptr when unknown.
    using ClassFactory =
        std::function<ScreenControllerRef(const std::string& className, const ValueDictionary& arguments)>;
    using Pusher = std::function<void(const ScreenControllerRef& from, const ScreenControllerRef& screen, bool animated)>;

    static void setStoryboardFactory(StoryboardFactory factory);
    static void setClassFactory(ClassFactory factory);
    static void setPusher(Pusher pusher);

    static ScreenControllerRef instantiateViewControllerWithIdentifier(const std::string& storyboard,
                                                                      const std::string& identifier);
    static ScreenControllerRef instantiateInitialViewController(const std::string& storyboard);
    // Made by the class factory; without one, by the class registry (NSClassFromString) with the
    // arguments then set by key-value coding.
    static ScreenControllerRef controllerOfClass(const std::string& className, const ValueDictionary& arguments = {});
    // Nothing for a nil screen or without a pusher.
    static void push(const ScreenControllerRef& from, const ScreenControllerRef& screen, bool animated);
};
