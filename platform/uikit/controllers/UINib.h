#pragma once
// View files ("nibs") by name, from a registry filled at start-up: a nib is a builder that
// makes its top-level objects in order, connecting outlets to the owner (the builder sets the
// owner's members itself). Loading then calls awakeFromNib on every view of the top-level views
// that the builder made as a nib view (initFromNib) and on top-level controllers.
//
//     platform::registerNib("KLCarCell", [](const id& owner, const ValueDictionary&) {
//         auto cell = alloc<KLCarCell>(); cell->initFromNib(CGRectMake(0, 0, 375, 60));
//         return std::vector<id>{cell};
//     });
//
// An unknown name gives nil (UINib) or no objects (loadNibNamed), with a log line.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NSBundle;

namespace platform {
using NibBuilder = std::function<std::vector<std::shared_ptr<NSObject>>(const std::shared_ptr<NSObject>& owner,
                                                                        const ValueDictionary& options)>;
void registerNib(const std::string& name, NibBuilder builder);
void unregisterNib(const std::string& name);
bool nibExists(const std::string& name);
}  // namespace platform

class UINib : public NSObject {
public:
    // nullptr (and a log line) for an unknown name. The bundle is not used.
    static std::shared_ptr<UINib> nibWithNibName(const std::string& name, const std::shared_ptr<NSBundle>& bundle);
    const std::string& name() const { return name_; }
    // The top-level objects, in order, awakened.
    std::vector<std::shared_ptr<NSObject>> instantiateWithOwner(const std::shared_ptr<NSObject>& owner,
                                                                const ValueDictionary& options);

    UINib(std::string name, platform::NibBuilder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

private:
    std::string name_;
    platform::NibBuilder builder_;
};

// NSBundle's loadNibNamed:owner:options: (every bundle shares the one registry).
std::vector<std::shared_ptr<NSObject>> loadNibNamed(const std::shared_ptr<NSBundle>& bundle, const std::string& name,
                                                    const std::shared_ptr<NSObject>& owner,
                                                    const ValueDictionary& options = {});

// The last top-level object of the nib as a T, as a view loads itself from its own nib;
// nullptr when no nib has the name or that object is of another class.
template <class T>
std::shared_ptr<T> loadLastNibObject(const std::string& name) {
    auto objects = loadNibNamed(nullptr, name, nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<T>(objects.back());
}
