/*
 * Keeps a model's entities in an ordered list, and a process-wide table from model name to the
 * function that makes the model. registerModelNamed files the function under the exact name given,
 * while modelNamed trims its argument to a bare name, runs the function on first use and hands the
 * kept result to later callers. One mutex guards the table.
 */
#include "platform/services/managedstore/NSManagedObjectModel.h"

#include <map>
#include <mutex>

namespace {

struct Registration {
    std::function<std::shared_ptr<NSManagedObjectModel>()> make;
    std::shared_ptr<NSManagedObjectModel> made;
};

// Never destroyed, like the map below, so both stay usable while other statics are built or torn
// down.
std::mutex& modelRegistryMutex() {
    static auto* m = new std::mutex();
    return *m;
}
std::map<std::string, Registration, std::less<>>& modelRegistry() {
    static auto* r = new std::map<std::string, Registration, std::less<>>();
    return *r;
}

// "data/Shop.momd" gives "Shop". A bare ".momd" stays whole, because the name must be longer than
// the extension.
std::string_view modelName(std::string_view name) {
    if (auto slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    constexpr std::string_view extension = ".momd";
    if (name.size() > extension.size() && name.substr(name.size() - extension.size()) == extension)
        name.remove_suffix(extension.size());
    return name;
}

}  // namespace

NSManagedObjectModel& NSManagedObjectModel::addEntity(std::shared_ptr<NSEntityDescription> entity) {
    if (!entity) return *this;
    for (auto& existing : entities_) {
        if (existing->name() == entity->name()) {
            // Replaced in place, so the entity keeps its position in entities().
            existing = std::move(entity);
            return *this;
        }
    }
    entities_.push_back(std::move(entity));
    return *this;
}

std::shared_ptr<NSEntityDescription> NSManagedObjectModel::entityNamed(std::string_view name) const {
    for (const auto& entity : entities_) {
        if (entity->name() == name) return entity;
    }
    return nullptr;
}

bool NSManagedObjectModel::registerModelNamed(std::string name,
                                              std::function<std::shared_ptr<NSManagedObjectModel>()> make) {
    std::lock_guard lock(modelRegistryMutex());
    // Overwriting an entry also drops the model it had made, so the next lookup runs the new
    // function.
    modelRegistry()[std::move(name)] = Registration{std::move(make), nullptr};
    return true;
}

std::shared_ptr<NSManagedObjectModel> NSManagedObjectModel::modelNamed(std::string_view name) {
    std::lock_guard lock(modelRegistryMutex());
    auto it = modelRegistry().find(modelName(name));
    if (it == modelRegistry().end()) return nullptr;
    // make runs under the lock, so it must not register or look up a model itself: std::mutex is
    // not recursive. A null result is not kept, and the next call tries again.
    if (!it->second.made && it->second.make) it->second.made = it->second.make();
    return it->second.made;
}
