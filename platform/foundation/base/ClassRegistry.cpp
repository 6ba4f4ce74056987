/*
 * Holds the process-wide registry that finds classes by name or by C++ type and works out which
 * registered classes an object belongs to. Registration ends in publish(), which takes the lock
 * exclusively, updates both indexes and drops the cached lineages; plain lookups share the lock. A
 * lineage is computed on the first request for a dynamic type and cached until the next
 * registration. Subclass tests use no stored parent links but throw and catch a typed null
 * pointer.
 */
#include "platform/foundation/base/ClassRegistry.h"

#include <algorithm>
#include <map>
#include <shared_mutex>
#include <unordered_map>

#include "platform/foundation/base/Diagnostics.h"

namespace platform {
namespace {

struct ClassTable {
    std::shared_mutex mutex;
    // Every class ever registered stays allocated, so a Class handed out never dangles even
    // after its name is registered again.
    std::vector<std::unique_ptr<ClassInfo>> all;
    std::map<std::string, const ClassInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, const ClassInfo*> byType;
    // Per dynamic type of object: its registered classes, most derived first.
    std::unordered_map<std::type_index, std::vector<Class>> lineages;
};

ClassTable& classTable() {
    static ClassTable* r = new ClassTable();  // outlives every static that may still ask
    return *r;
}

// Runs with the table's lock held, so nothing in it may call the registry's public lookups, which
// lock the same mutex.
std::vector<Class> computeLineage(const ClassTable& r, const NSObject& obj) {
    std::vector<Class> found;
    for (const auto& [type, cls] : r.byType) {
        if (cls->isInstance(obj)) found.push_back(cls);
    }
    // Every class found is one of obj's own chain, so the more classes of the set a class
    // derives from, the lower it stands.
    std::vector<std::pair<int, Class>> ranked;
    // With A, B deriving from A and C deriving from B registered, a C object gives A depth 0, B 1
    // and C 2; sorting downwards yields C, B, A.
    for (Class cls : found) {
        int depth = 0;
        for (Class other : found) {
            if (other != cls && cls->isSubclassOfClass(other)) ++depth;
        }
        ranked.emplace_back(depth, cls);
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        // Equal depths can arise with multiple inheritance; the name keeps the order independent
        // of the hash map's.
        return a.second->name() < b.second->name();
    });
    std::vector<Class> out;
    out.reserve(ranked.size());
    for (const auto& [depth, cls] : ranked) out.push_back(cls);
    return out;
}

}  // namespace

bool ClassInfo::isSubclassOfClass(Class other) const {
    if (!other) return false;
    if (other == this || *other->type_ == *type_) return true;
    // The catch succeeds for a public, unambiguous base, as in any C++ handler.
    return other->catchesPointer_(throwPointer_);
}

void ClassRegistry::publish(std::unique_ptr<ClassInfo> info) {
    ClassTable& r = classTable();
    std::unique_lock lock(r.mutex);
    const ClassInfo* cls = info.get();
    r.all.push_back(std::move(info));
    if (auto it = r.byName.find(cls->name()); it != r.byName.end()) {
        const ClassInfo* old = it->second;
        if (old->type() != cls->type()) {
            logProblem("class " + cls->name() + " is registered again for another type");
        }
        // The old type may since have been registered under another name; that newer entry must
        // stay.
        if (auto t = r.byType.find(std::type_index(old->type())); t != r.byType.end() && t->second == old) {
            r.byType.erase(t);
        }
        it->second = cls;
    } else {
        r.byName.emplace(cls->name(), cls);
    }
    r.byType[std::type_index(cls->type())] = cls;
    // A new class may belong in a cached lineage, and a replaced one may still be listed there.
    r.lineages.clear();
}

Class ClassRegistry::classNamed(std::string_view name) {
    ClassTable& r = classTable();
    std::shared_lock lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

Class ClassRegistry::classForType(const std::type_info& type) {
    ClassTable& r = classTable();
    std::shared_lock lock(r.mutex);
    auto it = r.byType.find(std::type_index(type));
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<Class> ClassRegistry::lineage(const NSObject& obj) {
    ClassTable& r = classTable();
    std::type_index type(typeid(obj));
    {
        std::shared_lock lock(r.mutex);
        if (auto it = r.lineages.find(type); it != r.lineages.end()) return it->second;
    }
    // A shared lock cannot be upgraded, so another thread may fill the entry in between;
    // try_emplace then inserts nothing and the entry found is used.
    std::unique_lock lock(r.mutex);
    auto [it, inserted] = r.lineages.try_emplace(type);
    if (inserted) it->second = computeLineage(r, obj);
    return it->second;
}

std::vector<std::string> ClassRegistry::classNames() {
    ClassTable& r = classTable();
    std::shared_lock lock(r.mutex);
    std::vector<std::string> names;
    names.reserve(r.byName.size());
    for (const auto& [name, cls] : r.byName) names.push_back(name);
    return names;
}

// Matches the exact type: an object of an undeclared subclass gives nullptr here, though lineage()
// still finds its declared ancestors.
Class classOf(const NSObject& obj) {
    return ClassRegistry::classForType(typeid(obj));
}

}  // namespace platform

// A pointer obtained earlier keeps describing the old registration if the name is registered
// again.
Class NSClassFromString(std::string_view name) {
    return platform::ClassRegistry::classNamed(name);
}

std::string NSStringFromClass(Class cls) {
    return cls ? cls->name() : std::string();
}
