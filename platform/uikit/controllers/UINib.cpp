/*
 * Nib names map to builder functions in one process-wide registry, and loading a nib means running
 * its builder and then waking what it made. A UINib holds its own copy of the builder from the
 * moment of lookup, so registering or removing the name later does not alter it. A static
 * initialiser also hands the list views a loader that draws on the same registry.
 */
#include "platform/uikit/controllers/UINib.h"

#include <map>

#include "platform/foundation/logging/Log.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/scroll/ReusableViews.h"
#include "platform/uikit/view/UIView.h"

namespace {

// The map is built on first use, so nibs can be registered from static initialisers in whatever
// order those run.
std::map<std::string, platform::NibBuilder, std::less<>>& nibs() {
    static std::map<std::string, platform::NibBuilder, std::less<>> registry;
    return registry;
}

void awaken(UIView& view) {
    // Holds the view alive even if its own awakeFromNib drops other references to it.
    auto keep = view.self<UIView>();
    if (view.isFromNib()) view.awakeFromNib();
    // A copy taken after the parent woke: subviews it added are visited too, and a child that
    // changes the hierarchy does not disturb the loop.
    auto subviews = view.subviews();
    for (const auto& sub : subviews) awaken(*sub);
}

// Lists make their cells and headers from a registered nib's first top-level object.
UIViewRef firstTopLevelView(const std::string& name) {
    // Asked first so that a list trying an unregistered name gets null without the warning from
    // nibWithNibName.
    if (!platform::nibExists(name)) return nullptr;
    auto objects = UINib::nibWithNibName(name, nullptr)->instantiateWithOwner(nullptr, {});
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<UIView>(objects.front());
}

[[maybe_unused]] const bool listsUseTheNibs = [] {
    platform::setBaseNibViewLoader(firstTopLevelView);
    return true;
}();

}  // namespace

namespace platform {

void registerNib(const std::string& name, NibBuilder builder) { nibs()[name] = std::move(builder); }
void unregisterNib(const std::string& name) { nibs().erase(name); }
bool nibExists(const std::string& name) { return nibs().contains(name); }

}  // namespace platform

std::shared_ptr<UINib> UINib::nibWithNibName(const std::string& name, const std::shared_ptr<NSBundle>&) {
    auto it = nibs().find(name);
    if (it == nibs().end()) {
        platform::log::warn("no nib named {}", name);
        return nullptr;
    }
    return alloc<UINib>(name, it->second);
}

std::vector<std::shared_ptr<NSObject>> UINib::instantiateWithOwner(const std::shared_ptr<NSObject>& owner,
                                                                   const ValueDictionary& options) {
    std::vector<std::shared_ptr<NSObject>> objects;
    if (builder_) objects = builder_(owner, options);
    // Nulls go before anyone sees the list, so front() and back() in the callers are real objects.
    std::erase(objects, nullptr);
    for (const auto& object : objects) {
        if (auto view = std::dynamic_pointer_cast<UIView>(object)) {
            awaken(*view);
        } else if (auto controller = std::dynamic_pointer_cast<UIViewController>(object)) {
            controller->awakeFromNib();
        }
    }
    return objects;
}

std::vector<std::shared_ptr<NSObject>> loadNibNamed(const std::shared_ptr<NSBundle>& bundle, const std::string& name,
                                                    const std::shared_ptr<NSObject>& owner,
                                                    const ValueDictionary& options) {
    auto nib = UINib::nibWithNibName(name, bundle);
    return nib ? nib->instantiateWithOwner(owner, options) : std::vector<std::shared_ptr<NSObject>>{};
}
