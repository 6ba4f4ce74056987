/*
 * Turns reuse identifiers and nib names into views, and keeps used views until they are wanted
 * again. Registering writes one entry per identifier, replacing an earlier one, and make() reads
 * that entry to build a fresh view. Nib names go to the installed loader if there is one,
 * otherwise to the base loader and then to a class with the nib's name. The queue is kept apart
 * from the entries: dequeue() does not fall back to make(), and unregistering leaves queued views
 * in place.
 */
#include "platform/uikit/scroll/ReusableViews.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

namespace {

// A function-local static is built on first use, so it is ready even if another static initialiser
// sets or resets it first.
NibViewLoader& installedLoader() {
    static NibViewLoader loader;
    return loader;
}

// Hooked up during static initialisation. A reset drops the installed loader alone; the one in
// baseLoader() stays.
[[maybe_unused]] const bool resetLoader = [] {
    onEveryUIKitReset([] { installedLoader() = nullptr; });
    return true;
}();

NibViewLoader& baseLoader() {
    static NibViewLoader loader;
    return loader;
}

UIViewRef defaultNibLoader(const std::string& nibName) {
    if (baseLoader()) {
        if (auto view = baseLoader()(nibName)) return view;
    }
    Class cls = NSClassFromString(nibName);
    auto view = cls ? std::dynamic_pointer_cast<UIView>(cls->create()) : nullptr;
    if (!view) return nullptr;
    view->initFromNib(CGRectZero);
    view->awakeFromNib();
    return view;
}

}  // namespace

void setNibViewLoader(NibViewLoader loader) { installedLoader() = std::move(loader); }
void setBaseNibViewLoader(NibViewLoader loader) { baseLoader() = std::move(loader); }

UIViewRef loadViewFromNib(const std::string& nibName) {
    // An installed loader replaces the default one entirely: when it returns null, the base loader
    // and the class lookup are not tried.
    auto view = installedLoader() ? installedLoader()(nibName) : defaultNibLoader(nibName);
    if (!view) logProblem("Could not load a view from the nib named \"" + nibName + "\"");
    return view;
}

void ReusableViewRegistry::registerClass(const std::string& identifier, Class cls) {
    if (!cls) {
        unregister(identifier);
        return;
    }
    entries_[identifier] = Entry{cls, {}, {}};
}

void ReusableViewRegistry::registerNib(const std::string& identifier, const std::string& nibName) {
    if (nibName.empty()) {
        unregister(identifier);
        return;
    }
    entries_[identifier] = Entry{nullptr, nibName, {}};
}

void ReusableViewRegistry::registerFactory(const std::string& identifier, std::function<UIViewRef()> factory) {
    if (!factory) {
        unregister(identifier);
        return;
    }
    entries_[identifier] = Entry{nullptr, {}, std::move(factory)};
}

void ReusableViewRegistry::unregister(const std::string& identifier) { entries_.erase(identifier); }

// The filled field decides: nib, then factory, then class. registerClass() turns a null class into
// a removal, so an entry with neither nib nor factory has a class to call.
ReusableViewRegistry::Made ReusableViewRegistry::make(const std::string& identifier) const {
    auto it = entries_.find(identifier);
    if (it == entries_.end()) return {};
    if (!it->second.nib.empty()) return {loadViewFromNib(it->second.nib), true};
    if (it->second.factory) return {it->second.factory(), false};
    auto view = std::dynamic_pointer_cast<UIView>(it->second.cls->create());
    if (!view)
        logProblem("The class " + it->second.cls->name() + " registered for \"" + identifier + "\" makes no view");
    return {view, false};
}

void ReusableViewRegistry::enqueue(const std::string& identifier, const UIViewRef& view) {
    if (view) queue_[identifier].push_back(view);
}

UIViewRef ReusableViewRegistry::dequeue(const std::string& identifier) {
    auto it = queue_.find(identifier);
    // A queue that has been emptied stays in the map as an empty vector, so finding the identifier
    // is not enough.
    if (it == queue_.end() || it->second.empty()) return nullptr;
    UIViewRef view = it->second.front();
    it->second.erase(it->second.begin());
    return view;
}

std::size_t ReusableViewRegistry::queuedCount(const std::string& identifier) const {
    auto it = queue_.find(identifier);
    return it == queue_.end() ? 0 : it->second.size();
}

std::size_t ReusableViewRegistry::queuedCount() const {
    std::size_t n = 0;
    for (const auto& [id, views] : queue_) n += views.size();
    return n;
}

}  // namespace platform
